#!/usr/bin/env python3
"""Ask a parent, in the real window: the child asks for a blocked site, the
request outlives a restart, the parent adds it from the list and the child
can open it; a page that sends the child to many outside addresses
leaves no request behind.

Usage: test_requests.py BRINDLE_E2E_BINARY SCREENSHOT_DIR"""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Cases, Display, Program, Site, expect, wait_for  # noqa: E402

BINARY = sys.argv[1]
SHOTS = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="requests-")
os.makedirs(SHOTS, exist_ok=True)
PIN = "2468"

SERVER = Site("127.0.0.1", {})
port = SERVER.server.server_port
CLUB = f"http://club.localhost:{port}"
ZOO = f"http://zoo.localhost:{port}"
HOPS = [f"http://hop{i}.localhost:{port}/" for i in range(12)]
SERVER.pages.update({
    "/start": (200, {}, f"<h1>Club</h1><a id=out href='{ZOO}/animals?x=1'>Zoo</a>"),
    "/animals": (200, {}, "<h1 id=zoo>Animals</h1>"),
    # Sends the child to one outside address after another.
    "/hops": (200, {}, "<h1>Hops</h1><script>const hops = %s; let i = 0;"
                       " setInterval(() => { if (i < hops.length) location.href = hops[i++]; }, 150);</script>"
              % str(HOPS)),
})

display = Display()
home = tempfile.mkdtemp(prefix="brindle-requests-")
program = Program(BINARY, display, home=home)
case = Cases()


def ui(body):
    return program.js("ui", body)


def tiles():
    return program.js_soon("ui", "return [...document.querySelectorAll('.tile-name')].map(t => t.textContent)") or []


def tap(name):
    ui(f"[...document.querySelectorAll('.tile')].find(t => t.textContent.includes('{name}')).click(); return null;")


def requests():
    answer = program.call("list_requests", pin=PIN)
    return answer.get("ok", answer)


def go_home():
    ui("document.querySelector('.tool[aria-label=Home], .screen button.secondary:not(.ask)')?.click(); return null;")
    return wait_for(lambda: tiles() != [], 10)


@case("set-up: a PIN and one saved site")
def _():
    program.wait_loaded()
    expect("PIN", program.call("set_first_pin", pin=PIN), {"ok": None})
    expect("club", "ok" in program.call("add_site", pin=PIN, name="Club", address=CLUB + "/start"), True)
    ui("location.reload(); return null;")
    expect("tile", wait_for(lambda: tiles() == ["Club"], 15), True)


@case("a blocked link, Ask a parent: one request, kept across a restart")
def _():
    global program
    tap("Club")
    expect("open", wait_for(lambda: program.js_soon("content", "return document.readyState") == "complete"
                            and program.js_soon("content", "return location.pathname") == "/start", 15), True)
    expect("nothing asked yet", requests(), [])
    program.js("content", "document.getElementById('out').click(); return null;")
    expect("blocked card", wait_for(lambda: program.js_soon("ui", "return !!document.querySelector('button.ask')"), 8),
           True)
    ui("document.querySelector('button.ask').click(); return null;")
    expect("asked", wait_for(lambda: program.js_soon("ui", "return !!document.querySelector('.asked')"), 5), True)
    display.screenshot(os.path.join(SHOTS, "asked.png"))
    kept = requests()
    expect("one request", [(r["domain"], r["from"], r["count"]) for r in kept], [("zoo.localhost", "club.localhost", 1)])
    expect("the address", kept[0]["url"], f"{ZOO}/animals?x=1")

    program.quit()
    program = Program(BINARY, display, home=home)
    program.wait_loaded()
    expect("after a restart", [r["domain"] for r in requests()], ["zoo.localhost"])


@case("the parent adds it from the list; the request goes and the child can open the site")
def _():
    expect("tile", wait_for(lambda: tiles() == ["Club"], 15), True)
    ui("document.querySelector('.top-actions button:not(.square)').click(); return null;")
    wait_for(lambda: program.js_soon("ui", "return !!document.getElementById('pin')"), 5)
    ui(f"const f = document.getElementById('pin'); f.value = '{PIN}';"
       " f.dispatchEvent(new Event('input', {bubbles: true}));"
       " document.querySelector('button[type=submit]').click(); return null;")
    listed = wait_for(lambda: program.js_soon(
        "ui", "return [...document.querySelectorAll('.request-list li strong')].map(s => s.textContent)"), 8)
    expect("listed", listed, ["zoo.localhost"])
    display.screenshot(os.path.join(SHOTS, "manage-requests.png"))
    ui("document.querySelector('.request-list button.primary').click(); return null;")
    expect("the form filled in", wait_for(lambda: program.js_soon(
        "ui", "return document.getElementById('addr')?.value") == "zoo.localhost", 5), True)
    ui("document.getElementById('addr').form.querySelector('button[type=submit]').click(); return null;")
    expect("added, and the request gone", wait_for(lambda: requests() == [], 8), True)
    ui("[...document.querySelectorAll('button')].find(b => b.textContent.trim() === 'Done').click(); return null;")
    expect("two tiles", wait_for(lambda: sorted(tiles()) == ["Club", "Zoo"], 8) or tiles(), True)
    # The form was filled with the domain, as "Parent: add this site" fills
    # it; this test's sites answer on another port, so the child goes by the
    # link that was blocked before.
    tap("Club")
    expect("open", wait_for(lambda: program.js_soon("content", "return location.pathname") == "/start"
                            and program.js_soon("content", "return document.readyState") == "complete", 15), True)
    program.js("content", "document.getElementById('out').click(); return null;")
    expect("the site asked for opens", wait_for(lambda: program.js_soon(
        "content", "return document.getElementById('zoo')?.textContent") == "Animals", 15), True)
    go_home()


@case("a page that sends the child to many outside addresses records nothing")
def _():
    expect("hops", "ok" in program.call("add_site", pin=PIN, name="Hops", address=f"http://hops.localhost:{port}/hops"),
           True)
    ui("location.reload(); return null;")
    wait_for(lambda: "Hops" in tiles(), 15)
    program.events()
    tap("Hops")
    seen = []

    def many_blocked():
        seen.extend(p for name, p in program.events() if name == "blocked")
        return len(seen) >= 5

    expect("blocked many times", wait_for(many_blocked, 15), True)
    time.sleep(1)
    expect("no request", requests(), [])


program.quit()
program.remove_home()
SERVER.close()
display.close()
case.finish()
