#!/usr/bin/python3
# The page's picture against its sound in each browser engine, measured from outside by
# bench/sync_measure.py (one ffmpeg recording a private Xvfb and a private PulseAudio null
# sink's monitor; each picture matched to tiva-capture's frames, the sound to the music):
#   bench/sync_web.py WEB_DIR BUILD [--engines chromium,firefox,webkit]
#                     [--latency default,20,100,200] [--runs N] [--seconds S] [--load N]
#                     [--json FILE] [--parts]
# WEB_DIR is ./web.sh build's folder, BUILD the desktop build whose tiva-capture draws the
# reference frames and whose data/wobunmix.ogg the page plays. Chromium is the full
# `chromium` package, which draws in a window on the display (the headless shell draws
# nowhere X sees); Firefox ESR and WebKitGTK's MiniBrowser run as in the page's test. Each
# run opens the page and clicks Play with a real pointer click.
# --parts splits each run's offset in two, per picture: the look-ahead's error (when the
# picture appeared, less when its frame began and the time the clock looked ahead by then)
# and the clock's (when the frame began plus that look-ahead, less when the sound of its
# music time left the server). The page logs, for each frame, when it began, the clock it
# read and the look-ahead in it (wrapping the clock's a.aheadNow once the demo draws).
import argparse
import json
import os
import signal
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "web"))
import browser  # noqa: E402
import sync_measure  # noqa: E402

SCREEN = "1024x768x24"  # room for each engine's window with a 640x480 canvas in its page


# Logs [frame start, clock s, look-ahead s] once a frame, at the frame's first clock reading
# (the director reads the clock first thing in a frame; the page's timer reads it between
# frames, where the frame's start has not moved).
PARTS_LOG = r"""(() => {
  const a = tiva.instance.tivaAudio, p = tiva.presentation, log = window.tivaParts = [];
  const ahead = a.aheadNow;
  let last = -1;
  a.aheadNow = function () {
    const r = ahead();
    if (p.frameStartMs !== last && performance.now() - p.frameStartMs < 30) {
      last = p.frameStartMs;
      log.push([performance.timeOrigin + p.frameStartMs, a.offset + a.smooth - a.start + r, r]);
    }
    return r;
  };
  return true; })()"""


class PageTarget:
    def __init__(self, engine, folder, parts=False):
        self.engine_name = engine
        self.name = "page-" + engine
        self.folder = folder
        self.server = None
        self.engine = None
        self.parts = parts
        self.parts_log = None  # the page's frames, once stopped
        self.logging = False

    def start(self, env):
        self.server = browser.Server(self.folder)
        keys = ("DISPLAY", "PULSE_SERVER", "PULSE_LATENCY_MSEC")
        benv = {k: env[k] for k in keys if k in env}
        os.environ["DISPLAY"] = env["DISPLAY"]
        os.environ.pop("PULSE_LATENCY_MSEC", None)
        if self.engine_name == "chromium":
            self.engine = browser.Chromium(env=benv, on_display=True)
        elif self.engine_name == "firefox":
            self.engine = browser.Firefox(env=benv)
        else:
            self.engine = browser.WebKit(env=benv)
        self.engine.open(self.server.url + "index.html")
        if self.engine.wait_for("tiva.state != 'loading' && tiva.state", 120) != "ready":
            sync_measure.fail("the page did not load in " + self.engine_name)
        self.engine.click("#play")

    def picture(self):
        """(x, y) of the 640x480 canvas on the screen once the demo draws, else None."""
        where = self.engine.evaluate(
            "(() => { if (tiva.state != 'playing' || tiva.frames < 5) return null;"
            " const r = tiva.instance.canvas.getBoundingClientRect();"
            " const x = window.mozInnerScreenX !== undefined ? mozInnerScreenX"
            "   : screenX + outerWidth - innerWidth;"
            " const y = window.mozInnerScreenY !== undefined ? mozInnerScreenY"
            "   : screenY + outerHeight - innerHeight;"
            " return [x + r.left, y + r.top, r.width, r.height]; })()")
        if not where:
            return None
        if (round(where[2]), round(where[3])) != (640, 480):
            sync_measure.fail("the canvas is %gx%g, not 640x480, in %s"
                              % (where[2], where[3], self.engine_name))
        if self.parts and not self.logging:
            self.logging = self.engine.evaluate(PARTS_LOG)
        return int(round(where[0])), int(round(where[1]))

    def stop(self):
        if self.engine and self.logging and self.parts_log is None:
            try:
                self.parts_log = self.engine.evaluate("tivaParts")
            except Exception:
                self.parts_log = []
        if self.engine:
            try:
                print("     %s: %s" % (self.engine.version, json.dumps(self.figures())), flush=True)
            except Exception:
                pass
            self.engine.close()
            self.engine = None
        if self.server:
            self.server.close()
            self.server = None

    def figures(self):
        """What the page's clock used at the end: latency and time ahead, ms; frames/s."""
        return self.engine.evaluate(
            "(() => { const a = tiva.instance.tivaAudio, l = tiva.frameLog;"
            " return { latency: Math.round(a.latency * 1000), ahead: Math.round(a.ahead * 1000),"
            " fps: l.length > 1 ? +((l.length - 1) / (l[l.length - 1][0] - l[0][0]) * 1000).toFixed(1) : 0,"
            " presentation: tiva.presentation.delays.map(Math.round) }; })()")


def spread(values):
    return "%+.1f (%+.1f..%+.1f)" % (np.median(values), np.percentile(values, 10),
                                    np.percentile(values, 90))


def parts(frames, offsets):
    """The look-ahead's and the clock's errors (ms) of each picture whose frame is found in
    the page's log (its clock within a reference frame of the picture's music time)."""
    if not frames or not len(offsets):
        return None
    frames = np.array(frames)
    start, clock, ahead = frames[:, 0] / 1000, frames[:, 1], frames[:, 2]
    order = np.argsort(clock)
    start, clock, ahead = start[order], clock[order], ahead[order]
    found = []
    for shown, music, offset, _ in offsets:
        i = int(np.clip(np.searchsorted(clock, music), 1, len(clock) - 1))
        i = i if abs(clock[i] - music) < abs(clock[i - 1] - music) else i - 1
        if abs(clock[i] - music) > 1.5 / sync_measure.FPS:
            continue
        leaves = shown - offset
        found.append([shown - start[i] - ahead[i], start[i] + ahead[i] - leaves])
    if not found:
        return None
    found = np.array(found) * 1000
    return {"pictures": len(found), "lookahead_ms": spread(found[:, 0]),
            "clock_ms": spread(found[:, 1])}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("web_dir")
    ap.add_argument("build")
    ap.add_argument("--engines", default="chromium,firefox,webkit")
    ap.add_argument("--latency", default="default,20,100,200")
    ap.add_argument("--runs", type=int, default=1)
    ap.add_argument("--seconds", type=float, default=30)
    ap.add_argument("--load", type=int, default=0)
    ap.add_argument("--json")
    ap.add_argument("--parts", action="store_true")
    args = ap.parse_args()
    # ended early: the display, the sound server and the browser still go
    signal.signal(signal.SIGTERM, lambda *a: sys.exit("sync_web: ended by SIGTERM"))
    web_dir = os.path.abspath(args.web_dir)
    build = os.path.abspath(args.build)
    for engine in args.engines.split(","):
        for latency in args.latency.split(","):
            for _ in range(args.runs):
                target = PageTarget(engine, web_dir, args.parts)
                keep = tempfile.NamedTemporaryFile(suffix=".txt", delete=False).name
                result = sync_measure.measure(
                    target, build, latency=None if latency == "default" else int(latency),
                    seconds=args.seconds, load=args.load, screen=SCREEN, keep=keep)
                if args.parts:
                    split = parts(target.parts_log, np.loadtxt(keep, ndmin=2))
                    result["parts"] = split
                    if split:
                        print("     over %d pictures: the look-ahead late by %s ms, the clock "
                              "late by %s" % (split["pictures"], split["lookahead_ms"],
                                               split["clock_ms"]), flush=True)
                    else:
                        print("     no picture found in the page's log", flush=True)
                os.unlink(keep)
                if args.json:
                    with open(args.json, "a") as f:
                        f.write(json.dumps(result) + "\n")


if __name__ == "__main__":
    main()
