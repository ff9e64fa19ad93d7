#!/usr/bin/python3
# The page's size and how long it takes to offer Play, in each browser engine:
#   DISPLAY=:N bench/bench_web_load.py WEB_DIR [--runs N] [--engines chromium,firefox,webkit]
# WEB_DIR is what ./web.sh build wrote. Prints the bytes of each file of the folder, then,
# per engine, the time from the page's open (its navigation start, performance.now() = 0)
# to the Play button's enabling, read in the page every 4 ms: the program and its data
# loaded from the loopback, compiled, and the music decoded. N opens each (default 5), each
# in a fresh browser, so that no cache of a compiled module is reused.
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
import browser  # noqa: E402

# resolves with performance.now() once Play is offered
PLAY_OFFERED = ("new Promise(done => { const poll = () => {"
                " if (!document.getElementById('play').disabled) done(performance.now());"
                " else if (tiva.state == 'failed') done(-1); else setTimeout(poll, 4); }; poll(); })")


def one_open(name, url):
    sound = browser.SoundServer() if name != "chromium" else None
    try:
        with browser.start_engine(name, sound) as page:
            page.open(url)
            return page.version, page.evaluate(PLAY_OFFERED)
    finally:
        if sound:
            sound.close()


def main():
    args = sys.argv[1:]
    engines = list(browser.ENGINES)
    runs = 5
    if "--engines" in args:
        i = args.index("--engines")
        engines = args[i + 1].split(",")
        del args[i:i + 2]
    if "--runs" in args:
        i = args.index("--runs")
        runs = int(args[i + 1])
        del args[i:i + 2]
    if len(args) != 1:
        sys.exit("usage: bench_web_load.py WEB_DIR [--runs N] [--engines chromium,firefox,webkit]")
    web = os.path.abspath(args[0])
    files = [f for f in sorted(os.listdir(web)) if os.path.isfile(os.path.join(web, f))]
    for f in files:
        print("%-20s %9d bytes" % (f, os.path.getsize(os.path.join(web, f))))
    load = os.getloadavg()
    started = time.time()
    server = browser.Server(web)
    try:
        for name in engines:
            times = []
            version = name
            for _ in range(runs):
                version, ms = one_open(name, server.url)
                times.append(ms)
            print("%s: Play offered %s ms after the open; median %.0f ms"
                  % (version, ", ".join("%.0f" % t for t in times), statistics.median(times)))
    finally:
        server.close()
    print("load average %.1f at the start, %.1f at the end (%d processors); %.0f s"
          % (load[0], os.getloadavg()[0], os.cpu_count() or 0, time.time() - started))


if __name__ == "__main__":
    main()
