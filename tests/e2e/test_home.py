#!/usr/bin/env python3
"""Home, and the end of the day's time, end everything of the site left,
whatever its page does: a page that stops every load, one that navigates
itself every few milliseconds, one that asks before it is left, one playing
sound, one that stops answering, one that asks questions without end. Afterwards no request of it reaches any server, the next tile shows
the next site with nothing to go back to, and nothing the site kept for its
tab (session storage, blob addresses) is there when it is opened again.

Usage: test_home.py BRINDLE_E2E_BINARY [SCREENSHOT_DIR]"""

import os
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Cases, Display, Program, Site, expect, wait_for  # noqa: E402

BINARY = sys.argv[1]
SHOTS = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="home-")
os.makedirs(SHOTS, exist_ok=True)
PIN = "2468"
TOOLBAR = 56
# One minute of the day's time lasts this long, so that 15 minutes end in 3 s.
MINUTE_MS = 200

# Somewhere else on the web that a site's scripts fetch from.
OUTSIDE = Site("127.0.0.2", {"/beacon": (200, {"Access-Control-Allow-Origin": "*"}, "ok")})


def fighter(script):
    """A page that keeps fetching from its own server and from outside for
    as long as it lives, plays a tone once it may, and does `script`."""
    return (200, {}, f"""<!doctype html><body style="background:#a03030"><h1>Here</h1><script>
      setInterval(() => {{
        fetch('/alive').catch(() => {{}});
        fetch('{OUTSIDE.origin}/beacon').catch(() => {{}});
      }}, 40);
      window.tone = () => {{
        const audio = new AudioContext();
        const osc = audio.createOscillator();
        osc.connect(audio.destination);
        osc.start();
        setInterval(() => fetch('/sound?' + audio.state + audio.currentTime).catch(() => {{}}), 40);
        return audio.state;
      }};
      {script}
    </script></body>""")


FIGHTERS = {
    "stopper": "setInterval(() => window.stop(), 1);",
    "hopper": "setTimeout(() => setInterval(() => { location.href = '/hopper?' + Date.now(); }, 4), 300);",
    "leaver": "addEventListener('beforeunload', (e) => { e.preventDefault(); e.returnValue = 'stay'; return 'stay'; });",
    "singer": "",
    # Its process stops answering: the next site must not wait for it.
    "spinner": "setTimeout(() => { for (;;) {} }, 1500);",
    # Its own questions, one after another, on the child's card and then
    # answered for it.
    "asker": "setTimeout(() => setInterval(() => confirm('Stay?'), 20), 800);",
}
PAGES = {f"/{name}": fighter(script) for name, script in FIGHTERS.items()}
PAGES["/next"] = (200, {}, "<!doctype html><body style='background:#30a030'><h1>Next</h1></body>")
PAGES["/keeper"] = (200, {}, "<!doctype html><h1>Keeper</h1><script>"
                             "window.kept = sessionStorage.getItem('kept');"
                             "sessionStorage.setItem('kept', 'yes');"
                             "window.blob = URL.createObjectURL(new Blob(['kept']));</script>")
SERVER = Site("127.0.0.1", PAGES)
port = SERVER.server.server_port
NAMES = [*FIGHTERS, "next", "keeper"]
ORIGIN = {name: f"http://{name}.localhost:{port}" for name in NAMES}

display = Display()
program = Program(BINARY, display, extra_env={"BRINDLE_E2E_ALLOWANCE_MINUTE_MS": str(MINUTE_MS)})
case = Cases()


def ui(body):
    return program.js("ui", body)


def tiles():
    return program.js_soon("ui", "return document.querySelectorAll('.tile').length")


def tap(name):
    # A case that failed half-way may have left the child on a site.
    if tiles() != len(NAMES):
        program.js_soon("ui", "document.querySelector('.tool[aria-label=Home]')?.click(); return null;")
        wait_for(lambda: tiles() == len(NAMES), 10)
    ui(f"[...document.querySelectorAll('.tile')].find(t => t.textContent.includes('{name.capitalize()}')).click();"
       " return null;")


def on_site(name):
    return wait_for(lambda: (program.js_soon("content", "return location.origin + ' ' + document.readyState")
                             or "").startswith(ORIGIN[name]), 15)


def press_home():
    """Home as the child finds it: in the toolbar, or on a site's question,
    which offers it once the site has asked three times in a row."""
    for _ in range(10):
        done = ui("const home = document.querySelector('.tool[aria-label=Home]')"
                  " ?? [...document.querySelectorAll('.dialog button')].find(b => b.textContent.includes('Home'));"
                  " if (home) { home.click(); return true; }"
                  " document.querySelector('.dialog button')?.click(); return false;")
        if done:
            return
        time.sleep(0.3)
    raise AssertionError("no way Home")


def requests():
    return len(SERVER.requests) + len(OUTSIDE.requests)


def quiet_after(settle=1.0, watch=1.5):
    """True when no request reaches any server for `watch` seconds, once
    `settle` seconds have passed (answers already on their way come in);
    otherwise the requests that came."""
    time.sleep(settle)
    own, outside = len(SERVER.requests), len(OUTSIDE.requests)
    time.sleep(watch)
    return (SERVER.requests[own:] + OUTSIDE.requests[outside:]) or True


def start_fighting(name):
    """Opens the site's tile and lets it get going: its tone starts (a
    script run by the program counts as the child's gesture, so the page may
    play sound and ask before it is left)."""
    tap(name)
    expect(f"{name} open", on_site(name), True)
    program.js_soon("content", "window.armed = true; return null;")
    program.js_soon("content", "return window.tone()")
    before = requests()
    expect(f"{name} is alive", wait_for(lambda: requests() > before + 2, 10), True)
    if name == "spinner":
        time.sleep(1.6)  # and now it no longer answers
    if name == "asker":
        expect("its question on the card", wait_for(lambda: program.js_soon(
            "ui", "return !!document.querySelector('.dialog')"), 5), True)


def fighter_pixels(path):
    """How many pixels of the window's content area have a fighter's colour."""
    out = subprocess.run(["convert", path, "-crop", f"1100x{760 - TOOLBAR}+0+{TOOLBAR}", "+repage",
                          "-fill", "black", "+opaque", "rgb(160,48,48)", "-fill", "white", "-opaque",
                          "rgb(160,48,48)", "-format", "%[fx:mean*w*h]", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return round(float(out))


def next_site_is_clean(shots=None):
    """The next tile shows the next site, alone in its history; with
    `shots`, the frames from the tap on are taken and none shows the site
    left."""
    frames, done = [], threading.Event()

    def shoot():
        while not done.is_set() and len(frames) < 40:
            path = os.path.join(SHOTS, f"{shots}-{len(frames):02d}.png")
            display.screenshot(path)
            frames.append(path)

    shooter = threading.Thread(target=shoot)
    if shots:
        shooter.start()
    tap("next")
    expect("the next site", on_site("next"), True)
    if shots:
        time.sleep(0.3)
        done.set()
        shooter.join()
        expect("no frame of the site left", [os.path.basename(f) for f in frames if fighter_pixels(f)], [])
    expect("the toolbar names it", wait_for(lambda: "next.localhost" in (program.js_soon(
        "ui", "return document.querySelector('.toolbar .host')?.textContent") or ""), 5), True)
    expect("nothing to go back to", wait_for(lambda: program.js_soon("content", "return history.length") == 1, 3),
           True)
    program.call("navigate", action="back")
    program.js_soon("content", "history.back(); history.go(-1); return null;")
    time.sleep(0.8)
    expect("Back stays on it", program.js_soon("content", "return location.origin"), ORIGIN["next"])
    press_home()
    expect("home", wait_for(lambda: tiles() == len(NAMES), 10), True)


@case("set-up: a PIN and a tile for each site")
def _():
    program.wait_loaded()
    expect("PIN", program.call("set_first_pin", pin=PIN), {"ok": None})
    for name in NAMES:
        expect(name, "ok" in program.call("add_site", pin=PIN, name=name.capitalize(),
                                          address=f"{ORIGIN[name]}/{name}"), True)
    ui("location.reload(); return null;")
    expect("tiles", wait_for(lambda: tiles() == len(NAMES), 15), True)


for name in FIGHTERS:
    @case(f"Home ends the {name}")
    def _(name=name):
        start_fighting(name)
        press_home()
        expect("home screen", wait_for(lambda: tiles() == len(NAMES), 5), True)
        expect("no request reaches any server", quiet_after(), True)
        expect("the empty page", program.js_soon("content", "return location.href"), "about:blank")
        next_site_is_clean(shots=f"after-{name}")


@case("nothing the site kept for its tab is there after Home")
def _():
    tap("keeper")
    expect("open", on_site("keeper"), True)
    blob = program.js("content", "return window.blob")
    press_home()
    expect("home", wait_for(lambda: tiles() == len(NAMES), 5), True)
    tap("keeper")
    expect("open again", on_site("keeper"), True)
    expect("session storage", program.js("content", "return window.kept"), None)
    expect("the blob address", program.js(
        "content", f"try {{ return await (await fetch({blob!r})).text(); }} catch (e) {{ return 'gone'; }}"), "gone")
    expect("history", program.js("content", "return history.length"), 1)
    press_home()
    expect("home", wait_for(lambda: tiles() == len(NAMES), 5), True)


@case("the end of the day's time ends each of them too, and a site's question on its card uses it up")
def _():
    expect("15 minutes a day", program.call("set_allowance", pin=PIN, on=True, schoolMinutes=15,
                                            weekendMinutes=15), {"ok": None})
    for name in FIGHTERS:
        program.request("next_day")
        expect("tiles", wait_for(lambda: tiles() == len(NAMES), 10), True)
        start_fighting(name)
        expect(f"{name}: time over", wait_for(lambda: program.js_soon(
            "ui", "return !!document.querySelector('.time-over')"), 15), True)
        expect(f"{name}: no request reaches any server", quiet_after(), True)
        expect(f"{name}: the empty page", program.js_soon("content", "return location.href"), "about:blank")
    program.request("next_day")
    expect("tiles", wait_for(lambda: tiles() == len(NAMES), 10), True)
    expect("off", program.call("set_allowance", pin=PIN, on=False, schoolMinutes=15, weekendMinutes=15),
           {"ok": None})
    next_site_is_clean()


program.quit()
program.remove_home()
SERVER.close()
OUTSIDE.close()
display.close()
case.finish()
