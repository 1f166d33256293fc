// The page and the host agree on the facts both keep: the daily time's
// minute rules, the time a parent can give, the default weekend, the colour
// sets and the toolbar's height. Each side is read where it is defined, so a
// change to either one alone fails here.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { DEFAULT_WEEKEND, EXTRA_CHOICES, MAX_MINUTES, MINUTE_CHOICES, STEP_MINUTES } from '../src/allowance-rules.js';
import { SKINS } from '../src/theme-choice.js';

const ui = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const repo = path.resolve(ui, '..');
const read = (file) => readFileSync(path.join(repo, file), 'utf8');

// The initialiser of the C++ constant `name` (after `=`, or in braces).
function initialiser(source, name) {
  const found = source.match(new RegExp(`\\b${name}\\s*(?:=\\s*([^;]+?)|\\{([^}]*)\\})\\s*;`));
  assert.ok(found, `${name} not found`);
  return (found[1] ?? found[2]).trim();
}

// A whole number written as C++ does: decimal, 0b binary, or a product.
function number(text) {
  const factors = text.split('*').map((part) => part.trim());
  assert.ok(factors.every((f) => /^(?:0b[01]+|\d+)$/.test(f)), `not a plain number: ${text}`);
  return factors.reduce((product, f) => product * (f.startsWith('0b') ? parseInt(f.slice(2), 2) : Number(f)), 1);
}

// `{15, 30, 60}` or `{"a", "b"}` as a list.
const list = (text) => text.replace(/^\{|\}$/g, '').split(',').map((item) => item.trim()).filter(Boolean);

test('the minute rules and the time a parent can give are the host\'s', () => {
  const allowance = read('core/allowance/allowance.hpp');
  assert.equal(STEP_MINUTES, number(initialiser(allowance, 'kStepMinutes')));
  assert.equal(MAX_MINUTES, number(initialiser(allowance, 'kMaxMinutes')));
  assert.deepEqual(MINUTE_CHOICES.slice(0, 2), [0, STEP_MINUTES]);
  assert.equal(MINUTE_CHOICES.at(-1), MAX_MINUTES);
  assert.deepEqual(EXTRA_CHOICES, list(initialiser(allowance, 'kExtraChoices')).map(number));
  // Each choice on its own is time the host takes.
  const most = number(initialiser(allowance, 'kMaxExtraMinutes'));
  assert.ok(EXTRA_CHOICES.every((minutes) => minutes > 0 && minutes <= most), `${EXTRA_CHOICES} within ${most}`);
});

test('the default weekend is the host\'s Saturday and Sunday', () => {
  const bits = number(initialiser(read('core/allowance/allowance.hpp'), 'kSaturdaySunday'));
  const days = [0, 1, 2, 3, 4, 5, 6].filter((day) => (bits >> day) & 1);
  assert.deepEqual(DEFAULT_WEEKEND, days);
});

test('the colour sets are the ones the policy file may name', () => {
  const named = list(initialiser(read('core/policy/policy_file.cpp'), 'kColours')).map((item) => JSON.parse(item));
  assert.deepEqual(SKINS.map((skin) => skin.key), named);
});

test('the toolbar strip is as high as the host leaves it', () => {
  const host = number(initialiser(read('host/layout.hpp'), 'kToolbarHeight'));
  const page = read('ui/src/style.css').match(/--toolbar:\s*(\d+)px\s*;/);
  assert.ok(page, '--toolbar not found in style.css');
  assert.equal(Number(page[1]), host);
});
