#!/usr/bin/python3
# How often reading AudioContext.outputLatency blocks Firefox's main thread for good, read
# the page's way (at most once a second while the context runs, until it answers non-zero,
# then kept; or the same from 2 s after the context runs: late), on every frame (what the page did before) or never (the same plays without
# the read, to tell a hang of the read from one of the rest), over many plays: each play a
# fresh page whose new context plays a tone for a few seconds while it reads. A play whose
# page does not answer within 15 s and then not within 90 s more counts as hung (the
# browser is then started afresh); one that answers in the 90 s, as slow.
#   bench_web_latency_read.py [--plays N] [--mode safe|late|every-frame|none] [--seconds S]
#                             [--stacks DIR]
# With --stacks, each hung play leaves in DIR the threads' stacks of every process of the
# browser (gdb -batch -p PID), taken before the browser is ended: where each one waits.
import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
import browser  # noqa: E402
from bench_web_av import start_xvfb, stop_all  # noqa: E402

PAGE = """<!doctype html><meta charset="utf-8"><title>latency read</title>
<button id="go" style="position:fixed;left:10px;top:10px">Start</button>
<script>
"use strict";
const mode = location.hash.slice(1).split(",")[0], seconds = Number(location.hash.split(",")[1]);
const r = window.result = { reads: 0, value: 0, frames: 0, done: false };
document.getElementById("go").onclick = () => {
  const ctx = new AudioContext();
  const osc = ctx.createOscillator();
  osc.connect(ctx.destination);
  osc.start();
  let asked = -1e9, kept = 0, runningSince = 0;
  const began = performance.now();
  const frame = () => {
    r.frames++;
    const now = performance.now();
    if (ctx.state === "running" && !runningSince) runningSince = now;
    if (mode === "none") {
    } else if (mode === "late") {
      if (!kept && runningSince && now - runningSince >= 2000 && now - asked >= 1000) {
        asked = now; kept = r.value = ctx.outputLatency || 0; r.reads++;
      }
    } else if (mode === "every-frame") {
      r.value = ctx.outputLatency; r.reads++;
    } else if (!kept && ctx.state === "running" && now - asked >= 1000) {
      asked = now; kept = r.value = ctx.outputLatency || 0; r.reads++;
    }
    if (now - began > seconds * 1000) { r.done = true; osc.stop(); ctx.close(); return; }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
};
</script>
"""


def save_stacks(engine, folder, play):
    """gdb's backtrace of every thread of every process in the engine's process group."""
    os.makedirs(folder, exist_ok=True)
    for pid in sorted(int(p) for p in os.listdir("/proc") if p.isdigit()):
        try:
            if os.getpgid(pid) != engine.process.pid:
                continue
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace")
        except (OSError, ProcessLookupError):
            continue
        trace = subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "thread apply all bt 30"],
                               capture_output=True, text=True, errors="replace", timeout=120)
        with open(os.path.join(folder, "play-%d-pid-%d.txt" % (play, pid)), "w") as f:
            f.write(command + "\n" + trace.stdout)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--plays", type=int, default=30)
    ap.add_argument("--mode", default="safe", choices=("safe", "late", "every-frame", "none"))
    ap.add_argument("--seconds", type=float, default=4)
    ap.add_argument("--stacks")
    args = ap.parse_args()
    signal.signal(signal.SIGTERM, lambda *a: sys.exit("ended by SIGTERM"))
    work = tempfile.mkdtemp(prefix="tiva-latency-read-")
    with open(os.path.join(work, "index.html"), "w") as f:
        f.write(PAGE)
    xvfb, display = start_xvfb()
    os.environ["DISPLAY"] = display
    sound = server = engine = None
    hung = slow = 0
    values = []
    reads = []
    try:
        sound = browser.SoundServer()
        server = browser.Server(work)
        for play in range(args.plays):
            if engine is None:
                engine = browser.Firefox(env=dict(sound.env, DISPLAY=display))
            engine.socket.settimeout(60)
            step = "open"
            try:
                engine.open(server.url + "index.html#%s,%s" % (args.mode, args.seconds))
                step = "click"
                engine.click("#go")
                step = "play"
                engine.socket.settimeout(15)
                deadline = time.time() + args.seconds + 15
                while not engine.evaluate("result.done") and time.time() < deadline:
                    time.sleep(0.2)
                r = engine.evaluate("result")
                if not r["done"]:
                    raise TimeoutError("not done")
                values.append(r["value"])
                reads.append(r["reads"])
                print("play %d: %d reads, outputLatency %.1f ms, %d frames"
                      % (play + 1, r["reads"], r["value"] * 1000, r["frames"]), flush=True)
            except Exception as e:  # no answer in 15 s: slow (a loaded machine) or hung
                answered = False
                try:
                    engine.socket.settimeout(90)
                    engine.evaluate("1")
                    answered = True
                except Exception:
                    pass
                if answered:
                    slow += 1
                    print("play %d: slow at %s, answered within 90 s more" % (play + 1, step), flush=True)
                    continue
                hung += 1
                print("play %d: hung at %s (%s)" % (play + 1, step, e), flush=True)
                if args.stacks:
                    save_stacks(engine, args.stacks, play + 1)
                engine.close()
                engine = None
        print("%s: %d plays, %d hung, %d slow; reads per play %s; outputLatency %s ms; load %.1f"
              % (args.mode, args.plays, hung, slow, sorted(set(reads)),
                 sorted(set(round(v * 1000, 1) for v in values)), os.getloadavg()[0]))
    finally:
        stop_all((engine, server, sound), xvfb, work)


if __name__ == "__main__":
    main()
