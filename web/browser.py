#!/usr/bin/python3
# The three browser engines the page is tested and measured in, each driven as a viewer's
# browser (a real pointer click, a real key), and a static server on the loopback: what the
# page's test and the browser benchmarks share. /usr/bin/python3, for Debian's
# python3-websocket.
#   Chromium   chromium-headless-shell, DevTools protocol, WebGL on SwiftShader, no display
#   Firefox    firefox-esr under Xvfb ($DISPLAY), WebDriver BiDi, WebGL on Mesa llvmpipe
#   WebKit     WebKitGTK's MiniBrowser under Xvfb, W3C WebDriver (WebKitWebDriver)
# Every engine answers the same calls: open, evaluate (JSON values, promises awaited),
# wait_for, click (a CSS selector, clicked at its centre), press_escape, errors, close.
import base64
import glob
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
import urllib.error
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

# Firefox's profile: sound allowed once clicked (as a viewer's default), the page's console
# on standard output, and nothing that opens a tab or a dialog of its own at the start.
FIREFOX_PREFS = {
    "media.autoplay.default": 0,
    "devtools.console.stdout.content": True,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.aboutwelcome.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.disabledForTesting": True,
    "browser.tabs.warnOnClose": False,
    "dom.disable_open_during_load": False,
}

# The MiniBrowser libwebkit2gtk-4.1-0 installs, in the folder of the machine's architecture
WEBKIT_MINIBROWSER_GLOB = "/usr/lib/*/webkit2gtk-4.1/MiniBrowser"

ENGINES = ("chromium", "firefox", "webkit")


def find_program(names, package):
    for name in names:
        path = shutil.which(name)
        if path:
            return path
    raise SystemExit("no %s found: ./scripts/setup.sh web installs %s" % (names[0], package))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    """python3 -m http.server on 127.0.0.1 serving folder, on a free port; its request log
    (one line per request) goes to self.log."""

    def __init__(self, folder):
        self.port = free_port()
        self.log = tempfile.NamedTemporaryFile(prefix="tiva-http-", suffix=".log", delete=False).name
        with open(self.log, "w") as log:
            self.process = subprocess.Popen(
                ["/usr/bin/python3", "-m", "http.server", str(self.port), "--bind", "127.0.0.1"],
                cwd=folder, stdout=log, stderr=log)
        self.url = "http://127.0.0.1:%d/" % self.port
        self.log_start = 0  # where the requests of others than this class begin
        for _ in range(100):
            try:
                urllib.request.urlopen(self.url, timeout=1).read()
            except urllib.error.HTTPError:
                pass  # a folder without index.html answers 404: the server is up
            except OSError:
                time.sleep(0.05)
                continue
            time.sleep(0.1)  # its log line of that request
            self.log_start = os.path.getsize(self.log)
            return
        raise SystemExit("the static server did not start on " + self.url)

    def requests(self):
        """The request lines the server has logged since it started ("GET /x HTTP/1.1")."""
        with open(self.log) as f:
            f.seek(self.log_start)
            return re.findall(r'"([A-Z]+ [^"]*)"', f.read())

    def close(self):
        self.process.terminate()
        self.process.wait()
        os.unlink(self.log)


class SoundServer:
    """A PulseAudio server with a null sink "nul", private to one program: its sound goes
    nowhere, but the program's audio clock runs as on a real device. self.env holds
    PULSE_SERVER, self.server its value, self.dir the server's own folder. `rate` sets the
    sink's rate, `extra` adds lines to its start-up script, and with `log` it logs
    verbosely to self.dir/log."""

    def __init__(self, rate=None, extra="", log=False):
        self.dir = tempfile.mkdtemp(prefix="tiva-pulse-")
        socket_path = os.path.join(self.dir, "native")
        script = os.path.join(self.dir, "default.pa")
        with open(script, "w") as f:
            f.write("load-module module-native-protocol-unix auth-anonymous=1 socket=%s\n"
                    "load-module module-null-sink sink_name=nul%s\n"
                    "set-default-sink nul\n%s"
                    % (socket_path, " rate=%d" % rate if rate else "", extra))
        env = dict(os.environ, HOME=self.dir, XDG_RUNTIME_DIR=self.dir,
                   XDG_CONFIG_HOME=self.dir)
        env.pop("PULSE_LATENCY_MSEC", None)  # the server's own, not its clients'
        logging = (["-vvv", "--log-target=file:" + os.path.join(self.dir, "log")] if log
                   else ["--log-target=stderr"])
        self.process = subprocess.Popen(
            [find_program(["pulseaudio"], "pulseaudio"), "--system=false", "-n", "-F", script,
             "--exit-idle-time=-1", "--daemonize=no", "--disallow-exit"] + logging,
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        deadline = time.time() + 20
        while not os.path.exists(socket_path):
            if time.time() > deadline or self.process.poll() is not None:
                self.close()
                raise SystemExit("the PulseAudio null sink did not start")
            time.sleep(0.05)
        self.server = "unix:" + socket_path
        self.env = {"PULSE_SERVER": self.server}

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


class Engine:
    """What the three engines share: their process group, waiting, clicks and keys."""

    name = ""
    process = None
    profile = None

    def evaluate(self, expression):
        raise NotImplementedError

    def wait_for(self, expression, timeout):
        """The first truthy value of expression within timeout seconds, or None."""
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

    def centre_of(self, selector):
        box = self.evaluate(
            "(() => { const r = document.querySelector(%s).getBoundingClientRect();"
            " return [r.left + r.width / 2, r.top + r.height / 2]; })()" % json.dumps(selector))
        return int(box[0]), int(box[1])

    def errors(self):
        """Console errors and uncaught exceptions seen so far."""
        return []

    def _start(self, command, env=None):
        self.process = subprocess.Popen(
            command, env=dict(os.environ, **(env or {})), stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, text=True, errors="replace", start_new_session=True)
        self.output = []

    def _read_until(self, pattern, timeout):
        """Reads the browser's output until a line matches; returns the match, or None."""
        deadline = time.time() + timeout
        found = [None]

        def reader():
            for line in self.process.stdout:
                self.output.append(line.rstrip("\n"))
                if found[0] is None:
                    m = re.search(pattern, line)
                    if m:
                        found[0] = m
        # keeps draining the output after the match, so the browser never blocks on it
        threading.Thread(target=reader, daemon=True).start()
        while found[0] is None and time.time() < deadline and self.process.poll() is None:
            time.sleep(0.05)
        return found[0]

    def close(self):
        # Browsers start helpers (Chromium's GPU process, WebKit's web process, Firefox's
        # content processes) that outlive the parent when only it is ended: all share the
        # process group made for them at the start.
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
        if self.profile:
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


class Chromium(Engine):
    """One headless Chromium with one page; console messages and exceptions are collected.
    With on_display, the full chromium instead, drawing in a window on $DISPLAY (the headless
    shell draws nowhere X sees) and playing to PulseAudio: what a viewer sees and hears."""

    name = "chromium"

    def __init__(self, extra_flags=(), env=None, on_display=False):
        self.profile = tempfile.mkdtemp(prefix="tiva-chromium-")
        if on_display:
            program = find_program(["chromium"], "chromium")
            # a window tall enough for a 640x480 canvas under its toolbar
            flags = [f for f in CHROMIUM_FLAGS if f not in ("--headless", "--window-size=800,600")] + \
                ["--window-position=0,0", "--window-size=1000,740"]
        else:
            program = find_program(["chromium-headless-shell", "chromium"], "chromium-headless-shell")
            flags = CHROMIUM_FLAGS
        self._start([program] + flags + list(extra_flags) +
                    ["--remote-debugging-port=0", "--user-data-dir=" + self.profile, "about:blank"],
                    env)
        m = self._read_until(r"DevTools listening on ws://127.0.0.1:(\d+)/", 30)
        if m is None:
            self.close()
            raise SystemExit("Chromium did not open its DevTools port")
        port = int(m.group(1))
        pages = json.load(urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port))
        page = [p for p in pages if p["type"] == "page"][0]
        self.socket = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=60)
        self.next_id = 0
        self.console = []     # (level, text)
        self.exceptions = []  # text
        self.call("Runtime.enable")
        self.call("Log.enable")
        self.call("Page.enable")
        self.version = self.call("Browser.getVersion")["product"]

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

    def open(self, url):
        """Loads url afresh (a new fragment alone would not reload) and waits for its load."""
        self.call("Page.navigate", url="about:blank")
        self.wait_for("location.href == 'about:blank'", 10)
        self.call("Page.navigate", url=url)
        if not self.wait_for("document.readyState == 'complete' && location.href == %s"
                             % json.dumps(url), 30):
            raise RuntimeError("the page did not load: " + url)

    def click(self, selector):
        x, y = self.centre_of(selector)
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left",
                      clickCount=0 if kind == "mouseMoved" else 1)

    def press_escape(self):
        for kind in ("keyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", type=kind, key="Escape", code="Escape",
                      windowsVirtualKeyCode=27, nativeVirtualKeyCode=27)

    def screenshot(self, path, clip=None):
        params = {"format": "png"}
        if clip:
            params["clip"] = dict(clip, scale=1)
        data = self.call("Page.captureScreenshot", **params)["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def errors(self):
        return [text for level, text in self.console if level == "error"] + self.exceptions

    def close(self):
        try:
            self.socket.close()
        except Exception:
            pass
        Engine.close(self)


# The W3C WebDriver's key for Escape, and one pointer's click at a viewport point: what
# WebDriver BiDi and WebDriver classic both take.
WEBDRIVER_ESCAPE = "\ue00c"


def pointer_click(x, y):
    return {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "x": x, "y": y, "origin": "viewport",
                         "duration": 0},
                        {"type": "pointerDown", "button": 0},
                        {"type": "pointerUp", "button": 0}]}


def key_press(value):
    return {"type": "key", "id": "keyboard",
            "actions": [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]}


# Both WebDrivers hand back plain JSON most simply as a string: the expression is evaluated
# in the page, its promise awaited, and its value stringified there.
def json_wrapped(expression):
    return "(async () => JSON.stringify(await (%s)))()" % expression


class Firefox(Engine):
    """Firefox ESR under Xvfb ($DISPLAY), through WebDriver BiDi; env reaches the browser
    (PULSE_SERVER for a sound server; without one Firefox keeps every AudioContext
    suspended)."""

    name = "firefox"

    def __init__(self, env=None, prefs=None):
        self.profile = tempfile.mkdtemp(prefix="tiva-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            for key, value in dict(FIREFOX_PREFS, **(prefs or {})).items():
                f.write("user_pref(%s, %s);\n" % (json.dumps(key), json.dumps(value)))
        self._start([find_program(["firefox-esr", "firefox"], "firefox-esr"),
                     "--remote-debugging-port", "0", "--profile", self.profile, "--no-remote",
                     "--new-instance", "--width", "800", "--height", "640", "about:blank"],
                    dict(env or {}, MOZ_CRASHREPORTER_DISABLE="1"))
        m = self._read_until(r"WebDriver BiDi listening on (ws://\S+)", 60)
        if m is None:
            self.close()
            raise SystemExit("Firefox did not open WebDriver BiDi:\n" + "\n".join(self.output[-10:]))
        # Firefox's remote agent refuses a handshake with an Origin header
        self.socket = websocket.create_connection(m.group(1).rstrip("/") + "/session",
                                                  suppress_origin=True, timeout=60)
        self.next_id = 0
        self.log = []  # (level, text) of the page's console and uncaught errors
        session = self.call("session.new", capabilities={})
        self.version = "Firefox " + session["capabilities"]["browserVersion"]
        self.call("session.subscribe", events=["log.entryAdded"])
        self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]

    def call(self, method, **params):
        self.next_id += 1
        my_id = self.next_id
        self.socket.send(json.dumps({"id": my_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == my_id:
                if message.get("type") == "error":
                    raise RuntimeError("%s: %s %s" % (method, message.get("error"),
                                                      message.get("message")))
                return message.get("result", {})
            if message.get("method") == "log.entryAdded":
                p = message["params"]
                self.log.append((p.get("level"), p.get("text") or ""))

    def evaluate(self, expression):
        result = self.call("script.evaluate", expression=json_wrapped(expression),
                           target={"context": self.context}, awaitPromise=True,
                           resultOwnership="none")
        if result.get("type") == "exception":
            raise RuntimeError("evaluate %r: %s" % (expression, result["exceptionDetails"].get("text")))
        value = result["result"].get("value")
        return None if value is None else json.loads(value)

    def open(self, url):
        self.call("browsingContext.navigate", context=self.context, url="about:blank", wait="complete")
        self.call("browsingContext.navigate", context=self.context, url=url, wait="complete")

    def click(self, selector):
        x, y = self.centre_of(selector)
        self.call("input.performActions", context=self.context, actions=[pointer_click(x, y)])

    def press_escape(self):
        self.call("input.performActions", context=self.context,
                  actions=[key_press(WEBDRIVER_ESCAPE)])

    def errors(self):
        return [text for level, text in self.log if level == "error"]

    def close(self):
        try:
            self.socket.close()
        except Exception:
            pass
        Engine.close(self)


class WebKit(Engine):
    """WebKitGTK's MiniBrowser under Xvfb ($DISPLAY), through WebKitWebDriver; env reaches
    the browser. It has no console to read: the page's own uncaught errors are read from
    the page (tiva.pageErrors)."""

    name = "webkit"

    def __init__(self, env=None):
        self.port = free_port()
        self._start([find_program(["WebKitWebDriver"], "webkit2gtk-driver"),
                     "--port=%d" % self.port], env)
        self.base = "http://127.0.0.1:%d" % self.port
        deadline = time.time() + 30
        while True:
            try:
                self._request("GET", "/status")
                break
            except (OSError, RuntimeError):
                if time.time() > deadline or self.process.poll() is not None:
                    self.close()
                    raise SystemExit("WebKitWebDriver did not start")
                time.sleep(0.1)
        minibrowser = sorted(glob.glob(WEBKIT_MINIBROWSER_GLOB))
        if not minibrowser:
            self.close()
            raise SystemExit("no MiniBrowser found: ./scripts/setup.sh web installs libwebkit2gtk-4.1-0")
        session = self._request("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": minibrowser[0], "args": ["--automation"]}}}})
        self.session = "/session/" + session["sessionId"]
        caps = session["capabilities"]
        self.version = "%s %s" % (caps.get("browserName", "WebKitGTK"), caps.get("browserVersion", ""))
        self._request("POST", self.session + "/window/rect", {"width": 800, "height": 640})

    def _request(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=120) as response:
                return json.load(response).get("value")
        except urllib.error.HTTPError as e:
            raise RuntimeError("%s %s: %s" % (method, path, e.read().decode(errors="replace")))

    def evaluate(self, expression):
        script = "const done = arguments[arguments.length - 1];" \
                 " %s.then(done, e => done(JSON.stringify({tivaEvaluateError: String(e)})));" \
                 % json_wrapped(expression)
        value = self._request("POST", self.session + "/execute/async", {"script": script, "args": []})
        value = None if value is None else json.loads(value)
        if isinstance(value, dict) and "tivaEvaluateError" in value:
            raise RuntimeError("evaluate %r: %s" % (expression, value["tivaEvaluateError"]))
        return value

    def open(self, url):
        self._request("POST", self.session + "/url", {"url": "about:blank"})
        self._request("POST", self.session + "/url", {"url": url})

    def click(self, selector):
        x, y = self.centre_of(selector)
        self._request("POST", self.session + "/actions", {"actions": [pointer_click(x, y)]})
        self._request("DELETE", self.session + "/actions")

    def press_escape(self):
        self._request("POST", self.session + "/actions", {"actions": [key_press(WEBDRIVER_ESCAPE)]})
        self._request("DELETE", self.session + "/actions")

    def close(self):
        try:
            self._request("DELETE", self.session)
        except Exception:
            pass
        Engine.close(self)


# The engine of a name, started with sound where it has a sound server to play to.
def start_engine(name, sound=None):
    env = sound.env if sound else {}
    if name == "chromium":
        return Chromium(env=env)
    if name == "firefox":
        return Firefox(env=env)
    if name == "webkit":
        return WebKit(env=env)
    raise SystemExit("unknown engine %r (one of %s)" % (name, ", ".join(ENGINES)))


Browser = Chromium  # the benchmarks' browser
