#!/usr/bin/env python3
"""brindle.exe under Wine: what the launcher answers on the command line,
in UTF-8 through a pipe and in UTF-16 on a console, and its version
resource as windres reads it.

  check_program.py EXE WINE_RUN WINDRES VERSION
"""
import os
import re
import shutil
import subprocess
import sys

exe, wine_run, windres, version = sys.argv[1:5]
# A file that is not there, in a folder whose name is not ASCII, as Windows
# names it (Z: is Wine's drive for /).
missing = "Z:\\nowhere\\Zoë 山田\\policy.json"
failures = []
USAGE = "usage: brindle [--kiosk] [--help] [--version]\n"
DESCRIPTION = "Brindle: a calm browser that only opens the sites you saved"
NO_WINDOW = "Brindle could not start: the window is not part of this build for Windows\n"

# Wine reads its own arguments in the locale's character set.
env = dict(os.environ, LC_ALL="C.UTF-8", WINEDEBUG="-all")


def run(args, stdin=b""):
    done = subprocess.run([wine_run, exe, *args], input=stdin, capture_output=True, env=env,
                          timeout=120)
    # The C runtime writes Windows line ends to a pipe.
    text = lambda data: data.decode("utf-8").replace("\r\n", "\n")
    return done.returncode, text(done.stdout), text(done.stderr)


def check(name, got, want):
    if got != want:
        failures.append(f"{name}: got {got!r}, want {want!r}")


# args, exit code, standard output, standard error (a str, or a pattern),
# and what standard input holds
cases = [
    (["--version"], 0, f"Brindle {version}\n", ""),
    (["--help"], 0, re.compile(re.escape(DESCRIPTION) + r"\n\n" + re.escape(USAGE) + r"\n.*--version", re.S), ""),
    (["--kiosk", "--verison"], 2, "", "brindle: unknown option '--verison'\n" + USAGE),
    # Arguments arrive as UTF-16 and reach the parser as UTF-8.
    (["--zoë"], 2, "", "brindle: unknown option '--zoë'\n" + USAGE),
    (["山田"], 2, "", "brindle: unexpected argument '山田'\n" + USAGE),
    ([], 1, "", NO_WINDOW),
    (["--kiosk"], 1, "", NO_WINDOW),
    # The administrator's commands; the file named is the one looked for.
    (["--check-policy", missing], 1, "", f"{missing}: no such file\n"),
    (["--check-policy", "a.json", "b.json"], 2, "", "usage: brindle --check-policy [FILE]\n"),
    (["--hash-pin"], 0, re.compile(r"\$argon2id\$v=19\$[^\n]+\n$"), "", b"2468\n"),
    (["--hash-pin"], 1, "", "brindle: a PIN is 4 to 8 digits (0-9)\n", b"24a8\n"),
]
for args, code, out, err, *stdin in cases:
    got_code, got_out, got_err = run(args, *stdin)
    name = "brindle " + " ".join(args)
    check(name + ": exit code", got_code, code)
    if isinstance(out, re.Pattern):
        if not out.match(got_out):
            failures.append(f"{name}: standard output {got_out!r} does not match {out.pattern!r}")
    else:
        check(name + ": standard output", got_out, out)
    check(name + ": standard error", got_err, err)

# On a console the text goes out as UTF-16; written as UTF-8 bytes it would
# be shown in the console's code page ("zoÃ«").
script = shutil.which("script")
if script is None:
    print("SKIPPED console output: util-linux's script is not installed to give Wine a terminal")
else:
    command = " ".join(f"'{part}'" for part in [wine_run, exe, "--zoë", "山田"])
    done = subprocess.run([script, "-qec", command, "/dev/null"], stdin=subprocess.DEVNULL,
                          capture_output=True, env=env, timeout=120)
    shown = done.stdout.decode("utf-8", "replace")
    if "unknown option '--zoë'" not in shown:
        failures.append(f"console: the option is not shown as typed: {shown!r}")

# The version resource: the project's version as x.y.z.0, the names from
# host/config.hpp.in, and the icon.
resources = subprocess.run([windres, "-J", "coff", "-i", exe, "-O", "rc"], capture_output=True,
                           text=True, check=True).stdout
numbers = ", ".join(version.split(".") + ["0"])
wanted = [f"FILEVERSION {numbers}", f"PRODUCTVERSION {numbers}",
          f'VALUE "FileVersion", "{version}.0"', f'VALUE "ProductVersion", "{version}.0"',
          'VALUE "CompanyName", "Sandpiper"', 'VALUE "ProductName", "Brindle"',
          f'VALUE "FileDescription", "{DESCRIPTION}"', 'VALUE "OriginalFilename", "brindle.exe"',
          "1 14 /* RT_GROUP_ICON */", "1 24 /* RT_MANIFEST */"]
for want in wanted:
    if want not in resources:
        failures.append(f"resources: no {want!r}")
icons = re.search(r"Has (\d+) elements", resources)
if not icons or int(icons.group(1)) != 7:
    failures.append("resources: the icon does not hold its seven sizes (16 to 256 pixels)")

for failure in failures:
    print("FAILED", failure)
print(f"{len(failures)} failed" if failures else "brindle.exe answered as it should")
sys.exit(1 if failures else 0)
