#!/usr/bin/env python3
"""The real interface page in the real program: a parent's first run and a
child's browsing, through the page's own controls, with an update offered by
a local server. Then every screen in English, German and Arabic, light and
dark, at 1100 x 760 and 360 x 520: nothing may stick out of the window.

Usage: test_interface.py BRINDLE_E2E_BINARY SCREENSHOT_FOLDER"""

import json
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Cases, Display, Program, Site, expect, wait_for  # noqa: E402
from update_server import UpdateOffer  # noqa: E402

BINARY, SHOTS = sys.argv[1], sys.argv[2]
os.makedirs(SHOTS, exist_ok=True)
PIN = "2468"

OTHER = Site("127.0.0.2", {"/landing": (200, {}, "<h1>Other</h1>")})
SAVED = Site("127.0.0.1", {
    "/start": (200, {}, f"<title>Games</title><h1>Games</h1><a id=out href='{OTHER.origin}/landing'>out</a>"),
})
S = SAVED.origin

work = tempfile.mkdtemp(prefix="brindle-ui-e2e-")
offer = UpdateOffer(os.path.join(work, "offer"), "0.3.0")
install_root = os.path.join(work, "installed")
os.makedirs(os.path.join(install_root, "bin"))
display = Display()
program = Program(BINARY, display, extra_env=offer.env(install_root))
step = Cases()


def ui(body):
    return program.js("ui", body)


def ui_wait(condition, timeout=10):
    """Waits until a script expression is true in the interface page."""
    ok = wait_for(lambda: program.js_soon("ui", f"return !!({condition})"), timeout)
    if not ok:
        raise AssertionError(f"timed out waiting for {condition}; page says: "
                             + str(ui("return document.body.innerText.slice(0, 300)")))


def fill(selector, value):
    ui(f"const f = document.querySelector({json.dumps(selector)}); f.value = {json.dumps(value)};"
       " f.dispatchEvent(new Event('input', {bubbles: true})); return null;")


def submit(selector):
    ui(f"document.querySelector({json.dumps(selector)}).closest('form').requestSubmit(); return null;")


def click(selector):
    ui(f"document.querySelector({json.dumps(selector)}).click(); return null;")


def click_text(tag, text):
    ui(f"[...document.querySelectorAll({json.dumps(tag)})].find(e => e.textContent.trim() === {json.dumps(text)}).click(); return null;")


def shot(name):
    time.sleep(0.4)
    display.screenshot(os.path.join(SHOTS, name + ".png"))


def fits():
    """Nothing sticks out of the window sideways, and no text is clipped."""
    return ui("""
      const w = document.documentElement.clientWidth;
      if (document.documentElement.scrollWidth > w + 1) return 'page wider than the window';
      for (const e of document.querySelectorAll('#app *')) {
        const r = e.getBoundingClientRect();
        if (r.width && (r.left < -1 || r.right > w + 1)) return 'sticks out: ' + e.tagName + '.' + e.className + ' ' + (e.textContent || '').slice(0, 30);
      }
      // A tile's name and domain are drawn as one run of text, centred: no
      // gaps at the domain's break points ("site12.  example.  org"), the
      // same width as the text measured on its own, off screen or not.
      for (const e of document.querySelectorAll('.tile-name, .tile-domain')) {
        const range = document.createRange();
        range.selectNodeContents(e);
        const lines = [...range.getClientRects()].filter((r) => r.width > 0);
        if (lines.length !== 1) continue;  // wrapped on purpose in a narrow tile
        const probe = document.createElement('span');
        const style = getComputedStyle(e);
        probe.style.cssText = 'position:absolute;visibility:hidden;white-space:nowrap;font:' + style.font +
                              ';letter-spacing:' + style.letterSpacing;
        probe.textContent = e.textContent;
        document.body.append(probe);
        const alone = probe.getBoundingClientRect().width;
        probe.remove();
        const drawn = range.getBoundingClientRect();
        const tile = e.closest('.tile').getBoundingClientRect();
        const offCentre = Math.abs((drawn.left + drawn.right) / 2 - (tile.left + tile.right) / 2);
        if (Math.abs(drawn.width - alone) > 1.5 || offCentre > 2)
          return `tile text drawn ${drawn.width.toFixed(1)}px wide (alone ${alone.toFixed(1)}px), ` +
                 `${offCentre.toFixed(1)}px off centre: ${e.textContent}`;
      }
      return 'fits';""")


program.wait_loaded()


@step("welcome: the parent chooses a PIN and lands on the manage screen")
def _():
    ui_wait("document.getElementById('pin1')")
    shot("welcome-en-light-1100")
    fill("#pin1", PIN)
    fill("#pin2", PIN)
    submit("#pin1")
    ui_wait("document.getElementById('addr')")
    expect("snapshot", program.call("get_state")["ok"]["hasPin"], True)


@step("manage: the parent adds the local site, then Done shows its tile")
def _():
    fill("#addr", S + "/start")
    fill("#name", "Games")
    submit("#addr")
    ui_wait("document.querySelector('.site-list') && document.querySelector('.site-list').textContent.includes('Games')")
    click(".top button.primary")
    ui_wait("document.querySelector('.tile')")
    expect("tile", ui("return document.querySelector('.tile .tile-name').textContent"), "Games")


@step("home: the update from the local server is announced")
def _():
    ui_wait("document.querySelector('.card.update')", 20)
    # The text follows the banner a moment later, so that it is announced.
    ui_wait("document.querySelector('.card.update').textContent.includes('0.3.0')", 5)
    shot("home-en-light-1100")


@step("a tile opens the site under the toolbar strip")
def _():
    click(".tile")
    ok = wait_for(lambda: program.state()["content"]["uri"] == S + "/start")
    expect("content", ok, True)
    ui_wait("document.querySelector('.toolbar .host') && document.querySelector('.toolbar .host').textContent === '127.0.0.1'")
    state = program.state()
    expect("strip", (state["ui"]["height"], state["content"]["visible"], state["title"]),
           (56, True, "127.0.0.1 · Brindle"))
    shot("browsing-en-light-1100")


@step("a link out of the list meets the blocked screen")
def _():
    program.js("content", "document.getElementById('out').click(); return null;")
    ui_wait("document.querySelector('.blocked-host')", 10)
    expect("host", ui("return document.querySelector('.blocked-host').textContent"), "127.0.0.2")
    expect("interface covers the window", program.state()["ui"]["height"], 760)
    expect("content unchanged", program.state()["content"]["uri"], S + "/start")
    shot("blocked-en-light-1100")


@step("the parent adds the blocked site from the blocked screen")
def _():
    click(".card.calm button.link")
    ui_wait("document.getElementById('pin')")
    shot("pin-en-light-1100")
    fill("#pin", PIN)
    submit("#pin")
    ui_wait("document.getElementById('addr') && document.getElementById('addr').value === '127.0.0.2'")
    submit("#addr")
    ui_wait("document.querySelectorAll('.site-list li, .site-list > *').length >= 2")
    expect("saved", [s["domain"] for s in program.call("get_state")["ok"]["sites"]],
           ["127.0.0.1", "127.0.0.2"])
    shot("manage-en-light-1100")
    # Done sends the child on to the page that was refused, now allowed.
    click(".top button.primary")
    ui_wait("document.querySelector('.toolbar .host')?.textContent === '127.0.0.2'")
    expect("the page, opened", wait_for(lambda: program.state()["content"]["visible"]), True)
    ui("[...document.querySelectorAll('.toolbar .tool')][3].click(); return null;")
    ui_wait("document.querySelectorAll('.tile').length === 2")


@step("home from the toolbar")
def _():
    click(".tile")
    ui_wait("document.querySelector('.toolbar')")
    wait_for(lambda: program.state()["content"]["visible"])
    ui("[...document.querySelectorAll('.toolbar .tool')][3].click(); return null;")
    ui_wait("document.querySelector('.tile')")
    state = program.state()
    # The page and its engine process are gone: no address.
    expect("home", (state["content"]["uri"] in ("", "about:blank"), state["content"]["visible"], state["title"]),
           (True, False, "Brindle"))


def resize(width, height):
    wid = os.popen(f"DISPLAY={display.name} xdotool search --onlyvisible --name 'Brindle$' | head -1").read().strip()
    os.system(f"DISPLAY={display.name} xdotool windowsize {wid} {width} {height}")
    wait_for(lambda: program.state()["ui"]["width"] == width)


@step("every screen, three languages, two themes, two sizes: nothing sticks out")
def _():
    problems = []
    # The link out must be refused again.
    expect("remove", program.call("remove_site", pin=PIN, domain="127.0.0.2"), {"ok": None})
    # Enough tiles that some start below the fold, with domains that break at
    # their dots.
    for n in range(2, 16):
        program.call("add_site", pin=PIN, name="", address=f"site{n}.example.org")
    for language in ["en", "de", "ar"]:
        program.call("set_language", pin=PIN, language=language)
        for theme in ["light", "dark"]:
            ui(f"localStorage.setItem('brindle-theme', '{theme}'); location.reload(); return null;")
            time.sleep(1.0)
            ui_wait("document.querySelector('.tile')")
            for width, height in [(1100, 760), (360, 520)]:
                resize(width, height)
                tag = f"{language}-{theme}-{width}"
                screens = [
                    ("home", None),
                    ("pin", "document.querySelector('.top-actions button.quiet:not(.square)').click()"),
                    ("manage", None),
                    ("blocked", None),
                ]
                for name, action in screens:
                    if name == "manage":
                        fill("#pin", PIN)
                        submit("#pin")
                        ui_wait("document.getElementById('addr')")
                    elif name == "blocked":
                        click(".top button.primary")
                        ui_wait("document.querySelector('.tile')")
                        click(".tile")
                        ui_wait("document.querySelector('.toolbar')")
                        wait_for(lambda: program.js_soon("content", "return !!document.getElementById('out')"))
                        if width == 360:
                            shot(f"browsing-{tag}")
                            verdict = fits()
                            if verdict != "fits":
                                problems.append(f"browsing {tag}: {verdict}")
                        program.js("content", "document.getElementById('out').click(); return null;")
                        ui_wait("document.querySelector('.blocked-host')")
                    elif action:
                        ui(action + "; return null;")
                        ui_wait("document.getElementById('pin')")
                    shot(f"{name}-{tag}")
                    verdict = fits()
                    if verdict != "fits":
                        problems.append(f"{name} {tag}: {verdict}")
                    if language == "ar":
                        expect("right to left", ui("return document.documentElement.dir"), "rtl")
                # back home for the next round
                ui("[...document.querySelectorAll('button')].find(b => b.querySelector('svg') && b.closest('.row'))?.click(); return null;")
                program.call("navigate", action="home")
                ui("location.reload(); return null;")
                time.sleep(1.0)
                ui_wait("document.querySelector('.tile')")
            resize(1100, 760)
    expect("layout problems", problems, [])


program.quit()
program.remove_home()
offer.close()
display.close()
SAVED.close()
OTHER.close()
shutil.rmtree(work, ignore_errors=True)

step.finish()
