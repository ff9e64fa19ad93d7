#!/usr/bin/python3
# Headless Chromium driven through the DevTools protocol, and a static server on the
# loopback: what the page's test and the browser benchmark share. /usr/bin/python3, for
# Debian's python3-websocket.
import base64
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import urllib.request

import websocket

# SwiftShader draws WebGL in software; autoplay lets the music start without a click.
CHROMIUM_FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu-sandbox",
    "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    "--autoplay-policy=no-user-gesture-required",
    "--no-first-run", "--no-default-browser-check", "--disable-extensions",
    "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
    "--window-size=800,600",
]


def find_chromium():
    for name in ("chromium-headless-shell", "chromium", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    raise SystemExit("no Chromium found: ./scripts/setup.sh web installs chromium-headless-shell")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    """python3 -m http.server on 127.0.0.1 serving folder, on a free port."""

    def __init__(self, folder):
        self.port = free_port()
        self.process = subprocess.Popen(
            ["/usr/bin/python3", "-m", "http.server", str(self.port), "--bind", "127.0.0.1"],
            cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.url = "http://127.0.0.1:%d/" % self.port
        for _ in range(100):
            try:
                urllib.request.urlopen(self.url, timeout=1).read()
                return
            except OSError:
                time.sleep(0.05)
        raise SystemExit("the static server did not start on " + self.url)

    def close(self):
        self.process.terminate()
        self.process.wait()


class Browser:
    """One headless Chromium with one page; console messages and exceptions are collected."""

    def __init__(self, extra_flags=()):
        self.profile = tempfile.mkdtemp(prefix="tiva-chromium-")
        self.process = subprocess.Popen(
            [find_chromium()] + CHROMIUM_FLAGS + list(extra_flags) +
            ["--remote-debugging-port=0", "--user-data-dir=" + self.profile, "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, start_new_session=True)
        port = None
        deadline = time.time() + 30
        while time.time() < deadline and port is None:
            line = self.process.stderr.readline()
            if not line:
                break
            m = re.search(r"DevTools listening on ws://127.0.0.1:(\d+)/", line)
            if m:
                port = int(m.group(1))
        if port is None:
            self.close()
            raise SystemExit("Chromium did not open its DevTools port")
        # keep draining stderr so Chromium never blocks on a full pipe
        threading.Thread(target=self.process.stderr.read, daemon=True).start()
        pages = json.load(urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port))
        page = [p for p in pages if p["type"] == "page"][0]
        self.socket = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=60)
        self.next_id = 0
        self.console = []     # (level, text)
        self.exceptions = []  # text
        self.call("Runtime.enable")
        self.call("Log.enable")
        self.call("Page.enable")

    def _handle_event(self, message):
        method = message.get("method")
        params = message.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params["args"])
            self.console.append((params["type"], text))
        elif method == "Runtime.exceptionThrown":
            d = params["exceptionDetails"]
            self.exceptions.append(d.get("exception", {}).get("description", d.get("text", "")))
        elif method == "Log.entryAdded":
            e = params["entry"]
            self.console.append((e["level"], e.get("text", "") + " " + e.get("url", "")))

    def call(self, method, **params):
        self.next_id += 1
        my_id = self.next_id
        self.socket.send(json.dumps({"id": my_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == my_id:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self._handle_event(message)

    def evaluate(self, expression):
        """The value of a JavaScript expression (promises awaited)."""
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError("evaluate %r: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def pump(self, seconds):
        """Lets the page run, collecting its events, for a while."""
        end = time.time() + seconds
        while time.time() < end:
            self.evaluate("0")
            time.sleep(min(0.05, max(0.0, end - time.time())))

    def wait_for(self, expression, timeout):
        end = time.time() + timeout
        while time.time() < end:
            try:
                value = self.evaluate(expression)
            except RuntimeError:  # the page is not there yet
                value = None
            if value:
                return value
            time.sleep(0.05)
        return None

    def open(self, url):
        """Loads url afresh (a new fragment alone would not reload) and waits for its load."""
        self.call("Page.navigate", url="about:blank")
        self.wait_for("location.href == 'about:blank'", 10)
        self.call("Page.navigate", url=url)
        if not self.wait_for("document.readyState == 'complete' && location.href == %s"
                             % json.dumps(url), 30):
            raise RuntimeError("the page did not load: " + url)

    def screenshot(self, path, clip=None):
        params = {"format": "png"}
        if clip:
            params["clip"] = dict(clip, scale=1)
        data = self.call("Page.captureScreenshot", **params)["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.socket.close()
        except Exception:
            pass
        # Debian's chromium-headless-shell is a shell script that runs the browser as its
        # child: ending the script alone leaves the browser and its helpers running. They
        # all share the session and process group made for them at the start.
        self._signal_group(signal.SIGTERM)
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            pass
        deadline = time.time() + 10
        while self._group_alive() and time.time() < deadline:
            time.sleep(0.1)
        if self._group_alive():
            self._signal_group(signal.SIGKILL)
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)

    def _signal_group(self, sig):
        try:
            os.killpg(self.process.pid, sig)
        except ProcessLookupError:
            pass

    def _group_alive(self):
        try:
            os.killpg(self.process.pid, 0)
            return True
        except ProcessLookupError:
            return False

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
