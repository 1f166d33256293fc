// WCAG 2.1 contrast of every text colour on its background, in both themes
// and all three skins, read from the style sheet itself. Prints Markdown.
//   node tools/contrast.mjs
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const css = readFileSync(path.join(here, '../src/style.css'), 'utf8');
const palette = readFileSync(path.join(here, '../src/tile-colour.js'), 'utf8').match(/#[0-9A-Fa-f]{6}/g);

// The custom properties declared by one rule, e.g. ":root[data-skin='ocean']".
function tokens(selector) {
  const start = css.indexOf(`${selector} {`);
  if (start < 0) return {};
  const body = css.slice(start, css.indexOf('}', start));
  return Object.fromEntries([...body.matchAll(/(--[a-z-]+):\s*(#[0-9a-f]{3,8})/gi)].map((m) => [m[1], m[2]]));
}

function colours(theme, skin) {
  return {
    ...tokens(':root'),
    ...(theme === 'dark' ? tokens(":root[data-theme='dark']") : {}),
    ...tokens(`:root[data-skin='${skin}']`),
    ...(theme === 'dark' ? tokens(`:root[data-skin='${skin}'][data-theme='dark']`) : {}),
  };
}

function luminance(hex) {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255);
  const lin = (c) => (c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

export function contrast(a, b) {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// [what, text, background, large]; large text needs 3:1, the rest 4.5:1.
const PAIRS = [
  ['body text on the page', '--ink', '--bg', false],
  ['body text on cards and tiles', '--ink', '--card', false],
  ['typed text in fields', '--ink', '--field', false],
  ['example in an empty field', '--muted', '--field', false],
  ['labels, domains, notes on cards', '--muted', '--card', false],
  ['footer and foot note on the page', '--muted', '--bg', false],
  ['page titles (h1, large)', '--navy-dark', '--bg', true],
  ['card headings, links, secondary buttons', '--navy-dark', '--card', false],
  ['primary button text', '#ffffff', '--navy', false],
  ['error lines', '--error', '--card', false],
  ['status line (success)', '--green', '--card', false],
];

const SKINS = ['sandpiper', 'ocean', 'sunrise'];
const THEMES = ['light', 'dark'];
const cell = (ratio, large) => `${ratio.toFixed(2)} ${ratio >= (large ? 3 : 4.5) ? '✓' : '✗'}`;

const header = ['Text on background', ...SKINS.flatMap((s) => THEMES.map((t) => `${s} ${t}`))];
const rows = PAIRS.map(([what, fg, bg, large]) => [
  what + (large ? ' (3:1)' : ''),
  ...SKINS.flatMap((skin) =>
    THEMES.map((theme) => {
      const c = colours(theme, skin);
      return cell(contrast(fg.startsWith('#') ? fg : c[fg], c[bg]), large);
    }),
  ),
]);
console.log(`| ${header.join(' | ')} |`);
console.log(`|${header.map(() => '---').join('|')}|`);
for (const row of rows) console.log(`| ${row.join(' | ')} |`);
console.log('\n✓ meets WCAG 2.1 AA (4.5:1 body text, 3:1 large text); ✗ falls short.');

// Tile letters are white on the nine tile colours in every theme and skin.
const letters = palette.map((p) => [p, contrast('#ffffff', p)]);
const below = (limit) => letters.filter(([, r]) => r < limit).map(([p, r]) => `${p} ${r.toFixed(2)}`);
console.log(`\nWhite tile letters: lowest ${Math.min(...letters.map(([, r]) => r)).toFixed(2)}:1.`);
console.log(`At 1.8rem (large, 3:1): ${below(3).length ? `below: ${below(3).join(', ')}` : 'all nine pass'}.`);
console.log(`At 1.1rem in the manage list (4.5:1): ${below(4.5).length ? `below: ${below(4.5).join(', ')}` : 'all nine pass'}.`);
