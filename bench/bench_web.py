#!/usr/bin/python3
# Frames per second of the page in headless Chromium (WebGL on SwiftShader) next to the
# desktop build on Mesa llvmpipe, at the same music moments, in one run:
#   DISPLAY=:N bench/bench_web.py WEB_DIR BUILD_DIR [MS...]
# WEB_DIR is what ./web.sh build wrote, BUILD_DIR the desktop build tree (bench_frames and
# data/). The page plays the demo in real time and its frames within 0.5 s of each moment are
# counted; the desktop draws the whole frame with the clock held at the moment (bench_frames).
# The page runs at Chromium's own pace, as a viewer's does: at most 60 frames a second,
# while the desktop's loop has no limit, so a last column compares with the desktop held to
# 60 too. (--disable-frame-rate-limit would lift the limit, but then Chromium's compositor
# thread spins through empty frames while the page draws a slow one: measured here, 0.2 to
# 0.7 s of its processor time per page frame, taken from SwiftShader's two threads.)
# Also printed: the time from the click to the first frame, the folder's size and the load.
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
import browser  # noqa: E402

MOMENTS_MS = [8000, 16000, 26000, 34000]
WINDOW_MS = 500      # frames counted within this of each moment, on either side
PAGE_RATE_LIMIT = 60.0  # Chromium's frames per second without a display's own rate
NATIVE_SECONDS = 2.0  # per moment, clock held


def browser_rates(web, moments):
    server = browser.Server(web)
    try:
        with browser.Browser() as page:
            version = page.call("Browser.getVersion")["product"]
            page.open(server.url + "#autostart")
            page.wait_for("tiva.state == 'playing' && tiva.frames > 0", 30)
            first = page.evaluate("tiva.firstFrameMs - tiva.clickMs")
            last = max(moments) + WINDOW_MS + 200
            page.wait_for("tiva.frameLog.length && tiva.frameLog[tiva.frameLog.length - 1][1] > %d"
                          " || tiva.state != 'playing'" % last, last / 1000 + 30)
            log = page.evaluate("tiva.frameLog")
            page.evaluate("try { tiva.instance._tiva_web_key(27) } catch (e) {}")
    finally:
        server.close()
    rates = {}
    for m in moments:
        near = [wall for wall, ms in log if abs(ms - m) <= WINDOW_MS]
        rates[m] = (len(near) - 1) / ((near[-1] - near[0]) / 1000.0) if len(near) > 2 else 0.0
    return version, first, rates


def native_rates(build, moments):
    out = subprocess.run([os.path.join(build, "bench_frames"), str(NATIVE_SECONDS)] +
                         [str(m) for m in moments], cwd=build, check=True,
                         capture_output=True, text=True).stdout
    return {int(ms): float(fps) for ms, fps in (line.split() for line in out.splitlines())}


def geometric_mean(values):
    product = 1.0
    for v in values:
        product *= v
    return product ** (1.0 / len(values))


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: bench_web.py WEB_DIR BUILD_DIR [MS...]")
    web, build = (os.path.abspath(a) for a in sys.argv[1:3])
    moments = [int(a) for a in sys.argv[3:]] or MOMENTS_MS
    size = sum(os.path.getsize(os.path.join(web, f)) for f in os.listdir(web))
    print("web folder: %.2f MB (%s)" % (size / 1e6, ", ".join(
        "%s %.0f kB" % (f, os.path.getsize(os.path.join(web, f)) / 1e3)
        for f in sorted(os.listdir(web)))))
    started = time.time()
    load = os.getloadavg()
    native = native_rates(build, moments)
    version, first, web_rates = browser_rates(web, moments)
    print("browser: %s; first frame %.0f ms after the click" % (version, first))
    print("| music time | desktop llvmpipe frames/s | Chromium SwiftShader frames/s | ratio |"
          " ratio to the desktop held to %.0f/s |" % PAGE_RATE_LIMIT)
    print("|---|---|---|---|---|")
    ratios = []
    held_ratios = []
    for m in moments:
        ratio = web_rates[m] / native[m] if native[m] > 0 else 0.0
        held = min(native[m], PAGE_RATE_LIMIT)
        held_ratio = web_rates[m] / held if held > 0 else 0.0
        ratios.append(ratio)
        held_ratios.append(held_ratio)
        print("| %.1f s | %.1f | %.1f | %.2f | %.2f |"
              % (m / 1000.0, native[m], web_rates[m], ratio, held_ratio))
    print("ratio browser/desktop: lowest %.2f, geometric mean %.2f (target >= 0.7); to the desktop"
          " held to %.0f/s: lowest %.2f, geometric mean %.2f"
          % (min(ratios), geometric_mean(ratios), PAGE_RATE_LIMIT, min(held_ratios),
             geometric_mean(held_ratios)))
    print("load average %.1f at the start, %.1f at the end (%d processors); %.0f s"
          % (load[0], os.getloadavg()[0], os.cpu_count() or 0, time.time() - started))


if __name__ == "__main__":
    main()
