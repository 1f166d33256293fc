#!/usr/bin/env python3
"""The engine's processes while a child goes from site to site. Until a tile
is about to be used (the pointer comes over one) only the interface has a
web process; then the content view's starts, and however many different
sites are opened from their tiles and left with Home, the program keeps
those two, the same two all along: a tap never waits for a process to
start, and no site left behind keeps one. What the sites stored (cookies, local storage) is
still there when they are opened again. On a machine without a GPU,
Mesa's software OpenGL stays out of the program's own process, while the web
processes, which need it, still have it.

Usage: test_processes.py BRINDLE_E2E_BINARY"""

import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from harness import Cases, Display, Program, Site, descendants, expect, press_home, wait_for  # noqa: E402

BINARY = sys.argv[1]
PIN = "2468"

PAGE = (200, {}, "<title>Site</title><h1>Site</h1>")
SERVER = Site("127.0.0.1", {"/": PAGE})
port = SERVER.server.server_port
# Separate sites to the engine, all answered by the one server: names under
# .localhost reach the loopback address.
SITES = [SERVER.origin] + [f"http://{name}.localhost:{port}" for name in ("ant", "bee", "cat", "dog", "elk")]

display = Display()
program = Program(BINARY, display)
case = Cases()


def web_process_ids():
    found = []
    for p in descendants(program.proc.pid):
        try:
            with open(f"/proc/{p}/comm") as f:
                # The name is cut to 15 characters: WebKitWebProces.
                if f.read().startswith("WebKitWebProces"):
                    found.append(p)
        except OSError:
            pass
    return found


def web_processes():
    return len(web_process_ids())


def maps_mesa(pid):
    """Whether the process has Mesa's OpenGL driver (and its LLVM) loaded."""
    try:
        with open(f"/proc/{pid}/maps") as f:
            return any("libLLVM" in line or "_dri.so" in line for line in f)
    except OSError as error:
        return f"unreadable: {error}"


def has_gpu():
    return os.path.isdir("/dev/dri") and any(n.startswith("renderD") for n in os.listdir("/dev/dri"))


def settles_at(count):
    """The number of web processes once it has stayed at `count` a moment
    (processes end a little after they are told to), or what it is."""
    if wait_for(lambda: web_processes() == count and wait_for(lambda: web_processes() != count, 0.5) is False, 10):
        return count
    return web_processes()


def open_site(index, origin):
    program.js("ui", f"document.querySelectorAll('.tile')[{index}].click(); return null;")
    return wait_for(lambda: program.js_soon("content", "return location.origin + document.readyState")
                    == origin + "complete", 15)


def go_home():
    press_home(program)
    return wait_for(lambda: program.js_soon("ui", "return document.querySelector('.tile') !== null"), 10)


@case("set-up: six different saved sites")
def _():
    program.wait_loaded()
    wait_for(lambda: program.js_soon("ui", "return location.href") == "brindle://app/index.html", 15)
    expect("PIN", program.call("set_first_pin", pin=PIN), {"ok": None})
    for number, origin in enumerate(SITES):
        expect(origin, "ok" in program.call("add_site", pin=PIN, name=f"Site {number}", address=origin + "/"), True)
    program.js("ui", "location.reload(); return null;")
    expect("tiles", wait_for(lambda: program.js_soon(
        "ui", "return document.querySelectorAll('.tile').length") == len(SITES), 15), True)


@case("one web process at rest; the pointer over a tile starts the content view's, once")
def _():
    expect("at rest", settles_at(1), 1)
    over = ("document.querySelectorAll('.tile')[{}].dispatchEvent("
            "new PointerEvent('pointerover', {{bubbles: true}})); return null;")
    program.js("ui", over.format(0))
    expect("the pointer over a tile", settles_at(2), 2)
    started = sorted(web_process_ids())
    program.js("ui", over.format(1))
    expect("over another tile: the same two", (settles_at(2), sorted(web_process_ids())), (2, started))


@case("each site opened and left twice round: the same two web processes, at home and on every site")
def _():
    wrong = []
    expect("at rest", settles_at(2), 2)
    before = sorted(web_process_ids())
    for round_number in range(2):
        for index, origin in enumerate(SITES):
            if not open_site(index, origin):
                wrong.append(f"{origin}: did not open")
                continue
            shown = sorted(web_process_ids())
            if shown != before:
                wrong.append(f"round {round_number + 1}, {origin} shown in {shown}, not {before}")
            if not go_home():
                wrong.append(f"{origin}: Home did not return")
            home = settles_at(2)
            if home != 2 or sorted(web_process_ids()) != before:
                wrong.append(f"round {round_number + 1}, after {origin}: {web_process_ids()} at home")
    expect("web processes", wrong, [])


@case("cookies and local storage outlive the site's process")
def _():
    expect("open", open_site(2, SITES[2]), True)
    program.js("content", "document.cookie = 'kept=1; max-age=3600'; localStorage.setItem('kept', '2'); return null;")
    go_home()
    expect("nothing of the site is left in the view", program.js("content", "return location.href"), "about:blank")
    expect("open again", open_site(2, SITES[2]), True)
    expect("kept", program.js("content", "return [document.cookie, localStorage.getItem('kept')]"), ["kept=1", "2"])
    go_home()


@case("without a GPU: no OpenGL in the program's process; the web processes keep it, and WebGL works")
def _():
    if has_gpu():
        print("  (skipped: this machine has a GPU, and the program uses it)")
        return
    expect("open", open_site(0, SITES[0]), True)
    expect("the program's process", maps_mesa(program.proc.pid), False)
    expect("the web processes", [maps_mesa(p) for p in web_process_ids()], [True, True])
    expect("WebGL", program.js("content", "return !!document.createElement('canvas').getContext('webgl')"), True)
    go_home()


program.quit()
program.remove_home()
SERVER.close()
display.close()
case.finish()
