#!/usr/bin/python3
# The page's picture against its sound in each browser engine, measured from outside by
# bench/sync_measure.py (one ffmpeg recording a private Xvfb and a private PulseAudio null
# sink's monitor; each picture matched to tiva-capture's frames, the sound to the music):
#   bench/sync_web.py WEB_DIR BUILD [--engines chromium,firefox,webkit]
#                     [--latency default,20,100,200] [--runs N] [--seconds S] [--load N]
#                     [--json FILE]
# WEB_DIR is ./web.sh build's folder, BUILD the desktop build whose tiva-capture draws the
# reference frames and whose data/wobunmix.ogg the page plays. Chromium is the full
# `chromium` package, which draws in a window on the display (the headless shell draws
# nowhere X sees); Firefox ESR and WebKitGTK's MiniBrowser run as in the page's test. Each
# run opens the page and clicks Play with a real pointer click.
import argparse
import json
import os
import signal
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "web"))
import browser  # noqa: E402
import sync_measure  # noqa: E402

SCREEN = "1024x768x24"  # room for each engine's window with a 640x480 canvas in its page


class PageTarget:
    def __init__(self, engine, folder):
        self.engine_name = engine
        self.name = "page-" + engine
        self.folder = folder
        self.server = None
        self.engine = None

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
        return int(round(where[0])), int(round(where[1]))

    def stop(self):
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
    args = ap.parse_args()
    # ended early: the display, the sound server and the browser still go
    signal.signal(signal.SIGTERM, lambda *a: sys.exit("sync_web: ended by SIGTERM"))
    web_dir = os.path.abspath(args.web_dir)
    build = os.path.abspath(args.build)
    for engine in args.engines.split(","):
        for latency in args.latency.split(","):
            for _ in range(args.runs):
                target = PageTarget(engine, web_dir)
                result = sync_measure.measure(
                    target, build, latency=None if latency == "default" else int(latency),
                    seconds=args.seconds, load=args.load, screen=SCREEN)
                if args.json:
                    with open(args.json, "a") as f:
                        f.write(json.dumps(result) + "\n")


if __name__ == "__main__":
    main()
