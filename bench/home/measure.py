#!/usr/bin/env python3
"""How long Home's empty page takes to replace a site's page that lets it:
from the press on Home to the content view showing about:blank, over pages
of several weights. The program ends a page's process when the empty page
has not come within its wait (kEmptyPageWait); this shows how far that wait
lies above what cooperating pages need.

Usage: measure.py BRINDLE_E2E_BINARY [ROUNDS]"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
from harness import Display, Program, Site, descendants, press_home, wait_for  # noqa: E402

BINARY = sys.argv[1]
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 10
PIN = "2468"
PAGES = {
    "/plain": (200, {}, "<h1>Plain</h1>"),
    "/heavy": (200, {}, "<h1>Heavy</h1>" + "<div><p>text <b>bold</b></p></div>" * 20000),
    "/frames": (200, {}, "".join(f"<iframe src='/plain?{i}'></iframe>" for i in range(20))),
    "/unload": (200, {}, "<h1>Unload</h1><script>addEventListener('unload', () => {"
                         " const end = Date.now() + 50; while (Date.now() < end) {} });</script>"),
}
SERVER = Site("127.0.0.1", PAGES)
port = SERVER.server.server_port
NAMES = [p.strip("/") for p in PAGES]
display = Display()
program = Program(BINARY, display)
program.wait_loaded()
program.call("set_first_pin", pin=PIN)
for name in NAMES:
    program.call("add_site", pin=PIN, name=name.capitalize(), address=f"http://{name}.localhost:{port}/{name}")
program.js("ui", "location.reload(); return null;")
wait_for(lambda: program.js_soon("ui", "return document.querySelectorAll('.tile').length") == len(NAMES), 15)

def web_processes():
    found = set()
    for pid in descendants(program.proc.pid):
        try:
            with open(f"/proc/{pid}/comm") as f:
                if f.read().startswith("WebKitWebProces"):
                    found.add(pid)
        except OSError:
            pass
    return found


times = {name: [] for name in NAMES}
ended = {name: 0 for name in NAMES}
for _ in range(ROUNDS):
    for name in NAMES:
        program.js("ui", f"[...document.querySelectorAll('.tile')].find(t => t.textContent.includes("
                         f"'{name.capitalize()}')).click(); return null;")
        wait_for(lambda: (program.js_soon("content", "return location.href + document.readyState") or "")
                 .endswith(f"/{name}complete"), 15)
        time.sleep(0.3)
        before = web_processes()
        program.events()
        start = time.monotonic()
        press_home(program)
        # The empty page's commit, as the program reports it to the interface.
        while not any(event == "page" and payload.get("url") == "about:blank"
                      for event, payload in program.events()):
            if time.monotonic() - start > 5:
                break
        times[name].append((time.monotonic() - start) * 1000)
        time.sleep(0.6)
        ended[name] += web_processes() != before
        wait_for(lambda: program.js_soon("ui", "return document.querySelectorAll('.tile').length") == len(NAMES), 5)
        time.sleep(0.3)

for name, values in times.items():
    print(f"{name:7s} Home to the empty page: median {statistics.median(values):6.1f} ms,"
          f" max {max(values):6.1f} ms over {len(values)}; process ended {ended[name]} times")
program.quit()
program.remove_home()
SERVER.close()
display.close()
