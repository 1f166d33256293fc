#!/usr/bin/env python3
"""The daily time allowance in the real window, with one minute of it lasting
a second: the five-minute notice in the toolbar, the end that empties the
content view, the count kept across a restart, the next day, the
parent's extra time with the PIN, and the parent's screens closing by
themselves, with one second of their wait lasting 0.15 s.

Usage: test_allowance.py BRINDLE_E2E_BINARY SCREENSHOT_DIR"""

import json
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Cases, Display, Program, Site, expect, wait_for  # noqa: E402

BINARY = sys.argv[1]
SHOTS = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="allowance-")
os.makedirs(SHOTS, exist_ok=True)
PIN = "2468"
QUICK = {"BRINDLE_E2E_ALLOWANCE_MINUTE_MS": "1000", "BRINDLE_E2E_PARENT_IDLE_SECOND_MS": "150"}

SERVER = Site("127.0.0.1", {})
port = SERVER.server.server_port
CLUB = f"http://club.localhost:{port}"
SERVER.pages.update({"/start": (200, {}, "<h1>Club</h1><p>Reading</p>")})

display = Display()
home = tempfile.mkdtemp(prefix="brindle-allowance-")
program = Program(BINARY, display, home=home, extra_env=QUICK)
case = Cases()


def ui(body):
    return program.js("ui", body)


def seen(selector):
    return program.js_soon("ui", f"return !!document.querySelector({json.dumps(selector)})")


def text(selector):
    return program.js_soon("ui", f"return document.querySelector({json.dumps(selector)})?.textContent ?? ''") or ""


def allowance():
    return program.call("get_state")["ok"]["allowance"]


def settings():
    with open(os.path.join(home, ".config", "app.sandpiper.Brindle", "brindle.json"), encoding="utf-8") as f:
        return json.load(f)


def unlock_on_time_over():
    ui("document.querySelector('.time-over button').click(); return null;")
    wait_for(lambda: seen("#pin"), 5)
    ui(f"const f = document.getElementById('pin'); f.value = '{PIN}';"
       " f.dispatchEvent(new Event('input', {bubbles: true}));"
       " document.querySelector('button[type=submit]').click(); return null;")
    return wait_for(lambda: seen(".time-choices"), 8)


@case("set-up: a PIN, one site and 15 minutes a day")
def _():
    program.wait_loaded()
    expect("PIN", program.call("set_first_pin", pin=PIN), {"ok": None})
    expect("club", "ok" in program.call("add_site", pin=PIN, name="Club", address=CLUB + "/start"), True)
    expect("allowance", program.call("set_allowance", pin=PIN, on=True, schoolMinutes=15, weekendMinutes=15),
           {"ok": None})
    expect("a wrong step", program.call("set_allowance", pin=PIN, on=True, schoolMinutes=20, weekendMinutes=15),
           {"err": "allowance_invalid"})
    ui("location.reload(); return null;")
    expect("tile", wait_for(lambda: seen(".tile"), 15), True)


@case("browsing: the notice five minutes before the end, then the end screen and an empty content view")
def _():
    ui("document.querySelector('.tile').click(); return null;")
    expect("site open", wait_for(lambda: program.js_soon("content", "return location.pathname") == "/start", 15), True)
    expect("notice", wait_for(lambda: "minutes left" in text(".time-notice"), 15), True)
    display.screenshot(os.path.join(SHOTS, "notice.png"))
    expect("end screen", wait_for(lambda: seen(".time-over"), 12), True)
    expect("the interface covers the window", wait_for(
        lambda: program.state()["interface_full"] and not program.state()["content"]["visible"], 5), True)
    time.sleep(0.5)  # the frame after the change
    display.screenshot(os.path.join(SHOTS, "time-over.png"))
    state = program.state()
    expect("content view emptied", "club.localhost" not in json.dumps(state["content"]), True)
    expect("the end was told", any(name == "allowance" and payload and payload["over"]
                                   for name, payload in program.events()), True)
    expect("over", allowance()["over"], True)
    expect("a tile cannot open", program.call("open_site", url=CLUB + "/start"), {"err": "time_over"})
    expect("the count is kept", settings()["allowance"]["used"] >= 14 * 60, True)


@case("a restart keeps the count; the next day opens the tiles again")
def _():
    global program
    program.quit()
    program = Program(BINARY, display, home=home, extra_env=QUICK)
    program.wait_loaded()
    expect("still over", allowance()["over"], True)
    expect("end screen at start", wait_for(lambda: seen(".time-over"), 10), True)
    program.request("next_day")
    expect("tiles the next day", wait_for(lambda: seen(".tile"), 5), True)
    expect("a fresh count", allowance()["usedSeconds"] < 60, True)


@case("over again, the parent's choices close by themselves, and a late press gives nothing")
def _():
    ui("document.querySelector('.tile').click(); return null;")
    expect("end screen", wait_for(lambda: seen(".time-over"), 25), True)
    expect("parent's choices", unlock_on_time_over(), True)
    ui("window.__late = [...document.querySelectorAll('.time-choices button')]"
       ".find(b => b.textContent.includes('60')); return null;")
    display.screenshot(os.path.join(SHOTS, "time-choices-open.png"))
    expect("closed after 30 seconds of 0.15 s", wait_for(lambda: not seen(".time-choices"), 8), True)
    expect("why", wait_for(lambda: "nobody used them" in text(".time-over .notice"), 2), True)
    time.sleep(0.3)  # the frame after the change
    display.screenshot(os.path.join(SHOTS, "time-choices-closed.png"))
    ui("window.__late.click(); window.__late = null; return null;")
    time.sleep(0.5)
    a = allowance()
    expect("nothing given", (a["extraMinutes"], a["over"]), (0, True))


@case("the parent gives 15 minutes with the PIN")
def _():
    expect("parent's choices", unlock_on_time_over(), True)
    display.screenshot(os.path.join(SHOTS, "time-over-parent.png"))
    ui("[...document.querySelectorAll('.time-choices button')].find(b => b.textContent.includes('15')).click();"
       " return null;")
    expect("tiles again", wait_for(lambda: seen(".tile"), 8), True)
    a = allowance()
    expect("given today", (a["extraMinutes"], a["over"], a["leftSeconds"] > 10 * 60), (15, False, True))


@case("the manage screen closes by itself, saying an address typed was not added")
def _():
    ui("document.querySelector('.top-actions button:not(.square)').click(); return null;")
    expect("PIN prompt", wait_for(lambda: seen("#pin"), 5), True)
    ui(f"const f = document.getElementById('pin'); f.value = '{PIN}';"
       " document.querySelector('button[type=submit]').click(); return null;")
    expect("manage", wait_for(lambda: seen("#addr"), 8), True)
    ui("const f = document.getElementById('addr'); f.value = 'games.example.com';"
       " f.dispatchEvent(new Event('input', {bubbles: true})); return null;")
    display.screenshot(os.path.join(SHOTS, "manage-open.png"))
    expect("closed after two minutes of 0.15 s", wait_for(lambda: seen(".home .notice"), 30), True)
    expect("why", wait_for(lambda: text(".home .notice") == (
        "The parent screen closed because nobody used it for a while. "
        "Changes that had not been saved were not kept."), 2), True)
    expect("the keyboard on the Parent button",
           ui("return document.activeElement.closest('.top-actions') !== null;"), True)
    time.sleep(0.3)
    display.screenshot(os.path.join(SHOTS, "manage-closed.png"))
    expect("nothing added", [site["domain"] for site in program.call("get_state")["ok"]["sites"]],
           ["club.localhost"])
    # The host keeps no session: each command checks the PIN it carries.
    expect("a wrong PIN after the close", program.call("list_requests", pin="0000"), {"err": "pin_wrong"})
    expect("the right PIN", program.call("list_requests", pin=PIN), {"ok": []})


program.quit()
program.remove_home()
SERVER.close()
display.close()
case.finish()
