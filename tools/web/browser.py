"""Drives Debian's headless chromium over its remote-debugging protocol: opens a page, collects what the
page writes to its console, takes screenshots, reloads. Used by scripts/web-test; reaches 127.0.0.1 only."""

import base64
import json
import os
import shutil
import subprocess
import tempfile
import time

import websocket

FLAGS = [
    "--headless=new", "--no-sandbox", "--no-first-run", "--no-default-browser-check",
    # WebGL 2 in a headless browser without a GPU: the SwiftShader software renderer.
    "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
    "--autoplay-policy=no-user-gesture-required", "--remote-debugging-address=127.0.0.1",
    "--remote-debugging-port=0",
]


class Browser:
    def __init__(self, width=540, height=960):
        self.profile = tempfile.mkdtemp(prefix="snubble-chromium-")
        self.process = subprocess.Popen(
            ["chromium", *FLAGS, f"--user-data-dir={self.profile}", f"--window-size={width},{height}",
             "about:blank"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.time() + 30
        while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
            if time.time() > deadline or self.process.poll() is not None:
                raise RuntimeError("chromium did not start")
            time.sleep(0.1)
        port = int(open(port_file).read().split()[0])
        targets = []
        while not targets:
            import urllib.request
            with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list") as answer:
                targets = [t for t in json.load(answer) if t.get("type") == "page"]
        self.socket = websocket.create_connection(targets[0]["webSocketDebuggerUrl"], timeout=1,
                                                  suppress_origin=True)
        self.next_id = 0
        self.console = []  # every console line the page wrote, in order
        self.call("Runtime.enable")
        self.call("Page.enable")

    def _receive(self, timeout):
        self.socket.settimeout(timeout)
        try:
            message = json.loads(self.socket.recv())
        except websocket.WebSocketTimeoutException:
            return None
        if message.get("method") == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in message["params"]["args"])
            self.console.extend(text.split("\n"))
        elif message.get("method") == "Runtime.exceptionThrown":
            details = message["params"]["exceptionDetails"]
            self.console.append("page error: " + details.get("exception", {}).get("description",
                                                                                  details.get("text", "")))
        return message

    def call(self, method, **params):
        self.next_id += 1
        wanted = self.next_id
        self.socket.send(json.dumps({"id": wanted, "method": method, "params": params}))
        deadline = time.time() + 60
        while time.time() < deadline:
            message = self._receive(1)
            if message and message.get("id") == wanted:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
        raise RuntimeError(f"{method}: no answer")

    def pump(self, seconds):
        """Collects console lines for this long."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            self._receive(max(0.05, deadline - time.time()))

    def wait_for(self, predicate, seconds):
        """Collects console lines until predicate(lines) holds (True) or the time is up (False)."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            if predicate(self.console):
                return True
            self._receive(0.2)
        return predicate(self.console)

    def open(self, url):
        self.call("Page.navigate", url=url)

    def reload(self):
        self.console.clear()
        self.call("Page.reload", ignoreCache=False)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        return result.get("result", {}).get("value")

    def try_evaluate(self, expression):
        """evaluate, or None while the page is between two documents."""
        try:
            return self.evaluate(expression)
        except (RuntimeError, websocket.WebSocketException):
            return None

    def click(self, x, y):
        """A click of the left mouse button at (x, y), in the page's CSS pixels: the mouse comes onto the
        canvas first, and the button stays down for a few frames, as a hand's would."""
        self.call("Input.dispatchMouseEvent", type="mouseMoved", x=x - 5, y=y - 5)
        self.pump(0.1)
        self.call("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)
        self.pump(0.1)
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)
            self.pump(0.2)

    def press_escape(self):
        """Escape, as a desktop browser's keyboard gives it."""
        for kind in ("rawKeyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", type=kind, key="Escape", code="Escape",
                      windowsVirtualKeyCode=27, nativeVirtualKeyCode=27)

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))

    def close(self):
        try:
            self.socket.close()
        finally:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
            shutil.rmtree(self.profile, ignore_errors=True)
