#!/usr/bin/env python3
"""Cold start and memory, side by side in one run.

For each program and run: start it with a fresh home folder on its own Xvfb
display, take the time until its page has loaded, wait a moment, and sum the
PSS of the whole process tree (the program and every helper process it
started). Brindle's page is its interface page (the test binary's control
channel tells when it has loaded); the peers load a small local page that
reports its own load to the local server. A second Brindle row then opens
that same page as a saved site in the content view, and counts the time
from start to that page's load and the memory with both views in use.

Usage: bench/startup/measure.py BUILD_DIR [RUNS] [PEER,PEER...]
Peers that are not installed are skipped (Debian: surf, epiphany-browser,
chromium); a third argument names the peers to run (empty: Brindle alone).
"""

import http.server
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
from harness import Display, Program, wait_for  # noqa: E402

BUILD = sys.argv[1]
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
SETTLE = 2.0  # seconds after the load before memory is read

loaded_at = {}


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path.startswith("/loaded"):
            loaded_at[self.path] = time.monotonic()
            body = b"ok"
        else:
            tag = self.path.strip("/")
            body = (f"<!doctype html><title>Page</title><h1>A calm page</h1>"
                    f"<script>addEventListener('load', () => fetch('/loaded/{tag}'))</script>").encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
threading.Thread(target=server.serve_forever, daemon=True).start()
BASE = f"http://127.0.0.1:{server.server_port}"


def tree(pid):
    """The process and all its descendants."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out


def pss_mb(pid):
    total = 0
    for p in tree(pid):
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total / 1024


def env_for(home, display):
    env = {"PATH": "/usr/bin:/bin", "HOME": home, "DISPLAY": display.name,
           "XDG_CONFIG_HOME": f"{home}/.config", "XDG_DATA_HOME": f"{home}/.local/share",
           "XDG_CACHE_HOME": f"{home}/.cache", "XDG_RUNTIME_DIR": home,
           "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent", "GTK_A11Y": "none",
           "NO_AT_BRIDGE": "1", "LANG": "C.UTF-8"}
    if os.geteuid() == 0:
        env["WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"] = "1"
    return env


def run_brindle(display, tag):
    """Two rows: start to the interface page, and then the same local page
    as the peers, opened as a saved site in the content view."""
    start = time.monotonic()
    program = Program(os.path.join(BUILD, "tests/e2e/brindle-e2e"), display,
                      extra_env=json.loads(os.environ.get("BRINDLE_BENCH_ENV", "{}")))
    program.wait_loaded()
    seconds = time.monotonic() - start
    time.sleep(SETTLE)
    memory = pss_mb(program.proc.pid)
    url = f"{BASE}/{tag}"
    program.call("set_first_pin", pin="2468")
    program.call("add_site", pin="2468", name="", address=url)
    opened = time.monotonic()
    program.call("open_site", url=url)
    ok = wait_for(lambda: f"/loaded/{tag}" in loaded_at, 30, step=0.01)
    site_seconds = seconds + (loaded_at[f"/loaded/{tag}"] - opened) if ok else float("nan")
    time.sleep(SETTLE)
    site_memory = pss_mb(program.proc.pid)
    program.quit()
    program.remove_home()
    return (seconds, memory), (site_seconds, site_memory)


def run_peer(display, argv_for, tag):
    home = tempfile.mkdtemp(prefix="peer-")
    url = f"{BASE}/{tag}"
    start = time.monotonic()
    proc = subprocess.Popen(argv_for(url, home), env=env_for(home, display),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    ok = wait_for(lambda: f"/loaded/{tag}" in loaded_at, 30, step=0.01)
    seconds = loaded_at[f"/loaded/{tag}"] - start if ok else float("nan")
    time.sleep(SETTLE)
    memory = pss_mb(proc.pid)
    os.killpg(proc.pid, 9)
    proc.wait()
    shutil.rmtree(home, ignore_errors=True)
    return seconds, memory


PEERS = {
    # GNOME Web will not start without a session bus.
    "GNOME Web": ("epiphany", lambda url, home: [
        "dbus-run-session", "--", "epiphany", "--private-instance", f"--profile={home}/profile", url]),
    "Chromium app mode": ("chromium", lambda url, home: [
        "chromium", f"--app={url}", f"--user-data-dir={home}/profile", "--no-first-run",
        "--no-sandbox", "--disable-gpu", "--disable-quic", "--disable-background-networking",
        "--disable-component-update", "--disable-sync"]),
    "surf": ("surf", lambda url, home: ["surf", url]),
}

display = Display()
SITE_ROW = "Brindle + the page as a saved site"
results = {"Brindle": [], SITE_ROW: []}
chosen = sys.argv[3].split(",") if len(sys.argv) > 3 else list(PEERS)
available = {name: spec for name, spec in PEERS.items()
             if name in chosen and shutil.which(spec[0])}
for name in available:
    results[name] = []
for i in range(RUNS):
    # Interleaved, so a drift in the machine's speed touches every program alike.
    interface, site = run_brindle(display, f"Brindle-{i}")
    results["Brindle"].append(interface)
    results[SITE_ROW].append(site)
    for name, (_, argv_for) in available.items():
        results[name].append(run_peer(display, argv_for, f"{name.replace(' ', '-')}-{i}"))
display.close()
server.shutdown()

print(f"{time.strftime('%Y-%m-%d')}, {os.cpu_count()} cores, {RUNS} runs each, medians")
print("| program | start to loaded page (s) | PSS of the process tree (MB) |")
print("|---|---|---|")
med = {n: (statistics.median(s for s, _ in r), statistics.median(m for _, m in r)) for n, r in results.items()}
for name, (s, m) in med.items():
    print(f"| {name} | {s:.2f} | {m:.0f} |")
b = med["Brindle"]
for name, (s, m) in med.items():
    if not name.startswith("Brindle") and s == s and m > 0:
        print(f"Brindle / {name}: time {b[0] / s:.2f}, memory {b[1] / m:.2f}")
