#!/usr/bin/python3
# Frames per second of the page in each browser engine next to the desktop build on Mesa
# llvmpipe, at the same music moments, in one run:
#   DISPLAY=:N bench/bench_web.py WEB_DIR BUILD_DIR [MS...] [--engines chromium,firefox,webkit]
# WEB_DIR is what ./web.sh build wrote, BUILD_DIR the desktop build tree (bench_frames and
# data/). Chromium draws WebGL on SwiftShader (headless); Firefox ESR and WebKitGTK on Mesa
# llvmpipe under the Xvfb of $DISPLAY, each playing to a PulseAudio null sink of its own
# (browser.py). Each engine plays the demo in real time from a click on Play, and its frames
# within 0.5 s of each moment are counted; the desktop draws the whole frame with the clock
# held at the moment (bench_frames). The engines run one after the other, the desktop
# measured again right before each.
# The page runs at the browser's own pace, as a viewer's does: at most 60 frames a second,
# while the desktop's loop has no limit, so the ratios are also given to the desktop held to
# 60. (Chromium's --disable-frame-rate-limit would lift the limit, but then its compositor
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


def browser_rates(name, web, moments):
    server = browser.Server(web)
    sound = browser.SoundServer() if name != "chromium" else None
    try:
        with browser.start_engine(name, sound) as page:
            page.open(server.url)
            page.wait_for("tiva.state != 'loading'", 60)
            page.click("#play")
            page.wait_for("tiva.state == 'playing' && tiva.frames > 0", 30)
            first = page.evaluate("tiva.firstFrameMs - tiva.clickMs")
            last = max(moments) + WINDOW_MS + 200
            page.wait_for("tiva.frameLog.length && tiva.frameLog[tiva.frameLog.length - 1][1] > %d"
                          " || tiva.state != 'playing'" % last, last / 1000 + 60)
            log = page.evaluate("tiva.frameLog")
            page.press_escape()
            version = page.version
    finally:
        if sound:
            sound.close()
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
    args = sys.argv[1:]
    engines = list(browser.ENGINES)
    if "--engines" in args:
        i = args.index("--engines")
        engines = args[i + 1].split(",")
        del args[i:i + 2]
    if len(args) < 2:
        sys.exit("usage: bench_web.py WEB_DIR BUILD_DIR [MS...] [--engines chromium,firefox,webkit]")
    web, build = (os.path.abspath(a) for a in args[:2])
    moments = [int(a) for a in args[2:]] or MOMENTS_MS
    files = [f for f in sorted(os.listdir(web)) if os.path.isfile(os.path.join(web, f))]
    size = sum(os.path.getsize(os.path.join(web, f)) for f in files)
    print("web folder: %.2f MB (%s)" % (size / 1e6, ", ".join(
        "%s %.0f kB" % (f, os.path.getsize(os.path.join(web, f)) / 1e3) for f in files)))
    started = time.time()
    load = os.getloadavg()
    # The desktop measured right before each engine, so that both meet the same load of a
    # busy machine (other work on it moves the figures by tens of per cent within minutes).
    summary = []
    for name in engines:
        native = native_rates(build, moments)
        version, first, rates = browser_rates(name, web, moments)
        print()
        print("%s: first frame %.0f ms after the click" % (version, first))
        print("| music time | desktop llvmpipe frames/s | %s frames/s | ratio | ratio to the desktop"
              " held to %.0f/s |" % (version, PAGE_RATE_LIMIT))
        print("|---|---|---|---|---|")
        ratios = []
        held_ratios = []
        for m in moments:
            ratio = rates[m] / native[m] if native[m] > 0 else 0.0
            held = min(native[m], PAGE_RATE_LIMIT)
            held_ratio = rates[m] / held if held > 0 else 0.0
            ratios.append(ratio)
            held_ratios.append(held_ratio)
            print("| %.1f s | %.1f | %.1f | %.2f | %.2f |"
                  % (m / 1000.0, native[m], rates[m], ratio, held_ratio))
        summary.append("%s / desktop: lowest %.2f, geometric mean %.2f; to the desktop held to "
                       "%.0f/s: lowest %.2f, geometric mean %.2f; first frame %.0f ms"
                       % (version, min(ratios), geometric_mean(ratios), PAGE_RATE_LIMIT,
                          min(held_ratios), geometric_mean(held_ratios), first))
    print()
    print("\n".join(summary))
    print("load average %.1f at the start, %.1f at the end (%d processors); %.0f s"
          % (load[0], os.getloadavg()[0], os.cpu_count() or 0, time.time() - started))


if __name__ == "__main__":
    main()
