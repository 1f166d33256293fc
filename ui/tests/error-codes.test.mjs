// The page and the host agree on the error codes: every code a command can
// answer the page with has its own English text, every error text belongs to
// such a code, and the fake host answers only codes the real one has.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chooseLanguage, tr } from '../src/i18n.js';
import { errorText } from '../src/errors.js';

const ui = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const core = path.resolve(ui, '../core');
const english = JSON.parse(readFileSync(path.join(ui, 'locales/en.json'), 'utf8'));

// The host's codes, from the string literals of its lists of them (the core's
// lower modules keep theirs, the command layer adds its own).
function hostCodes() {
  const found = readdirSync(core, { recursive: true }).filter((name) => path.basename(name) === 'error_codes.hpp');
  assert.ok(found.length > 0, 'no error_codes.hpp under core/');
  const codes = found.flatMap((file) =>
    [...readFileSync(path.join(core, file), 'utf8').matchAll(/=\s*"([a-z_]+)"\s*;/g)].map((m) => m[1]));
  assert.ok(codes.length > 0, 'no codes read from error_codes.hpp');
  return new Set(codes);
}

// Codes the page gets no text of its own for, and why.
const GENERAL_MESSAGE = {
  // Answered to every caller but the interface page, which never hears it.
  not_allowed: 'not the interface page',
  // Only the update banner hears it, and says so in its own words.
  update_failed: 'the banner has updateFailed',
  // answer_dialog's refusals: the card returns to the page whatever the reply.
  dialog_gone: 'the dialog card shows no failure',
};

test('every code the host answers has its own English text, and every error text a code', async () => {
  const codes = hostCodes();
  chooseLanguage('en');
  const general = tr('error_unknown');
  const never = () => assert.fail('get_state is only for pin_locked');
  for (const code of codes) {
    if (code === 'pin_locked') continue; // its text counts seconds (text.test.mjs)
    const text = await errorText(code, never);
    if (code in GENERAL_MESSAGE) assert.equal(text, general, `${code} shows the general message`);
    else assert.notEqual(text, general, `${code} has an error_${code} text`);
  }
  const stray = Object.keys(english)
    .filter((key) => key.startsWith('error_'))
    .map((key) => key.slice('error_'.length))
    .filter((code) => code !== 'unknown' && (!codes.has(code) || code in GENERAL_MESSAGE));
  assert.deepEqual(stray, [], 'error texts for codes the host never answers');
  for (const code of Object.keys(GENERAL_MESSAGE)) assert.ok(codes.has(code), `${code} is still a host code`);
});

test('the fake host answers only codes the real host has', () => {
  const codes = hostCodes();
  const fake = readFileSync(path.join(ui, 'tests/support/fake-host.js'), 'utf8');
  const thrown = [...new Set([...fake.matchAll(/throw '([a-z_]+)'/g)].map((m) => m[1]))];
  assert.ok(thrown.length > 0, 'no codes read from the fake host');
  assert.deepEqual(thrown.filter((code) => !codes.has(code)), []);
});
