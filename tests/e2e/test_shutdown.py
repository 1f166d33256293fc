#!/usr/bin/env python3
"""Ending the real program while update work is under way: closing the window
during a check that waits on a silent server ends the program at once and
cleanly, and an installed update restarts the program only after its window
and event loop are gone.

Usage: test_shutdown.py BRINDLE_E2E_BINARY"""

import json
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Cases, Display, Program, expect  # noqa: E402
from update_server import SilentServer, UpdateOffer  # noqa: E402

BINARY = sys.argv[1]
SANITIZER_WORDS = ("AddressSanitizer", "LeakSanitizer", "runtime error:", "terminate called")
# In the sanitizer build: what the engine's libraries keep is not ours.
SANITIZER_ENV = {"LSAN_OPTIONS": "suppressions=" + os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                "engine_leaks.supp")}

work = tempfile.mkdtemp(prefix="brindle-shutdown-e2e-")
offer = UpdateOffer(os.path.join(work, "offer"), "0.3.0")
display = Display()
step = Cases()


def post(program, command):
    """Sends a command from the interface page without waiting for its
    answer, nor for the script's: an install may end the program before the
    script's answer is read, and what the program says is read by the case."""
    body = ("window.webkit.messageHandlers.brindle.postMessage("
            f"{{kind: 'invoke', command: {json.dumps(command)}, args: {{}}}}); return null;")
    program.next_id += 1
    program.proc.stdin.write(json.dumps({"id": program.next_id, "op": "js", "view": "ui",
                                         "body": body}) + "\n")
    program.proc.stdin.flush()


def ended_cleanly(program, within):
    """The exit code and standard error once the program has ended."""
    started = time.time()
    program.proc.wait(timeout=within)
    errors = program.proc.stderr.read()
    for word in SANITIZER_WORDS:
        if word in errors:
            raise AssertionError(f"the program reported {word!r} on its way out:\n{errors[-3000:]}")
    return program.proc.returncode, time.time() - started


@step("closing the window while a check waits on a silent server ends the program")
def _():
    silent = SilentServer()
    env = dict(offer.env(os.path.join(work, "none")), BRINDLE_E2E_UPDATE_ENDPOINT=silent.endpoint,
               **SANITIZER_ENV)
    program = Program(BINARY, display, extra_env=env)
    try:
        program.wait_loaded()
        post(program, "check_update")
        # The page's own check and ours: at least one is now waiting.
        expect("the check reached the server", silent.accept(20) is not None, True)
        program.request("quit", timeout=5)
        # Waits on the network last up to minutes; closing must not wait for them.
        code, _ = ended_cleanly(program, within=10)
        expect("exit code", code, 0)
    finally:
        if program.proc.poll() is None:
            program.proc.kill()
            program.proc.wait()
        silent.close()
        program.remove_home()


@step("an installed update restarts the program after its window has closed")
def _():
    root = os.path.join(work, "installed")
    os.makedirs(os.path.join(root, "bin"))
    with open(os.path.join(root, "brindle.install"), "w") as f:
        f.write("")
    with open(os.path.join(root, "bin", "brindle"), "w") as f:
        f.write("#!/bin/sh\necho old\n")
    program = Program(BINARY, display, extra_env={**offer.env(root), **SANITIZER_ENV})
    try:
        program.wait_loaded()
        post(program, "install_update")
        restart = None
        deadline = time.time() + 30
        while restart is None and time.time() < deadline:
            line = json.loads(program._readline(max(0.1, deadline - time.time())))
            restart = line if "restart" in line else None
        expect("restart", restart, {"restart": os.path.join(root, "bin", "brindle"),
                                    "main_thread": True})
        code, _ = ended_cleanly(program, within=10)
        expect("exit code", code, 0)
        with open(os.path.join(root, "bin", "brindle")) as f:
            expect("installed program", f.read(), "#!/bin/sh\necho new\n")
    finally:
        if program.proc.poll() is None:
            program.proc.kill()
            program.proc.wait()
        program.remove_home()


@step("a download tells the page how far it has come; one that does not verify never says it installs")
def _():
    root = os.path.join(work, "installed-unverified")
    os.makedirs(os.path.join(root, "bin"))
    with open(os.path.join(root, "brindle.install"), "w") as f:
        f.write("")
    with open(os.path.join(root, "bin", "brindle"), "w") as f:
        f.write("#!/bin/sh\necho old\n")
    # One byte more than was signed: downloaded whole, then refused.
    with open(os.path.join(offer.folder, "www", "brindle.tar.gz"), "ab") as f:
        f.write(b"\0")
    program = Program(BINARY, display, extra_env={**offer.env(root), **SANITIZER_ENV})
    try:
        program.wait_loaded()
        program.events()  # the start's own
        answer = program.call("install_update")
        expect("refused", "err" in answer, True)
        told = [payload for name, payload in program.events() if name == "update_progress"]
        expect("the last report", told[-1] if told else None, {"phase": "downloading", "percent": 100})
        expect("each higher", all(a["percent"] < b["percent"] for a, b in zip(told, told[1:])), True)
        with open(os.path.join(root, "bin", "brindle")) as f:
            expect("installed program", f.read(), "#!/bin/sh\necho old\n")
    finally:
        program.quit()
        program.remove_home()

offer.close()
display.close()
step.finish()
