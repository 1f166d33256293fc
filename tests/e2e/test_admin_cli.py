#!/usr/bin/env python3
"""The launcher's two commands for administrators, as they are run: exit
codes and output as a table, and a PIN typed on a terminal that is never
shown and leaves the terminal as it was.

Usage: test_admin_cli.py BRINDLE_LAUNCHER"""

import json
import os
import pty
import select
import subprocess
import sys
import tempfile
import termios

LAUNCHER = sys.argv[1]
failures = []


def check(what, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + what + ("" if ok else f"\n     {detail}"))
    if not ok:
        failures.append(what)


def run(args, stdin=""):
    return subprocess.run([LAUNCHER, *args], input=stdin, capture_output=True, text=True, timeout=60)


folder = tempfile.mkdtemp(prefix="brindle-admin-")
os.chmod(folder, 0o755)


def policy(name, content, mode=0o644):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(content if isinstance(content, str) else json.dumps(content))
    os.chmod(path, mode)
    return path


made = run(["--hash-pin"], "2468\n")
HASH = made.stdout.strip()
root = os.geteuid() == 0
# (what, arguments, standard input, exit code, in stdout, in stderr)
CASES = [
    ("hash: a PIN on standard input", ["--hash-pin"], "2468\n", 0, "$argon2id$v=19$m=19456,t=2,p=1$", ""),
    ("hash: too short", ["--hash-pin"], "123\n", 1, "", "4 to 8 digits"),
    ("hash: nothing", ["--hash-pin"], "", 1, "", "no PIN"),
    ("hash: the PIN as an argument", ["--hash-pin", "2468"], "", 2, "", "usage"),
    ("check: two files", ["--check-policy", "a", "b"], "", 2, "", "usage: brindle --check-policy [FILE]"),
    ("check: missing", ["--check-policy", os.path.join(folder, "none.json")], "", 1, "", "no such file"),
    ("help names both", ["--help"], "", 0, "--check-policy", ""),
]
if root:
    CASES += [
        ("check: valid, with the made hash",
         ["--check-policy", policy("good.json", {"sites": [{"url": "school.example"}], "pin_hash": HASH})], "", 0,
         "pin: set by the policy", ""),
        ("check: a fault and its place", ["--check-policy", policy("bad.json", '{"sites": [\n  {"url": 5}]}')], "", 1,
         "", "sites[0].url: must be a text"),
        ("check: writable by others", ["--check-policy", policy("open.json", "{}", 0o666)], "", 1, "",
         "would be ignored"),
    ]
else:
    print("skipped: the policy checks need files owned by root; run as root (CI does)")

for what, args, stdin, code, out, err in CASES:
    r = run(args, stdin)
    check(what, r.returncode == code and out in r.stdout and err in r.stderr,
          f"exit {r.returncode}, stdout {r.stdout!r}, stderr {r.stderr!r}")

# On a terminal: asked twice, never echoed, and echo is back afterwards.
pid, fd = pty.fork()
if pid == 0:
    os.execv(LAUNCHER, [LAUNCHER, "--hash-pin"])
seen = b""


def read_until(marker, timeout=30):
    global seen
    while marker not in seen:
        ready, _, _ = select.select([fd], [], [], timeout)
        if not ready:
            return False
        try:
            chunk = os.read(fd, 1024)
        except OSError:
            return False
        if not chunk:
            return False
        seen += chunk
    return True


read_until(b"PIN")
os.write(fd, b"13579\n")
read_until(b"again")
os.write(fd, b"13579\n")
read_until(b"$argon2id$")
read_until(b"\n", 5)
echo_back = bool(termios.tcgetattr(fd)[3] & termios.ECHO)
_, status = os.waitpid(pid, 0)
check("terminal: the PIN is not shown", b"13579" not in seen, repr(seen))
check("terminal: a hash is printed and the program ends well", b"$argon2id$" in seen and status == 0, repr(seen))
check("terminal: echo is on again", echo_back)

print(f"{len(failures)} failed")
sys.exit(1 if failures else 0)
