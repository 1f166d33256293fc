// The pure parts of the page, run directly in node: lookup with fallbacks and
// placeholders, the language choice, error texts and tile colours.
import { readFile } from 'node:fs/promises';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { allLocales, chooseLanguage, pickLanguage, tr } from '../src/i18n.js';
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
    ['error_pin_locked', { seconds: 1 }, 'Too many tries. Please wait 1 second.'],
    ['error_pin_locked', {}, 'Too many tries. Please wait  seconds.'], // no count: the "other" form
    ['siteAdded', { name: '<b>x</b>' }, '<b>x</b> added.'],
    ['{ not a name } {a-b} {}', {}, '{ not a name } {a-b} {}'],
    ['toString', {}, 'toString'], // no inherited object members
  ];
  for (const [key, values, expected] of cases) assert.equal(tr(key, values), expected, key);
});

test('tr: a plural text takes the form for its count by the rules of its language', () => {
  const cases = [
    ['en', 1, 'second.'],
    ['en', 2, 'seconds.'],
    ['ar', 3, 'ثوانٍ.'], // 3 to 10
    ['ar', 11, 'ثانيةً.'], // 11 to 99
    ['ar', 100, 'ثانية.'],
    ['pl', 2, 'sekundy.'],
    ['pl', 5, 'sekund.'],
    ['pl', 22, 'sekundy.'],
    ['ru', 1, 'секунду.'],
    ['ru', 3, 'секунды.'],
    ['ru', 5, 'секунд.'],
    ['ru', 21, 'секунду.'],
    ['fr', 0, 'seconde.'],
    ['ja', 1, '秒お待ちください。'],
  ];
  try {
    for (const [code, seconds, ending] of cases) {
      chooseLanguage(code);
      const text = tr('error_pin_locked', { seconds });
      assert.ok(text.endsWith(`${seconds} ${ending}`), `${code} ${seconds}: ${text}`);
    }
  } finally {
    chooseLanguage('en');
  }
});

test('tr: a plural text without its form, or without the key, falls back to "other", then to English', async () => {
  const { TABLES } = await import('../src/locales.js');
  const saved = TABLES.ru.error_pin_locked;
  try {
    chooseLanguage('ru');
    TABLES.ru.error_pin_locked = { other: 'ждите {seconds}' };
    assert.equal(tr('error_pin_locked', { seconds: 5 }), 'ждите 5');
    delete TABLES.ru.error_pin_locked;
    // English's own rules pick the English form, not Russian's "one" for 21.
    assert.equal(tr('error_pin_locked', { seconds: 21 }), 'Too many tries. Please wait 21 seconds.');
    assert.equal(tr('error_pin_locked', { seconds: 1 }), 'Too many tries. Please wait 1 second.');
  } finally {
    TABLES.ru.error_pin_locked = saved;
    chooseLanguage('en');
  }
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

test('errorText: a known code, descriptive texts, non-strings, and the lock-out seconds', async () => {
  chooseLanguage('en');
  const never = () => assert.fail('get_state is only for pin_locked');
  assert.equal(await errorText('pin_wrong', never), "That PIN isn't right.");
  const unknown = 'Something went wrong. Please try again.';
  for (const failure of ['Download request failed', 'no_such_code', 'unknown', '', { code: 'pin_wrong' }, undefined]) {
    assert.equal(await errorText(failure, never), unknown, JSON.stringify(failure));
  }
  const locked = async (snapshot) => errorText('pin_locked', async () => snapshot);
  assert.equal(await locked({ lockedSeconds: 42 }), 'Too many tries. Please wait 42 seconds.');
  assert.equal(await locked({ lockedSeconds: 0 }), 'Too many tries. Please wait 1 second.');
  assert.equal(
    await errorText('pin_locked', async () => Promise.reject('not_allowed')),
    'Too many tries. Please wait 1 second.',
  );
});

test('tileColour: unsigned 32-bit running value over the domain', () => {
  // The running values, worked out apart from the page: value % 9 picks the colour.
  const cases = [
    ['abc', '#40518A'], // 96354
    ['abcdefghij', '#B0626B'], // 3660649637, above 2^31
    ['', '#40518A'], // 0
    ['wildlife.example.org', '#5E6B7A'], // 2175241272
    ['maths.example.com', '#4F9A5A'], // 1560739834
    ['ü.example', '#5B7DB1'], // 1324902008
  ];
  for (const [domain, colour] of cases) assert.equal(tileColour(domain), colour, domain);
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
  // One letter in the circle: a capital of several letters is not used.
  assert.equal(tileLetter('ßpiel'), 'ß');
  assert.equal(tileLetter('Ss'), 'S'); // the name the host derives from ß.example
  assert.equal(tileLetter('ŉ'), 'ŉ');
});

test('plural forms: the countdown in each language says its number rightly', () => {
  const cases = [
    ['en', 1, 'Too many tries. Please wait 1 second.'],
    ['en', 2, 'Too many tries. Please wait 2 seconds.'],
    ['ar', 1, 'محاولات كثيرة جدًا. يُرجى الانتظار ثانية واحدة.'],
    ['ar', 2, 'محاولات كثيرة جدًا. يُرجى الانتظار ثانيتين.'],
    ['ar', 3, 'محاولات كثيرة جدًا. يُرجى الانتظار 3 ثوانٍ.'],
    ['ar', 11, 'محاولات كثيرة جدًا. يُرجى الانتظار 11 ثانيةً.'],
    ['ar', 60, 'محاولات كثيرة جدًا. يُرجى الانتظار 60 ثانيةً.'],
    ['de', 1, 'Zu viele Versuche. Bitte warte 1 Sekunde.'],
    ['ru', 21, null],
  ];
  try {
    for (const [code, seconds, want] of cases) {
      chooseLanguage(code);
      const text = tr('error_pin_locked', { seconds });
      if (want === null) assert.match(text, new RegExp(`\\b${seconds}\\b`), code);
      else assert.equal(text, want, `${code} ${seconds}`);
    }
  } finally {
    chooseLanguage('en');
  }
});

test('allLocales: English first, then by code, each named in its own language', () => {
  assert.deepEqual(allLocales().map((l) => l.code), ['en', 'ar', 'de', 'es', 'fr', 'hi', 'ja', 'ko', 'pl', 'ru', 'ur']);
  const names = Object.fromEntries(allLocales().map((l) => [l.code, l.name]));
  assert.equal(names.en, 'English');
  assert.equal(names.de, 'Deutsch');
  assert.equal(names.fr, 'Français'); // upper-cased first letter
  assert.equal(names.ru, 'Русский');
});
