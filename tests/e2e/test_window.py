#!/usr/bin/env python3
"""The real program in a real window: the content view must stay inside the
saved sites whatever a page tries, the interface hears "page" and "blocked",
the title follows, nothing is downloaded.

Usage: test_window.py BRINDLE_E2E_BINARY SCREENSHOT_FOLDER DRAG_SOURCE_BINARY"""

import glob
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Cases, Display, Program, Site, expect, wait_for  # noqa: E402

BINARY, SHOTS, DRAG_SOURCE = sys.argv[1], sys.argv[2], sys.argv[3]
os.makedirs(SHOTS, exist_ok=True)

if os.path.exists("/.flatpak-info"):
    sys.exit("/.flatpak-info exists: WebKit would believe it runs in Flatpak; remove it first")

PIN = "2468"
other_pages = {"/landing": (200, {}, "<h1>Other</h1>"), "/framed": (200, {}, "framed")}
OTHER = Site("127.0.0.2", other_pages)
O = OTHER.origin

saved_pages = {
    "/start": (200, {}, "<title>Start</title><h1>Start</h1><a id=next href='/second'>next</a>"),
    "/second": (200, {}, "<h1>Second</h1>"),
    "/links": (200, {}, f"""<h1>Links</h1>
        <a id=out href='{O}/landing'>out</a>
        <a id=blank target=_blank href='/second'>blank</a>
        <a id=plain href='/second'>plain</a>
        <form id=form method=post action='{O}/landing'><input name=q value=1></form>
        <a id=download download href='/file.bin'>file</a>
        <a id=attachment href='/attachment'>attachment</a>"""),
    "/redirect-out": (302, {"Location": f"{O}/landing"}, ""),
    "/redirect-in": (302, {"Location": "/second"}, ""),
    "/meta-out": (200, {}, f"<meta http-equiv=refresh content='0;url={O}/landing'>meta"),
    "/frame-out": (200, {}, f"<h1>Frames</h1><iframe id=f src='{O}/framed'></iframe>"),
    "/frame-in": (200, {}, "<h1>Frames</h1><iframe id=f src='/second'></iframe>"),
    "/frame-top": (200, {}, f"<iframe id=f srcdoc=\"<a id=t target=_top href='{O}/landing'>top</a>\"></iframe>"),
    "/redirect-301": (301, {"Location": f"{O}/landing"}, ""),
    "/redirect-303": (303, {"Location": f"{O}/landing"}, ""),
    "/redirect-307": (307, {"Location": f"{O}/landing"}, ""),
    "/redirect-308": (308, {"Location": f"{O}/landing"}, ""),
    "/refresh-header": (200, {"Refresh": f"0; url={O}/landing"}, "refresh header"),
    "/keys": (200, {}, f"""<h1>Keys</h1>
        <p><a id=out href='{O}/landing' style='font-size:32px'>out</a>
        <p><a id=file href='/file.bin' style='font-size:32px'>file</a>
        <form id=form action='{O}/landing'><input id=q name=q></form>
        <div style='height:400px'></div>"""),
    "/file.bin": (200, {"Content-Type": "application/octet-stream"}, b"\x00binary"),
    "/attachment": (200, {"Content-Type": "text/plain", "Content-Disposition": "attachment; filename=a.txt"}, "saved?"),
}
SAVED = Site("127.0.0.1", saved_pages)
S = SAVED.origin

display = Display()
program = Program(BINARY, display)
case = Cases()


def blocked_events(events):
    return [p for n, p in events if n == "blocked"]


def interface_ready():
    """Waits until the interface view shows our page (not the empty
    document that comes before it)."""
    program.wait_loaded()
    return wait_for(lambda: program.js("ui", "return location.href") == "brindle://app/index.html", 15)


def content_uri():
    return program.state()["content"]["uri"]


def open_saved(path):
    program.events()
    expect("open_site", program.call("open_site", url=S + path), {"ok": None})
    wait_for(lambda: content_uri() == S + path and program.state()["title"] == "127.0.0.1 · Brindle")
    time.sleep(0.3)
    program.events()


def content_js(body):
    return program.js("content", body)


def expect_blocked(action, report, stays_on):
    """Runs `action` in the content view; "blocked" must arrive with `report`
    and the content view must still show `stays_on`."""
    content_js(action)
    events = wait_for(lambda: blocked_events(program.events()) or None, timeout=8) or []
    expect("blocked reports", events[:1], [report])
    time.sleep(0.5)
    expect("content stays", content_uri(), stays_on)


def web_processes():
    """The engine's web processes that the program has started."""
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
            with open(f"/proc/{entry}/cmdline") as f:
                command = f.read()
        except (OSError, ValueError, IndexError):
            continue
        if parent == program.proc.pid and "WebKitWebProcess" in command:
            found.append(int(entry))
    return found


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], env={**os.environ, "DISPLAY": display.name},
                   check=True, stdout=subprocess.DEVNULL)


def content_point(element_id):
    """Where an element's centre is on the screen (the window sits at 0,0)."""
    x, y = content_js(f"const r = document.getElementById('{element_id}').getBoundingClientRect();"
                      " return [r.x + r.width / 2, r.y + r.height / 2]")
    state = program.state()
    return int(state["content"]["x"] + x), int(state["content"]["y"] + y)


def visible_windows():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", ""],
                           env={**os.environ, "DISPLAY": display.name}, capture_output=True, text=True)
    return set(found.stdout.split())


def open_context_menu(x, y):
    """Right-clicks at a point of the screen and waits until the engine's
    menu is on the screen (a window of its own), first item selected."""
    # A click that a busy machine lost (or that closed a menu still on its
    # way out) opens nothing; it is tried once more.
    for _attempt in range(2):
        before = visible_windows()
        xdotool("mousemove", x, y, "click", 3)
        if wait_for(lambda: visible_windows() - before or None, 5) is not None:
            time.sleep(0.3)
            return
        xdotool("key", "Escape")
    expect("context menu open", False, True)


def focus_in_content(element_id):
    """Focuses an element of the page, and keeps at it until the click that
    gave the view the keyboard has reached the page (it would blur it)."""
    def focused():
        content_js(f"document.getElementById('{element_id}').focus(); return null;")
        time.sleep(0.3)
        return content_js("return document.activeElement.id") == element_id
    expect(f"{element_id} focused", wait_for(focused), True)


def settle_and_collect(seconds=1.5):
    """The "blocked" reports of the next moments."""
    time.sleep(seconds)
    return blocked_events(program.events())


@case("start-up: the interface covers the window, content hidden and not yet started")
def _():
    interface_ready()
    state = wait_for(lambda: (lambda s: s if s["ui"]["width"] > 0 else None)(program.state()))
    expect("title", state["title"], "Brindle")
    expect("ui bounds", (state["ui"]["x"], state["ui"]["y"], state["ui"]["width"], state["ui"]["height"]),
           (0, 0, 1100, 760))
    expect("content hidden", state["content"]["visible"], False)
    # The hidden content view loads nothing until a site opens: one web
    # process (the interface's) runs, not two.
    expect("content address", state["content"]["uri"], "")
    expect("web processes", len(web_processes()), 1)
    expect("snapshot", program.call("get_state"),
           {"ok": {"sites": [], "hasPin": False, "language": None, "lockedSeconds": 0}})
    # Our page's files arrive with their types: the style sheet applies and
    # every asset it names loads.
    styled = program.js("ui", "return [...document.styleSheets].every(s => s.cssRules.length > 0)")
    expect("style sheets applied", styled, True)
    display.screenshot(os.path.join(SHOTS, "start.png"))


@case("bridge: a parent sets a PIN and saves the local site")
def _():
    expect("pin", program.call("set_first_pin", pin=PIN), {"ok": None})
    added = program.call("add_site", pin=PIN, name="", address=S + "/start")
    expect("site", added, {"ok": {"name": "127", "url": S + "/start", "domain": "127.0.0.1"}})
    bad = program.js("ui", "try { await window.webkit.messageHandlers.brindle.postMessage({kind: 'nope'}); return 'answered'; } catch (e) { return e.message; }")
    expect("bad message", bad, "unknown bridge message")


@case("open_site: toolbar strip, page reports and title")
def _():
    program.events()
    expect("not saved", program.call("open_site", url=O + "/landing"), {"err": "not_in_list"})
    expect("about:blank", program.call("open_site", url="about:blank"), {"err": "not_in_list"})
    expect("open", program.call("open_site", url=S + "/start"), {"ok": None})
    wait_for(lambda: program.state()["title"] == "127.0.0.1 · Brindle")
    state = program.state()
    expect("title", state["title"], "127.0.0.1 · Brindle")
    expect("interface strip", (state["ui"]["height"], state["content"]["y"], state["content"]["height"],
                               state["content"]["visible"]), (56, 56, 704, True))
    pages = [p for n, p in program.events() if n == "page" and p["url"] == S + "/start"]
    expect("page reports", [p["loading"] for p in pages][-2:], [True, False])
    expect("page host", pages[-1]["host"], "127.0.0.1")
    display.screenshot(os.path.join(SHOTS, "toolbar.png"))


@case("a link to a site that is not saved")
def _():
    open_saved("/links")
    expect_blocked("document.getElementById('out').click()", "127.0.0.2", S + "/links")


@case("a script sets location")
def _():
    open_saved("/links")
    expect_blocked(f"location.href = '{O}/landing'", "127.0.0.2", S + "/links")


@case("a form posts elsewhere")
def _():
    open_saved("/links")
    expect_blocked("document.getElementById('form').submit()", "127.0.0.2", S + "/links")


@case("meta refresh")
def _():
    program.events()
    program.call("open_site", url=S + "/meta-out")
    events = wait_for(lambda: blocked_events(program.events()) or None) or []
    expect("blocked", events[:1], ["127.0.0.2"])


@case("an HTTP redirect to the other server")
def _():
    program.events()
    program.call("open_site", url=S + "/redirect-out")
    events = wait_for(lambda: blocked_events(program.events()) or None) or []
    expect("blocked", events[:1], ["127.0.0.2"])


@case("an HTTP redirect inside the site is followed")
def _():
    program.call("open_site", url=S + "/redirect-in")
    expect("followed", wait_for(lambda: content_uri() == S + "/second"), True)


@case("window.open: allowed loads in the content view, refused is reported")
def _():
    open_saved("/links")
    content_js(f"window.open('{S}/second')")
    expect("loaded in place", wait_for(lambda: content_uri() == S + "/second"), True)
    open_saved("/links")
    expect_blocked(f"window.open('{O}/landing')", "127.0.0.2", S + "/links")


@case("target _blank and Ctrl-clicks open nothing")
def _():
    open_saved("/links")
    content_js("document.getElementById('blank').click()")
    content_js("document.getElementById('plain').dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true, ctrlKey: true}))")
    time.sleep(1.5)
    expect("stayed", content_uri(), S + "/links")
    expect("no events", [n for n, _ in program.events() if n == "blocked"], [])


@case("frames: a refused frame stays empty and silent; an allowed one loads")
def _():
    open_saved("/frame-out")
    time.sleep(1.5)
    expect("no blocked", blocked_events(program.events()), [])
    expect("still there", content_uri(), S + "/frame-out")
    open_saved("/frame-in")
    loaded = wait_for(lambda: content_js("const d = document.getElementById('f').contentDocument; return d && d.body ? d.body.textContent : ''") == "Second")
    expect("allowed frame", loaded, True)


@case("a frame that targets the top window is refused for the page")
def _():
    open_saved("/frame-top")
    wait_for(lambda: content_js("const d = document.getElementById('f').contentDocument; return !!(d && d.getElementById('t'))"))
    expect_blocked("document.getElementById('f').contentDocument.getElementById('t').click()",
                   "127.0.0.2", S + "/frame-top")


@case("other schemes are refused")
def _():
    for script, report in [("location.href = 'about:blank#top'", "about"),
                           ("location.href = 'file:///etc/hostname'", None),
                           ("location.href = URL.createObjectURL(new Blob(['x'], {type: 'text/html'}))", "blob"),
                           ("location.href = 'data:text/html,hi'", None),
                           ("location.href = 'mailto:someone@example.org'", "mailto")]:
        open_saved("/links")
        content_js(script)
        time.sleep(1.5)
        expect(f"stays ({script})", content_uri(), S + "/links")
        reports = blocked_events(program.events())
        if report is not None:
            expect(f"report ({script})", reports[:1], [report])


# One row per way out: the script that tries it in the content view, and the
# "blocked" report that must follow (None: refused without a report, as for
# addresses that only a frame can reach). The view must stay where it was.
ESCAPES = [
    ("user information naming the saved host", f"location.href = 'http://127.0.0.1@127.0.0.2:{OTHER.server.server_port}/landing'", "127.0.0.2"),
    # An address ending in a number is read as IPv4, final dot and all.
    ("the other host with a final dot", f"location.href = 'http://127.0.0.2.:{OTHER.server.server_port}/landing'", "127.0.0.2"),
    ("a look-alike international domain", "location.href = 'http://xn--12-ttv.0.0.1.example/'", "xn--12-ttv.0.0.1.example"),
    ("view-source of an allowed page", f"location.href = 'view-source:{S}/start'", "view-source"),
    # Other schemes with a host report the host, like any page host.
    ("the interface page's own address", "location.href = 'brindle://app/index.html'", "app"),
    ("a custom scheme", "location.href = 'sandpiper://open'", "open"),
    ("a javascript: address cannot leave", f"location.href = 'javascript:location.replace(\"{O}/landing\")'", "127.0.0.2"),
    ("a window.open of about:blank#top", "window.open('about:blank#top')", "about"),
    ("a form with target _blank", f"const f = document.createElement('form'); f.action = '{O}/landing'; f.target = '_blank'; document.body.append(f); f.submit()", "127.0.0.2"),
]


@case("the catalogue of ways out")
def _():
    wrong = []
    for name, script, report in ESCAPES:
        open_saved("/links")
        content_js(script + "; return null;")
        events = wait_for(lambda: blocked_events(program.events()) or None, timeout=4) or []
        if content_uri() != S + "/links":
            wrong.append(f"{name}: the view went to {content_uri()}")
        elif report is not None and events[:1] != [report]:
            wrong.append(f"{name}: reports {events}, want [{report!r}]")
    expect("escapes", wrong, [])


@case("links dropped onto the view from another program")
def _():
    # (address dragged out of the other window, report, where the view ends)
    rows = [(f"{O}/landing", ["127.0.0.2"], S + "/keys"),
            ("file:///etc/hostname", ["file"], S + "/keys"),
            (S + "/second", [], S + "/second")]
    env = {**os.environ, "DISPLAY": display.name, "GTK_A11Y": "none", "NO_AT_BRIDGE": "1",
           "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent", "GSK_RENDERER": "cairo"}
    wrong = []
    for address, report, ends_on in rows:
        open_saved("/keys")
        source = subprocess.Popen([DRAG_SOURCE, address], env=env, stderr=subprocess.DEVNULL)
        try:
            window = wait_for(lambda: subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--name", "^drag-source$"], env=env,
                capture_output=True, text=True).stdout.split()[:1] or None)
            xdotool("windowmove", "--sync", window[0], 700, 500)
            # A drag that never started (the pointer outran a busy machine)
            # leaves no trace and is tried once more; a drop always does.
            for _attempt in range(2):
                time.sleep(0.3)
                xdotool("mousemove", 790, 540, "sleep", 0.2, "mousedown", 1, "sleep", 0.2)
                for step in range(1, 21):  # a drag starts only after the pointer has moved a little
                    xdotool("mousemove", 790 - step * 20, 540 - step * 10, "sleep", 0.03)
                xdotool("mouseup", 1)
                reports = settle_and_collect()
                if reports or content_uri() != S + "/keys":
                    break
        finally:
            source.kill()
            source.wait()
        if (reports[:1], content_uri()) != (report, ends_on):
            wrong.append(f"{address}: reports {reports}, view at {content_uri()}")
    expect("drops", wrong, [])


@case("the context menu's link items")
def _():
    # The menu opens on the link with its first item selected:
    # Open Link, Open Link in New Window, Download Linked File.
    # Known limit, the last row: the engine fetches the address of Download
    # Linked File before it asks about the download, which is then refused.
    # Nothing is saved or shown; that one fetch is all that leaves.
    rows = [("out", ["Return"], ["127.0.0.2"], []),
            ("out", ["Down", "Return"], ["127.0.0.2"], []),
            ("file", ["Down", "Down", "Return"], [], []),
            ("out", ["Down", "Down", "Return"], [], [("GET", "/landing")])]
    wrong = []
    for link, keys, report, may_fetch in rows:
        before = len(OTHER.requests)
        open_saved("/keys")
        open_context_menu(*content_point(link))
        for key in keys:
            xdotool("key", key)
            time.sleep(0.2)
        reports = settle_and_collect()
        if (reports[:1], content_uri()) != (report, S + "/keys"):
            wrong.append(f"{link} {keys}: reports {reports}, view at {content_uri()}")
        if may_fetch:
            wait_for(lambda: len(OTHER.requests) > before, 3)
        fetched = OTHER.requests[before:]
        if fetched not in ([], may_fetch):
            wrong.append(f"{link} {keys}: fetched {fetched} from the other server")
        del OTHER.requests[before:]  # the last case checks the rest
    expect("menu items", wrong, [])
    found = [p for p in glob.glob(os.path.join(program.home, "**", "file.bin"), recursive=True)]
    expect("nothing downloaded", found, [])


@case("keyboard: links, forms and the engine's own keys")
def _():
    wrong = []
    # A focused link or form field, the key that follows it, and the report.
    # Ctrl or Shift with Return asks for a new window, as the same clicks
    # do: the click script takes it from the page, so nothing opens.
    for focus, key, report in [("out", "Return", ["127.0.0.2"]), ("out", "ctrl+Return", []),
                               ("out", "shift+Return", []), ("q", "Return", ["127.0.0.2"])]:
        open_saved("/keys")
        xdotool("mousemove", 600, 600, "click", 1)
        focus_in_content(focus)
        xdotool("key", key)
        reports = settle_and_collect()
        if (reports[:1], content_uri()) != (report, S + "/keys"):
            wrong.append(f"{key} on {focus}: reports {reports}, view at {content_uri()}")
    # History and reload keys of other browsers, and the mouse's back and
    # forward buttons: the engine binds none of them, so the page stays.
    open_saved("/start")
    content_js("location.href = '/keys'; return null;")
    wait_for(lambda: content_uri() == S + "/keys")
    for key in ["alt+Left", "alt+Right", "BackSpace", "XF86Back", "XF86Forward", "F5", "ctrl+r"]:
        xdotool("mousemove", 600, 600, "click", 1, "key", key)
        if (settle_and_collect(0.8), content_uri()) != ([], S + "/keys"):
            wrong.append(f"{key}: view at {content_uri()}")
    for button in [8, 9]:
        xdotool("mousemove", 600, 600, "click", button)
        if (settle_and_collect(0.8), content_uri()) != ([], S + "/keys"):
            wrong.append(f"button {button}: view at {content_uri()}")
    expect("keys", wrong, [])


@case("the interface page's files are out of the content view's reach")
def _():
    open_saved("/links")
    got = content_js("""
      const tries = [];
      try { await fetch('brindle://app/index.html'); tries.push('fetched'); } catch (e) { tries.push('refused'); }
      tries.push(await new Promise((r) => { const i = new Image(); i.onload = () => r('loaded');
        i.onerror = () => r('refused'); i.src = 'brindle://app/assets/'; }));
      tries.push(typeof window.webkit === 'undefined' ? 'no bridge' : 'bridge');
      return tries;""")
    expect("reach", got, ["refused", "refused", "no bridge"])


@case("redirects of every status and a Refresh header")
def _():
    for path in ["/redirect-301", "/redirect-303", "/redirect-307", "/redirect-308", "/refresh-header"]:
        program.events()
        program.call("open_site", url=S + path)
        events = wait_for(lambda: blocked_events(program.events()) or None) or []
        expect(f"blocked ({path})", events[:1], ["127.0.0.2"])


@case("ports and number forms of a saved address stay inside")
def _():
    program.events()
    port = SAVED.server.server_port
    for address in [f"http://0x7f.1:{port}/second", f"http://2130706433:{port}/second",
                    f"http://127.1:{port}/second"]:
        expect(f"open {address}", program.call("open_site", url=address), {"ok": None})
        expect("loaded", wait_for(lambda: content_uri() == S + "/second"), True)
    expect("no blocked", blocked_events(program.events()), [])


@case("downloads save nothing")
def _():
    open_saved("/links")
    content_js("document.getElementById('download').click()")
    time.sleep(1)
    content_js("document.getElementById('attachment').click()")
    time.sleep(1.5)
    expect("stays", content_uri(), S + "/links")
    found = [p for p in glob.glob(os.path.join(program.home, "**", "*"), recursive=True)
             if os.path.basename(p) in ("file.bin", "a.txt", "attachment")]
    expect("files", found, [])


@case("back to a site removed meanwhile is refused")
def _():
    open_saved("/start")
    content_js("document.getElementById('next').click()")
    wait_for(lambda: content_uri() == S + "/second")
    expect("remove", program.call("remove_site", pin=PIN, domain="127.0.0.1"), {"ok": None})
    time.sleep(0.5)
    program.events()
    expect("back", program.call("navigate", action="back"), {"ok": None})
    events = wait_for(lambda: blocked_events(program.events()) or None) or []
    expect("blocked", events[:1], ["127.0.0.1"])
    expect("stays", content_uri(), S + "/second")
    # The same step from the page's context menu (Back is its first item).
    open_context_menu(600, 500)
    xdotool("key", "Return")
    expect("blocked from the menu", settle_and_collect()[:1], ["127.0.0.1"])
    expect("stays", content_uri(), S + "/second")
    expect("added again", "ok" in program.call("add_site", pin=PIN, name="", address=S + "/start"), True)
    time.sleep(0.5)


@case("resizing keeps the layout in logical pixels")
def _():
    open_saved("/start")
    wid = os.popen(f"DISPLAY={display.name} xdotool search --onlyvisible --name 'Brindle$' | head -1").read().strip()
    os.system(f"DISPLAY={display.name} xdotool windowsize {wid} 800 600")
    ok = wait_for(lambda: (lambda s: (s["ui"]["width"], s["ui"]["height"], s["content"]["height"]))(program.state()) == (800, 56, 544))
    expect("after resize", ok, True)
    os.system(f"DISPLAY={display.name} xdotool windowsize {wid} 1100 760")
    wait_for(lambda: program.state()["ui"]["width"] == 1100)


@case("home: about:blank, title Brindle, interface covers the window")
def _():
    open_saved("/start")
    expect("home", program.call("navigate", action="home"), {"ok": None})
    wait_for(lambda: content_uri() == "about:blank")
    # The window places the views at its next frame.
    wait_for(lambda: program.state()["ui"]["height"] == 760)
    state = program.state()
    expect("home state", (state["title"], state["interface_full"], state["content"]["visible"],
                          state["ui"]["height"], state["content"]["uri"]),
           ("Brindle", True, False, 760, "about:blank"))


@case("the server that is not saved was never contacted")
def _():
    expect("requests to 127.0.0.2", OTHER.requests, [])


program.quit()

@case("cookies and local storage survive a restart")
def _():
    global program
    program = Program(BINARY, display, home=program.home)
    interface_ready()
    program.js("ui", "localStorage.setItem('brindle-theme', 'dark'); return null;")
    program.call("open_site", url=S + "/start")
    wait_for(lambda: content_js("return location.href") == S + "/start")
    content_js("document.cookie = 'kept=yes; max-age=3600'; return null;")
    time.sleep(0.5)
    program.quit()
    program = Program(BINARY, display, home=program.home)
    interface_ready()
    expect("local storage", program.js("ui", "return localStorage.getItem('brindle-theme')"), "dark")
    expect("PIN kept", program.call("check_pin", pin=PIN), {"ok": None})
    program.call("open_site", url=S + "/start")
    wait_for(lambda: content_js("return location.href") == S + "/start")
    expect("cookie", content_js("return document.cookie"), "kept=yes")
    program.quit()


program.remove_home()
display.close()
SAVED.close()
OTHER.close()

case.finish()
