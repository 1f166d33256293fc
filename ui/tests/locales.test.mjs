// Every table has English's keys, in English's order, with the same
// placeholders, plural forms for exactly its language's plural categories,
// and keeps the product and maker names as they are.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { TABLES } from '../src/locales.js';

const dir = path.join(path.dirname(fileURLToPath(import.meta.url)), '../locales');
const load = (file) => JSON.parse(readFileSync(path.join(dir, file), 'utf8'));
const english = load('en.json');
const files = readdirSync(dir).filter((f) => f.endsWith('.json')).sort();
const placeholders = (text) => [...text.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map((m) => m[1]).sort();
// A text is a string or an object of plural forms; these are its strings.
const forms = (value) => (typeof value === 'string' ? [value] : Object.values(value));
const categories = (code) => [...new Intl.PluralRules(code).resolvedOptions().pluralCategories].sort();

test('the page carries every table in the folder, and only those', () => {
  assert.deepEqual(Object.keys(TABLES).sort(), files.map((f) => f.slice(0, -5)));
  assert.ok(files.includes('en.json'));
});

for (const file of files) {
  const code = file.slice(0, -5);
  test(`${file}: keys, order, placeholders, plural forms and names`, () => {
    const table = load(file);
    assert.deepEqual(Object.keys(table), Object.keys(english));
    for (const [key, reference] of Object.entries(english)) {
      const value = table[key];
      const wanted = placeholders(typeof reference === 'string' ? reference : reference.other);
      if (typeof reference === 'string') {
        assert.equal(typeof value, 'string', key);
      } else {
        assert.ok(value !== null && typeof value === 'object' && !Array.isArray(value), `${key} is plural`);
        assert.deepEqual(Object.keys(value).sort(), categories(code), `plural categories of ${key}`);
      }
      for (const [category, text] of typeof value === 'string' ? [['', value]] : Object.entries(value)) {
        assert.equal(typeof text, 'string', key);
        assert.notEqual(text.trim(), '', key);
        // A language that words one and two ("ثانية واحدة", "ثانيتين")
        // leaves the number out of those forms, and nothing else.
        const own = placeholders(text);
        if (category === 'one' || category === 'two') assert.ok(own.every((name) => wanted.includes(name)), `placeholders of ${key}`);
        else assert.deepEqual(own, wanted, `placeholders of ${key}`);
        for (const name of ['Brindle', 'Sandpiper']) {
          if (forms(reference).some((t) => t.includes(name))) assert.ok(text.includes(name), `${key} keeps ${name}`);
        }
        // The advice is for Linux desktops; no other system is named.
        assert.doesNotMatch(text, /windows|microsoft/i, key);
      }
    }
    assert.equal(table.appName, 'Brindle');
    assert.equal(table.skin_sandpiper, 'Sandpiper');
  });
}

test('the example address and domain are the same in every language', () => {
  const address = english.siteAddressExample.match(/\S+\/\S+/)[0];
  const domain = english.error_address_too_broad.match(/[a-z]+\.[a-z]+/)[0];
  for (const file of files) {
    const table = load(file);
    assert.ok(table.siteAddressExample.includes(address), file);
    assert.ok(table.error_address_too_broad.includes(domain), file);
  }
});

test('the blocked screen: heading and error are one sentence; the site and the page are told apart', () => {
  for (const file of files) {
    const table = load(file);
    // The error is the heading with the language's full stop.
    assert.match(table.error_not_in_list.slice(table.blockedTitle.length), /^[.。।۔]$/u, file);
    assert.ok(table.error_not_in_list.startsWith(table.blockedTitle), file);
  }
  // Where one word could serve for both, the site is "Website" / "witryna".
  const de = load('de.json');
  const pl = load('pl.json');
  assert.match(de.blockedTitle, /Website/);
  assert.match(de.blockedBack, /Seite/);
  assert.match(pl.blockedTitle, /witryny/);
  assert.match(pl.blockedBack, /strony/);
});

test('French keeps to "vous" throughout', () => {
  for (const [key, value] of Object.entries(load('fr.json'))) {
    for (const text of forms(value)) {
      assert.doesNotMatch(text, /(^|[\s’'])(tu|ta|tes|ton|toi|te)(?=[\s,.!?]|$)/iu, key);
    }
  }
});

test('keys that share an English text are worded apart where a language needs it', () => {
  const cases = [
    // A heading names the change; the button does it.
    ['ja', 'changePinTitle', /の変更$/u],
    ['ja', 'changePin', /を変更$/u],
    // "Same as this computer" agrees with "language" (feminine) and "theme" (masculine).
    ['hi', 'languageAuto', /जैसी$/u],
    ['hi', 'themeAuto', /जैसा$/u],
    ['ur', 'languageAuto', /جیسی$/u],
    ['ur', 'themeAuto', /جیسا$/u],
  ];
  for (const [code, key, ending] of cases) assert.match(load(`${code}.json`)[key], ending, `${code} ${key}`);
});
