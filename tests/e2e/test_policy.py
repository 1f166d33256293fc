#!/usr/bin/env python3
"""The system policy in the real window: a fresh account on a computer with a
policy has its sites and its PIN at once; a locked list shows no add form
and no "Parent: add this site"; an outside link is still blocked; a policy
file that others can write is ignored and the parent's screen says so.

Usage: test_policy.py BRINDLE_E2E_BINARY BRINDLE_LAUNCHER SCREENSHOT_DIR"""

import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from harness import Cases, Display, Program, Site, expect, wait_for  # noqa: E402

BINARY, LAUNCHER = sys.argv[1], sys.argv[2]
SHOTS = sys.argv[3] if len(sys.argv) > 3 else tempfile.mkdtemp(prefix="policy-")
os.makedirs(SHOTS, exist_ok=True)
PIN = "2468"

if os.geteuid() != 0:
    print("skipped: the policy file must be root's; run as root (CI does)")
    sys.exit(0)

SERVER = Site("127.0.0.1", {})
port = SERVER.server.server_port
CLUB = f"http://club.localhost:{port}"
ZOO = f"http://zoo.localhost:{port}"
SERVER.pages.update({
    "/start": (200, {}, f"<h1 id=club>Club</h1><a id=out href='{ZOO}/animals'>Zoo</a>"),
    "/animals": (200, {}, "<h1 id=zoo>Animals</h1>"),
})

# The hash as an administrator makes it.
made = subprocess.run([LAUNCHER, "--hash-pin"], input=PIN + "\n", capture_output=True, text=True, timeout=30)
assert made.returncode == 0, made.stderr
POLICY_DIR = tempfile.mkdtemp(prefix="brindle-policy-")
os.chmod(POLICY_DIR, 0o755)
POLICY = os.path.join(POLICY_DIR, "policy.json")
with open(POLICY, "w") as f:
    json.dump({"sites": [{"name": "Club", "url": CLUB + "/start"}], "local_sites": False,
               "pin_hash": made.stdout.strip()}, f)
os.chmod(POLICY, 0o644)
checked = subprocess.run([LAUNCHER, "--check-policy", POLICY], capture_output=True, text=True, timeout=30)
assert checked.returncode == 0, checked.stderr

display = Display()
program = Program(BINARY, display, extra_env={"BRINDLE_E2E_POLICY_FILE": POLICY})
case = Cases()


def ui(body):
    return program.js("ui", body)


def tiles():
    return program.js_soon("ui", "return [...document.querySelectorAll('.tile-name')].map(t => t.textContent)") or []


def open_manage():
    ui("document.querySelector('.top-actions button:not(.square)').click(); return null;")
    wait_for(lambda: program.js_soon("ui", "return !!document.getElementById('pin')"), 5)
    ui(f"const f = document.getElementById('pin'); f.value = '{PIN}';"
       " document.querySelector('button[type=submit]').click(); return null;")
    return wait_for(lambda: program.js_soon("ui", "return !!document.querySelector('.site-list')"), 8)


@case("a fresh account: the policy's site on home, its PIN in force, no welcome screen")
def _():
    program.wait_loaded()
    expect("tiles", wait_for(lambda: tiles() == ["Club"], 15), True)
    expect("no welcome", program.js_soon("ui", "return !!document.getElementById('pin1')"), False)
    expect("the policy's PIN", program.call("check_pin", pin=PIN), {"ok": None})
    expect("no first PIN over it", program.call("set_first_pin", pin="1111"), {"err": "pin_already_set"})
    display.screenshot(os.path.join(SHOTS, "home.png"))


@case("the policy site opens; an outside link is still blocked, with no way to add it here")
def _():
    ui("document.querySelector('.tile').click(); return null;")
    expect("open", wait_for(lambda: program.js_soon("content", "return document.getElementById('club')?.textContent")
                            == "Club", 15), True)
    program.events()
    program.js("content", "document.getElementById('out').click(); return null;")
    expect("blocked", wait_for(lambda: any(n == "blocked" for n, _ in program.events()), 8), True)
    expect("the blocked card", wait_for(lambda: program.js_soon(
        "ui", "return document.querySelector('.policy-note')?.textContent ?? ''").startswith("Only your administrator"),
        8), True)
    expect("no add button", program.js_soon("ui", "return !!document.querySelector('button.link')"), False)
    expect("still on the club", program.js_soon("content", "return location.pathname"), "/start")
    display.screenshot(os.path.join(SHOTS, "blocked.png"))
    ui("document.querySelector('.screen button.primary, .screen button.secondary:not(.ask)').click(); return null;")
    wait_for(lambda: tiles() == ["Club"], 10)


@case("the parent's screen: the site locked, no add form, no PIN change; the commands refuse")
def _():
    ui("document.querySelector('.tool[aria-label=Home]')?.click(); return null;")
    expect("home", wait_for(lambda: tiles() == ["Club"], 10), True)
    expect("manage", open_manage(), True)
    expect("locked", program.js_soon("ui", "return document.querySelector('.site-list .policy-lock')?.textContent"),
           "Set by your administrator")
    expect("no add form", program.js_soon("ui", "return !!document.getElementById('addr')"), False)
    expect("no PIN form", program.js_soon("ui", "return !!document.getElementById('newpin')"), False)
    display.screenshot(os.path.join(SHOTS, "manage-locked.png"))
    expect("add", program.call("add_site", pin=PIN, name="Zoo", address=ZOO), {"err": "list_by_policy"})
    expect("remove", program.call("remove_site", pin=PIN, domain="club.localhost"), {"err": "site_by_policy"})
    expect("change PIN", program.call("change_pin", pin=PIN, newPin="1357"), {"err": "pin_by_policy"})


@case("a policy others can write is ignored, and the parent's screen says why")
def _():
    global program
    program.quit()
    os.chmod(POLICY, 0o666)
    program = Program(BINARY, display, extra_env={"BRINDLE_E2E_POLICY_FILE": POLICY})
    program.wait_loaded()
    # Without the policy this account is a first start.
    expect("welcome", wait_for(lambda: program.js_soon("ui", "return !!document.getElementById('pin1')"), 15), True)
    expect("PIN", program.call("set_first_pin", pin=PIN), {"ok": None})
    ui("location.reload(); return null;")
    wait_for(lambda: program.js_soon("ui", "return !!document.querySelector('.top-actions')"), 15)
    expect("manage", open_manage() or program.js_soon("ui", "return !!document.getElementById('addr')"), True)
    told = program.js_soon("ui", "return document.querySelector('.policy-problem')?.textContent") or ""
    expect("told", told.startswith("The system policy was ignored: ") and "can be written" in told, True)
    display.screenshot(os.path.join(SHOTS, "manage-ignored.png"))
    # The account's own site, which opens while there is no policy in force.
    expect("own site", "ok" in program.call("add_site", pin=PIN, name="Zoo", address=ZOO + "/animals"), True)


# Root's file, but a comma missing: a typo must not unlock the computer.
BROKEN = '{"sites": [\n  {"url": "' + CLUB + '/start"}\n  {"url": "' + ZOO + '/animals"}\n], "local_sites": false}\n'


@case("a broken policy opens no site: no tile, a calm word for the child, kiosk on")
def _():
    global program
    program.quit()
    with open(POLICY, "w") as f:
        f.write(BROKEN)
    os.chmod(POLICY, 0o644)
    # The same account: its own PIN and its own site.
    program = Program(BINARY, display, home=program.home, extra_env={"BRINDLE_E2E_POLICY_FILE": POLICY})
    program.wait_loaded()
    wait_for(lambda: program.js_soon("ui", "return !!document.querySelector('.top')"), 15)
    # What the page has no tile for is refused by the host too, and the site
    # never hears of it.
    SERVER.requests.clear()
    expect("the account's own site", program.call("open_site", url=ZOO + "/animals"), {"err": "not_in_list"})
    expect("the broken policy's site", program.call("open_site", url=CLUB + "/start"), {"err": "not_in_list"})
    expect("no request", SERVER.requests, [])
    ui("document.querySelector('.tool[aria-label=Home]')?.click(); return null;")
    notice = lambda: program.js_soon("ui", "return document.querySelector('.policy-broken')?.innerText ?? ''") or ""
    expect("the calm notice", bool(wait_for(lambda: "needs" in notice(), 15)), True)
    expect("no tiles", tiles(), [])
    expect("no welcome", program.js_soon("ui", "return !!document.getElementById('pin1')"), False)
    expect("kiosk: the whole screen", bool(wait_for(lambda: program.state()["ui"]["height"] == 900, 8)), True)
    display.screenshot(os.path.join(SHOTS, "home-broken.png"))


@case("a broken policy: the account's PIN shows the parent the mistake and its place; nothing can be changed")
def _():
    expect("manage", open_manage() or program.js_soon("ui", "return !!document.querySelector('.policy-problem')"),
           True)
    told = program.js_soon("ui", "return document.querySelector('.policy-problem')?.textContent") or ""
    expect("told with its place", "line 3, column 3" in told and "opens no site" in told, True)
    expect("no add form", program.js_soon("ui", "return !!document.getElementById('addr')"), False)
    expect("no PIN form", program.js_soon("ui", "return !!document.getElementById('newpin')"), False)
    display.screenshot(os.path.join(SHOTS, "manage-broken.png"))
    expect("add", program.call("add_site", pin=PIN, name="Club", address=CLUB), {"err": "list_by_policy"})
    expect("change PIN", program.call("change_pin", pin=PIN, newPin="1357"), {"err": "pin_by_policy"})


@case("a broken policy on an account without a PIN: no first PIN can be set, no Parent button")
def _():
    global program
    program.quit()
    program.remove_home()
    program = Program(BINARY, display, extra_env={"BRINDLE_E2E_POLICY_FILE": POLICY})
    program.wait_loaded()
    expect("the calm notice", bool(wait_for(lambda: program.js_soon(
        "ui", "return !!document.querySelector('.policy-broken')"), 15)), True)
    expect("no welcome", program.js_soon("ui", "return !!document.getElementById('pin1')"), False)
    expect("no Parent button", program.js_soon("ui", "return !!document.querySelector('.top-actions button:not(.square)')"),
           False)
    expect("no first PIN", program.call("set_first_pin", pin="1111"), {"err": "pin_by_policy"})
    display.screenshot(os.path.join(SHOTS, "home-broken-no-pin.png"))
    # Told on the standard error stream too, with the place of the mistake.
    program.quit()
    told = program.proc.stderr.read()
    expect("stderr", "opens no site" in told and "line 3, column 3" in told, True)


program.quit()
program.remove_home()
SERVER.close()
display.close()
case.finish()
