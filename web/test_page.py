#!/usr/bin/python3
# The web folder in headless Chromium, served on the loopback, against the desktop build:
#   test_page.py WEB_DIR TIVA_CAPTURE MAKE_OGG
# WEB_DIR is the folder ./web.sh build wrote; TIVA_CAPTURE the desktop's tiva-capture (run in
# its build tree, where data/ is, on the X display in $DISPLAY); MAKE_OGG the tests'
# test_sound_make_ogg, which writes the short music. Checks, each printed with its figures:
#   - the whole music: no console error or exception; frames lit (mean luminance) and moving
#     at two moments; the clock advancing with the audio context, never ahead of what the
#     context has played less its output latency, never backwards; frames at three music
#     times against tiva-capture's stills at the same times, within the tolerance below;
#   - a 3 s music: its end ends the demo (status 0) with the closing screen; "Play again"
#     plays again, and Escape ends that play.
import base64
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

# Music times (ms) of the frames compared with the desktop's stills, and of the pairs
# 150 ms apart that must differ ("moving"). Compared: the intro at 8 s and 16 s and scene_2 at
# 28.5 s, whose pictures follow the music time alone, the desktop's still being taken at the
# browser frame's very millisecond (see exact_still); measured 0.1 to 5.1 levels apart in the
# blocks below, in six runs. Not scene_1, scene_4 or scene_6 (see NOT_COMPARED_SCENES): scene_4
# at 25 s and 42 s measured 7 to 26 levels apart. Nor 34 s: scene_5 there flickers between
# whole pictures from one frame to the next (measured 12 to 25.5 levels apart). The last
# moment also sets how long the page plays: 28.5 s, where 42 s took 14 s more.
COMPARE_MS = [8000, 16000, 28500]
MOVING_PAIRS = [(8000, 8150), (26000, 26150)]
LIT_MEAN = 0.02      # below this mean luminance (0..1) a frame is near-black
MOVING_MEAN = 1.0    # mean absolute difference (0..255) two frames 150 ms apart must exceed
# The browser's frame and the desktop's still of the same music time are compared as 16x12
# blocks of 40x40 pixels (their mean colours): pixel for pixel they differ where the frame
# depends on how many frames came before (the overlay flash and two scenes draw from the
# shared random sequence once a frame, the ripple alternates its rows by its call count, the
# feedback scenes build on the frames drawn), and the browser draws fewer frames. Measured:
# 0.1 to 5.1 levels (0..255) at the moments compared, up to 26 in scene_4; 48 to 103 between
# different moments; a black frame is 40 or more from any of these.
COMPARE_BLOCKS = "16x12"
COMPARE_BLOCK_MEAN = 25.0
CLOCK_SLACK_MS = 5   # rounding of ms and of the context's clock
SHORT_SECONDS = 3.0

failures = []


def check(ok, text):
    print(("ok   " if ok else "FAIL ") + text)
    if not ok:
        failures.append(text)


def rgb_of_png(path, blocks=None):
    """Raw 8-bit RGB of a PNG through ImageMagick, or of its block means (blocks "WxH")."""
    command = ["convert", path, "-alpha", "off"]
    if blocks:
        command += ["-scale", blocks + "!"]
    return subprocess.run(command + ["-depth", "8", "rgb:-"], check=True,
                          capture_output=True).stdout


def press_escape(page):
    for kind in ("keyDown", "keyUp"):
        page.call("Input.dispatchKeyEvent", type=kind, key="Escape", code="Escape",
                  windowsVirtualKeyCode=27, nativeVirtualKeyCode=27)


def mean_luminance(rgb):
    total = 0
    for i in range(0, len(rgb), 3):
        total += 2126 * rgb[i] + 7152 * rgb[i + 1] + 722 * rgb[i + 2]
    return total / (len(rgb) // 3) / 10000.0 / 255.0


def mean_difference(a, b):
    return sum(abs(x - y) for x, y in zip(a, b)) / len(a)


def scene_at(ms):
    """The scene the timeline draws at a music time (scenes/timeline.cpp, 174 BPM)."""
    t = ms * 174.0 / (60000.0 * 16)
    if t < 4:
        return 3
    if t >= 17:
        return -1  # scene_end
    return (17 * int(2 * t) - 5 * int(1.5 * t)) % 7


# scene_1 and scene_4 lay their reliefs by random draws once a frame and scene_6 ripples the
# last frame over itself: how they look at a moment depends on how many frames came before, so
# a browser drawing a few frames a second is not compared with them there (measured 46 levels
# apart at 2 to 3 frames a second).
NOT_COMPARED_SCENES = (1, 4, 6)


def exact_still(ms):
    """A frame rate and a time for tiva-capture --still whose frame shows music time ms.

    Frame n at fps shows floor(n * 1000 / fps) ms: the least rate from 10 up at which some
    frame lands on ms, since a still catches up on every frame before it."""
    for fps in range(10, 1001):
        n = -(-ms * fps // 1000)  # the first frame at or after ms
        if n * 1000 < (ms + 1) * fps:
            return fps, (n + 0.5) / fps
    raise AssertionError("1000 frames a second land on every ms")


def save_snapshot(snapshot, path):
    with open(path, "wb") as f:
        f.write(base64.b64decode(snapshot["png"].split(",", 1)[1]))


def console_errors(page):
    errors = [text for level, text in page.console if level == "error"]
    return errors + page.exceptions


def whole_music(page, url, work, capture):
    page.open(url + "#autostart")
    wanted = sorted(set(COMPARE_MS + [ms for pair in MOVING_PAIRS for ms in pair]))
    page.evaluate("tiva.snapAtMs = %s" % wanted)
    check(page.wait_for("tiva.state == 'playing' && tiva.frames > 0", 30) is not None,
          "the demo starts and draws (#autostart)")
    first = page.evaluate("tiva.firstFrameMs - tiva.clickMs")
    print("     first frame %.0f ms after the start" % first)

    # the clock the frames read, against the audio context, sampled for 4 s
    samples = []
    for _ in range(40):
        time.sleep(0.1)
        samples.append(page.evaluate(
            "(() => { const a = tiva.instance.tivaAudio, c = a.ctx;"
            " return [performance.now(), tiva.instance._tiva_web_music_ms(),"
            " (c.currentTime - a.start) * 1000, (c.outputLatency || 0) * 1000,"
            " (c.baseLatency || 0) * 1000]; })()"))
    ahead = max(s[1] - (s[2] - s[3]) for s in samples)
    lag = [s[2] - s[3] - s[4] - s[1] for s in samples]
    check(ahead <= CLOCK_SLACK_MS,
          "the clock is never ahead of what the context has played less its output latency "
          "(largest lead %.1f ms)" % ahead)
    wall = samples[-1][0] - samples[0][0]
    moved = samples[-1][1] - samples[0][1]
    played = samples[-1][2] - samples[0][2]
    check(abs(moved - played) <= 60 and abs(moved - wall) <= 0.02 * wall + 60,
          "the clock advances with the audio: %.0f ms of music while the context played "
          "%.0f ms, in %.0f ms" % (moved, played, wall))
    print("     latencies: output %.0f ms, base %.0f ms; the clock %.0f to %.0f ms behind the "
          "context's time less both" % (samples[-1][3], samples[-1][4], min(lag), max(lag)))

    page.wait_for("tiva.snapAtMs.length == 0 || tiva.state != 'playing'", max(wanted) / 1000 + 30)
    log = page.evaluate("tiva.frameLog.map(f => f[1])")
    backwards = sum(1 for a, b in zip(log, log[1:]) if b < a)
    check(backwards == 0, "the clock never goes backwards (%d frames)" % len(log))
    snapshots = page.evaluate("tiva.snapshots")
    check(len(snapshots) == len(wanted), "frames taken at %d music times" % len(wanted))
    frames = {}
    for wanted_ms, snap in zip(wanted, snapshots):
        path = os.path.join(work, "web_%05d.png" % wanted_ms)
        save_snapshot(snap, path)
        frames[wanted_ms] = (snap["ms"], rgb_of_png(path), path)

    # The music has near-black moments, and on a loaded machine the frames may land seconds
    # after the times asked for: two lit frames among those taken, and the frames of each
    # pair asked for 150 ms apart differ.
    lit = [(frames[m][0], mean_luminance(frames[m][1])) for m in wanted]
    check(sum(1 for _, lum in lit if lum > LIT_MEAN) >= 2,
          "lit at two moments or more: " + ", ".join("%.3f at %d ms" % (lum, ms) for ms, lum in lit))
    for a, b in MOVING_PAIRS:
        d = mean_difference(frames[a][1], frames[b][1])
        check(d > MOVING_MEAN, "moving at %d ms: %.1f levels from the frame at %d ms"
              % (frames[a][0], d, frames[b][0]))

    # tiva-capture's still of the very millisecond the browser's frame shows (see
    # exact_still): a few ms early, the spectrum's window can miss a beat's attack that the
    # browser's caught (at 38077 ms, 0.455 of luminance 7 ms early against 0.222 on time and
    # 0.220 in the browser)
    for wanted_ms in COMPARE_MS:
        ms, rgb, path = frames[wanted_ms]
        if scene_at(ms) in NOT_COMPARED_SCENES:
            print("     frame at %d ms (scene_%d) not compared" % (ms, scene_at(ms)))
            continue
        still = os.path.join(work, "native_%05d.png" % ms)
        fps, seconds = exact_still(ms)
        subprocess.run([capture, "--fps", str(fps), "--still", "%.6f" % seconds,
                        "--out", still], check=True, cwd=os.path.dirname(capture),
                       stderr=subprocess.DEVNULL)
        native = rgb_of_png(still)
        blocks = mean_difference(rgb_of_png(path, COMPARE_BLOCKS), rgb_of_png(still, COMPARE_BLOCKS))
        check(blocks <= COMPARE_BLOCK_MEAN,
              "frame at %d ms against the desktop's still: %.1f levels apart in %s blocks "
              "(%.1f pixel for pixel; luminance %.3f here, %.3f there)"
              % (ms, blocks, COMPARE_BLOCKS, mean_difference(rgb, native),
                 mean_luminance(rgb), mean_luminance(native)))
    press_escape(page)
    page.wait_for("tiva.state != 'playing'", 10)


def short_music(page, url, work, make_ogg):
    subprocess.run([make_ogg, os.path.join(work, "short.ogg"), str(SHORT_SECONDS), "2", "44100"],
                   check=True)
    page.open(url + "?short#autostart&music=short.ogg")
    check(page.wait_for("tiva.state == 'playing' && tiva.frames > 0", 30) is not None,
          "the short music starts")
    ended = page.wait_for("tiva.state != 'playing' && tiva.state", SHORT_SECONDS + 60)
    played = page.evaluate("tiva.endAudioMs")
    output = page.evaluate("(tiva.instance.tivaAudioContext.outputLatency || 0) * 1000")
    frames = page.evaluate("tiva.frames")
    check(ended == "ended" and page.evaluate("tiva.exitStatus") == 0,
          "the end of the music ends the demo with status 0 (%s after %d frames)" % (ended, frames))
    # heard to its end: played by the context, and its output latency since; the program
    # ends between frames, which a loaded machine draws a few seconds apart
    check(SHORT_SECONDS * 1000 + output <= played <= SHORT_SECONDS * 1000 + output + 10000,
          "the demo ended once the music had been heard: the context had played %.0f ms of "
          "the %.0f ms music (output latency %.0f ms)" % (played, SHORT_SECONDS * 1000, output))
    check(page.evaluate("getComputedStyle(document.getElementById('closing')).display") == "flex",
          "the closing screen shows")
    page.evaluate("document.getElementById('again').click()")
    check(page.wait_for("tiva.state == 'playing' && tiva.frames > 3", 90) is not None,
          "\"Play again\" plays again")
    press_escape(page)
    ended = page.wait_for("tiva.state != 'playing' && tiva.state", 10)
    check(ended == "ended" and page.evaluate("tiva.exitStatus") == 0,
          "Escape ends the demo with status 0 (%s)" % ended)
    check(page.evaluate("tiva.instance.tivaAudio.source === null"), "and stops the music")


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: test_page.py WEB_DIR TIVA_CAPTURE MAKE_OGG")
    web, capture, make_ogg = (os.path.abspath(a) for a in sys.argv[1:])
    work = tempfile.mkdtemp(prefix="tiva-web-test-")
    try:
        for name in ("index.html", "tiva.js", "tiva.wasm", "tiva.data"):
            os.symlink(os.path.join(web, name), os.path.join(work, name))
        server = browser.Server(work)
        try:
            with browser.Browser() as page:
                print("Browser: " + page.call("Browser.getVersion")["product"])
                whole_music(page, server.url, work, capture)
                short_music(page, server.url, work, make_ogg)
                errors = console_errors(page)
                check(not errors, "no console error or exception%s" %
                      ("" if not errors else ": " + " | ".join(errors[:5])))
                warnings = [t for level, t in page.console if level == "warning"]
                if warnings:
                    print("     console warnings: " + " | ".join(warnings[:5]))
        finally:
            server.close()
    finally:
        if os.environ.get("TIVA_KEEP_WORK"):
            print("work folder kept: " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures))
        sys.exit(1)
    print("all checks passed")


if __name__ == "__main__":
    main()
