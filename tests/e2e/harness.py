"""Pieces for driving the real program under Xvfb: a display, local web
servers that log every request, and the control channel of brindle-e2e."""

import http.server
import json
import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import traceback


def free_display():
    for n in range(90, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return n
    raise RuntimeError("no free X display number")


class Display:
    def __init__(self, width=1280, height=900):
        self.number = free_display()
        self.name = f":{self.number}"
        self.proc = subprocess.Popen(
            ["Xvfb", self.name, "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 10
        while not os.path.exists(f"/tmp/.X11-unix/X{self.number}"):
            if time.time() > deadline or self.proc.poll() is not None:
                raise RuntimeError("Xvfb did not start")
            time.sleep(0.05)

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.name, "-window", "root", path], check=True)

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)


class Site:
    """A web server on one loopback address. `pages` maps a path to
    (status, headers, body); every request is logged."""

    def __init__(self, address, pages):
        self.pages = pages
        self.requests = []
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def respond(self):
                site.requests.append((self.command, self.path))
                path = self.path.split("?")[0]
                status, headers, body = site.pages.get(path, (404, {}, "not here"))
                if callable(body):
                    body = body()
                data = body.encode() if isinstance(body, str) else body
                self.send_response(status)
                headers = {"Content-Type": "text/html; charset=utf-8", **headers}
                for k, v in headers.items():
                    self.send_header(k, v)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            do_GET = respond
            do_POST = respond

        class Server(http.server.ThreadingHTTPServer):
            def handle_error(self, request, client_address):
                pass  # a refused download hangs up mid-answer; that is expected

        self.server = Server((address, 0), Handler)
        self.origin = f"http://{address}:{self.server.server_port}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()


class Program:
    """brindle-e2e with a fresh home folder."""

    def __init__(self, binary, display, home=None, extra_env=None, args=()):
        self.home = home or tempfile.mkdtemp(prefix="brindle-e2e-")
        env = {
            "PATH": "/usr/bin:/bin",
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": self.home,
            "DISPLAY": display.name,
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent",
            "GTK_A11Y": "none",
            "NO_AT_BRIDGE": "1",
            "LANG": "C.UTF-8",
        }
        # As root, WebKit's sandbox can leave /.flatpak-info behind, after
        # which WebKit believes it runs inside Flatpak and hangs. Tests only.
        if os.geteuid() == 0 or os.environ.get("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"):
            env["WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"] = "1"
        # Sanitizer settings of the test command reach the program.
        env.update({k: v for k, v in os.environ.items() if k in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")})
        env.update(extra_env or {})
        self.started = time.time()
        self.proc = subprocess.Popen([binary, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=env, text=True, bufsize=1)
        self.next_id = 0
        self.loaded = False
        line = self._readline(30)
        if json.loads(line) != {"ready": True}:
            raise RuntimeError(f"program did not start: {line!r}")

    def _readline(self, timeout):
        ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
        if not ready:
            raise TimeoutError("no answer from the program")
        line = self.proc.stdout.readline()
        if not line:
            raise RuntimeError("program ended: " + self.proc.stderr.read())
        if line.startswith('{"loaded"'):
            self.loaded = True
        return line

    def wait_loaded(self, timeout=30):
        """Waits for the program's word that the interface page has loaded."""
        deadline = time.time() + timeout
        while not self.loaded:
            self._readline(max(0.0, deadline - time.time()))
        return True

    def request(self, op, timeout=20, **fields):
        self.next_id += 1
        self.proc.stdin.write(json.dumps({"id": self.next_id, "op": op, **fields}) + "\n")
        self.proc.stdin.flush()
        while True:
            answer = json.loads(self._readline(timeout))
            if answer.get("id") == self.next_id:
                if "err" in answer:
                    raise RuntimeError(f"{op} failed: {answer['err']}")
                return answer["ok"]

    def js(self, view, body, timeout=20):
        return self.request("js", timeout=timeout, view=view, body=body)

    def js_soon(self, view, body, timeout=2):
        """Like js, for polling: a script handed to a page that is being
        replaced is never answered, which counts as no."""
        try:
            return self.js(view, body, timeout=timeout)
        except (TimeoutError, RuntimeError):
            return None

    def call(self, command, **args):
        """A command through the real bridge, from the interface page."""
        body = ("try { return {ok: await window.webkit.messageHandlers.brindle.postMessage("
                f"{{kind: 'invoke', command: {json.dumps(command)}, args: {json.dumps(args)}}})}}; }}"
                " catch (e) { return {err: e.message}; }")
        return self.js("ui", body)

    def state(self):
        return self.request("state")

    def events(self):
        return self.request("events")

    def quit(self):
        try:
            self.request("quit", timeout=5)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=15)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()

    def remove_home(self):
        shutil.rmtree(self.home, ignore_errors=True)


def press_home(program, timeout=10):
    """The toolbar's Home, pressed once the toolbar is there: after a tile's
    tap it comes with the program's first report of the site, which may be
    a moment after the site's own load event."""
    wait_for(lambda: program.js_soon("ui", "return !!document.querySelector('.tool[aria-label=Home]')"), timeout)
    program.js("ui", "document.querySelector('.tool[aria-label=Home]').click(); return null;")


def descendants(pid):
    """Every process started by `pid`, and by those, and so on."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
    found, todo = [], list(children.get(pid, []))
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found


def wait_for(predicate, timeout=8, step=0.1):
    deadline = time.time() + timeout
    while True:
        value = predicate()
        if value or time.time() > deadline:
            return value
        time.sleep(step)


class Cases:
    """Runs each decorated function at once as a named case and keeps the
    outcome; `finish` prints them and ends the process with the verdict."""

    def __init__(self):
        self.results = []

    def __call__(self, name):
        def run(fn):
            try:
                fn()
                self.results.append((name, None))
            except Exception as e:  # noqa: BLE001
                self.results.append((name, f"{e}\n{traceback.format_exc(limit=3)}"))
            return fn
        return run

    def finish(self):
        failed = [name for name, error in self.results if error]
        for name, error in self.results:
            print(("ok   " if not error else "FAIL ") + name)
            if error:
                print("     " + error.replace("\n", "\n     "))
        print(f"{len(self.results) - len(failed)} passed, {len(failed)} failed")
        sys.exit(1 if failed else 0)


def expect(what, got, want):
    if got != want:
        raise AssertionError(f"{what}: got {got!r}, want {want!r}")
