#!/usr/bin/env python3
"""Kills a program that keeps saving the settings file at random moments
(SIGKILL) and checks after every kill that brindle.json is a complete state:
the last one reported saved, or the one after it - never empty, never torn.
It goes on until at least KILLS kills and 1,000 confirmed saves (a slow
build, such as one with sanitizers on a busy machine, simply takes more
kills), for ten minutes at most.

Usage: test_crash.py SAVE_LOOP_BINARY [KILLS]"""

import json
import os
import random
import signal
import subprocess
import sys
import tempfile
import time

BINARY = sys.argv[1]
KILLS = int(sys.argv[2]) if len(sys.argv) > 2 else 60
random.seed(20261215)
failures = []
saves = 0

with tempfile.TemporaryDirectory() as folder:
    path = os.path.join(folder, "brindle.json")
    confirmed = 0
    kill = 0
    deadline = time.monotonic() + 600
    while kill < KILLS or (saves < 1000 and time.monotonic() < deadline):
        kill += 1
        p = subprocess.Popen([BINARY, path, "100000"], stdout=subprocess.PIPE, text=True)
        # From before the first save to well into the run, so every step of
        # a save gets killed in some run.
        time.sleep(random.uniform(0.005, 0.25))
        p.send_signal(signal.SIGKILL)
        out, _ = p.communicate()
        reported = [int(line) for line in out.split()]
        if reported:
            saves += len(reported)
            confirmed = reported[-1]
        if not os.path.exists(path):
            # Killed before the first save finished (a slow build starts
            # slowly): no file is the old state then, and only then.
            if confirmed:
                failures.append(f"after kill {kill}: file gone, confirmed {confirmed}")
            continue
        with open(path, encoding="utf-8") as f:
            text = f.read()
        try:
            data = json.loads(text)
            n = len(data["sites"])
            ok = (list(data) == ["sites", "pin_hash", "language"] and data["pin_hash"]
                  and [s["domain"] for s in data["sites"]] == [f"site{i}.example" for i in range(n)]
                  and n in (confirmed, confirmed + 1))
        except (ValueError, KeyError, TypeError):
            ok = False
        if not ok:
            failures.append(f"after kill {kill}: {len(text)} bytes, confirmed {confirmed}")
        else:
            confirmed = n  # the next run starts from what is on disk

print(f"{kill} kills during {saves} confirmed saves")
for f in failures:
    print("FAIL", f)
print(f"{kill - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures or saves < 1000 else 0)
