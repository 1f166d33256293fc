// The pure parts of the page, run directly in node: lookup with fallbacks and
// placeholders, the language choice, error texts and tile colours.
import { readFile } from 'node:fs/promises';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { LOCALES, chooseLanguage, pickLanguage, tr } from '../src/i18n.js';
import { errorText } from '../src/errors.js';
import { TILE_PALETTE, tileColour, tileColourClass, tileLetter } from '../src/tile-colour.js';

test('language choice: stored code first, then the engine, hyphen-only regions, English last', () => {
  const cases = [
    [null, ['fr-CA', 'en'], 'fr-CA', 'fr'],
    ['de', ['en-GB', 'en'], 'en-GB', 'de'],
    [null, ['pt-BR', 'zh-CN'], 'pt-BR', 'en'],
    ['xx', ['ko-KR'], 'ko-KR', 'ko'], // a stored code without a table falls through
    ['', [], 'JA', 'ja'], // empty skipped; case does not matter
    [null, ['de_AT'], 'de_AT', 'en'], // an underscore does not separate a region
    [undefined, ['', null, 'ur-PK'], null, 'ur'],
    [null, [], null, 'en'],
  ];
  for (const [stored, preferred, main, expected] of cases) {
    assert.equal(pickLanguage(stored, preferred, main), expected, JSON.stringify([stored, preferred, main]));
  }
});

test('tr: current table, then English, then the key; placeholders filled or emptied', () => {
  chooseLanguage('de');
  assert.equal(tr('continue'), 'Weiter');
  assert.equal(tr('no_such_key'), 'no_such_key');
  assert.equal(tr('no_such_{key}', { key: 'x' }), 'no_such_x'); // placeholders run on the key too
  chooseLanguage('en');
  const cases = [
    ['removeConfirm', undefined, 'Remove ?'],
    ['removeConfirm', { name: null }, 'Remove ?'],
    ['removeConfirm', { name: 'Zoo {name}' }, 'Remove Zoo {name}?'], // values are not expanded again
    ['error_pin_locked', { seconds: 30 }, 'Too many tries. Please wait 30 seconds.'],
    ['error_pin_locked', { seconds: 0 }, 'Too many tries. Please wait 0 seconds.'],
    ['siteAdded', { name: '<b>x</b>' }, '<b>x</b> added.'],
    ['{ not a name } {a-b} {}', {}, '{ not a name } {a-b} {}'],
    ['toString', {}, 'toString'], // no inherited object members
  ];
  for (const [key, values, expected] of cases) assert.equal(tr(key, values), expected, key);
});

test('tr falls back to English for a key the current table lacks', async () => {
  const { TABLES } = await import('../src/locales.js');
  chooseLanguage('fr');
  const saved = TABLES.fr.done;
  delete TABLES.fr.done;
  try {
    assert.equal(tr('done'), 'Done');
  } finally {
    TABLES.fr.done = saved;
    chooseLanguage('en');
  }
});

test('errorText: known codes, unknown codes, non-strings, and the lock-out seconds', async () => {
  chooseLanguage('en');
  const never = () => assert.fail('get_state is only for pin_locked');
  assert.equal(await errorText('pin_wrong', never), "That PIN isn't right.");
  const unknown = 'Something went wrong. Please try again.';
  for (const failure of ['not_allowed', 'update_failed', 'Download request failed', '', { code: 'pin_wrong' }, undefined]) {
    assert.equal(await errorText(failure, never), unknown, JSON.stringify(failure));
  }
  const locked = async (snapshot) => errorText('pin_locked', async () => snapshot);
  assert.equal(await locked({ lockedSeconds: 42 }), 'Too many tries. Please wait 42 seconds.');
  assert.equal(await locked({ lockedSeconds: 0 }), 'Too many tries. Please wait 1 seconds.');
  assert.equal(
    await errorText('pin_locked', async () => Promise.reject('not_allowed')),
    'Too many tries. Please wait 1 seconds.',
  );
});

test('tileColour: unsigned 32-bit running value over the domain', () => {
  assert.equal(tileColour('abc'), '#40518A'); // 96354
  assert.equal(tileColour('abcdefghij'), '#B0626B'); // 3660649637, above 2^31
  assert.equal(tileColour(''), '#40518A');
  // Depends on the domain only, and is stable.
  assert.equal(tileColour('example.org'), tileColour('example.org'));
});

test('tile colour classes: the style sheet paints each one in its palette colour', async () => {
  const css = await readFile(new URL('../src/style.css', import.meta.url), 'utf8');
  TILE_PALETTE.forEach((colour, i) => {
    assert.match(css, new RegExp(`\\.colour-${i} \\{\\s*background: ${colour};`));
  });
  assert.equal(tileColourClass('abcdefghij'), 'colour-5');
});

test('tileLetter: first character upper-cased, whole code points', () => {
  assert.equal(tileLetter('maths games'), 'M');
  assert.equal(tileLetter('élan'), 'É');
  assert.equal(tileLetter('🦊 Fox club'), '🦊');
  assert.equal(tileLetter('', 'zoo.example'), 'Z');
});

test('LOCALES: English first, then by code, each named in its own language', () => {
  assert.deepEqual(LOCALES.map((l) => l.code), ['en', 'ar', 'de', 'es', 'fr', 'hi', 'ja', 'ko', 'pl', 'ru', 'ur']);
  const names = Object.fromEntries(LOCALES.map((l) => [l.code, l.name]));
  assert.equal(names.en, 'English');
  assert.equal(names.de, 'Deutsch');
  assert.equal(names.fr, 'Français'); // upper-cased first letter
  assert.equal(names.ru, 'Русский');
});
