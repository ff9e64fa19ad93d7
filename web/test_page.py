#!/usr/bin/python3
# The web folder in every browser engine, served on the loopback, against the desktop build:
#   test_page.py WEB_DIR TIVA_CAPTURE MAKE_OGG [RUN...] [--once ENGINE]
# WEB_DIR is the folder ./web.sh build wrote; TIVA_CAPTURE the desktop's tiva-capture (run in
# its build tree, where data/ is, on the X display in $DISPLAY); MAKE_OGG the tests'
# test_sound_make_ogg, which writes the short music. RUNs, in their order: chromium, firefox,
# webkit (see browser.py), and silent; all four by default. Firefox and WebKit run on
# $DISPLAY, each with a PulseAudio null sink of its own. In each engine, Play clicked as a
# viewer clicks it:
#   - the whole music: no console error or exception; frames lit (mean luminance) and moving
#     at two moments; the clock advancing with the audio context, never ahead of what the
#     context has played less its output latency (plus the time until the frame shows, where
#     the engine reports it), never backwards; frames at three music
#     times against tiva-capture's stills at the same times, within the engine's tolerance;
#   - a 3 s music: its end ends the demo (status 0) with the closing screen; "Play again"
#     plays again, and Escape ends that play.
# Once, in the engine --once names (the first by default): the loading bar's count and a
# failed load; #music= naming anything but a file of the page's folder (a
# second origin on the loopback among them) is refused with a line on the page, nothing is
# fetched from that origin, and the demo plays its own music; a damaged music file and a
# damaged picture give the desktop's lines and the demo goes on; a context suspended after
# the start puts the demo on the silent clock and back on the sound when it resumes.
# silent: Firefox with no sound server at all: the silent clock, and its line.
import base64
import json
import os
import re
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
# browser frame's very millisecond (see exact_still). Not scene_1, scene_4 or scene_6 (see
# NOT_COMPARED_SCENES): scene_4 at 25 s and 42 s measured 7 to 26 levels apart in Chromium.
# Nor 34 s: scene_5 there flickers between whole pictures from one frame to the next
# (measured 12 to 25.5 levels apart). The last moment also sets how long the page plays.
COMPARE_MS = [8000, 16000, 28500]
MOVING_PAIRS = [(8000, 8150), (26000, 26150)]
LIT_MEAN = 0.02      # below this mean luminance (0..1) a frame is near-black
MOVING_MEAN = 1.0    # mean absolute difference (0..255) two frames 150 ms apart must exceed
# The browser's frame and the desktop's still of the same music time are compared as 16x12
# blocks of 40x40 pixels (their mean colours): pixel for pixel they differ where the frame
# depends on how many frames came before (the overlay flash and two scenes draw from the
# shared random sequence once a frame, the ripple alternates its rows by its call count, the
# feedback scenes build on the frames drawn), and the browser draws fewer frames. 48 to 103
# levels separate different moments; a black frame is 40 or more from any of these.
# Tolerances per engine (block means, 0..255), measured at the three moments on this 2-core
# machine at load averages of 7 to 17, in eight runs of Chromium (SwiftShader, 3 to 14
# frames a second) and six of Firefox ESR and WebKitGTK (llvmpipe, 17 to 29): Chromium 0.1
# to 8.8, and 24.5 and 39.3 in the intro in two runs drawing 5 to 6 frames a second (see
# INTRO_LEAST_RATE); Firefox 0.3 to 2.1; WebKitGTK 0.3 to 3.1. Room is left for a slower
# machine, below the 40 and more of a black or a wrong frame.
COMPARE_BLOCKS = "16x12"
COMPARE_BLOCK_MEAN = {"chromium": 25.0, "firefox": 15.0, "webkit": 15.0}
CLOCK_SLACK_MS = 5   # rounding of ms and of the context's clock
SHORT_SECONDS = 3.0
SILENT_LINE = "No sound: the browser has not started it; the demo plays silently"
SOUND_LINE = "The sound has started: the music plays on from here"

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


# The intro's frame depends on how many frames came before (its ripple moves its rows one way
# or the other by the parity of its calls, the overlay tilts by a draw of the shared random
# sequence): measured 24.5 and 39.3 levels apart in two Chromium runs drawing 5 to 6 frames a
# second at a load average of 14, 0.3 to 4.6 in the runs drawing 9 and more. Below this rate
# there, the intro's frames are not compared; scene_2 at 28.5 s always is (0.1 to 8.8 levels
# apart, at 3 to 29 frames a second).
INTRO_LEAST_RATE = 8.0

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


def rate_near(log, ms, span_ms=1000):
    """The page's frames a second within span_ms of music time ms, from its frame log."""
    near = [wall for wall, music in log if abs(music - ms) <= span_ms]
    if len(near) < 3 or near[-1] <= near[0]:
        return 10.0
    return (len(near) - 1) / ((near[-1] - near[0]) / 1000.0)


def save_snapshot(snapshot, path):
    with open(path, "wb") as f:
        f.write(base64.b64decode(snapshot["png"].split(",", 1)[1]))


# Console lines the tests make happen on purpose (a folder without its data): not errors.
expected_errors = []


def console_errors(page):
    errors = page.errors() + (page.evaluate("tiva.pageErrors") or [])
    return [e for e in errors if not any(x in e for x in expected_errors)]


def click_play(page, url, ready_timeout=60):
    """Opens url, waits for the page to have loaded the demo, and clicks Play."""
    page.open(url)
    state = page.wait_for("tiva.state != 'loading' && tiva.state", ready_timeout)
    if state != "ready":
        return False
    page.click("#play")
    return True


def clock_sample(page):
    """[wall ms, the clock less the time until a frame drawn now shows (which the clock
    looks ahead by: Chromium reports it), ms the context has played of the music, output
    and base latency, the context's state, that time ahead]. The output latency is the one
    the page's clock used: reading the context's outputLatency can freeze Firefox (see
    sound/fsound_web.cpp)."""
    return page.evaluate(
        "(() => { const a = tiva.instance.tivaAudio, c = a.ctx;"
        " const clock = tiva.instance._tiva_web_music_ms();"
        " return [performance.now(), clock - a.ahead * 1000,"
        " (c.currentTime - a.start + a.offset) * 1000, (a.latency - (c.baseLatency || 0)) * 1000,"
        " (c.baseLatency || 0) * 1000, c.state, a.ahead * 1000]; })()")


def whole_music(page, url, work, capture, figures):
    wanted = sorted(set(COMPARE_MS + [ms for pair in MOVING_PAIRS for ms in pair]))
    check(click_play(page, url), "the page loads the demo and Play is clicked")
    page.evaluate("tiva.snapAtMs = %s" % wanted)
    check(page.wait_for("tiva.state == 'playing' && tiva.frames > 0", 30) is not None,
          "the demo starts and draws")
    first = page.evaluate("tiva.firstFrameMs - tiva.clickMs")
    figures["first frame ms"] = first
    print("     first frame %.0f ms after the click" % first)

    # the clock the frames read, against the audio context, sampled for 4 s once it runs
    page.wait_for("tiva.instance.tivaAudio.ctx.state == 'running' && tiva.instance._tiva_web_music_ms() > 0", 15)
    samples = []
    for _ in range(40):
        time.sleep(0.1)
        samples.append(clock_sample(page))
    check(all(s[5] == "running" for s in samples), "the audio context runs (%s)" % samples[-1][5])
    ahead = max(s[1] - (s[2] - s[3]) for s in samples)
    lag = [s[2] - s[3] - s[4] - s[1] for s in samples]
    check(ahead <= CLOCK_SLACK_MS,
          "the clock is never ahead of what the context has played less its output latency "
          "(largest lead %.1f ms)" % ahead)
    # The context's time moves in steps (its audio callbacks: 10 ms in Chromium, up to about
    # 100 ms measured in Firefox and WebKitGTK), and the clock follows it from below, one
    # step behind at most: compared over the first and the last ten samples' means, within
    # one such step. Against the wall clock only loosely: on a loaded machine the context's
    # time itself falls behind it and catches up in bursts (measured at a load average of
    # 14: Firefox's 4388 ms in 5419 ms, WebKitGTK's 5701 ms in 4586 ms).
    def mean(values):
        return sum(values) / len(values)
    wall = mean([s[0] for s in samples[-10:]]) - mean([s[0] for s in samples[:10]])
    moved = mean([s[1] for s in samples[-10:]]) - mean([s[1] for s in samples[:10]])
    played = mean([s[2] for s in samples[-10:]]) - mean([s[2] for s in samples[:10]])
    check(abs(moved - played) <= 120 and 0.5 * wall <= moved <= 1.5 * wall,
          "the clock advances with the audio: %.0f ms of music while the context played "
          "%.0f ms, in %.0f ms" % (moved, played, wall))
    print("     latencies: output %.0f ms, base %.0f ms; the clock %.0f to %.0f ms behind the "
          "context's time less both; ahead by %.0f to %.0f ms for the frame to show"
          % (samples[-1][3], samples[-1][4], min(lag), max(lag), min(s[6] for s in samples),
             max(s[6] for s in samples)))

    page.wait_for("tiva.snapAtMs.length == 0 || tiva.state != 'playing'", max(wanted) / 1000 + 60)
    log = page.evaluate("tiva.frameLog")
    backwards = sum(1 for a, b in zip(log, log[1:]) if b[1] < a[1])
    check(backwards == 0, "the clock never goes backwards (%d frames)" % len(log))
    # frames a second over the whole play, and the longest frame
    if len(log) > 2:
        figures["frames/s"] = (len(log) - 1) / ((log[-1][0] - log[0][0]) / 1000.0)
        figures["longest frame ms"] = max(b[0] - a[0] for a, b in zip(log, log[1:]))
        print("     %.1f frames a second over %d frames, the longest %.0f ms"
              % (figures["frames/s"], len(log), figures["longest frame ms"]))
    snapshots = page.evaluate("tiva.snapshots")
    check(len(snapshots) == len(wanted), "frames taken at %d music times" % len(wanted))
    if len(snapshots) != len(wanted):
        return
    frames = {}
    for wanted_ms, snap in zip(wanted, snapshots):
        path = os.path.join(work, "%s_%05d.png" % (page.name, wanted_ms))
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
    tolerance = COMPARE_BLOCK_MEAN[page.name]
    figures["against the desktop"] = []
    for wanted_ms in COMPARE_MS:
        ms, rgb, path = frames[wanted_ms]
        if scene_at(ms) in NOT_COMPARED_SCENES:
            print("     frame at %d ms (scene_%d) not compared" % (ms, scene_at(ms)))
            continue
        still = os.path.join(work, "native_%05d.png" % ms)
        rate = rate_near(log, ms)
        if scene_at(ms) == 3 and rate < INTRO_LEAST_RATE:
            print("     frame at %d ms (the intro) not compared: the page drew %.1f frames a "
                  "second there" % (ms, rate))
            continue
        fps, seconds = exact_still(ms)
        subprocess.run([capture, "--fps", str(fps), "--still", "%.6f" % seconds,
                        "--out", still], check=True, cwd=os.path.dirname(capture),
                       stderr=subprocess.DEVNULL)
        native = rgb_of_png(still)
        blocks = mean_difference(rgb_of_png(path, COMPARE_BLOCKS), rgb_of_png(still, COMPARE_BLOCKS))
        figures["against the desktop"].append((ms, blocks))
        check(blocks <= tolerance,
              "frame at %d ms against the desktop's still (the page at %.1f frames a second "
              "there): %.1f levels apart in %s blocks, at most %.0f (%.1f pixel for pixel; "
              "luminance %.3f here, %.3f there)"
              % (ms, rate, blocks, COMPARE_BLOCKS, tolerance, mean_difference(rgb, native),
                 mean_luminance(rgb), mean_luminance(native)))
    page.press_escape()
    check(page.wait_for("tiva.state != 'playing' && tiva.state", 15) == "ended",
          "Escape ends the whole music's play")


def draws_on_until_escape(page, message):
    """The demo keeps drawing for 2 s (message gets the frame counts), then Escape ends it."""
    before = page.evaluate("tiva.frames")
    time.sleep(2)
    after = page.evaluate("[tiva.state, tiva.frames]")
    check(after[0] == "playing" and after[1] > before, message % (before, after[1]))
    page.press_escape()
    check(page.wait_for("tiva.state != 'playing' && tiva.state", 15) == "ended", "Escape ends it")


def short_music(page, url):
    check(click_play(page, url + "?short#music=short.ogg"), "the short music's page loads")
    check(page.wait_for("tiva.state == 'playing' && tiva.frames > 0", 30) is not None,
          "the short music starts")
    ended = page.wait_for("tiva.state != 'playing' && tiva.state", SHORT_SECONDS + 60)
    played = page.evaluate("tiva.endAudioMs")
    output = page.evaluate("(tiva.instance.tivaAudio.latency - (tiva.instance.tivaAudioContext.baseLatency || 0)) * 1000")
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
    page.click("#again")
    check(page.wait_for("tiva.state == 'playing' && tiva.frames > 3", 90) is not None,
          "\"Play again\" plays again")
    page.press_escape()
    ended = page.wait_for("tiva.state != 'playing' && tiva.state", 15)
    check(ended == "ended" and page.evaluate("tiva.exitStatus") == 0,
          "Escape ends the demo with status 0 (%s)" % ended)
    check(page.evaluate("tiva.instance.tivaAudio.source === null"), "and stops the music")


def plays_on(page, seconds, what):
    """The demo draws and its clock moves for a while: [frames, music ms] before and after."""
    before = page.evaluate("[tiva.frames, tiva.instance._tiva_web_music_ms()]")
    time.sleep(seconds)
    after = page.evaluate("[tiva.state, tiva.frames, tiva.instance._tiva_web_music_ms()]")
    ok = after[0] == "playing" and after[1] > before[0] and after[2] > before[1]
    check(ok, "%s: the demo plays on (frames %d to %d, music %d to %d ms)"
          % (what, before[0], after[1], before[1], after[2]))


# #music= values that name anything but a file of the page's folder: each refused with its
# line, nothing fetched, the demo's own music played. ORIGIN is the second server's address.
REFUSED_MUSIC = [
    "ORIGIN/evil.ogg",                       # another origin
    "//127.0.0.1:PORT/evil.ogg",             # the same, without a scheme
    "%2F%2F127.0.0.1:PORT%2Fevil.ogg",       # the same, percent-encoded
    "..%2Fevil.ogg",                         # the parent folder, encoded
    "sub/evil.ogg",                          # a folder
    "sub%5Cevil.ogg",                        # a backslash, encoded
    "%252e%252e%252Fevil.ogg",               # encoded twice
    "data:audio/ogg;base64,T2dnUw",          # a scheme of its own
]


def loading(page, url, web, work):
    """The loading bar's figures, and a folder without its data: the failure names the file."""
    page.open(url)
    page.wait_for("tiva.state != 'loading'", 60)
    loaded = page.evaluate("tiva.loaded")
    sizes = {name: os.path.getsize(os.path.join(web, name)) for name in ("tiva.wasm", "tiva.data")}
    check(all(loaded.get(n) == [size, size] for n, size in sizes.items()),
          "the loading bar counted every byte: %s (files %s)" % (loaded, sizes))
    check(page.evaluate("document.getElementById('loading').hidden"), "and went once loaded")
    folder = os.path.join(work, "missing-data")
    os.mkdir(folder)
    for name in ("index.html", "tiva.js", "tiva.wasm", "decode_worker.js", "tiva_decode.js",
                 "tiva_decode.wasm"):
        os.symlink(os.path.join(web, name), os.path.join(folder, name))
    server = browser.Server(folder)
    # its 404, as the browser reports it, and the downloads the page has under way when the
    # test closes the server
    expected_errors.append(server.url)
    try:
        page.open(server.url)
        state = page.wait_for("tiva.state != 'loading' && tiva.state", 60)
        text = page.evaluate("document.getElementById('status').textContent")
        check(state == "failed" and text.startswith("The demo cannot start: tiva.data could not "
                                                    "be loaded: 404"),
              "a missing tiva.data is named, and why: %r" % text)
        check(page.evaluate("document.getElementById('play').disabled"), "and Play stays off")
    finally:
        server.close()


def bad_input(page, url, work):
    other = browser.Server(work)  # the second origin: another port on the loopback
    try:
        # one page; each value played through "Play again", with the hash changed
        check(click_play(page, url + "#music=short.ogg"), "the page for #music= loads")
        for value in REFUSED_MUSIC:
            value = value.replace("ORIGIN/", other.url).replace("PORT", str(other.port))
            page.wait_for("tiva.state == 'playing'", 30)
            page.press_escape()
            page.wait_for("tiva.state == 'ended'", 15)
            page.evaluate("location.hash = %s" % json.dumps("music=" + value))
            page.click("#again")
            line = page.wait_for("tiva.state == 'playing' &&"
                                 " tiva.notices.find(t => t.includes('refused'))", 30)
            check(line is not None, "#music=%s refused: %s" % (value, line))
            # its own music: 100 s long where the folder's short one is 3 s
            check(page.wait_for("tiva.frames > 0 && tiva.instance._tiva_web_music_ms() > 0 &&"
                                " tiva.instance.tivaAudio.buffer.duration > 60", 30) is not None,
                  "and the demo plays its own music")
        page.press_escape()
        page.wait_for("tiva.state != 'playing'", 15)
        fetched = other.requests()
        check(not fetched, "nothing was fetched from the second origin (%d requests: %s)"
              % (len(fetched), "; ".join(fetched[:3])))
    finally:
        other.close()

    # A damaged music file of the folder: the desktop's lines, and the demo goes on
    with open(os.path.join(work, "damaged.ogg"), "wb") as f:
        f.write(b"OggS" + bytes(range(256)) * 64)
    check(click_play(page, url + "#music=damaged.ogg"), "the damaged music's page loads")
    line = page.wait_for("tiva.notices.length && tiva.notices.join(' ')", 30)
    check(line == "Error! Unknown file format",
          "a damaged music file gives the desktop's lines: %r" % line)
    draws_on_until_escape(page, "and the demo goes on drawing (frames %d to %d)")


# Pictures made to break a decoder, a few bytes over a valid one (tests/support makes the
# same for the desktop's tests, test_textures): the desktop's lines and exit status, each
# laid over face1.jpg in the instance's file system before Play. A header claiming more
# pixels than the budget is refused by its header, the stand-in drawn and the demo plays
# on; tables whose counts overfill their code end the program as the desktop's ends, with
# the library's line and status 1, and the page then plays again.
BOGUS_TABLE_LINE = "Bogus Huffman table definition"


def claim_line(width, height, largest):
    """The desktop's line for a header claiming width x height where the GL's largest
    texture side is largest: that check comes first, then the pixel budget's."""
    if width > largest or height > largest:
        return ("Can't use data/face1.jpg: %dx%d is larger than this OpenGL's largest texture, "
                "%dx%d" % (width, height, largest, largest))
    return ("Can't use data/face1.jpg: its header claims %dx%d pixels, more than the 16777216 a "
            "picture may have" % (width, height))


def small_jpeg(work):
    path = os.path.join(work, "small.jpg")
    subprocess.run(["convert", "-size", "16x16", "xc:#dc281e", "-quality", "90", path], check=True)
    with open(path, "rb") as f:
        return f.read()


def claim_size(jpeg, width, height):
    sof = jpeg.index(b"\xff\xc0")  # baseline frame header: marker, length, precision, h, w
    return (jpeg[:sof + 5] + bytes([height >> 8, height & 255, width >> 8, width & 255])
            + jpeg[sof + 9:])


CRAFTED_PICTURES = [
    # name, bytes (made from a small valid JPEG), the line (a function of the GL's largest
    # texture side), the exit status (None: plays on)
    ("claims 16384x16384", lambda j: claim_size(j, 16384, 16384),
     lambda largest: claim_line(16384, 16384, largest), None),
    ("claims 4096x4097", lambda j: claim_size(j, 4096, 4097),
     lambda largest: claim_line(4096, 4097, largest), None),
    ("a 9-byte table", lambda j: b"\xff\xd8\xff\xc4\x00\x1e\x00\xff\x1e", BOGUS_TABLE_LINE, 1),
    ("cut short, then a table", lambda j: j[:len(j) * 2 // 3] + b"\xff\xc4\x00\x1e\x00\xff\xd9",
     BOGUS_TABLE_LINE, 1),
]


def crafted_pictures(page, url, work):
    jpeg = small_jpeg(work)
    for name, make, line, status in CRAFTED_PICTURES:
        data = make(jpeg)
        if callable(line):
            largest = page.evaluate("document.createElement('canvas').getContext('webgl')"
                                    ".getParameter(0x0D33)")  # MAX_TEXTURE_SIZE
            line = line(largest)
        page.open(url)
        check(page.wait_for("tiva.state != 'loading' && tiva.state", 60) == "ready",
              "the page loads for a picture that %s (%d bytes)" % (name, len(data)))
        page.evaluate("pending.then(m => { m.FS.writeFile('/data/face1.jpg', Uint8Array.from("
                      "atob('%s'), c => c.charCodeAt(0))); return true; })"
                      % base64.b64encode(data).decode())
        page.click("#play")
        said = page.wait_for("tiva.notices.find(t => t.includes(%s))" % json.dumps(line), 30)
        if status is None:
            check(said == line, "a picture that %s gives the desktop's line: %r" % (name, said))
            page.wait_for("tiva.instance._tiva_web_music_ms() > 500", 30)
            plays_on(page, 2, "with the stand-in for a picture that " + name)
            page.press_escape()
            page.wait_for("tiva.state != 'playing'", 15)
            continue
        ended = page.wait_for("tiva.state != 'playing' && tiva.state", 30)
        check(said == line and ended == "failed" and page.evaluate("tiva.exitStatus") == status,
              "a picture that %s gives the desktop's line and status: %r, %s, status %s"
              % (name, said, ended, page.evaluate("tiva.exitStatus")))
        # the page answers: Play again plays, with the picture of the data
        page.click("#again")
        check(page.wait_for("tiva.state == 'playing' && tiva.frames > 3", 90) is not None,
              "and the page plays again")
        page.press_escape()
        page.wait_for("tiva.state != 'playing'", 15)


def crafted_music(page, url):
    """A setup header libvorbis divides by zero on traps the decoder's worker: the desktop's
    lines, and the demo plays on; a last page claiming 2^62 frames plays its 3 s."""
    check(click_play(page, url + "#music=setup_fpe.ogg"), "the page for a music that traps loads")
    line = page.wait_for("tiva.notices.length && tiva.notices.join(' ')", 30)
    outcome = page.evaluate("tiva.decoderOutcomes[tiva.decoderOutcomes.length - 1]")
    check(line == "Error! Unknown file format" and re.search("divi|zero", outcome, re.I),
          "a music file that traps the decoder (%s) gives the desktop's lines: %r" % (outcome, line))
    # no music: its clock stands at 0, as the desktop's
    draws_on_until_escape(page, "and the page answers, the demo drawing on (frames %d to %d)")
    check(click_play(page, url + "#music=granule_2p62.ogg"), "the page for a granule claim loads")
    seconds = page.wait_for("tiva.state == 'playing' && tiva.instance.tivaAudio &&"
                            " tiva.instance.tivaAudio.buffer && tiva.instance.tivaAudio.buffer.duration", 30)
    check(seconds is not None and abs(seconds - 3.0) < 0.05,
          "a last page claiming 2^62 frames plays the 3 s its pages hold (%s s)" % seconds)
    check(page.wait_for("tiva.state != 'playing' && tiva.state", 60) == "ended",
          "and ends the demo at their end")


def damaged_picture(page, web, work):
    """A folder whose tiva.data holds a damaged picture: the desktop's lines and status 1,
    as libjpeg ends the desktop's program on it; the page then plays again."""
    folder = os.path.join(work, "damaged-picture")
    os.mkdir(folder)
    for name in ("index.html", "tiva.js", "tiva.wasm", "decode_worker.js", "tiva_decode.js",
                 "tiva_decode.wasm"):
        os.symlink(os.path.join(web, name), os.path.join(folder, name))
    with open(os.path.join(web, "tiva.js")) as f:
        listing = re.search(r'"filename":"/data/face1.jpg","start":(\d+),"end":(\d+)', f.read())
    with open(os.path.join(web, "tiva.data"), "rb") as f:
        data = bytearray(f.read())
    start, end = int(listing.group(1)), int(listing.group(2))
    data[start + 2:end] = bytes(end - start - 2)  # the JPEG's start marker, then nothing
    with open(os.path.join(folder, "tiva.data"), "wb") as f:
        f.write(data)
    server = browser.Server(folder)
    try:
        check(click_play(page, server.url), "the page with a damaged picture loads")
        ended = page.wait_for("tiva.state != 'playing' && tiva.state", 30)
        lines = page.evaluate("tiva.notices")
        check(ended == "failed" and page.evaluate("tiva.exitStatus") == 1 and
              lines == ["Premature end of JPEG file", "JPEG datastream contains no image"],
              "a damaged picture gives the desktop's lines and status: %r, %s" % (lines, ended))
        # the page answers: Play again plays the same data, to the same end
        ended_at = page.evaluate("tiva.endMs")
        page.click("#again")
        check(page.wait_for("tiva.endMs > %f && tiva.state == 'failed' && tiva.notices.length == 2"
                            % ended_at, 60) is not None,
              "and Play again plays it again, to the same lines")
    finally:
        server.close()


def sound_lost_and_back(page, url):
    """The context suspended after the start (as a lost device does): the silent clock takes
    over within a second and says so; resumed, the music is heard on from there."""
    check(click_play(page, url), "the page loads for the suspended context")
    page.wait_for("tiva.state == 'playing' && tiva.instance._tiva_web_music_ms() > 2000", 30)
    page.evaluate("tiva.instance.tivaAudioContext.suspend()")
    line = page.wait_for("tiva.notices.find(t => t.startsWith('No sound'))", 10)
    check(line == SILENT_LINE, "suspended, the page says so: %r" % line)
    plays_on(page, 2, "on the silent clock")
    page.evaluate("tiva.instance.tivaAudioContext.resume()")
    line = page.wait_for("tiva.notices.find(t => t.startsWith('The sound'))", 10)
    check(line == SOUND_LINE, "resumed, the page says so: %r" % line)
    page.wait_for("tiva.instance.tivaAudio.ctx.currentTime - tiva.instance.tivaAudio.start > 1", 10)
    samples = []
    for _ in range(10):
        time.sleep(0.1)
        samples.append(clock_sample(page))
    drift = [s[1] - (s[2] - s[3] - s[4]) for s in samples]
    check(max(abs(d) for d in drift) <= 60,
          "and the clock follows the sound again: %.0f to %.0f ms from the context's time"
          % (min(drift), max(drift)))
    log = page.evaluate("tiva.frameLog")
    backwards = sum(1 for a, b in zip(log, log[1:]) if b[1] < a[1])
    # a frame's music time against the wall clock: no stretch over 1 s where it stood still
    stalls = [b[0] - a[0] for a, b in zip(log, log[1:]) if b[1] == a[1] and a[1] > 0]
    check(backwards == 0 and max(stalls + [0]) < 1000,
          "no jump back (%d) and no stall over 1 s (longest %.0f ms) across the change"
          % (backwards, max(stalls + [0])))
    page.press_escape()
    page.wait_for("tiva.state != 'playing'", 15)


def silent_clock(url, figures):
    """Firefox with no sound server keeps every AudioContext suspended: the demo plays on
    the page's clock, says so, draws lit frames, and Escape ends it."""
    with browser.Firefox() as page:
        print("%s, with no sound server" % page.version)
        check(click_play(page, url), "the page loads")
        line = page.wait_for("tiva.notices.find(t => t.startsWith('No sound'))", 15)
        check(line == SILENT_LINE, "the page says the demo plays silently: %r" % line)
        check(page.evaluate("getComputedStyle(document.getElementById('notice')).display != 'none'"
                            " && document.getElementById('notice').textContent.includes(%s)"
                            % json.dumps(SILENT_LINE)), "on the page, under the frame")
        start = page.evaluate("[performance.now(), tiva.instance._tiva_web_music_ms()]")
        time.sleep(4)
        end = page.evaluate("[performance.now(), tiva.instance._tiva_web_music_ms(), "
                            "tiva.instance.tivaAudio.ctx.state]")
        moved, wall = end[1] - start[1], end[0] - start[0]
        figures["silent clock"] = (moved, wall)
        check(end[2] != "running" and abs(moved - wall) <= 0.02 * wall + 60,
              "the music time follows the page's clock: %.0f ms in %.0f ms (context %s)"
              % (moved, wall, end[2]))
        page.evaluate("tiva.snapAtMs = [8000]")
        page.wait_for("tiva.snapshots.length > 0", 30)
        snapshots = page.evaluate("tiva.snapshots")
        if snapshots:
            path = tempfile.mktemp(suffix=".png")
            save_snapshot(snapshots[0], path)
            lum = mean_luminance(rgb_of_png(path))
            os.unlink(path)
            check(lum > LIT_MEAN, "lit at %d ms on the silent clock (%.3f)" % (snapshots[0]["ms"], lum))
        else:
            check(False, "a frame at 8 s on the silent clock")
        page.press_escape()
        check(page.wait_for("tiva.state != 'playing' && tiva.state", 15) == "ended",
              "Escape ends the silent play")
        errors = console_errors(page)
        check(not errors, "no console error or exception%s" %
              ("" if not errors else ": " + " | ".join(errors[:5])))


def run_engine(name, url, web, work, capture, once):
    figures = {}
    sound = browser.SoundServer() if name != "chromium" else None
    try:
        with browser.start_engine(name, sound) as page:
            print("== %s" % page.version)
            whole_music(page, url, work, capture, figures)
            short_music(page, url)
            crafted_music(page, url)
            crafted_pictures(page, url, work)
            if once:
                loading(page, url, web, work)
                bad_input(page, url, work)
                damaged_picture(page, web, work)
                sound_lost_and_back(page, url)
            errors = console_errors(page)
            check(not errors, "no console error or exception%s" %
                  ("" if not errors else ": " + " | ".join(errors[:5])))
    finally:
        if sound:
            sound.close()
    return figures


def main():
    args = sys.argv[1:]
    once = None
    if "--once" in args:
        i = args.index("--once")
        once = args[i + 1]
        del args[i:i + 2]
    if len(args) < 3:
        sys.exit("usage: test_page.py WEB_DIR TIVA_CAPTURE MAKE_OGG [ENGINE...|silent] [--once ENGINE]")
    web, capture, make_ogg = (os.path.abspath(a) for a in args[:3])
    runs = args[3:] or list(browser.ENGINES) + ["silent"]
    if once is None:
        once = runs[0]
    work = tempfile.mkdtemp(prefix="tiva-web-test-")
    all_figures = {}
    try:
        for name in ("index.html", "tiva.js", "tiva.wasm", "tiva.data", "decode_worker.js",
                     "tiva_decode.js", "tiva_decode.wasm"):
            os.symlink(os.path.join(web, name), os.path.join(work, name))
        subprocess.run([make_ogg, os.path.join(work, "short.ogg"), str(SHORT_SECONDS), "2",
                        "44100"], check=True)
        # the crafted music, as tests/make_sound_corpus.sh makes it
        craft = os.path.join(os.path.dirname(make_ogg), "test_sound_craft_ogg")
        bit = subprocess.run([craft, "/dev/null", "find-fpe", "0.5:2:44100"], check=True,
                             capture_output=True, text=True).stdout.strip()
        subprocess.run([craft, os.path.join(work, "setup_fpe.ogg"), "flip-setup", "0.5:2:44100",
                        bit], check=True)
        subprocess.run([craft, os.path.join(work, "granule_2p62.ogg"), "granule", "3:2:44100",
                        "4611686018427387904"], check=True)
        server = browser.Server(work)
        try:
            for name in runs:
                started = time.time()
                if name == "silent":
                    silent_clock(server.url, all_figures.setdefault("silent", {}))
                else:
                    all_figures[name] = run_engine(name, server.url, web, work, capture, name == once)
                print("     %s: %.0f s" % (name, time.time() - started))
        finally:
            server.close()
    finally:
        if os.environ.get("TIVA_KEEP_WORK"):
            print("work folder kept: " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    print("figures: " + json.dumps(all_figures))
    if failures:
        print("%d check(s) failed" % len(failures))
        sys.exit(1)
    print("all checks passed")


if __name__ == "__main__":
    main()
