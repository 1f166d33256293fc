#!/usr/bin/env python3
"""The real program in a real window: the content view must stay inside the
saved sites whatever a page tries, the interface hears "page" and "blocked",
the title follows, nothing is downloaded.

Usage: test_window.py BRINDLE_E2E_BINARY SCREENSHOT_FOLDER DRAG_SOURCE_BINARY"""

import contextlib
import glob
import os
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Cases, Display, Program, Site, expect, press_home, wait_for  # noqa: E402

BINARY, SHOTS, DRAG_SOURCE = sys.argv[1], sys.argv[2], sys.argv[3]
os.makedirs(SHOTS, exist_ok=True)

if os.path.exists("/.flatpak-info"):
    sys.exit("/.flatpak-info exists: WebKit would believe it runs in Flatpak; remove it first")

PIN = "2468"
other_pages = {"/landing": (200, {}, "<h1>Other</h1>"), "/framed": (200, {}, "framed")}
OTHER = Site("127.0.0.2", other_pages)
O = OTHER.origin

def pdf_with_link(target):
    """A one-page PDF whose line "Hello PDF" is a link to `target`."""
    text = b"BT /F1 24 Tf 72 700 Td (Hello PDF) Tj ET"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        b" /Resources << /Font << /F1 5 0 R >> >> /Annots [6 0 R] >>",
        b"<< /Length %d >>stream\n" % len(text) + text + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        b"<< /Type /Annot /Subtype /Link /Rect [60 680 400 740] /Border [0 0 0]"
        b" /A << /S /URI /URI (" + target.encode() + b") >> >>",
    ]
    out, offsets = b"%PDF-1.4\n", []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer << /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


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
    "/tab": (200, {}, """<h1>Tab</h1><a id=a href='/second'>one</a> <a id=b href='/second'>two</a>
        <script>addEventListener('keydown', (e) => { if (e.key === 'F6') e.preventDefault(); }, true);</script>"""),
    "/odd-frames": (200, {}, """<h1>Odd frames</h1>
        <iframe id=a src='about:blank#x'></iframe><iframe id=t src='tel:123'></iframe>
        <iframe id=c src='sandpiper://open'></iframe><iframe id=u src='brindle://app/index.html'></iframe>
        <script>const f = document.createElement('iframe');
          f.src = URL.createObjectURL(new Blob(['<b>own</b>'], {type: 'text/html'}));
          document.body.append(f);</script>"""),
    "/frame-userinfo": (200, {}, f"""<h1>Frames</h1>
        <iframe src='http://127.0.0.1:8080@127.0.0.2:{OTHER.server.server_port}/framed'></iframe>
        <iframe src='http://127.0.0.1:pw@127.0.0.2:{OTHER.server.server_port}/framed'></iframe>"""),
    "/menus": (200, {}, """<h1 id=page>Menus</h1>
        <p><a id=link href='/second' style='font-size:32px'>link</a> <input id=field value=text>
        <p><img id=img src='/dot.svg' width=80 height=80>
        <iframe id=frame src='/second' width=200 height=80></iframe>
        <video id=video src='/clip.webm' width=200 height=80></video>"""),
    "/pictures": (200, {}, "<h1>Pictures</h1><a id=out href='/second'><img id=img src='/dot.svg' width=200 height=200></a>"),
    "/dot.svg": (200, {"Content-Type": "image/svg+xml"}, "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10' fill='teal'/></svg>"),
    "/doc.pdf": (200, {"Content-Type": "application/pdf"}, pdf_with_link(f"{O}/landing")),
    "/file.bin": (200, {"Content-Type": "application/octet-stream"}, b"\x00binary"),
    "/attachment": (200, {"Content-Type": "text/plain", "Content-Disposition": "attachment; filename=a.txt"}, "saved?"),
}
SAVED = Site("127.0.0.1", saved_pages)
# The content view at home: its page and the engine process that held it
# are gone, so it names no address (or about:blank, had it got that far).
EMPTY = ("", "about:blank")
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
    # A history step the last case set going (a refused page is undone by
    # going back) may still arrive: wait until the view has stayed put.
    wait_for(lambda: all(content_uri() == S + path and not time.sleep(0.15) for _ in range(4)), 5)
    # The address changes before the new document is parsed.
    wait_for(lambda: program.js_soon("content", "return document.readyState") == "complete", 5)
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


def drag(start, end, steps=20):
    """Presses at `start`, moves in steps to `end` and lets go."""
    xdotool("mousemove", *start, "sleep", 0.2, "mousedown", 1, "sleep", 0.2)
    for step in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * step // steps
        y = start[1] + (end[1] - start[1]) * step // steps
        xdotool("mousemove", x, y, "sleep", 0.03)
    xdotool("mouseup", 1)


@contextlib.contextmanager
def other_program(address):
    """Another program's window at (700, 500), offering `address` for
    dragging from its middle, (790, 540)."""
    env = {**os.environ, "DISPLAY": display.name, "GTK_A11Y": "none", "NO_AT_BRIDGE": "1",
           "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent", "GSK_RENDERER": "cairo"}
    source = subprocess.Popen([DRAG_SOURCE, address], env=env, stderr=subprocess.DEVNULL)
    try:
        window = wait_for(lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", "^drag-source$"], env=env,
            capture_output=True, text=True).stdout.split()[:1] or None)
        xdotool("windowmove", "--sync", window[0], 700, 500)
        time.sleep(0.3)
        yield
    finally:
        source.kill()
        source.wait()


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
        # The address may have changed before the new document is parsed.
        if not content_js(f"const e = document.getElementById('{element_id}');"
                          " if (!e) return false; e.focus(); return true;"):
            return False
        time.sleep(0.3)
        return content_js("return document.activeElement.id") == element_id
    # A sanitizer build on a busy machine may take many seconds to parse.
    if not wait_for(focused, 30):
        where = content_js("return [location.href, document.readyState, document.activeElement.tagName]")
        expect(f"{element_id} focused (page, state, focus: {where}, keyboard in {program.request('focus')})", False, True)


def settle_and_collect(seconds=1.5):
    """The "blocked" reports of the next moments."""
    time.sleep(seconds)
    return blocked_events(program.events())


@case("start-up: the interface covers the window, the content view hidden and without a process until asked")
def _():
    interface_ready()
    state = wait_for(lambda: (lambda s: s if s["ui"]["width"] > 0 else None)(program.state()))
    expect("title", state["title"], "Brindle")
    expect("ui bounds", (state["ui"]["x"], state["ui"]["y"], state["ui"]["width"], state["ui"]["height"]),
           (0, 0, 1100, 760))
    expect("content hidden", state["content"]["visible"], False)
    # The content view's web process waits until a tile is about to be used
    # (prepare_site), then starts on an empty page.
    time.sleep(1)
    expect("web processes at rest", len(web_processes()), 1)
    expect("prepared", program.call("prepare_site"), {"ok": None})
    expect("content address", wait_for(lambda: program.state()["content"]["uri"] == "about:blank"), True)
    expect("web processes", wait_for(lambda: len(web_processes()) == 2) and len(web_processes()), 2)
    expect("snapshot", program.call("get_state"),
           {"ok": {"sites": [], "hasPin": False, "language": None, "lockedSeconds": 0, "requestCount": 0, "kioskOnDesktop": False, "pinTriesLeft": 5,
                   "policy": None, "allowance": None, "weekendDays": [0, 6]}})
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


@case("frames: a page's own odd frames and outside frames behind user information stay silent")
def _():
    for path in ["/odd-frames", "/frame-userinfo"]:
        open_saved(path)
        time.sleep(1.5)
        expect(f"no blocked ({path})", blocked_events(program.events()), [])
        expect(f"page stays ({path})", content_uri(), S + path)


@case("a PDF of the saved site shows in the engine's viewer")
def _():
    open_saved("/doc.pdf")
    shot = os.path.join(SHOTS, "pdf.png")
    # The viewer draws a grey margin beside the white page; a refused viewer
    # frame leaves the whole area white.
    def drawn():
        display.screenshot(shot)
        margin, page = subprocess.run(
            ["convert", shot, "-format", "%[pixel:p{10,600}] %[pixel:p{500,400}]", "info:"],
            capture_output=True, text=True).stdout.split()
        return (margin != page and page in ("white", "srgb(255,255,255)")) or None
    expect("the PDF is drawn", wait_for(drawn, 10), True)
    expect("no blocked", blocked_events(program.events()), [])
    # A link inside the PDF sends the page elsewhere and is judged like any
    # other.
    before = len(OTHER.requests)
    xdotool("mousemove", 240, 232, "click", 1)
    reports = settle_and_collect(2)
    expect("after the PDF's link", (reports[:1], content_uri(), OTHER.requests[before:]),
           (["127.0.0.2"], S + "/doc.pdf", []))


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
P = OTHER.server.server_port
ESCAPES = [
    # User information that reads like the saved host and a port, or carries
    # a password: the host is the other server.
    ("user information like host and port", f"location.href = 'http://127.0.0.1:8080@127.0.0.2:{P}/landing'", "127.0.0.2"),
    ("user information with a password", f"location.href = 'http://127.0.0.1:pw@127.0.0.2:{P}/landing'", "127.0.0.2"),
    ("user information, empty password", f"location.href = 'http://127.0.0.1:@127.0.0.2:{P}/landing'", "127.0.0.2"),
    ("several @", f"location.href = 'http://127.0.0.1@127.0.0.1:{P}@127.0.0.2:{P}/landing'", "127.0.0.2"),
    ("a link with user information", f"const a = document.createElement('a'); a.href = 'http://127.0.0.1:{SAVED.server.server_port}@127.0.0.2:{P}/landing'; document.body.append(a); a.click()", "127.0.0.2"),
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
    ("the page sent to about:blank#top", "location.href = 'about:blank#top'", "about"),
    # The engine itself keeps pages out of its viewer's scheme.
    ("the page sent to the engine's PDF viewer", "location.href = 'webkit-pdfjs-viewer://pdfjs/web/viewer.html'", None),
    ("the page sent to a telephone number", "location.href = 'tel:123'", "tel"),
]


@case("the catalogue of ways out")
def _():
    wrong = []
    for name, script, report in ESCAPES:
        open_saved("/links")
        before = len(OTHER.requests)
        content_js(script + "; return null;")
        events = wait_for(lambda: blocked_events(program.events()) or None, timeout=4) or []
        if content_uri() != S + "/links":
            wrong.append(f"{name}: the view went to {content_uri()}")
        elif report is not None and events[:1] != [report]:
            wrong.append(f"{name}: reports {events}, want [{report!r}]")
        if program.js_soon("ui", "return location.href") != "brindle://app/index.html":
            wrong.append(f"{name}: the interface view left our page")
        if OTHER.requests[before:]:
            wrong.append(f"{name}: the other server received {OTHER.requests[before:]}")
    expect("escapes", wrong, [])


@case("links dropped onto the view from another program")
def _():
    # (address dragged out of the other window, report, where the view ends)
    rows = [(f"{O}/landing", ["127.0.0.2"], S + "/keys"),
            ("file:///etc/hostname", ["file"], S + "/keys"),
            (S + "/second", [], S + "/second")]
    wrong = []
    for address, report, ends_on in rows:
        open_saved("/keys")
        with other_program(address):
            # A drag that never started (the pointer outran a busy machine)
            # leaves no trace and is tried once more; a drop always does.
            for _attempt in range(2):
                drag((790, 540), (390, 340))
                reports = settle_and_collect()
                if reports or content_uri() != S + "/keys":
                    break
        if (reports[:1], content_uri()) != (report, ends_on):
            wrong.append(f"{address}: reports {reports}, view at {content_uri()}")
    expect("drops", wrong, [])


@case("the context menu holds only what may stay, wherever it opens")
def _():
    allowed = {"go-back", "go-forward", "stop", "reload", "copy", "paste", "select-all",
               "open-link", "copy-link-to-clipboard", "copy-image-url-to-clipboard",
               "media-play", "media-pause", "media-mute", "no-action"}
    # What each place must still offer.
    rows = [("/menus", "page", {"go-back", "reload"}),
            ("/menus", "link", {"open-link", "copy-link-to-clipboard"}),
            ("/menus", "img", {"copy-image-url-to-clipboard"}),
            ("/pictures", "img", {"open-link", "copy-image-url-to-clipboard"}),
            ("/menus", "frame", {"go-back", "reload"}),
            ("/menus", "field", {"paste", "select-all"}),
            ("/menus", "video", {"media-play", "media-mute"})]
    wrong = []
    for path, element, wanted in rows:
        open_saved(path)
        open_context_menu(*content_point(element))
        items = program.request("menu")
        xdotool("key", "Escape")
        time.sleep(0.3)
        if set(items) - allowed or not wanted <= set(items) or items[:1] == ["no-action"] or \
                items[-1:] == ["no-action"]:
            wrong.append(f"{path} {element}: {items}")
    expect("menu items", wrong, [])
    # Open Link, the first item, goes through the guard like a click.
    open_saved("/keys")
    open_context_menu(*content_point("out"))
    xdotool("key", "Return")
    expect("Open Link", (settle_and_collect()[:1], content_uri()), (["127.0.0.2"], S + "/keys"))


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
    # The toolkit's own keys act in neither view, the page and the strip each
    # holding the keyboard in turn: GTK's inspector (a debugger of the whole
    # window), and the keys of the text view inside each web view (F7 aborted
    # the program; the others opened its menu or emoji chooser).
    for x, y in [(600, 600), (600, 28)]:
        for key in ["ctrl+shift+i", "ctrl+shift+I", "ctrl+shift+d", "ctrl+shift+D", "F7", "shift+F10",
                    "Menu", "ctrl+period", "ctrl+semicolon"]:
            before = visible_windows()
            xdotool("mousemove", x, y, "click", 1, "key", key)
            time.sleep(0.8)
            if program.proc.poll() is not None:
                expect(f"{key} at {x},{y}: the program still runs", program.proc.poll(), None)
            if visible_windows() - before:
                wrong.append(f"{key} at {x},{y}: a window opened")
                xdotool("key", "Escape")
    expect("keys", wrong, [])


def reload_interface():
    """Reloads the interface page, so that it shows the sites saved through
    the bridge since it started, and waits for the new page's tiles."""
    program.js("ui", "window.beforeReload = true; location.reload(); return null;")
    expect("interface reloaded", wait_for(lambda: program.js_soon(
        "ui", "return !window.beforeReload && document.querySelector('.tile') !== null"), 15), True)


def keyboard_focus():
    """Where the keyboard is: the view that holds it and the focused element
    of that view's page (the interface's by its label, the page's by id)."""
    holder = program.request("focus")
    if holder == "ui":
        return ("ui", program.js("ui", "const a = document.activeElement;"
                                 " return a.matches(':focus-visible') ? a.getAttribute('aria-label') : 'not visible: ' + a.tagName"))
    if holder == "content":
        return ("content", content_js("return document.activeElement.id || document.activeElement.tagName"))
    return (holder, None)


@case("keyboard: Tab, Shift+Tab and F6 go round the strip and the page")
def _():
    reload_interface()
    program.js("ui", "document.querySelector('.tile').click(); return null;")
    # The address changes when the load starts; a script run before the page
    # has loaded runs in the document it replaces, and its move is lost.
    shown = "return location.pathname + ' ' + document.readyState"
    expect("start opened", wait_for(lambda: content_uri() == S + "/start"
                                    and program.js_soon("content", shown) == "/start complete", 30),
           True)
    content_js("location.href = '/tab'; return null;")
    if not wait_for(lambda: content_uri() == S + "/tab" and program.js_soon("content", shown) == "/tab complete", 30):
        expect("tab opened", (content_uri(), program.js_soon("content", shown)), (S + "/tab", "/tab complete"))
    xdotool("mousemove", 600, 600, "click", 1)
    focus_in_content("a")
    wrong = []
    # Each key and where the keyboard must be after it; the page cancels F6
    # for itself, which must not keep it.
    for key, where in [("Tab", ("content", "b")), ("Tab", ("ui", "Back")), ("Tab", ("ui", "Forward")),
                       ("shift+Tab", ("ui", "Back")), ("shift+Tab", ("content", "b")),
                       ("shift+Tab", ("content", "a")), ("shift+Tab", ("ui", "Home")),
                       ("Tab", ("content", "a")), ("F6", ("ui", "Back")), ("F6", ("content", "a")),
                       ("Tab", ("content", "b")), ("shift+F6", ("ui", "Back")), ("shift+F6", ("content", "a"))]:
        xdotool("key", key)
        got = wait_for(lambda: (lambda f: f if f == where else None)(keyboard_focus()), 3) or keyboard_focus()
        if got != where:
            wrong.append(f"{key}: {got}, expected {where}")
    expect("focus path", wrong, [])
    # Back on the home screen the interface is the only view: Tab goes round it.
    press_home(program)
    wait_for(lambda: program.state()["interface_full"] and program.js_soon("ui", "return document.querySelector('.tiles .tile') !== null"))
    # The home screen's last control (the last tile, or a filler's neighbour).
    last_control = ("[...document.querySelectorAll('button, a[href], input, select')]"
                    ".filter(e => e.getClientRects().length > 0 && e.tabIndex >= 0).pop()")
    program.js("ui", f"{last_control}.focus(); return null;")
    xdotool("key", "Tab")
    first = wait_for(lambda: program.js_soon(
        "ui", "return document.activeElement === document.querySelector('button, a[href], input, select')"), 3)
    expect("round to the first control of home", first, True)
    xdotool("key", "shift+Tab")
    last = wait_for(lambda: program.js_soon(
        "ui", f"return document.activeElement === {last_control}"), 3)
    expect("and back round to the last", last, True)


def closed_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class HangingUp:
    """Accepts each connection and closes it at once: an empty reply."""

    def __init__(self):
        self.socket = socket.socket()
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen(8)
        self.port = self.socket.getsockname()[1]
        threading.Thread(target=self.run, daemon=True).start()

    def run(self):
        while True:
            try:
                connection, _ = self.socket.accept()
            except OSError:
                return
            connection.close()


@case("a saved site that cannot be reached: the interface's own card, never the engine's error page")
def _():
    hanging = HangingUp()
    port = SAVED.server.server_port
    wrong = []
    reload_interface()
    for name, address in [("connection refused", f"http://127.0.0.1:{closed_port()}/gone"),
                          ("TLS to a plain server", f"https://127.0.0.1:{port}/start"),
                          ("empty reply", f"http://127.0.0.1:{hanging.port}/empty")]:
        # From the home screen, as a child would: the tile, then a link.
        wait_for(lambda: program.js_soon("ui", "return document.querySelector('.tile') !== null"))
        program.js("ui", "document.querySelector('.tile').click(); return null;")
        wait_for(lambda: content_uri() == S + "/start")
        time.sleep(0.3)
        program.events()
        content_js(f"location.href = {address!r}; return null;")
        events = wait_for(lambda: [p for n, p in program.events() if n == "unreachable"] or None, 15) or []
        card = wait_for(lambda: program.js_soon("ui", "return document.querySelector('h1')?.textContent"), 5)
        text = content_js("return document.documentElement.innerText")
        state = program.state()
        got = (events[:1], card, state["interface_full"], any(w in text for w in ["rror", "onnect", "TLS"]))
        if got != ([{"url": address, "host": "127.0.0.1", "shown": "127.0.0.1"}],
                   "This site can't be opened right now", True, False):
            wrong.append(f"{name}: {got}, page text {text[:80]!r}")
        if name == "connection refused":
            display.screenshot(os.path.join(SHOTS, "unreachable.png"))
        # Home from the card.
        program.js_soon("ui", "[...document.querySelectorAll('.card button')].find("
                              "b => b.textContent.includes('Home'))?.click(); return null;")
        if not wait_for(lambda: content_uri() in EMPTY):
            wrong.append(f"{name}: Home on the card did not go home")
    hanging.socket.close()
    expect("failed loads", wrong, [])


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


@case("back and forward are the engine's own, whatever the page redefines")
def _():
    def settled_on(path):
        """The view shows `path` and its page answers scripts again."""
        return wait_for(lambda: content_uri() == S + path and
                        program.js_soon("content", "return document.readyState") == "complete")

    def redefine():
        # The page's own history and reload lead elsewhere.
        return program.js_soon("content", f"""
            history.back = () => {{ location.href = '{O}/landing'; }};
            history.forward = history.back; location.reload = history.back;
            window.mine = 1; return true;""")

    open_saved("/start")
    content_js("document.getElementById('next').click(); return null;")
    expect("next", settled_on("/second"), True)
    expect("redefined", wait_for(redefine), True)
    expect("back", program.call("navigate", action="back"), {"ok": None})
    expect("went back", settled_on("/start"), True)
    expect("redefined", wait_for(redefine), True)
    expect("forward", program.call("navigate", action="forward"), {"ok": None})
    expect("went forward", settled_on("/second"), True)
    expect("redefined", wait_for(redefine), True)
    expect("reload", program.call("navigate", action="reload"), {"ok": None})
    # A fresh document has lost what the old one set.
    expect("reloaded", wait_for(lambda: program.js_soon("content", "return window.mine === undefined")), True)
    expect("stayed", settled_on("/second"), True)
    expect("no blocked", blocked_events(program.events()), [])


def interface_untouched():
    return (program.js_soon("ui", "return location.href"), blocked_events(program.events()))


@case("the interface view shows our page only: links dragged onto the strip, scripts")
def _():
    wrong = []
    # A link of the saved page dragged onto the toolbar strip.
    for _attempt in range(2):
        open_saved("/keys")
        drag(content_point("out"), (500, 28))
        time.sleep(1.5)
        if OTHER.requests or program.js_soon("ui", "return location.href") != "brindle://app/index.html":
            break
    got = interface_untouched()
    if got != ("brindle://app/index.html", []):
        wrong.append(f"dragged onto the strip: {got}")
    # The page itself cannot be sent elsewhere either, silently.
    for target in [f"{O}/landing", "file:///etc/hostname", "about:blank", S + "/start"]:
        program.js_soon("ui", f"location.href = {target!r}; return null;")
        time.sleep(1)
        got = interface_untouched()
        if got != ("brindle://app/index.html", []):
            wrong.append(f"{target}: {got}")
    # No context menu on the interface (its Reload or Back would reset it).
    before = visible_windows()
    xdotool("mousemove", 200, 28, "click", 3)
    time.sleep(1)
    if visible_windows() - before:
        wrong.append("a context menu opened on the interface")
        xdotool("key", "Escape")
    expect("interface", wrong, [])


@case("the home screen takes no drops from another program")
def _():
    expect("home", program.call("navigate", action="home"), {"ok": None})
    wait_for(lambda: program.state()["ui"]["height"] == 760)
    wrong = []
    for address in [f"{O}/landing", "file:///etc/hostname", "plain words"]:
        program.events()
        with other_program(address):
            drag((790, 540), (400, 300))
            time.sleep(1.5)
        got = interface_untouched()
        if got != ("brindle://app/index.html", []):
            wrong.append(f"{address}: {got}")
    expect("drops on the home screen", wrong, [])
    display.screenshot(os.path.join(SHOTS, "home-after-drops.png"))


@case("the manage screen's fields and the daily minutes take no drops, no menu and no engine keys")
def _():
    expect("allowance on", program.call("set_allowance", pin=PIN, on=True, schoolMinutes=60,
                                        weekendMinutes=120), {"ok": None})
    # A fresh page, so that its state has the limit on.
    program.js("ui", "window.__old = true; location.reload(); return null;")
    wait_for(lambda: program.js_soon("ui", "return !window.__old &&"
                                           " !!document.querySelector('.top-actions button:not(.square)')"), 15)
    program.js("ui", "document.querySelector('.top-actions button:not(.square)').click(); return null;")
    wait_for(lambda: program.js_soon("ui", "return !!document.getElementById('pin')"))
    program.js("ui", f"const f = document.getElementById('pin'); f.value = '{PIN}';"
                     " f.closest('form').requestSubmit(); return null;")
    wait_for(lambda: program.js_soon("ui", "return !!document.getElementById('allowance-school')"))

    def point(selector):
        # The interface view covers the window, which sits at 0,0.
        x, y = program.js("ui", f"const e = document.querySelector('{selector}');"
                                " e.scrollIntoView({block: 'center'});"
                                " const r = e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]")
        return int(x), int(y)

    def seen():
        return program.js("ui", "return [document.getElementById('addr').value,"
                                " document.getElementById('allowance-school').getAttribute('aria-valuenow'),"
                                " location.href]")

    untouched = ["", "60", "brindle://app/index.html"]
    wrong = []
    for target in ["#addr", "#allowance-school"]:
        for address in [f"{O}/landing", "file:///etc/hostname", "plain words"]:
            program.events()
            start = point(target)
            with other_program(address):
                drag((790, 540), start)
                time.sleep(1.5)
            got = (seen(), blocked_events(program.events()))
            if got != (untouched, []):
                wrong.append(f"{address} onto {target}: {got}")
        before = visible_windows()
        xdotool("mousemove", *point(target), "click", 3)
        time.sleep(1)
        if visible_windows() - before:
            wrong.append(f"a context menu opened on {target}")
            xdotool("key", "Escape")
    # The engine's keys do nothing on the spin button; its own keys step.
    program.js("ui", "document.getElementById('allowance-school').focus(); return null;")
    for key in ["ctrl+r", "F5", "alt+Left", "BackSpace", "ctrl+w", "ctrl+l", "ctrl+plus"]:
        xdotool("key", key)
        time.sleep(0.3)
    if seen() != untouched:
        wrong.append(f"engine keys on the spin button: {seen()}")
    xdotool("key", "Up")
    expect("Up steps", wait_for(lambda: seen()[1] == "75", 3), True)
    expect("manage screen", wrong, [])
    display.screenshot(os.path.join(SHOTS, "manage-after-drops.png"))
    program.call("set_allowance", pin=PIN, on=False, schoolMinutes=0, weekendMinutes=0)
    program.js("ui", "document.querySelector('.top button.primary').click(); return null;")
    wait_for(lambda: program.js_soon("ui", "return !!document.querySelector('.tile')"))


@case("resizing keeps the layout in logical pixels")
def _():
    open_saved("/start")
    wid = os.popen(f"DISPLAY={display.name} xdotool search --onlyvisible --name 'Brindle$' | head -1").read().strip()
    os.system(f"DISPLAY={display.name} xdotool windowsize {wid} 800 600")
    ok = wait_for(lambda: (lambda s: (s["ui"]["width"], s["ui"]["height"], s["content"]["height"]))(program.state()) == (800, 56, 544))
    expect("after resize", ok, True)
    os.system(f"DISPLAY={display.name} xdotool windowsize {wid} 1100 760")
    wait_for(lambda: program.state()["ui"]["width"] == 1100)


@case("home: the page and its process gone, title Brindle, interface covers the window")
def _():
    open_saved("/start")
    expect("home", program.call("navigate", action="home"), {"ok": None})
    wait_for(lambda: content_uri() in EMPTY)
    # The window places the views at its next frame.
    wait_for(lambda: program.state()["ui"]["height"] == 760)
    state = program.state()
    expect("home state", (state["title"], state["interface_full"], state["content"]["visible"],
                          state["ui"]["height"], state["content"]["uri"] in EMPTY),
           ("Brindle", True, False, 760, True))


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


@case("a page the rule list lets through against the allow rule is undone and reported")
def _():
    global program
    program.remove_home()
    program = Program(BINARY, display, extra_env={"BRINDLE_E2E_RULES_REFUSE_NOTHING": "1"})
    interface_ready()
    program.call("set_first_pin", pin=PIN)
    program.call("add_site", pin=PIN, name="", address=S + "/start")
    time.sleep(1)  # the rule list is compiled once the interface is up
    before = len(OTHER.requests)
    open_saved("/links")
    content_js("document.getElementById('out').click(); return null;")
    events = wait_for(lambda: blocked_events(program.events()) or None) or []
    expect("blocked", events[:1], ["127.0.0.2"])
    expect("back on the saved page", wait_for(lambda: content_uri() == S + "/links"), True)
    time.sleep(0.5)
    state = program.state()
    expect("title", state["title"], "127.0.0.1 · Brindle")
    pages = [p for n, p in program.events() if n == "page" and "127.0.0.2" in p["url"]]
    expect("no page report names it", pages, [])
    # The engine was let through on purpose here: the request did leave.
    expect("it did reach the other server", len(OTHER.requests) > before, True)
    del OTHER.requests[before:]
    program.quit()


program.remove_home()
display.close()
SAVED.close()
OTHER.close()

case.finish()
