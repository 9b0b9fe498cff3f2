"""A small client of Firefox's Marionette protocol, for the page's tests in
Debian's firefox-esr: Debian 12 packages no geckodriver, and Selenium needs
one, while Firefox itself answers Marionette (firefox --marionette) on a
local port. Messages are JSON arrays [0, id, command, parameters] sent as
"length:json", answered [1, id, error, result]."""

import json
import os
import shutil
import socket
import subprocess
import tempfile
import time


class MarionetteError(Exception):
    pass


class Firefox:
    def __init__(self, program, width=1024, height=768, timeout=60):
        self.profile = tempfile.mkdtemp(prefix="brelvik-firefox-")
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        with open(os.path.join(self.profile, "user.js"), "w") as prefs:
            prefs.write('user_pref("marionette.port", %d);\n' % self.port)
            # No first-run pages, updates or reports: the page is the only thing it opens.
            for name in ["browser.shell.checkDefaultBrowser", "datareporting.policy.dataSubmissionEnabled",
                         "toolkit.telemetry.reportingpolicy.firstRun", "app.update.enabled",
                         "browser.startup.homepage_override.mstone"]:
                prefs.write('user_pref("%s", %s);\n' % (name, '"ignore"' if name.endswith("mstone") else "false"))
        environment = dict(os.environ, HOME=self.profile, MOZ_HEADLESS="1")
        self.process = subprocess.Popen(
            [program, "--headless", "--marionette", "--no-remote", "--profile", self.profile,
             "--window-size=%d,%d" % (width, height), "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=environment)
        self.socket = self._connect(timeout)
        self.buffer = b""
        self.next_id = 0
        self._read()  # the server's greeting
        self.command("WebDriver:NewSession", {"capabilities": {"alwaysMatch": {"acceptInsecureCerts": True}}})
        self.command("WebDriver:SetWindowRect", {"width": width, "height": height})

    def _connect(self, timeout):
        deadline = time.monotonic() + timeout
        while True:
            try:
                return socket.create_connection(("127.0.0.1", self.port), timeout=timeout)
            except OSError:
                if time.monotonic() > deadline or self.process.poll() is not None:
                    raise MarionetteError("firefox did not answer Marionette on port %d" % self.port)
                time.sleep(0.2)

    def _read(self):
        while b":" not in self.buffer:
            self.buffer += self._receive()
        length, _, rest = self.buffer.partition(b":")
        while len(rest) < int(length):
            rest += self._receive()
        self.buffer = rest[int(length):]
        return json.loads(rest[:int(length)])

    def _receive(self):
        data = self.socket.recv(65536)
        if not data:
            raise MarionetteError("firefox closed the Marionette connection")
        return data

    def command(self, name, parameters=None):
        self.next_id += 1
        message = json.dumps([0, self.next_id, name, parameters or {}]).encode()
        self.socket.sendall(b"%d:%s" % (len(message), message))
        while True:
            reply = self._read()
            if reply[0] == 1 and reply[1] == self.next_id:
                if reply[2]:
                    raise MarionetteError("%s: %s" % (name, reply[2]))
                return reply[3]

    def navigate(self, url):
        self.command("WebDriver:Navigate", {"url": url})

    def script(self, body, *arguments):
        return self.command("WebDriver:ExecuteScript", {"script": body, "args": list(arguments)})["value"]

    def click(self, id_):
        element = self.command("WebDriver:FindElement", {"using": "css selector", "value": "#" + id_})["value"]
        self.command("WebDriver:ElementClick", {"id": list(element.values())[0]})

    def screenshot(self):
        return self.command("WebDriver:TakeScreenshot", {"full": False})["value"]

    def quit(self):
        try:
            self.command("Marionette:Quit")
        except (MarionetteError, OSError):
            pass
        self.socket.close()
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)
