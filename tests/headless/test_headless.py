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
        self.p = subprocess.Popen([DRIVER, "--config-dir", folder], stdin=subprocess.PIPE,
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
          {"ok": {"sites": [], "hasPin": False, "language": None, "lockedSeconds": 0}})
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

if failures:
    print("\n".join(failures))
    print(f"0 passed, {len(failures)} failed")
    sys.exit(1)
print("headless driver: all checks passed")
