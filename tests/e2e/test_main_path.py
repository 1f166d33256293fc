#!/usr/bin/env python3
"""The child's main path in the real window: tap a tile, see the site, come
home. What the child sees between two screens (no white the theme did not
ask for, never a frame of the site left before), a site that does not
answer, a site's own dialogs, permission questions and sign-in boxes, form
checks, the keyboard, and what a site leaves running after Home.

Usage: test_main_path.py BRINDLE_E2E_BINARY SCREENSHOT_DIR"""

import os
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Cases, Display, Program, Site, expect, press_home, wait_for  # noqa: E402

BINARY = sys.argv[1]
SHOTS = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="main-path-")
os.makedirs(SHOTS, exist_ok=True)
PIN = "2468"
# The program's own wait is 15 s; the test does not wait that long.
TIMEOUT_MS = 2500
TOOLBAR = 56


def page(colour, body="", head=""):
    return (200, {}, f"<!doctype html><head>{head}</head>"
                     f"<body style='background:{colour};margin:0'><h1>Page</h1>{body}</body>")


def slowly(seconds, answer):
    def body():
        time.sleep(seconds)
        return answer[2]
    return (answer[0], answer[1], body)


TICKS = []  # the times of a site's worker's requests
WORKER = "setInterval(() => fetch('/tick').catch(() => {}), 50);"
PAGES = {
    "/red": page("#d00000"),
    "/slow": slowly(1.2, page("#00a000")),
    "/hang": slowly(120, page("#000000")),
    "/worker.js": (200, {"Content-Type": "text/javascript"}, WORKER),
    "/busy": page("#202080", "<script>new Worker('/worker.js');</script>"),
    "/dialogs": page("#404040", "<button id=b>b</button>"),
    "/signin": (401, {"WWW-Authenticate": 'Basic realm="club"'}, "<p id=refused>Sign-in needed</p>"),
    "/form": page("#406040", "<form action=/sent><input id=name required><button id=send>Send</button></form>"
                  "<script>document.addEventListener('invalid', e => { window.prevented = e.defaultPrevented; },"
                  " true);</script>"),
    "/sent": page("#406040"),
    "/tall": page("#305050", "<div style='height:5000px'>tall</div>"),
}
SERVER = Site("127.0.0.1", PAGES)
original_respond = SERVER.server.RequestHandlerClass.respond


def respond(handler):
    if handler.path.startswith("/tick"):
        TICKS.append(time.monotonic())
    original_respond(handler)


SERVER.server.RequestHandlerClass.respond = respond
SERVER.server.RequestHandlerClass.do_GET = respond
port = SERVER.server.server_port
# Separate sites to the engine, each a tile.
NAMES = ["red", "slow", "hang", "busy", "dialogs", "signin", "form", "tall"]
ORIGIN = {name: f"http://{name}.localhost:{port}" for name in NAMES}

display = Display()
program = Program(BINARY, display, extra_env={"BRINDLE_E2E_LOAD_TIMEOUT_MS": str(TIMEOUT_MS)})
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


def loaded(name):
    want = ORIGIN[name] + "/" + name
    return wait_for(lambda: program.js_soon("content", "return location.href + ' ' + document.readyState")
                    == want + " complete", 15)


def go_home():
    press_home(program)
    return wait_for(lambda: tiles() == len(NAMES), 10)


def events_named(name):
    return [payload for event, payload in program.events() if event == name]


def histogram(path):
    """Colour -> pixel count in the content view's part of the window."""
    out = subprocess.run(["convert", path, "-crop", f"1100x{760 - TOOLBAR}+0+{TOOLBAR}", "+repage",
                          "-format", "%c", "histogram:info:-"], capture_output=True, text=True, check=True).stdout
    counts = {}
    for line in out.splitlines():
        count, _, rest = line.strip().partition(":")
        colour = rest.strip().split(")")[0].lstrip("(")
        counts[tuple(int(float(v)) for v in colour.split(",")[:3])] = int(count)
    return counts


@case("set-up: a PIN, a tile for each site, the dark theme")
def _():
    program.wait_loaded()
    expect("PIN", program.call("set_first_pin", pin=PIN), {"ok": None})
    for name in NAMES:
        expect(name, "ok" in program.call("add_site", pin=PIN, name=name.capitalize(),
                                          address=f"{ORIGIN[name]}/{name}"), True)
    ui("localStorage.setItem('brindle-theme', 'dark'); location.reload(); return null;")
    expect("tiles", wait_for(lambda: tiles() == len(NAMES), 15), True)


@case("from a tap to the site, dark: no white and no frame of the site left before")
def _():
    tap("red")
    expect("red", loaded("red"), True)
    time.sleep(0.5)
    expect("home", go_home(), True)
    time.sleep(0.3)
    frames, done = [], threading.Event()

    def shoot():
        while not done.is_set() and len(frames) < 60:
            path = os.path.join(SHOTS, f"tap-{len(frames):02d}.png")
            display.screenshot(path)
            frames.append(path)

    shooter = threading.Thread(target=shoot)
    shooter.start()
    tap("slow")
    expect("slow", loaded("slow"), True)
    time.sleep(0.4)
    done.set()
    shooter.join()
    area = 1100 * (760 - TOOLBAR)
    wrong = []
    for path in frames:
        counts = histogram(path)
        if counts.get((208, 0, 0), 0):
            wrong.append(f"{os.path.basename(path)}: the red site left before")
        if counts.get((255, 255, 255), 0) > area // 100:
            wrong.append(f"{os.path.basename(path)}: {counts[(255, 255, 255)]} white pixels")
    expect("frames", wrong, [])
    expect("the site was drawn in the end", histogram(frames[-1]).get((0, 160, 0), 0) > area // 2, True)
    # Nothing of the site left before is in the history, nor Home's empty
    # page: Back stays here.
    expect("history", program.js("content", "return history.length"), 1)
    expect("back", program.call("navigate", action="back"), {"ok": None})
    time.sleep(0.5)
    expect("still here", program.js_soon("content", "return location.href"), ORIGIN["slow"] + "/slow")
    go_home()


@case("a site that does not answer is stopped and the child is told")
def _():
    program.events()
    tap("hang")
    reports = wait_for(lambda: events_named("unreachable"), (TIMEOUT_MS + 8000) / 1000)
    expect("report", [(r.get("host"), r.get("reason")) for r in reports or []], [("hang.localhost", "timeout")])
    expect("the card", wait_for(lambda: program.js_soon(
        "ui", "return document.querySelector('main .card') !== null"), 5), True)
    expect("nothing goes on loading", program.js_soon("content", "return document.readyState") != "loading", True)
    go_home()


@case("a page of the site that does not answer: Try again asks for that page, not the one left")
def _():
    tap("red")
    expect("red", loaded("red"), True)
    program.events()
    program.js("content", "setTimeout(() => { location.href = '/hang'; }, 100); return null;")
    reports = wait_for(lambda: events_named("unreachable"), (TIMEOUT_MS + 8000) / 1000)
    expect("report", [r.get("url") for r in reports or []], [ORIGIN["red"] + "/hang"])
    expect("the card", wait_for(lambda: program.js_soon(
        "ui", "return document.querySelector('main .card button.primary') !== null"), 5), True)
    asked = len(SERVER.requests)
    ui("document.querySelector('main .card button.primary').click(); return null;")
    expect("asked again", wait_for(lambda: ("GET", "/hang") in SERVER.requests[asked:], 5), True)
    expect("not the page left", ("GET", "/red") in SERVER.requests[asked:], False)
    go_home()


def dialog_from_page(script):
    """Opens a dialog from the site (after the call returns) and gives back
    the interface's "dialog" event."""
    program.events()
    # Later than the answer to this call: a dialog holds the page's thread.
    program.js("content", f"setTimeout(() => {{ {script} }}, 300); return null;")
    asked = wait_for(lambda: events_named("dialog"), 8)
    return asked[0] if asked else None


def answer_on_card(accept, text=None):
    """Answers the interface's card as the child does: types the prompt's
    text, then OK or the card's first other button."""
    shown = wait_for(lambda: program.js_soon("ui", "return document.querySelector('.dialog button') !== null"), 5)
    if not shown:
        raise AssertionError("no dialog card")
    fill = f"document.getElementById('dialog-field').value = {text!r};" if text is not None else ""
    button = "button.primary" if accept else "button.secondary"
    ui(f"{fill} document.querySelector('.dialog {button}').click(); return null;")


@case("a site's dialogs reach the interface, never the engine's box, and Home closes one left open")
def _():
    tap("dialogs")
    expect("open", loaded("dialogs"), True)
    asked = dialog_from_page("alert('<b>Hello</b>'); window.after = 1;")
    expect("alert", {k: asked[k] for k in ("kind", "text", "host", "repeated")} if asked else None,
           {"kind": "alert", "text": "<b>Hello</b>", "host": "dialogs.localhost", "repeated": 1})
    wait_for(lambda: program.js_soon("ui", "return document.querySelector('.dialog button') !== null"), 5)
    time.sleep(0.3)
    display.screenshot(os.path.join(SHOTS, "dialog-alert.png"))
    answer_on_card(True)
    expect("the page goes on", wait_for(lambda: program.js_soon("content", "return window.after") == 1, 5), True)
    expect("twice", program.call("answer_dialog", id=asked["id"], accept=True, text=None), {"err": "dialog_gone"})

    for script, accept, text, want in [
        ("window.got = confirm('Sure?');", True, None, True),
        ("window.got = confirm('Sure?');", False, None, False),
        ("window.got = prompt('Name?', 'Mia');", True, "Noor", "Noor"),
        ("window.got = prompt('Name?', 'Mia');", False, "Noor", None),
    ]:
        program.js("content", "window.got = 'unset'; return null;")
        asked = dialog_from_page(script)
        expect(script, asked is not None, True)
        answer_on_card(accept, text)
        expect(f"{script} {accept}", wait_for(lambda: program.js_soon("content", "return window.got") != "unset", 5)
               and program.js("content", "return window.got"), want)

    # The page has asked again and again: the card offers Home.
    asked = dialog_from_page("alert('left open');")
    expect("left open", asked is not None and asked["repeated"] >= 3, True)
    wait_for(lambda: program.js_soon("ui", "return document.querySelector('.dialog button') !== null"), 5)
    ui("[...document.querySelectorAll('.dialog button')].find(b => b.textContent.includes('Home')).click();"
       " return null;")
    expect("home", wait_for(lambda: tiles() == len(NAMES), 10), True)
    closed = events_named("dialog_closed")
    expect("closed", closed, [{"id": asked["id"]}])
    tap("red")
    expect("the next site runs", loaded("red") and program.js("content", "return 1 + 1"), 2)
    go_home()


@case("a page that asks before it is left does not keep the child from Home")
def _():
    tap("dialogs")
    expect("open", loaded("dialogs"), True)
    # The engine asks only after the child has used the page.
    program.js("content", "onbeforeunload = (e) => { e.preventDefault(); return 'Stay!'; }; return null;")
    subprocess.run(["xdotool", "mousemove", "300", "400", "click", "1"], env={**os.environ, "DISPLAY": display.name})
    program.events()
    expect("home", go_home(), True)
    expect("left", wait_for(lambda: program.js_soon("content", "return location.href") == "about:blank", 5), True)
    expect("nothing asked", events_named("dialog"), [])


@case("permission questions are refused without asking; no wake lock, no service or shared workers")
def _():
    tap("red")
    expect("open", loaded("red"), True)
    got = program.js("content", """
        const geo = await new Promise((done) => navigator.geolocation.getCurrentPosition(
            () => done('granted'), (e) => done(e.code === e.PERMISSION_DENIED ? 'denied' : 'error ' + e.code)));
        const notes = typeof Notification === 'undefined' ? 'none' : await Notification.requestPermission();
        let media = 'none';
        if (navigator.mediaDevices) {
            media = await navigator.mediaDevices.getUserMedia({video: true}).then(() => 'granted', (e) => e.name);
        }
        return {geo, notes, media, wakeLock: 'wakeLock' in navigator,
                serviceWorker: 'serviceWorker' in navigator, sharedWorker: typeof SharedWorker};""")
    expect("answers", {k: got[k] for k in ("geo", "notes", "wakeLock", "serviceWorker", "sharedWorker")},
           {"geo": "denied", "notes": "denied", "wakeLock": False, "serviceWorker": False,
            "sharedWorker": "undefined"})
    expect("camera not granted", got["media"] != "granted", True)
    go_home()


@case("a site's worker stops fetching at Home")
def _():
    tap("busy")
    expect("open", loaded("busy"), True)
    expect("the worker runs", wait_for(lambda: len(TICKS) > 3, 5), True)
    expect("home", go_home(), True)
    time.sleep(0.5)
    settled = len(TICKS)
    time.sleep(1.5)
    expect("requests after Home", len(TICKS) - settled, 0)


@case("an HTTP sign-in is refused calmly: the server's own page, no engine box")
def _():
    tap("signin")
    shown = wait_for(lambda: program.js_soon(
        "content", "return document.getElementById('refused')?.textContent"), 10)
    expect("page", shown, "Sign-in needed")
    display.screenshot(os.path.join(SHOTS, "signin.png"))
    go_home()


@case("a form's own check shows no engine bubble; the field to mend takes the focus")
def _():
    tap("form")
    expect("open", loaded("form"), True)
    program.js("content", "document.getElementById('send').click(); return null;")
    time.sleep(0.5)
    expect("state", program.js("content", "return [location.pathname, document.activeElement.id, window.prevented]"),
           ["/form", "name", True])
    go_home()


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], env={**os.environ, "DISPLAY": display.name}, check=True)


@case("keyboard: a tile opened with Enter hands the keyboard to the site; Home gives it back to that tile")
def _():
    xdotool("mousemove", 1000, 700, "click", 1)
    ui("[...document.querySelectorAll('.tile')].find(t => t.textContent.includes('Tall')).focus(); return null;")
    xdotool("key", "Return")
    expect("open", loaded("tall"), True)
    expect("the site has the keyboard", wait_for(lambda: program.request("focus") == "content", 5) or
           program.request("focus"), True)
    xdotool("key", "space")
    expect("Space scrolls the site", wait_for(lambda: (program.js_soon("content", "return scrollY") or 0) > 0, 3), True)
    expect("home", go_home(), True)
    expect("the tile has the keyboard again", wait_for(lambda: program.js_soon(
        "ui", "return document.activeElement.textContent") or "", 3).count("Tall") > 0, True)


@case("Back and Forward are dimmed where they lead nowhere, and lit where they lead")
def _():
    def dimmed():
        return program.js_soon("ui", "return [...document.querySelectorAll('.tool')].slice(0, 2)"
                                     ".map((t) => t.getAttribute('aria-disabled') === 'true')")
    tap("red")
    expect("open", loaded("red"), True)
    expect("the site's first page: Back and Forward lead nowhere",
           wait_for(lambda: dimmed() == [True, True], 5) or dimmed(), True)
    program.js("content", "location.href = '/tall'; return null;")
    wait_for(lambda: program.js_soon("content", "return location.pathname + document.readyState") == "/tallcomplete", 15)
    expect("a second page: Back leads back", wait_for(lambda: dimmed() == [False, True], 5) or dimmed(), True)
    ui("document.querySelector('.tool[aria-label=Back]').click(); return null;")
    expect("back on the first page: only Forward leads on",
           wait_for(lambda: dimmed() == [True, False], 5) or dimmed(), True)
    expect("home", go_home(), True)


program.quit()
program.remove_home()
SERVER.close()
display.close()
case.finish()
