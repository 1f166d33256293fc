// Every character the interface shows has a font. The page's own typeface
// covers only Latin; every other script comes from the system's fonts, which
// the Debian package recommends. So: with only the fonts of those packages,
// fontconfig must cover every character of every language table (all forms
// of plural texts too) and every language's name in its own language, as
// the language list shows it.
//
//   node tests/fonts/cover_texts.mjs [font-package ...]
//
// Without arguments the packages are the Recommends of cmake/Packaging.cmake;
// naming others shows what those alone would leave uncovered.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { allLocales } = await import(path.join(root, "ui/src/i18n.js"));

const packaging = readFileSync(path.join(root, 'cmake/Packaging.cmake'), 'utf8');
const recommends = (packaging.match(/^set\(CPACK_DEBIAN_PACKAGE_RECOMMENDS\s+"([^"]*)"\)/m)?.[1] ?? '').split(/,\s*/).filter(Boolean);
const packages = process.argv.length > 2 ? process.argv.slice(2) : recommends;

// Invisible characters need no glyph.
const INVISIBLE = /[\p{White_Space}\p{Cc}\p{Cf}]/u;
const textsOf = (value) => (typeof value === 'string' ? [value] : Object.values(value ?? {}).flatMap(textsOf));
const hex = (cp) => `U+${cp.toString(16).toUpperCase().padStart(4, '0')}`;

// The union of the charsets of the packages' fonts, from fontconfig's cache.
function coverage(names) {
  const files = new Set();
  for (const name of names) {
    let listing;
    try {
      listing = execFileSync('dpkg-query', ['-L', name], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    } catch {
      throw new Error(`${name} is not installed (bash tools/dev.sh installs it; or apt-get install ${name})`);
    }
    for (const file of listing.split('\n')) if (/\.(ttf|otf|ttc|otc)$/i.test(file)) files.add(file);
  }
  const ranges = [];
  const listed = execFileSync('fc-list', ['--format', '%{file}\t%{charset}\n'], { encoding: 'utf8', maxBuffer: 1 << 28 });
  for (const line of listed.split('\n')) {
    const [file, charset = ''] = line.split('\t');
    if (!files.has(file)) continue;
    for (const range of charset.split(' ').filter(Boolean)) {
      const [from, to = from] = range.split('-').map((h) => parseInt(h, 16));
      ranges.push([from, to]);
    }
  }
  return { fonts: files.size, covers: (cp) => ranges.some(([from, to]) => cp >= from && cp <= to) };
}

test('the Debian package recommends fonts, and the set-up script installs them', () => {
  assert.ok(recommends.length, 'cmake/Packaging.cmake sets no CPACK_DEBIAN_PACKAGE_RECOMMENDS');
  const setup = readFileSync(path.join(root, 'tools/dev.sh'), 'utf8');
  const missing = recommends.filter((name) => !new RegExp(`(^|\\s)${name.replace(/[.+]/g, '\\$&')}(\\s|\\)|$)`, 'm').test(setup));
  assert.deepEqual(missing, [], 'tools/dev.sh does not install these recommended packages');
});

test(`every text and language name has a glyph in the fonts of: ${packages.join(', ')}`, () => {
  const { fonts, covers } = coverage(packages);
  assert.ok(fonts > 0, `no font files in ${packages.join(', ')}`);
  const uncovered = [];
  for (const { code, name, table } of allLocales()) {
    const chars = new Set([...name, ...Object.values(table).flatMap(textsOf).join('')]);
    const lacking = [...chars].filter((c) => !INVISIBLE.test(c) && !covers(c.codePointAt(0)));
    if (lacking.length) uncovered.push(`${code} (${name}): ${lacking.map((c) => `${c} ${hex(c.codePointAt(0))}`).join(', ')}`);
  }
  if (uncovered.length) assert.fail(`characters no font covers:\n${uncovered.join('\n')}`);
});
