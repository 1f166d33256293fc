#!/usr/bin/env python3
"""Render time of the home and manage screens with 200 saved sites, in the
real program (WebKit). Each sample is one click that rebuilds the whole
screen, timed in the page: from the click to the end of the style and layout
it forces (the render proper), and to the second animation frame after it
(paint included, but also up to two frame intervals of waiting).

Usage: bench/ui/webkit_render.py BUILD_DIR [SAMPLES]"""

import json
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
from harness import Display, Program, wait_for  # noqa: E402

BUILD = sys.argv[1]
SAMPLES = int(sys.argv[2]) if len(sys.argv) > 2 else 30
PIN = "2468"

home = tempfile.mkdtemp(prefix="brindle-render-")
folder = os.path.join(home, ".config", "app.sandpiper.Brindle")
os.makedirs(folder)
pin_hash = subprocess.run([os.path.join(BUILD, "bench", "pin-hash-once"), PIN],
                          capture_output=True, text=True, check=True).stdout.strip()
sites = [{"name": f"Site {i}", "url": f"https://site{i}.example.org/", "domain": f"site{i}.example.org"}
         for i in range(200)]
with open(os.path.join(folder, "brindle.json"), "w") as f:
    json.dump({"sites": sites, "pin_hash": pin_hash, "language": "en"}, f)

TIMED_CLICK = """
  const target = document.querySelector(%s);
  const t0 = performance.now();
  target.click();
  document.getElementById('app').getBoundingClientRect();
  void document.body.offsetHeight;
  const t1 = performance.now();
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  return [t1 - t0, performance.now() - t0];"""

display = Display()
program = Program(os.path.join(BUILD, "tests", "e2e", "brindle-e2e"), display, home=home)
program.wait_loaded()
wait_for(lambda: program.js_soon("ui", "return document.querySelectorAll('.tile').length === 200"), 15)

results = {}
home_times = [program.js("ui", TIMED_CLICK % json.dumps(".top-actions button.square")) for _ in range(SAMPLES)]
results["home, 200 tiles"] = home_times

program.js("ui", "document.querySelector('.top-actions button:not(.square)').click(); return null;")
wait_for(lambda: program.js_soon("ui", "return !!document.getElementById('pin')"))
program.js("ui", f"const f = document.getElementById('pin'); f.value = '{PIN}'; f.closest('form').requestSubmit(); return null;")
wait_for(lambda: program.js_soon("ui", "return document.querySelectorAll('.site-list > *').length >= 200"), 15)
manage_times = [program.js("ui", TIMED_CLICK % json.dumps(".swatch")) for _ in range(SAMPLES)]
results["manage, 200 rows"] = manage_times

program.quit()
program.remove_home()
display.close()

print(f"WebKit, 1100x760, {SAMPLES} renders each, ms")
print("| screen | render + layout, median | p95 | to the second frame, median |")
print("|---|---|---|---|")
for name, samples in results.items():
    render = sorted(s[0] for s in samples)
    frame = sorted(s[1] for s in samples)
    p95 = render[min(len(render) - 1, int(len(render) * 0.95))]
    print(f"| {name} | {statistics.median(render):.1f} | {p95:.1f} | {statistics.median(frame):.1f} |")
