#!/usr/bin/env python3
"""Drives brindle-headless end to end, as the interface page would: one
process, one settings folder, requests on stdin and answers on stdout."""

import json
import os
import subprocess
import sys
import tempfile

DRIVER = sys.argv[1]
failures = []


def check(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")


class Driver:
    def __init__(self, folder):
        # The weekend days follow the locale; this one has Saturday and Sunday.
        env = {**os.environ, "LC_ALL": "C.UTF-8"}
        self.p = subprocess.Popen([DRIVER, "--config-dir", folder], env=env, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True, encoding="utf-8")

    def raw(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()
        return json.loads(self.p.stdout.readline())

    def call(self, command, caller="ui", **args):
        return self.raw(json.dumps({"command": command, "args": args, "caller": caller}))

    def close(self):
        self.p.stdin.close()
        check("exit code", self.p.wait(timeout=30), 0)


with tempfile.TemporaryDirectory() as folder:
    settings = os.path.join(folder, "brindle.json")
    d = Driver(folder)
    check("first state", d.call("get_state"),
          {"ok": {"sites": [], "hasPin": False, "language": None, "lockedSeconds": 0, "requestCount": 0, "kioskOnDesktop": False, "pinTriesLeft": 5, "policy": None,
                  "allowance": None, "weekendDays": [0, 6]}})
    check("not json", "err" in d.raw("{nope"), True)
    check("content caller", d.call("set_first_pin", caller="content", pin="1234"),
          {"err": "not_allowed"})
    check("short pin", d.call("set_first_pin", pin="123"), {"err": "pin_format"})
    check("first pin", d.call("set_first_pin", pin="0042"), {"ok": None})
    check("again", d.call("set_first_pin", pin="1111"), {"err": "pin_already_set"})
    check("number pin", "pin" in d.call("check_pin", pin=42).get("err", ""), True)
    check("language", d.call("set_language", pin="0042", language="de"), {"ok": None})
    with open(settings, encoding="utf-8") as f:
        text = f.read()
    saved = json.loads(text)
    check("file keys", list(saved), ["sites", "pin_hash", "language"])
    check("file language", saved["language"], "de")
    check("hash length", len(saved["pin_hash"]), 97)
    check("no final newline", text.endswith("}"), True)

    for i in range(4):
        check(f"wrong {i}", d.call("check_pin", pin="9999"), {"err": "pin_wrong"})
    check("fifth wrong", d.call("check_pin", pin="9999"), {"err": "pin_locked"})
    check("locked seconds", d.call("get_state")["ok"]["lockedSeconds"], 60)
    check("right pin while locked", d.call("check_pin", pin="0042"), {"err": "pin_locked"})
    check("advance", d.raw('{"advance_clock": 60}'), {"ok": None})
    check("unlocked", d.call("get_state")["ok"]["lockedSeconds"], 0)
    check("right pin after", d.call("check_pin", pin="0042"), {"ok": None})
    check("change pin", d.call("change_pin", pin="0042", newPin="12345678"), {"ok": None})
    d.close()

    # A new process starts unlocked with what the file holds.
    d = Driver(folder)
    state = d.call("get_state")["ok"]
    check("reloaded", (state["hasPin"], state["language"]), (True, "de"))
    check("new pin", d.call("check_pin", pin="12345678"), {"ok": None})
    d.close()

    # A broken file loads as nothing and stays until the first save.
    with open(settings, "w", encoding="utf-8") as f:
        f.write('{"sites": [{"name": "a"}], "pin_hash": "x"}')
    d = Driver(folder)
    check("broken file", d.call("get_state")["ok"]["hasPin"], False)
    with open(settings, encoding="utf-8") as f:
        check("broken file kept", f.read(), '{"sites": [{"name": "a"}], "pin_hash": "x"}')
    check("fresh pin", d.call("set_first_pin", pin="5555"), {"ok": None})
    d.close()


# Every address example of the site rules, through the real command layer.
SITE_CASES = [
    # (name, address, expected answer)
    ("", "Example.COM", {"ok": {"name": "Example", "url": "https://example.com/", "domain": "example.com"}}),
    ("", "  kids.example.org/games?level=2  ",
     {"ok": {"name": "Kids", "url": "https://kids.example.org/games?level=2", "domain": "kids.example.org"}}),
    ("", "www.example.net", {"ok": {"name": "Example", "url": "https://www.example.net/", "domain": "example.net"}}),
    ("", "example.net", {"err": "site_exists"}),
    ("", "www.www.example.org", {"ok": {"name": "Www", "url": "https://www.www.example.org/", "domain": "www.example.org"}}),
    ("Games", "http://example.edu:8080/start",
     {"ok": {"name": "Games", "url": "http://example.edu:8080/start", "domain": "example.edu"}}),
    ("", "ftp://example.com", {"err": "address_not_web"}),
    ("", "mailto:someone", {"err": "address_invalid"}),
    ("", "about:blank", {"err": "address_invalid"}),
    ("", "localhost", {"err": "address_too_broad"}),
    ("", "intranet", {"err": "address_too_broad"}),
    ("", "www.com", {"err": "address_too_broad"}),
    ("", "www.", {"err": "address_too_broad"}),
    ("", "example.com.", {"err": "address_too_broad"}),
    ("", "example.com/?next=https://example.org", {"err": "address_invalid"}),
    ("", "192.168.0.10", {"ok": {"name": "192", "url": "https://192.168.0.10/", "domain": "192.168.0.10"}}),
    ("", "[::1]", {"ok": {"name": "[::1]", "url": "https://[::1]/", "domain": "[::1]"}}),
    ("A" * 50, "fifty.example", {"ok": {"name": "A" * 39 + "\u2026", "url": "https://fifty.example/", "domain": "fifty.example"}}),
    ("   ", "spaces.example", {"ok": {"name": "Spaces", "url": "https://spaces.example/", "domain": "spaces.example"}}),
    ("", "b\u00fccher.example",
     {"ok": {"name": "Bücher", "url": "https://xn--bcher-kva.example/", "domain": "xn--bcher-kva.example"}}),
    ("", " \t\n", {"err": "address_empty"}),
    ("", "http://", {"err": "address_invalid"}),
]

with tempfile.TemporaryDirectory() as folder:
    settings = os.path.join(folder, "brindle.json")
    d = Driver(folder)
    check("add before pin", d.call("add_site", pin="1234", name="", address="example.com"),
          {"err": "pin_not_set"})
    d.call("set_first_pin", pin="1234")
    check("wrong pin first", d.call("add_site", pin="0000", name="", address=""), {"err": "pin_wrong"})
    d.call("check_pin", pin="1234")
    for name, address, want in SITE_CASES:
        check(f"add_site {address!r}", d.call("add_site", pin="1234", name=name, address=address), want)
    added = [w["ok"] for _, _, w in SITE_CASES if "ok" in w]
    listed = d.call("get_state")["ok"]["sites"]
    check("listed in order", [{k: s[k] for k in ("name", "url", "domain")} for s in listed], added)
    # For showing only: the domain as people read it; the file keeps the three.
    check("shown", [(s["shown"], s["coded"]) for s in listed if s["domain"].startswith("xn--")],
          [("bücher.example", False)])
    with open(settings, encoding="utf-8") as f:
        check("saved in order", json.load(f)["sites"], added)
    check("remove unknown", d.call("remove_site", pin="1234", domain="Example.com"), {"ok": None})
    check("case kept", len(d.call("get_state")["ok"]["sites"]), len(added))
    check("remove", d.call("remove_site", pin="1234", domain="example.com"), {"ok": None})
    left = [s["domain"] for s in d.call("get_state")["ok"]["sites"]]
    check("order after removal", left, [s["domain"] for s in added[1:]])
    check("remove wrong pin", d.call("remove_site", pin="9", domain="kids.example.org"), {"err": "pin_wrong"})
    # Browser commands go to the (recorded) window.
    d.raw('{"host_log": true}')
    check("open unsaved", d.call("open_site", url="https://other.example/"), {"err": "not_in_list"})
    check("open saved", d.call("open_site", url="https://kids.example.org/x"), {"ok": None})
    check("toolbar", d.call("show_interface", full=False), {"ok": None})
    check("home", d.call("navigate", action="home"), {"ok": None})
    log = d.raw('{"host_log": true}')["ok"]
    # The site is shown by the toolbar the interface asks for (or once its
    # page commits), not by open_site itself.
    check("window calls", [l for l in log if l.startswith(("navigate", "show", "hide", "title"))],
          ["navigate content https://kids.example.org/x", "show content",
           "hide content", "navigate content about:blank", "title main Brindle"])
    d.close()

    # A hand-written list of 200: a new domain is too many, a saved one exists.
    with open(settings, "w", encoding="utf-8") as f:
        json.dump({"sites": [{"name": "s", "url": "u", "domain": f"s{i}.example"} for i in range(200)],
                   "pin_hash": None, "language": None}, f)
    d = Driver(folder)
    d.call("set_first_pin", pin="1234")
    check("full list, new", d.call("add_site", pin="1234", name="", address="new.example"),
          {"err": "too_many_sites"})
    check("full list, saved", d.call("add_site", pin="1234", name="", address="s5.example"),
          {"err": "site_exists"})
    d.close()

if failures:
    print("\n".join(failures))
    print(f"0 passed, {len(failures)} failed")
    sys.exit(1)
print("headless driver: all checks passed")
