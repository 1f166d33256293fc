#!/usr/bin/env python3
"""Where a tap on a tile spends its time, step by step, in the real window.

The program (the test binary) starts with a few saved sites on one local
server and writes its host's steps to a trace file (BRINDLE_TRACE). Each
round the pointer clicks a tile through the X server (xdotool), the site
loads, a link inside the site is clicked the same way, and the toolbar's
Home button brings the tiles back. For the tap and for the link, every
step is given as the time since the click (the page's own clock, taken in a
listener before any of the page's own) and the site's first request as the
server saw it; medians over the rounds.

Usage: bench/tap/measure.py BUILD_DIR [ROUNDS]
Nothing here is a test: the figures go in bench/README.md."""

import http.server
import json
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
from harness import Display, Program, wait_for  # noqa: E402

BUILD = sys.argv[1]
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 12
SITES = 6
requests = []  # (monotonic time, host, path)
clicks = []  # the page's click times sent to the server, epoch ms


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path.startswith("/clicked?t="):
            clicks.append(float(self.path.split("=", 1)[1]))
            self.send_response(204)
            self.end_headers()
            return
        requests.append((time.monotonic(), self.headers.get("Host", "").split(":")[0], self.path))
        port = self.server.server_port
        other = HOSTS[(HOSTS.index(self.headers.get("Host", "").split(":")[0]) + 1) % SITES] \
            if self.headers.get("Host", "").split(":")[0] in HOSTS else HOSTS[0]
        body = (b"<!doctype html><title>Site</title><style>a{display:block;font-size:40px;padding:40px}</style>"
                b"<a id=next href='/next'>Next page</a>"
                + f"<a id=other href='http://{other}:{port}/other'>Another saved site</a>".encode())
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
threading.Thread(target=server.serve_forever, daemon=True).start()
HOSTS = [f"site{i + 1}.localhost" for i in range(SITES)]


def clock_offset():
    """Monotonic time minus the epoch time, in seconds, read back to back."""
    return time.monotonic() - time.time()


def click_at(display, x, y):
    env = {**os.environ, "DISPLAY": display.name}
    subprocess.run(["xdotool", "mousemove", str(int(x)), str(int(y)), "click", "1"], env=env, check=True)


def centre(program, view, selector):
    box = program.js(view, f"const r = document.querySelector({json.dumps(selector)}).getBoundingClientRect();"
                           " return [r.left + r.width / 2, r.top + r.height / 2];")
    return box


# The page's clock at the click, as epoch milliseconds; in the site, kept
# in the tab's storage too, so that the page a link leads to can tell it
# (the interface's storage is cleared when a site opens).
CLICK_WATCH = ("window.__clickedAt = 0; sessionStorage.removeItem('clickedAt');"
               " document.addEventListener('click', () => {"
               " window.__clickedAt = performance.timeOrigin + performance.now();"
               " sessionStorage.setItem('clickedAt', window.__clickedAt); }, {capture: true, once: true});"
               " return null;")
# For a link that leaves the origin: the time goes to the server.
CLICK_TOLD = ("document.addEventListener('click', () => fetch('/clicked?t=' +"
              " (performance.timeOrigin + performance.now()), {keepalive: true}), {capture: true, once: true});"
              " return null;")
CLICKED = "return window.__clickedAt || Number(sessionStorage.getItem('clickedAt'))"


def main():
    home = tempfile.mkdtemp(prefix="brindle-tap-")
    folder = os.path.join(home, ".config", "app.sandpiper.Brindle")
    os.makedirs(folder)
    port = server.server_port
    sites = [{"name": f"Site {i + 1}", "url": f"http://{h}:{port}/", "domain": h} for i, h in enumerate(HOSTS)]
    pin_hash = subprocess.run([os.path.join(BUILD, "bench", "pin-hash-once"), "2468"],
                              capture_output=True, text=True, check=True).stdout.strip()
    with open(os.path.join(folder, "brindle.json"), "w") as f:
        json.dump({"sites": sites, "pin_hash": pin_hash, "language": "en"}, f)
    trace = os.path.join(home, "trace.txt")
    display = Display()
    program = Program(os.path.join(BUILD, "tests/e2e/brindle-e2e"), display, home=home,
                      extra_env={"BRINDLE_TRACE": trace, **json.loads(os.environ.get("BRINDLE_BENCH_ENV", "{}"))})
    program.wait_loaded()
    wait_for(lambda: program.js_soon("ui", f"return document.querySelectorAll('.tile').length === {SITES}"), 15)
    time.sleep(1.5)  # the warm content process is up
    strip = 56  # the content view sits under the toolbar
    taps, links, crossings = [], [], []
    for round_ in range(ROUNDS):
        host = HOSTS[round_ % SITES]
        # The tap on a tile.
        x, y = centre(program, "ui", f".tile:nth-of-type({round_ % SITES + 1})")
        program.js("ui", CLICK_WATCH)
        mark_trace = os.path.getsize(trace)
        mark = len(requests)
        click_at(display, x, y)
        if not wait_for(lambda: any(h == host for _, h, _ in requests[mark:]), 10, step=0.002):
            raise RuntimeError(f"{host} was not asked for")
        wait_for(lambda: program.js_soon("ui", "return !document.querySelector('nav.toolbar .spinner')") is True, 10)
        clicked = program.js("ui", CLICKED) / 1000 + clock_offset()
        taps.append(steps(trace, mark_trace, clicked, requests[mark:], host))
        time.sleep(0.3)
        # A link inside the site, for comparison.
        lx, ly = centre(program, "content", "#next")
        program.js("content", CLICK_WATCH)
        mark_trace = os.path.getsize(trace)
        mark = len(requests)
        click_at(display, lx, ly + strip)
        if not wait_for(lambda: any(p == "/next" for _, _, p in requests[mark:]), 10, step=0.002):
            raise RuntimeError("the link was not followed")
        time.sleep(0.3)
        clicked = program.js("content", CLICKED) / 1000 + clock_offset()
        links.append(steps(trace, mark_trace, clicked, requests[mark:], host))
        # A link to another saved site.
        other = HOSTS[(round_ + 1) % SITES]
        ox, oy = centre(program, "content", "#other")
        program.js("content", CLICK_TOLD)
        told = len(clicks)
        mark_trace = os.path.getsize(trace)
        mark = len(requests)
        click_at(display, ox, oy + strip)
        if not wait_for(lambda: any(h == other for _, h, _ in requests[mark:]), 10, step=0.002):
            raise RuntimeError("the link to another site was not followed")
        time.sleep(0.3)
        wait_for(lambda: len(clicks) > told, 5)
        clicked = clicks[told] / 1000 + clock_offset()
        crossings.append(steps(trace, mark_trace, clicked, requests[mark:], other))
        # Home.
        hx, hy = centre(program, "ui", "nav.toolbar button[aria-label=Home]")
        click_at(display, hx, hy)
        wait_for(lambda: program.js_soon("ui", f"return document.querySelectorAll('.tile').length === {SITES}"), 10)
        time.sleep(0.8)  # the empty page is in, the process warm again
    program.quit()
    program.remove_home()
    display.close()
    report("a tile tapped", taps)
    report("a link inside the site", links)
    report("a link to another saved site", crossings)


def steps(trace, offset, clicked, seen, host):
    """Each traced step after the click, in ms since it, first of each name."""
    out = {}
    with open(trace) as f:
        f.seek(offset)
        for line in f:
            micros, _, rest = line.rstrip("\n").partition(" ")
            step = rest.split(" ")[0] if not rest.startswith("load ") else " ".join(rest.split(" ")[:2])
            if rest.startswith("bridge ") or rest.startswith("show ") or rest.startswith("hide "):
                step = " ".join(rest.split(" ")[:2])
            out.setdefault(step, (int(micros) / 1e6 - clicked) * 1000)
    first = next(t for t, h, _ in seen if h == host)
    out["first request (server)"] = (first - clicked) * 1000
    return out


def report(what, rounds):
    names = {}
    for r in rounds:
        for name, ms in r.items():
            names.setdefault(name, []).append(ms)
    print(f"{what}: {len(rounds)} rounds, ms after the click (median, min, max; in how many rounds)")
    for name, values in sorted(names.items(), key=lambda kv: statistics.median(kv[1])):
        print(f"  {statistics.median(values):7.1f} {min(values):7.1f} {max(values):7.1f}  ({len(values)})  {name}")


main()
