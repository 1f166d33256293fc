#!/usr/bin/env python3
"""Render time of the home and manage screens with 200 saved sites, in the
real program (WebKit). Each sample is one click that rebuilds the whole
screen, timed in the page: from the click to the end of the style and layout
it forces (the render proper), split into the page's script (building the
new screen and putting it in place), the style it forces and the layout
after it; and to the second animation frame after it (paint included, but
also up to two frame intervals of waiting). The fastest tenth (p10) is
the figure least disturbed by other work on a shared machine. The home
screen builds the tiles in view with the screen and the rest a batch per
frame: the time until all 200 are in place and laid out, and the longest of
those later tasks with the style and layout it brings, are given too.

With more build folders (an older build kept aside, say), the programs run
side by side and take turns sample by sample, and each median is given as a
ratio of the last build's.

Usage: bench/ui/webkit_render.py BUILD_DIR [SAMPLES] [OTHER_BUILD_DIR...]"""

import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
from harness import Display, Program, wait_for  # noqa: E402

BUILDS = [sys.argv[1]] + sys.argv[3:]
SAMPLES = int(sys.argv[2]) if len(sys.argv) > 2 else 30
PIN = "2468"

# The click, then a computed style (which brings every element's style up to
# date and no more), then a layout. Tiles beyond the first screenful follow in
# batches, a task each after a frame: every task the page starts meanwhile is
# timed with the style and layout it leaves behind, and the longest of them is
# reported, as is the time until every row or tile is in place and laid out.
TIMED_CLICK = """
  const target = document.querySelector(%s);
  const want = %d;
  const force = () => {
    void getComputedStyle(document.getElementById('app').lastElementChild).color;
    document.getElementById('app').getBoundingClientRect();
    void document.body.offsetHeight;
  };
  const realTimeout = window.setTimeout;
  let longest = 0;
  window.setTimeout = (callback, ...rest) => realTimeout(() => {
    const start = performance.now();
    callback();
    force();
    longest = Math.max(longest, performance.now() - start);
  }, ...rest);
  const t0 = performance.now();
  target.click();
  const t1 = performance.now();
  void getComputedStyle(document.getElementById('app').lastElementChild).color;
  const t2 = performance.now();
  document.getElementById('app').getBoundingClientRect();
  void document.body.offsetHeight;
  const t3 = performance.now();
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const t4 = performance.now();
  const count = () => document.querySelectorAll('.tile, .site-list > *').length;
  while (count() < want && performance.now() - t0 < 5000) await new Promise((r) => realTimeout(r, 1));
  force();
  const t5 = performance.now();
  window.setTimeout = realTimeout;
  return [t3 - t0, t1 - t0, t2 - t1, t3 - t2, t4 - t0, t5 - t0, longest];"""


def start(build, display):
    home = tempfile.mkdtemp(prefix="brindle-render-")
    folder = os.path.join(home, ".config", "app.sandpiper.Brindle")
    os.makedirs(folder)
    pin_hash = subprocess.run([os.path.join(build, "bench", "pin-hash-once"), PIN],
                              capture_output=True, text=True, check=True).stdout.strip()
    sites = [{"name": f"Site {i}", "url": f"https://site{i}.example.org/", "domain": f"site{i}.example.org"}
             for i in range(200)]
    with open(os.path.join(folder, "brindle.json"), "w") as f:
        json.dump({"sites": sites, "pin_hash": pin_hash, "language": "en"}, f)
    program = Program(os.path.join(build, "tests", "e2e", "brindle-e2e"), display, home=home)
    program.wait_loaded()
    wait_for(lambda: program.js_soon("ui", "return document.querySelectorAll('.tile').length === 200"), 15)
    return program


def open_manage(program):
    program.js("ui", "document.querySelector('.top-actions button:not(.square)').click(); return null;")
    wait_for(lambda: program.js_soon("ui", "return !!document.getElementById('pin')"))
    program.js("ui", f"const f = document.getElementById('pin'); f.value = '{PIN}'; f.closest('form').requestSubmit(); return null;")
    wait_for(lambda: program.js_soon("ui", "return document.querySelectorAll('.site-list > *').length >= 200"), 15)


def open_pin_prompt(program):
    program.js("ui", "document.querySelector('.top-actions button:not(.square)').click(); return null;")
    wait_for(lambda: program.js_soon("ui", "return !!document.getElementById('pin')"))


display = Display()
programs = [start(build, display) for build in BUILDS]
results = {}  # (screen, build) -> samples
# Cancel on the PIN prompt builds the whole home screen, and the manage
# screen's first colour swatch rebuilds the manage screen. (The home
# screen's theme button changed only the root's attributes once; before
# that it rebuilt home too, but timed the whole page's restyle with it.)
for screen, selector in (("home, 200 tiles", "main.screen button.secondary"), ("manage, 200 rows", ".swatch")):
    if screen.startswith("manage"):
        for program in programs:
            open_manage(program)
    for _ in range(SAMPLES):
        # Taking turns, so a drift in the machine's speed touches both alike.
        for i, program in enumerate(programs):
            if screen.startswith("home"):
                open_pin_prompt(program)
            time.sleep(0.2)  # the last sample's drawing, in any program, is over
            results.setdefault((screen, i), []).append(program.js("ui", TIMED_CLICK % (json.dumps(selector), 200)))
for program in programs:
    program.quit()
    program.remove_home()
display.close()


def median(samples, k):
    return statistics.median(s[k] for s in samples)


print(f"WebKit, 1100x760, {SAMPLES} renders each, medians in ms")
print("| screen | build | render + layout | p10 | p95 | script | style | layout | to the second frame | all 200 in place | longest later task |")
print("|---|---|---|---|---|---|---|---|---|---|---|")
for (screen, i), samples in results.items():
    render = sorted(s[0] for s in samples)
    p10, p95 = (render[min(len(render) - 1, int(len(render) * q))] for q in (0.1, 0.95))
    parts = " | ".join(f"{median(samples, k):.1f}" for k in (1, 2, 3, 4, 5))
    longest = max(s[6] for s in samples)
    print(f"| {screen} | {BUILDS[i]} | {statistics.median(render):.1f} | {p10:.1f} | {p95:.1f} | {parts} | {median(samples, 6):.1f} (max {longest:.1f}) |")
for screen in dict.fromkeys(s for s, _ in results):
    last = median(results[(screen, len(BUILDS) - 1)], 0)
    for i in range(len(BUILDS) - 1):
        print(f"{screen}: {BUILDS[i]} takes {median(results[(screen, i)], 0) / last:.2f} of the time of {BUILDS[-1]}")
