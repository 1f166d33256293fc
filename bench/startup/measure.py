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

A second table follows Brindle and surf through a hundred different sites
in turn, as a child goes from site to site. Brindle starts with the twenty
sites saved, on its home screen; each site is opened from its tile and left
with the toolbar's Home button. surf starts on a local start page and goes
to each site and back to its start page through its own _SURF_GO window
property. The sites are separate sites to the engine (site1.localhost,
site2.localhost, ...: GLib answers names under .localhost with the loopback
address), all served by the one local server. Memory is read at rest, with
the first site open, and back home after 1, 10 and 100 sites; "open a site"
is the median time from the tap (or the command) to the site's load. Then
Brindle's theme is toggled 100 times on its home screen, and the interface's
web process is weighed before and after.

Last, bench/ui/webkit_render.py times the home screen with 200 tiles, so
that every goal of the main path is reported by the one run, and a line
says whether anything else used the engine meanwhile (its processes, other
than those of the programs measured here) and how loaded the machine was.

Usage: bench/startup/measure.py BUILD_DIR [RUNS] [PEER,PEER...]
Peers that are not installed are skipped (Debian: surf, epiphany-browser,
chromium); a third argument names the peers to run (empty: Brindle alone).
The second table needs surf.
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
from harness import Display, Program, descendants, press_home, wait_for  # noqa: E402

BUILD = sys.argv[1]
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
SETTLE = 2.0  # seconds after the load before memory is read
SITES = 100
CHECKPOINTS = (1, 10, 100)  # sites visited when memory is read back home
TOGGLES = 100
PIN = "2468"

loaded_at = {}
loads = []  # (host, path, time) of every page load reported, in order


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path.startswith("/loaded"):
            loaded_at[self.path] = time.monotonic()
            loads.append((self.headers.get("Host", "").split(":")[0], self.path, time.monotonic()))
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


class EngineWatch:
    """Looks every half second for the engine's processes (WebKit's web and
    network processes) that none of the programs measured here started: a
    test run or a browser elsewhere on the machine shares the cores and the
    engine's library pages, and so moves both the times and the PSS."""

    def __init__(self):
        self.ours = set()  # pids of the programs started here
        # Every process seen under them: one that outlives its program a
        # moment (a web process at the end) is still theirs.
        self.theirs = set()
        self.others = set()
        self.loads = []
        self.stop = threading.Event()
        threading.Thread(target=self.run, daemon=True).start()

    def started(self, pid):
        self.ours.add(pid)

    def run(self):
        while not self.stop.wait(0.5):
            self.loads.append(os.getloadavg()[0])
            for pid in list(self.ours):
                self.theirs.add(pid)
                self.theirs.update(descendants(pid))
            for entry in os.listdir("/proc"):
                if not entry.isdigit() or int(entry) in self.theirs:
                    continue
                try:
                    with open(f"/proc/{entry}/comm") as f:
                        name = f.read().strip()
                except OSError:
                    continue
                if name.startswith("WebKit"):
                    self.others.add((int(entry), name))

    def report(self):
        self.stop.set()
        load = f"load average {min(self.loads):.1f} to {max(self.loads):.1f}" if self.loads else "no load read"
        if self.others:
            return f"OTHER USE OF THE ENGINE during the run: {len(self.others)} processes ({load})"
        return f"nothing else used the engine during the run ({load})"


watch = EngineWatch()
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
threading.Thread(target=server.serve_forever, daemon=True).start()
PORT = server.server_port
BASE = f"http://127.0.0.1:{PORT}"
SITE_HOSTS = [f"site{i + 1}.localhost" for i in range(SITES)]


def site_url(host):
    return f"http://{host}:{PORT}/site"


def pss_mb(pid, alone=False):
    total = 0
    for p in [pid] + ([] if alone else descendants(pid)):
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total / 1024


def settled_pss(pid):
    time.sleep(SETTLE)
    return pss_mb(pid)


def load_after(mark, host, timeout=30):
    """The time of the first load reported from `host` after the first
    `mark` loads, or None."""
    def found():
        return next((t for h, _, t in loads[mark:] if h == host), None)
    return wait_for(found, timeout, step=0.01)


def env_for(home, display):
    env = {"PATH": "/usr/bin:/bin", "HOME": home, "DISPLAY": display.name,
           "XDG_CONFIG_HOME": f"{home}/.config", "XDG_DATA_HOME": f"{home}/.local/share",
           "XDG_CACHE_HOME": f"{home}/.cache", "XDG_RUNTIME_DIR": home,
           "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent", "GTK_A11Y": "none",
           "NO_AT_BRIDGE": "1", "LANG": "C.UTF-8"}
    if os.geteuid() == 0:
        env["WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"] = "1"
    return env


def brindle(display, home=None):
    program = Program(os.path.join(BUILD, "tests/e2e/brindle-e2e"), display, home=home,
                      extra_env=json.loads(os.environ.get("BRINDLE_BENCH_ENV", "{}")))
    watch.started(program.proc.pid)
    return program


def run_brindle(display, tag):
    """Two rows: start to the interface page, and then the same local page
    as the peers, opened as a saved site in the content view."""
    start = time.monotonic()
    program = brindle(display)
    program.wait_loaded()
    seconds = time.monotonic() - start
    memory = settled_pss(program.proc.pid)
    url = f"{BASE}/{tag}"
    program.call("set_first_pin", pin=PIN)
    program.call("add_site", pin=PIN, name="", address=url)
    opened = time.monotonic()
    program.call("open_site", url=url)
    ok = wait_for(lambda: f"/loaded/{tag}" in loaded_at, 30, step=0.01)
    site_seconds = seconds + (loaded_at[f"/loaded/{tag}"] - opened) if ok else float("nan")
    site_memory = settled_pss(program.proc.pid)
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
    watch.started(proc.pid)
    ok = wait_for(lambda: f"/loaded/{tag}" in loaded_at, 30, step=0.01)
    seconds = loaded_at[f"/loaded/{tag}"] - start if ok else float("nan")
    memory = settled_pss(proc.pid)
    os.killpg(proc.pid, 9)
    proc.wait()
    shutil.rmtree(home, ignore_errors=True)
    return seconds, memory


def visit_sites(pid, open_site, go_home):
    """Opens each site and goes home again, in turn. Returns the memory with
    the first site open, back home after each checkpoint, and the median
    time from opening a site to its load."""
    figures, open_times = {}, []
    for number, host in enumerate(SITE_HOSTS, start=1):
        mark = len(loads)
        asked = time.monotonic()
        open_site(number - 1, host)
        loaded = load_after(mark, host)
        if loaded is None:
            raise RuntimeError(f"{host} did not load")
        open_times.append(loaded - asked)
        if number == 1:
            figures["open"] = settled_pss(pid)
        go_home()
        if number in CHECKPOINTS:
            figures[number] = settled_pss(pid)
    figures["open_time"] = statistics.median(open_times)
    return figures


def brindle_sites(display):
    home = tempfile.mkdtemp(prefix="brindle-sites-")
    folder = os.path.join(home, ".config", "app.sandpiper.Brindle")
    os.makedirs(folder)
    pin_hash = subprocess.run([os.path.join(BUILD, "bench", "pin-hash-once"), PIN],
                              capture_output=True, text=True, check=True).stdout.strip()
    sites = [{"name": f"Site {i + 1}", "url": site_url(host), "domain": host} for i, host in enumerate(SITE_HOSTS)]
    with open(os.path.join(folder, "brindle.json"), "w") as f:
        json.dump({"sites": sites, "pin_hash": pin_hash, "language": "en"}, f)

    start = time.monotonic()
    program = brindle(display, home)
    program.wait_loaded()
    seconds = time.monotonic() - start
    tiles = "return document.querySelectorAll('.tile').length"
    wait_for(lambda: program.js_soon("ui", tiles) == SITES, 15)
    rest = settled_pss(program.proc.pid)

    def open_site(index, host):
        program.js("ui", f"document.querySelectorAll('.tile')[{index}].click(); return null;")

    def go_home():
        press_home(program)
        if not wait_for(lambda: program.js_soon("ui", tiles) == SITES, 15):
            raise RuntimeError("Home did not bring the tiles back")

    figures = visit_sites(program.proc.pid, open_site, go_home)

    # The interface's web process is the first one the program started.
    def started(p):
        with open(f"/proc/{p}/stat") as f:
            return int(f.read().rsplit(")", 1)[1].split()[19])
    web = [p for p in descendants(program.proc.pid)
           if open(f"/proc/{p}/comm").read().startswith("WebKitWebProces")]
    interface = min(web, key=started)
    time.sleep(SETTLE)
    before = pss_mb(interface, alone=True)
    for _ in range(TOGGLES):
        program.js("ui", "document.querySelector('.top-actions button.square').click(); return null;")
        time.sleep(0.05)
    time.sleep(SETTLE)
    after = pss_mb(interface, alone=True)
    program.quit()
    program.remove_home()
    return {"start": seconds, "rest": rest, **figures, "toggles": after - before}


def surf_window(pid, display):
    """The window that surf takes its orders through: the one that shows
    its address in the _SURF_URI property."""
    def find():
        found = subprocess.run(["xdotool", "search", "--pid", str(pid)], capture_output=True, text=True,
                               env={**os.environ, "DISPLAY": display.name}).stdout.split()
        for window in found:
            uri = subprocess.run(["xprop", "-display", display.name, "-id", window, "_SURF_URI"],
                                 capture_output=True, text=True).stdout
            if "=" in uri:
                return window
        return None
    window = wait_for(find, 10)
    if not window:
        raise RuntimeError("no surf window")
    return window


def surf_sites(display, tag):
    home = tempfile.mkdtemp(prefix="surf-sites-")
    start_page = f"{BASE}/{tag}"
    start = time.monotonic()
    proc = subprocess.Popen(["surf", start_page], env=env_for(home, display),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    watch.started(proc.pid)
    try:
        if not wait_for(lambda: f"/loaded/{tag}" in loaded_at, 30, step=0.01):
            raise RuntimeError("surf did not start")
        window = surf_window(proc.pid, display)
        seconds = loaded_at[f"/loaded/{tag}"] - start
        rest = settled_pss(proc.pid)

        def go(url):
            subprocess.run(["xprop", "-display", display.name, "-id", window,
                            "-f", "_SURF_GO", "8u", "-set", "_SURF_GO", url], check=True)

        def open_site(index, host):
            go(site_url(host))

        def go_home():
            mark = len(loads)
            go(start_page)
            if load_after(mark, "127.0.0.1") is None:
                raise RuntimeError("surf did not go back to its start page")

        figures = visit_sites(proc.pid, open_site, go_home)
    finally:
        os.killpg(proc.pid, 9)
        proc.wait()
        shutil.rmtree(home, ignore_errors=True)
    return {"start": seconds, "rest": rest, **figures}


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
with_sites = "surf" in available and shutil.which("xprop") and shutil.which("xdotool")
site_results = {"Brindle": [], "surf": []}
for i in range(RUNS):
    # Interleaved, so a drift in the machine's speed touches every program alike.
    interface, site = run_brindle(display, f"Brindle-{i}")
    results["Brindle"].append(interface)
    results[SITE_ROW].append(site)
    for name, (_, argv_for) in available.items():
        results[name].append(run_peer(display, argv_for, f"{name.replace(' ', '-')}-{i}"))
    if with_sites:
        site_results["Brindle"].append(brindle_sites(display))
        site_results["surf"].append(surf_sites(display, f"surf-sites-{i}"))
display.close()
server.shutdown()

print(f"{time.strftime('%Y-%m-%d')}, {os.cpu_count()} cores, {RUNS} runs each, medians")
if "surf" not in available:
    print("surf is not installed (apt-get install surf): the rows against it are missing")
print("| program | start to loaded page (s) | PSS of the process tree (MB) |")
print("|---|---|---|")
med = {n: (statistics.median(s for s, _ in r), statistics.median(m for _, m in r)) for n, r in results.items()}
for name, (s, m) in med.items():
    print(f"| {name} | {s:.2f} | {m:.0f} |")
b = med["Brindle"]
for name, (s, m) in med.items():
    if not name.startswith("Brindle") and s == s and m > 0:
        print(f"Brindle / {name}: time {b[0] / s:.2f}, memory {b[1] / m:.2f}")

# The render benchmark below runs programs of its own.
engine_line = watch.report()
if not with_sites:
    print(engine_line)
    sys.exit(0)
COLUMNS = [("start", "start to loaded page (s)", "{:.2f}"), ("open_time", "open a site (s)", "{:.3f}"),
           ("rest", "PSS at rest (MB)", "{:.0f}"), ("open", "PSS, a site open (MB)", "{:.0f}")]
COLUMNS += [(n, f"PSS after {n} site{'s' if n > 1 else ''} (MB)", "{:.0f}") for n in CHECKPOINTS]
sm = {name: {key: statistics.median(run[key] for run in runs) for key, _, _ in COLUMNS}
      for name, runs in site_results.items()}
print()
print(f"{SITES} different sites in turn, each opened and left for home; {RUNS} runs each, medians")
print("| program | " + " | ".join(title for _, title, _ in COLUMNS) + " |")
print("|---|" + "---|" * len(COLUMNS))
for name, figures in sm.items():
    print(f"| {name} | " + " | ".join(fmt.format(figures[key]) for key, _, fmt in COLUMNS) + " |")
ratio = {key: sm["Brindle"][key] / sm["surf"][key] for key, _, _ in COLUMNS}
print("| Brindle / surf | " + " | ".join(f"{ratio[key]:.2f}" for key, _, _ in COLUMNS) + " |")


def verdict(what, value, limit):
    print(f"{what}: {value:.2f} against at most {limit:.2f}: {'met' if value <= limit else 'NOT met'}")


last = CHECKPOINTS[-1]
verdict("start-up time against surf's", ratio["start"], 1 / 1.5)
verdict("time to open a site against surf's", ratio["open_time"], 1.5)
verdict("memory at rest against surf's", ratio["rest"], 2 / 3)
verdict("memory with a site open against surf's", ratio["open"], 2 / 3)
verdict(f"memory after {last} sites against surf's", ratio[last], 1.0)
verdict(f"Brindle's memory after {last} sites against after 1", sm["Brindle"][last] / sm["Brindle"][1], 1.1)
toggles = statistics.median(run["toggles"] for run in site_results["Brindle"])
verdict(f"the interface's web process after {TOGGLES} theme toggles, MB more than before", toggles, 5.0)

render = subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "..", "ui", "webkit_render.py"),
                         BUILD, "30"], capture_output=True, text=True)
home = next((line for line in render.stdout.splitlines() if line.startswith("| home, 200 tiles")), None)
if home is None:
    print("home screen with 200 tiles: not measured\n" + render.stderr[-2000:])
else:
    print(home)
    verdict("home screen with 200 tiles, render and layout, median ms", float(home.split("|")[3]), 16.0)
print(engine_line)
