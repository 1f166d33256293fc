// Every table has English's keys, in English's order, with the same
// placeholders, and keeps the product and maker names as they are.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const dir = path.join(path.dirname(fileURLToPath(import.meta.url)), '../locales');
const load = (file) => JSON.parse(readFileSync(path.join(dir, file), 'utf8'));
const english = load('en.json');
const placeholders = (text) => [...text.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map((m) => m[1]).sort();

test('there are the eleven tables', () => {
  const codes = readdirSync(dir).filter((f) => f.endsWith('.json')).map((f) => f.slice(0, -5)).sort();
  assert.deepEqual(codes, ['ar', 'de', 'en', 'es', 'fr', 'hi', 'ja', 'ko', 'pl', 'ru', 'ur']);
  assert.equal(Object.keys(english).length, 76);
});

for (const file of readdirSync(dir).filter((f) => f.endsWith('.json') && f !== 'en.json')) {
  test(`${file}: keys, order, placeholders and names match English`, () => {
    const table = load(file);
    assert.deepEqual(Object.keys(table), Object.keys(english));
    for (const [key, text] of Object.entries(english)) {
      assert.equal(typeof table[key], 'string', key);
      assert.notEqual(table[key].trim(), '', key);
      assert.deepEqual(placeholders(table[key]), placeholders(text), `placeholders of ${key}`);
      for (const name of ['Brindle', 'Sandpiper']) {
        if (text.includes(name)) assert.ok(table[key].includes(name), `${key} keeps ${name}`);
      }
    }
    assert.equal(table.appName, 'Brindle');
    assert.equal(table.skin_sandpiper, 'Sandpiper');
    // Outside English the family-safety feature goes by its Microsoft name.
    assert.match(table.honestLimit, /Microsoft/);
  });
}

test('the example address and domain are the same in every language', () => {
  const address = english.siteAddressExample.match(/\S+\/\S+/)[0];
  const domain = english.error_address_too_broad.match(/[a-z]+\.[a-z]+/)[0];
  for (const file of readdirSync(dir).filter((f) => f.endsWith('.json'))) {
    const table = load(file);
    assert.ok(table.siteAddressExample.includes(address), file);
    assert.ok(table.error_address_too_broad.includes(domain), file);
  }
});

test('keys that share an English text are worded apart where a language needs it', () => {
  const ja = load('ja.json');
  assert.equal(ja.changePinTitle, 'PIN の変更');
  assert.equal(ja.changePin, 'PIN を変更');
  assert.match(ja.honestLimit, /Microsoft ファミリー セーフティ/);
  assert.equal(load('hi.json').languageAuto, 'इस कंप्यूटर जैसी');
  assert.equal(load('hi.json').themeAuto, 'इस कंप्यूटर जैसा');
  assert.equal(load('ur.json').languageAuto, 'اس کمپیوٹر جیسی');
  assert.equal(load('ur.json').themeAuto, 'اس کمپیوٹر جیسا');
});
