#!/usr/bin/python3
# The parts of the page's picture-against-sound offset, measured in one engine from outside,
# with a probe page (bench/web_av_probe.html) instead of the demo: a tone with a tick every
# half second played as one buffer, and a canvas whose grey level names each frame. One
# ffmpeg records a patch of a private Xvfb and a private PulseAudio null sink's monitor on
# one clock (the wall clock, as the page's performance.timeOrigin + now()). It prints:
#   sound: when each tick left the server, against when the context rendered it (its
#          currentTime's leading edge): the true output latency, against what the context
#          reports (outputLatency, baseLatency) and what getOutputTimestamp implies
#   picture: from the start of the frame's requestAnimationFrame callback to its grey on
#          the X display: the engine's presentation delay
#   bench_web_av.py ENGINE [--latency MS] [--hash 'ask=0&work=30&hint=playback'] [--seconds N]
#                          [--json FILE]
# ENGINE: chromium (the full package, on the display), firefox, webkit.
import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
import browser  # noqa: E402

GRAB = (400, 420, 16, 16)  # x, y, w, h of the patch read: inside the page in every engine


def start_xvfb():
    r, w = os.pipe()
    process = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24",
                                "-noreset", "-nolisten", "tcp"], pass_fds=(w,),
                               stderr=subprocess.DEVNULL, start_new_session=True)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            raise SystemExit("Xvfb did not start")
        number += chunk
    os.close(r)
    return process, ":" + number.decode().strip()


def stop_all(parts, xvfb, work):
    """Closes the engine, web server and sound server that started (None for the others),
    then the Xvfb, and removes the work folder."""
    for part in parts:
        if part:
            part.close()
    os.killpg(xvfb.pid, signal.SIGTERM)
    xvfb.wait()
    shutil.rmtree(work, ignore_errors=True)


def start_engine(name, env):
    if name == "chromium":
        return browser.Chromium(env=env, on_display=True)
    if name == "firefox":
        return browser.Firefox(env=env)
    return browser.WebKit(env=env)


def packets(path, stream):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                          "packet=pts_time,duration_time", "-of", "csv=p=0", path],
                         capture_output=True, text=True, check=True).stdout
    rows = []
    for line in out.split():
        parts = line.split(",")
        rows.append((float(parts[0]), float(parts[1]) if len(parts) > 1 and parts[1] != "N/A" else 0))
    return rows


def analyse(frames, start, video, audio_path):
    """The figures of one run (ms)."""
    # the picture: each frame's grey first seen on the display after it was drawn
    vts = np.array([t for t, _ in video[0]]) * 1000
    vgrey = video[1]
    delays = []
    j = 0
    for f in frames:
        t, grey = f[0], f[5]
        while j < len(vts) and vts[j] < t:
            j += 1
        k = j
        while k < len(vts) and vts[k] < t + 1000 and abs(vgrey[k] - grey) > 2:
            k += 1
        if k < len(vts) and vts[k] < t + 1000:
            delays.append(vts[k] - t)
    # the sound: tick onsets, each sample stamped by its packet
    pk = packets(audio_path, "a")
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", audio_path, "-f", "s16le", "-ac", "1",
                          "-ar", "48000", "-"], capture_output=True, check=True).stdout
    x = np.frombuffer(raw, dtype=np.int16).astype(np.float32) / 32768
    stamps = np.empty(len(x))
    at = 0
    for i, (pts, dur) in enumerate(pk):
        n = int(round(dur * 48000)) if dur else (len(x) - at if i == len(pk) - 1 else 0)
        stamps[at:at + n] = pts * 1000 + np.arange(n) / 48.0
        at += n
    stamps[at:] = stamps[at - 1] + np.arange(1, len(x) - at + 1) / 48.0 if at else 0
    loud = np.abs(x) > 0.4
    onsets = []
    last = -1e9
    for i in np.flatnonzero(loud):
        if stamps[i] - last > 200:
            onsets.append(stamps[i])
        last = stamps[i]
    # silence: runs of zero samples after the first onset (an underrun's gap)
    gaps = []
    if onsets:
        first = np.searchsorted(stamps, onsets[0])
        quiet = np.abs(x[first:]) < 1e-4
        edges = np.diff(np.concatenate(([0], quiet.astype(np.int8), [0])))
        for a, b in zip(np.flatnonzero(edges == 1), np.flatnonzero(edges == -1)):
            if b - a >= 48 * 5:
                gaps.append((b - a) / 48.0)
    # the context's time against the wall clock, near each tick: its leading edge (just
    # after a step) over the half second before; the context can fall behind the wall clock
    # when its thread is starved, so no line is fitted over the whole run
    t = np.array([f[0] for f in frames])
    ct = np.array([f[1] for f in frames]) * 1000
    r = ct - t
    steps = []
    out_lat = np.median([f[2] for f in frames]) * 1000
    base_lat = np.median([f[3] for f in frames]) * 1000
    ts = [(f[0], f[4][0] * 1000 - f[4][1]) for f in frames if f[4]]
    ts_t = np.array([x[0] for x in ts])
    ts_r = np.array([x[1] for x in ts])
    true_lat = []
    ts_err = []
    for a in onsets:
        near = (t > a - 600) & (t <= a)
        if near.sum() < 3:
            continue
        lead = np.percentile(r[near], 95)
        steps.append(lead - np.percentile(r[near], 5))
        guess = a + lead - start * 1000  # music ms the context had rendered at a
        k = int(np.floor((guess - 250) / 500))
        music = k * 500 + 250
        rendered_wall = start * 1000 + music - lead
        true_lat.append(a - rendered_wall)
        tsn = (ts_t > a - 600) & (ts_t <= a)
        if tsn.any():  # the wall time getOutputTimestamp says the tick is heard at
            ts_err.append(start * 1000 + music - np.median(ts_r[tsn]) - a)
    step = statistics.median(steps) if steps else float("nan")
    slope = np.polyfit(t, ct, 1)[0]
    med = lambda v: statistics.median(v) if v else float("nan")  # noqa: E731
    rng = lambda v: (min(v), max(v)) if v else (float("nan"), float("nan"))  # noqa: E731
    fps = len(frames) / ((t[-1] - t[0]) / 1000)
    return {
        "frames per second": fps,
        "presentation delay": (med(delays), *rng(delays), len(delays)),
        "context step": step,
        "context rate": slope,
        "true output latency": (med(true_lat), *rng(true_lat), len(true_lat)),
        "outputLatency": out_lat, "baseLatency": base_lat,
        "getOutputTimestamp error": (med(ts_err), *rng(ts_err)),
        "ticks": len(onsets),
        "gaps": (len(gaps), sum(gaps)),
    }


def say(text):
    print("%s %s" % (time.strftime("%H:%M:%S"), text), file=sys.stderr, flush=True)


def main():
    signal.signal(signal.SIGTERM, lambda *a: sys.exit("ended by SIGTERM"))
    ap = argparse.ArgumentParser()
    ap.add_argument("engine", choices=browser.ENGINES)
    ap.add_argument("--latency", type=int, default=0, help="PULSE_LATENCY_MSEC for the browser")
    ap.add_argument("--hash", default="")
    ap.add_argument("--seconds", type=int, default=15)
    ap.add_argument("--json")
    ap.add_argument("--keep", help="folder to keep the recordings in")
    args = ap.parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    work = tempfile.mkdtemp(prefix="tiva-av-")
    shutil.copy(os.path.join(here, "web_av_probe.html"), os.path.join(work, "index.html"))
    xvfb, display = start_xvfb()
    sound = server = engine = rec = None
    try:
        sound = browser.SoundServer()
        server = browser.Server(work)
        env = dict(sound.env, DISPLAY=display)
        if args.latency:
            env["PULSE_LATENCY_MSEC"] = str(args.latency)
        os.environ["DISPLAY"] = display
        say("starting " + args.engine)
        engine = start_engine(args.engine, env)
        say("opening the probe")
        url = server.url + "index.html#seconds=%d&%s" % (args.seconds, args.hash)
        engine.open(url)
        time.sleep(1)
        x, y, w, h = GRAB
        video_path = os.path.join(work, "v.nut")
        audio_path = os.path.join(work, "a.nut")
        rec = subprocess.Popen(
            ["ffmpeg", "-v", "error", "-y", "-copyts",
             "-f", "x11grab", "-use_wallclock_as_timestamps", "1", "-framerate", "250",
             "-video_size", "%dx%d" % (w, h), "-draw_mouse", "0", "-i", "%s+%d,%d" % (display, x, y),
             "-f", "pulse", "-fragment_size", "960", "-i", "nul.monitor",
             "-map", "0:v", "-c:v", "rawvideo", "-pix_fmt", "gray", "-enc_time_base:v", "1:1000000",
             "-f", "nut", video_path,
             "-map", "1:a", "-c:a", "pcm_s16le", "-f", "nut", audio_path],
            env=dict(os.environ, **env), stdin=subprocess.DEVNULL, start_new_session=True)
        time.sleep(1.5)
        say("clicking")
        engine.click("#go")
        if not engine.wait_for("probe.state == 'done'", args.seconds + 60):
            state = engine.evaluate("probe.state")
            raise SystemExit("the probe did not finish (state %s)" % state)
        say("done")
        frames = engine.evaluate("probe.frames")
        start = engine.evaluate("probe.start")
        marks = engine.evaluate("probe.marks") or []
        rec.send_signal(signal.SIGINT)
        rec.wait(30)
        rec = None
        if args.keep:
            os.makedirs(args.keep, exist_ok=True)
            for p in (video_path, audio_path):
                shutil.copy(p, args.keep)
            with open(os.path.join(args.keep, "frames.json"), "w") as f:
                json.dump({"frames": frames, "start": start, "marks": marks}, f)
        vp = packets(video_path, "v")
        raw = subprocess.run(["ffmpeg", "-v", "error", "-i", video_path, "-fps_mode", "passthrough", "-f", "rawvideo",
                              "-pix_fmt", "gray", "-"], capture_output=True, check=True).stdout
        size = w * h
        greys = [float(np.median(np.frombuffer(raw[i * size:(i + 1) * size], dtype=np.uint8)))
                 for i in range(len(raw) // size)]
        n = min(len(vp), len(greys))
        result = analyse(frames, start, ([p for p in vp[:n]], greys[:n]), audio_path)
        if marks:  # what element timing says of the presentation delay
            d = [m[1] - m[0] for m in marks]
            result["element timing delay"] = (statistics.median(d), min(d), max(d), len(d))
        result.update(engine=engine.version, latency=args.latency, hash=args.hash,
                      load=os.getloadavg()[0])
        for k, v in result.items():
            if isinstance(v, float):
                v = round(v, 1)
            elif isinstance(v, tuple):
                v = tuple(round(e, 1) if isinstance(e, float) else e for e in v)
            print("%-26s %s" % (k, v))
        if args.json:
            with open(args.json, "a") as f:
                f.write(json.dumps(result) + "\n")
    finally:
        if rec:
            rec.send_signal(signal.SIGINT)
            try:
                rec.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(rec.pid, signal.SIGKILL)
        stop_all((engine, server, sound), xvfb, work)


if __name__ == "__main__":
    main()
