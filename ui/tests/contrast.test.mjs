// The footer and the foot note read at 4.5:1 on the page where the hills lie
// under them, and every focus ring stands out at 3:1 from what surrounds it,
// in both themes and all three skins, as tools/contrast.mjs measures them
// from the style sheet.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { FOCUSABLE, HILLS, RING_ROWS, TEXT_ROWS, THEMES, colours, measure, pageBackgrounds, resolve, ringColour } from '../tools/contrast.mjs';

const shortfalls = (rows) =>
  measure(rows).flatMap(({ what, need, ratios }) =>
    Object.entries(ratios)
      .filter(([, ratio]) => !(ratio >= need))
      .map(([where, ratio]) => `${what}, ${where}: ${ratio.toFixed(2)} < ${need}`),
  );

test('the hills are read from the page background, and darken or lighten it', () => {
  assert.equal(HILLS.length, 3);
  for (const theme of THEMES) {
    const c = colours(theme, 'sandpiper');
    const under = new Set(pageBackgrounds(c));
    assert.ok(under.has(c['--bg']) && under.size > 1, `${theme}: ${[...under]}`);
  }
});

test('the footer and the foot note reach 4.5:1 over the hills', () => {
  const rows = TEXT_ROWS.filter(([what]) => /^(footer|foot note) /.test(what));
  assert.deepEqual(rows.map(([what]) => what), [
    'footer on the page, over the hills',
    'foot note on the page, over the hills',
    'footer link on the page, over the hills',
  ]);
  assert.deepEqual(shortfalls(rows), []);
});

test('every text reaches its contrast in both themes and every skin', () => {
  assert.deepEqual(shortfalls(TEXT_ROWS), []);
});

test('every focus ring reaches 3:1 on cards, the page and fields', () => {
  for (const kind of FOCUSABLE) for (const theme of THEMES) assert.ok(ringColour(kind, theme), `${kind} has a ring`);
  assert.deepEqual(shortfalls(RING_ROWS), []);
});

test('colours mix as the engine mixes them', () => {
  const c = { '--a': '#40518a', '--b': '#ffffff' };
  for (const [expr, rgba] of [
    ['#fff', [255, 255, 255, 1]],
    ['var(--a)', [64, 81, 138, 1]],
    ['color-mix(in srgb, var(--a) 30%, transparent)', [64, 81, 138, 0.3]],
    ['color-mix(in srgb, var(--a) 50%, var(--b))', [159.5, 168, 196.5, 1]],
    ['color-mix(in srgb, var(--a), var(--b) 75%)', [207.25, 211.5, 225.75, 1]],
  ]) {
    assert.deepEqual(resolve(expr, c).map((v) => Math.round(v * 100) / 100), rgba, expr);
  }
  assert.throws(() => resolve('rgb(1 2 3)', c), /cannot read/);
});
