#!/usr/bin/env python3
"""tools/release/make-release.sh with the Windows installer: the installer is
signed as this version for windows-x86_64 and listed in latest.json beside
the Linux archive; an installer of another version is refused.

  check_release.py SOURCE_DIR MSI VERSION PAGE_DIR EXE ICO WORK_DIR
"""
import base64
import json
import os
import shutil
import subprocess
import sys

source, msi, version, page, exe, ico, work = sys.argv[1:8]
release = os.path.join(source, "tools", "release", "make-release.sh")
base_url = "https://updates.invalid/"
failures = []


def fail(message):
    failures.append(message)
    print("FAILED", message, flush=True)


shutil.rmtree(work, ignore_errors=True)
os.makedirs(os.path.join(work, "installed", "bin"))
with open(os.path.join(work, "installed", "bin", "brindle"), "w") as f:
    f.write("#!/bin/sh\n")
os.chmod(os.path.join(work, "installed", "bin", "brindle"), 0o755)
with open(os.path.join(work, "installed", "brindle.install"), "w") as f:
    f.write("installed\n")
key, pub = os.path.join(work, "test.key"), os.path.join(work, "test.pub")
subprocess.run(["minisign", "-G", "-W", "-s", key, "-p", pub], check=True, capture_output=True)


def make_release(out, package):
    return subprocess.run(["sh", release, "--key", key, "--pubkey", pub, "--base-url", base_url,
                           "--out", out, "--installed", os.path.join(work, "installed"),
                           "--msi", package, "--notes", "test"], capture_output=True, text=True)


out = os.path.join(work, "out")
done = make_release(out, msi)
if done.returncode != 0:
    fail(f"make-release.sh failed: {done.stderr}")
else:
    with open(os.path.join(out, "latest.json")) as f:
        manifest = json.load(f)
    name = f"brindle-{version}-windows-x86_64.msi"
    platforms = manifest.get("platforms", {})
    if manifest.get("version") != version:
        fail(f"latest.json offers version {manifest.get('version')}")
    if sorted(p.split("-")[0] for p in platforms) != ["linux", "windows"]:
        fail(f"latest.json lists {sorted(platforms)}, not the Linux archive and the installer")
    windows = platforms.get("windows-x86_64", {})
    if windows.get("url") != base_url + name:
        fail(f"the installer's address is {windows.get('url')}")
    with open(os.path.join(out, name), "rb") as a, open(msi, "rb") as b:
        if a.read() != b.read():
            fail(f"{name} is not the installer that was built")
    with open(os.path.join(out, name + ".minisig"), "rb") as sig:
        if base64.b64decode(windows.get("signature", "")) != sig.read():
            fail("latest.json's signature is not the installer's .minisig")
    verified = subprocess.run(["minisign", "-V", "-p", pub, "-m", os.path.join(out, name)],
                              capture_output=True, text=True)
    comment = f"Trusted comment: Brindle {version} for windows-x86_64"
    if verified.returncode != 0 or comment not in verified.stdout:
        fail(f"the installer's signature does not verify with '{comment}': {verified.stdout}")

# An installer of another version must not be signed as this one.
older = os.path.join(work, "older.msi")
subprocess.run(["bash", os.path.join(source, "packaging", "windows", "make-msi.sh"), older, exe, ico,
                page, "0.0.1", "Brindle", "Sandpiper", "an older Brindle", "https://sandpiper.example/"],
               check=True)
refused = os.path.join(work, "refused")
done = make_release(refused, older)
if done.returncode == 0 or f"installs version '0.0.1', not {version}" not in done.stderr:
    fail(f"an installer of version 0.0.1 was not refused: {done.returncode} {done.stderr}")
if os.path.exists(os.path.join(refused, "latest.json")):
    fail("a refused release still wrote latest.json")

print(f"{len(failures)} failed" if failures else "the release signs and lists the installer")
sys.exit(1 if failures else 0)
