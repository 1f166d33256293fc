// No text of the page draws as an empty box. Every character of every
// language table (plural forms too), and every language's name as the
// language list shows it, is drawn in the page's own font stack and compared
// with the box the engine draws for a character no font has.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, unlockManage } from '../support/page-suite.mjs';
import { withPin } from '../support/fixtures.mjs';
import { TABLES } from '../../src/locales.js';

const { page } = pageSuite();

const textsOf = (value) => (typeof value === 'string' ? [value] : Object.values(value ?? {}).flatMap(textsOf));
const INVISIBLE = /[\p{White_Space}\p{Cc}\p{Cf}]/u;
const charsOf = (...texts) => [...new Set(texts.join(''))].filter((c) => !INVISIBLE.test(c));

// { code: [characters] } -> { code: [characters drawn as the empty box] }
function boxedCharacters(sets) {
  const family = getComputedStyle(document.documentElement).fontFamily;
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = 48;
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  const draw = (c) => {
    ctx.clearRect(0, 0, 48, 48);
    ctx.font = `32px ${family}`;
    ctx.fillText(c, 6, 36);
    return ctx.getImageData(0, 0, 48, 48).data;
  };
  const same = (a, b) => a.every((v, i) => v === b[i]);
  // A private-use character: no font has one, so it draws the empty box.
  const box = draw('\uE000');
  if (!box.some((v) => v)) throw new Error('the empty box draws nothing to compare with');
  const boxed = {};
  for (const [code, chars] of Object.entries(sets)) {
    document.documentElement.lang = code;
    boxed[code] = chars.filter((c) => same(draw(c), box));
  }
  return boxed;
}

test('every character of every table and every language name has a glyph', async () => {
  const p = await page(withPin());
  await unlockManage(p);
  await p.evaluate(() => document.fonts.ready);
  const names = Object.fromEntries(
    await p.$$eval('#lang button:not([data-value=""])', (options) => options.map((o) => [o.dataset.value, o.textContent])),
  );
  assert.deepEqual(Object.keys(names).sort(), Object.keys(TABLES).sort(), 'the language list names every table');

  const sets = Object.fromEntries(
    Object.entries(TABLES).map(([code, table]) => [code, charsOf(names[code], ...Object.values(table).flatMap(textsOf))]),
  );
  const boxed = await p.evaluate(boxedCharacters, sets);
  const report = Object.entries(boxed)
    .filter(([, chars]) => chars.length)
    .map(([code, chars]) => `${code} (${names[code]}): ${chars.map((c) => `${c} U+${c.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}`).join(', ')}`);
  if (report.length) assert.fail(`characters drawn as empty boxes:\n${report.join('\n')}`);
  assert.deepEqual(p.problems, []);
  await p.closeAll();
});
