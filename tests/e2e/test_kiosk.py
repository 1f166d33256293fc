#!/usr/bin/env python3
"""Kiosk mode in the real window, with a window manager (openbox) and
without one: the window covers the screen and stays so, every way of
closing it asks for the parent's PIN, a wrong PIN keeps it (and counts), the
right one ends the program with exit code 0, no dialog opens the file
system. Without the flag a close ends the program as before. Under a window
manager kiosk mode says that the lock holds fully only in the kiosk session,
and brings the window back whenever the desktop's keys hide it. The command
line: an unknown option is answered with a usage line and exit code 2.

Usage: test_kiosk.py BRINDLE_E2E_BINARY BRINDLE_LAUNCHER SCREENSHOT_FOLDER"""

import contextlib
import os
import select
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Cases, Display, Program, Site, expect, wait_for  # noqa: E402

BINARY, LAUNCHER, SHOTS = sys.argv[1], sys.argv[2], sys.argv[3]
os.makedirs(SHOTS, exist_ok=True)
PIN = "2468"
SCREEN = (1280, 900)
# In the sanitizer build: what the engine's libraries keep at exit is not
# ours, and would turn the exit code into 1.
SANITIZER_ENV = {"LSAN_OPTIONS": "suppressions=" + os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                "engine_leaks.supp")}

PAGES = {
    "/start": (200, {}, "<title>Start</title><h1>Start</h1>"),
    "/file": (200, {}, "<h1>File</h1><input id=f type=file style='width:300px;height:80px'>"),
    "/full": (200, {}, """<h1>Full</h1><button id=go style='width:300px;height:80px'
        onclick="document.title = 'asked'; document.documentElement.requestFullscreen().then(
          () => { document.title = 'full'; }, (e) => { document.title = 'refused: ' + e; })">full</button>"""),
}
SITE = Site("127.0.0.1", PAGES)
S = SITE.origin

# Two screens: one with openbox running for the whole suite, one bare. A
# window manager started and stopped case by case can still be on its way
# out when the next one starts.
BARE = Display(*SCREEN)
MANAGED = Display(*SCREEN)
display = BARE
env = {}
case = Cases()


def use(screen):
    global display, env
    display = screen
    env = {**os.environ, "DISPLAY": screen.name}


def xprop(*args):
    return subprocess.run(["xprop", *args], env=env, capture_output=True, text=True).stdout


def xdotool(*args):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True).stdout


# Running once it has set up the root window.
def start_openbox():
    """openbox on the managed screen, running once it has set up the root
    window; a start that does not get that far is tried again."""
    use(MANAGED)
    said = ""
    for _ in range(3):
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if wait_for(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in xprop("-root"), 15):
            return wm
        wm.kill()
        said += f"exit {wm.wait()}: {wm.communicate()[1][-1000:]}\n"
    sys.exit("openbox did not start:\n" + said)


openbox = start_openbox()


def visible_windows():
    """Windows the size of a dialog, by id and name; tooltips are left out.
    A window whose title changes is still the same window."""
    found = {}
    for window in xdotool("search", "--onlyvisible", "--name", "").split():
        shape = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).split())
        if int(shape.get("WIDTH", 0)) >= 150 and int(shape.get("HEIGHT", 0)) >= 100:
            found[window] = xdotool("getwindowname", window).strip()
    return found


def new_windows(before):
    return {w: name for w, name in visible_windows().items() if w not in before}


def brindle_window():
    found = xdotool("search", "--onlyvisible", "--name", "^Brindle$|· Brindle$").split()
    return found[0] if found else None


def window_geometry():
    """x, y, width, height of the program's window on the screen."""
    window = brindle_window()
    if window is None:
        return None
    out = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).split())
    return tuple(int(out[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))


def start(kiosk, with_wm):
    """The program with a PIN and one saved site, on its home screen, and
    with the keyboard focus."""
    program = Program(BINARY, display, args=["--kiosk"] if kiosk else [], extra_env=SANITIZER_ENV)
    program.wait_loaded()
    wait_for(lambda: program.js_soon("ui", "return location.href") == "brindle://app/index.html", 15)
    expect("PIN", program.call("set_first_pin", pin=PIN), {"ok": None})
    expect("site", "ok" in program.call("add_site", pin=PIN, name="Start", address=S + "/start"), True)
    program.js("ui", "location.reload(); return null;")
    wait_for(lambda: program.js_soon("ui", "return document.querySelector('.tile') !== null"), 15)
    # The keys below go to the window under the pointer when no window
    # manager gives the focus.
    wait_for(brindle_window, 10)
    xdotool("mousemove", "400", "400")
    if with_wm:
        # The window manager closes, and takes Alt+F4 for, the window it
        # has made active; until then both go nowhere.
        window = int(brindle_window())
        active = wait_for(lambda: f"window id # {hex(window)}" in xprop("-root", "_NET_ACTIVE_WINDOW")
                          or xdotool("windowactivate", "--sync", str(window)) and False, 10)
        expect("the window manager made the window active", bool(active), True)
    return program


@contextlib.contextmanager
def running(kiosk, with_wm=True):
    """The program started by `start`, under openbox or no window manager,
    and everything gone afterwards."""
    use(MANAGED if with_wm else BARE)
    program = start(kiosk, with_wm)
    try:
        yield program
    finally:
        if program.proc.poll() is None:
            program.quit()
        program.remove_home()


def close_prompt_shown(program):
    return program.js_soon("ui", "const p = document.querySelector('form p');"
                                 " return !!document.getElementById('pin') && !!p && p.textContent.includes('close Brindle')")


def ended(program, within=15):
    """The exit code, with what the program said if it was not 0."""
    try:
        code = program.proc.wait(timeout=within)
    except subprocess.TimeoutExpired:
        return None
    return code if code == 0 else (code, program.proc.stderr.read()[-2000:])


def type_pin(program, pin):
    """Submits `pin` on the prompt; its answer, if any, is the alert line's
    new text."""
    program.js("ui", "document.querySelectorAll('[role=alert]').forEach((e) => { e.textContent = ''; });"
                     f" const f = document.getElementById('pin'); f.value = '{pin}';"
                     " f.closest('form').requestSubmit(); return null;")


def open_site(program, path):
    """As a child would: the tile (from the home screen), then a link of
    the site."""
    if program.js("ui", "const t = document.querySelector('.tile'); if (t) t.click(); return !!t;"):
        wait_for(lambda: program.js_soon("content", "return location.pathname + document.readyState")
                 == "/startcomplete", 15)
    program.js("content", f"location.href = '{path}'; return null;")
    wait_for(lambda: program.js_soon("content", "return location.pathname + document.readyState")
             == path + "complete", 15)


def content_point(program, element_id):
    x, y = program.js("content", f"const r = document.getElementById('{element_id}').getBoundingClientRect();"
                                 " return [r.x + r.width / 2, r.y + r.height / 2]")
    state = program.state()["content"]
    left, top = window_geometry()[:2]
    return str(int(left + state["x"] + x)), str(int(top + state["y"] + y))


def close_by(way, program):
    if way == "the window manager's close":
        subprocess.run(["wmctrl", "-i", "-c", brindle_window()], env=env, check=True)
    elif way == "the window's close request":
        program.request("close")
    else:
        xdotool("key", way)


# Each way of closing, with and without the flag and the window manager, and
# what must follow: "asks" (the PIN prompt, the program runs on), "ends" (exit
# code 0) or "stays" (nothing happens).
CLOSING = [
    (True, True, ["the window manager's close", "alt+F4", "ctrl+q", "ctrl+w"], "asks"),
    (True, False, ["the window's close request", "alt+F4", "ctrl+q", "ctrl+w"], "asks"),
    (False, True, ["ctrl+q", "ctrl+w"], "stays"),
    (False, True, ["the window manager's close"], "ends"),
    (False, True, ["alt+F4"], "ends"),
    (False, False, ["the window's close request"], "ends"),
]

for kiosk, with_wm, ways, outcome in CLOSING:
    @case(f"{'kiosk' if kiosk else 'no flag'}, {'openbox' if with_wm else 'no window manager'}:"
          f" {', '.join(ways)} -> {outcome}")
    def _():
        with running(kiosk, with_wm) as program:
            if kiosk:
                expect("covers the screen", window_geometry(), (0, 0, *SCREEN))
                ui = program.state()["ui"]
                expect("the interface fills it", (ui["width"], ui["height"]), SCREEN)
                if with_wm:
                    expect("full screen", "_NET_WM_STATE_FULLSCREEN" in xprop("-id", brindle_window()), True)
            else:
                expect("window size", window_geometry()[2:], (1100, 760))
            for way in ways:
                close_by(way, program)
                if outcome == "asks":
                    shown = wait_for(lambda: close_prompt_shown(program), 8)
                    seen = "" if shown else f" (events {program.events()}, exit {program.proc.poll()})"
                    expect(f"{way}: PIN prompt{seen}", shown, True)
                    expect(f"{way}: still running", program.proc.poll(), None)
                    # Cancel goes back to the tiles.
                    program.js("ui", "document.querySelector('button.secondary').click(); return null;")
                    expect("back home", wait_for(lambda: program.js_soon(
                        "ui", "return document.querySelector('.tile') !== null"), 8), True)
                elif outcome == "stays":
                    time.sleep(1)
                    expect(f"{way}: still running", program.proc.poll(), None)
                    expect(f"{way}: no prompt", close_prompt_shown(program), False)
                else:
                    expect(f"{way}: exit code", ended(program), 0)


def said_so_far(program):
    """What the program has written on standard error until now."""
    said = b""
    fd = program.proc.stderr.fileno()
    while select.select([fd], [], [], 0)[0]:
        chunk = os.read(fd, 65536)
        if not chunk:
            break
        said += chunk
    return said.decode(errors="replace")


def kiosk_window_back():
    """The window shown on the current desktop, full screen and active."""
    window = brindle_window()
    return window is not None and window_geometry() == (0, 0, *SCREEN) \
        and "_NET_WM_STATE_FULLSCREEN" in xprop("-id", window) \
        and f"window id # {hex(int(window))}" in xprop("-root", "_NET_ACTIVE_WINDOW")


NOTICE = "the lock holds fully only in the Brindle (kiosk) session"


@case("kiosk under a window manager: says so, and comes back when the desktop's keys hide it")
def _():
    with running(True, with_wm=True) as program:
        expect("the notice on standard error", NOTICE in said_so_far(program), True)
        snapshot = program.call("get_state")["ok"]
        expect("the parent is told too", snapshot["kioskOnDesktop"], True)
        ways = [("show the desktop", lambda: xdotool("key", "super+d")),
                ("another desktop", lambda: xdotool("key", "ctrl+alt+Right")),
                ("minimised", lambda: xdotool("windowminimize", brindle_window())),
                ("another desktop by the window manager",
                 lambda: subprocess.run(["wmctrl", "-s", "2"], env=env))]
        for way, act in ways:
            expect(f"before {way}", bool(wait_for(kiosk_window_back, 10)), True)
            act()
            time.sleep(0.2)
            expect(f"{way}: back", bool(wait_for(kiosk_window_back, 10)), True)
        # The child's keys reach the program again.
        close_by("ctrl+q", program)
        expect("PIN prompt", wait_for(lambda: close_prompt_shown(program), 8), True)
    with running(True, with_wm=False) as program:
        expect("no notice without a window manager", NOTICE in said_so_far(program), False)
        expect("nor a word to the parent", program.call("get_state")["ok"]["kioskOnDesktop"], False)


@case("kiosk: wrong PINs keep the window and count to the lock-out; the right one ends with 0")
def _():
    with running(True) as program:
        # From a saved site: the prompt covers the window, the page waits.
        open_site(program, "/start")
        # The keyboard is in the site when the child presses Ctrl+Q.
        program.call("focus_content")
        close_by("ctrl+q", program)
        expect("PIN prompt", wait_for(lambda: close_prompt_shown(program), 8), True)
        # The prompt has taken the keyboard: typed digits land in its field.
        xdotool("type", "--delay", "50", "13")
        expect("typed digits reach the field", wait_for(lambda: program.js_soon(
            "ui", "return document.getElementById('pin').value") == "13", 5), True)
        expect("the button says what it does", program.js(
            "ui", "return document.querySelector('button[type=submit]').textContent"), "Close Brindle")
        expect("over the whole window", wait_for(lambda: program.state()["ui"]["height"] == SCREEN[1], 8), True)
        time.sleep(0.5)
        display.screenshot(os.path.join(SHOTS, "kiosk-close-prompt.png"))
        for attempt in range(5):
            type_pin(program, "0000")
            expect(f"wrong PIN {attempt + 1} answered", wait_for(lambda: program.js_soon(
                "ui", "return document.querySelector('[role=alert]')?.textContent || ''"), 8) != "", True)
            expect("still running", program.proc.poll(), None)
        locked = program.call("get_state")["ok"]["lockedSeconds"]
        expect("locked out after five", locked > 0, True)
        type_pin(program, PIN)
        time.sleep(1)
        expect("the right PIN waits for the lock-out", program.proc.poll(), None)
        # Cancel returns to the page the child was on.
        program.js("ui", "document.querySelector('button.secondary').click(); return null;")
        expect("back on the site", wait_for(lambda: program.state()["content"]["visible"], 8), True)

    with running(True) as program:
        close_by("the window manager's close", program)
        expect("PIN prompt", wait_for(lambda: close_prompt_shown(program), 8), True)
        type_pin(program, PIN)
        expect("exit code", ended(program), 0)


def click_file_input(program):
    """A real click on the page's file input; the windows shown before it."""
    open_site(program, "/file")
    before = visible_windows()
    xdotool("mousemove", *content_point(program, "f"), "click", "1")
    return before


@case("kiosk: no file chooser, no print dialog; a page's full screen ends in place with Escape")
def _():
    with running(True) as program:
        before = click_file_input(program)
        time.sleep(2)
        expect("no file chooser", new_windows(before), {})
        program.js("content", "print(); return null;")
        time.sleep(2)
        expect("no print dialog", new_windows(before), {})

        open_site(program, "/full")
        # A click counts as the person's for a few seconds only; on a slow
        # machine (the sanitizer build) it can be stale by the time the
        # page's handler runs, so it is tried again.
        for _ in range(3):
            xdotool("mousemove", *content_point(program, "go"), "click", "1")
            full = wait_for(lambda: program.js_soon("content", "return document.fullscreenElement !== null"), 8)
            if full:
                break
        expect(f"the page is full screen ({program.js_soon('content', 'return document.title')})", full, True)
        xdotool("key", "Escape")
        expect("Escape ends it", wait_for(lambda: program.js_soon(
            "content", "return document.fullscreenElement === null"), 8), True)
        time.sleep(1)
        expect("the window still covers the screen", window_geometry(), (0, 0, *SCREEN))
        expect("and is full screen", "_NET_WM_STATE_FULLSCREEN" in xprop("-id", brindle_window()), True)
        display.screenshot(os.path.join(SHOTS, "kiosk-after-page-fullscreen.png"))


@case("without the flag the file chooser still opens (the check above can see one)")
def _():
    with running(False) as program:
        before = click_file_input(program)
        expect("a file chooser", bool(wait_for(lambda: new_windows(before), 8)), True)


@case("the command line: options answered before any window")
def _():
    rows = [
        (["--bogus"], 2, "", "unknown option '--bogus'\nusage: brindle"),
        (["https://example.org/"], 2, "", "usage: brindle"),
        (["--kiosk", "-x"], 2, "", "usage: brindle"),
        (["--version"], 0, "Brindle 0.", ""),
        (["--help"], 0, "usage: brindle [--kiosk]", ""),
    ]
    use(BARE)
    before = visible_windows()
    for binary in (LAUNCHER, BINARY):
        for args, code, out_has, err_has in rows:
            done = subprocess.run([binary, *args], env=env, capture_output=True, text=True, timeout=20)
            what = f"{os.path.basename(binary)} {' '.join(args)}"
            expect(f"{what}: exit code", done.returncode, code)
            expect(f"{what}: output", out_has in done.stdout and err_has in done.stderr, True)
    expect("no window opened", new_windows(before), {})


openbox.terminate()
openbox.wait(timeout=10)
SITE.close()
BARE.close()
MANAGED.close()
case.finish()
