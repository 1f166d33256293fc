// WCAG 2.1 contrast of every text colour on its background, and of the focus
// ring on what surrounds it, in both themes and all three skins, read from
// the style sheet itself. The footer and the foot note stand on the page
// background with the translucent hills drawn over it, so they are measured
// at the hills' worst point. Prints Markdown.
//   node tools/contrast.mjs
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const css = readFileSync(path.join(here, '../src/style.css'), 'utf8').replace(/\/\*[\s\S]*?\*\//g, '');
const palette = readFileSync(path.join(here, '../src/tile-colour.js'), 'utf8').match(/#[0-9A-Fa-f]{6}/g);

export const SKINS = ['sandpiper', 'ocean', 'sunrise'];
export const THEMES = ['light', 'dark'];
export const FOCUSABLE = ['input:focus', '.stepper-value:focus-visible', 'button:focus-visible', 'a:focus-visible'];

// Every rule of the style sheet, in order, those inside @media blocks too:
// [[selector, ...], { property: value }].
const RULES = [...css.matchAll(/([^{}]+)\{([^{}]*)\}/g)].map(([, selectors, body]) => [
  selectors.split(',').map((s) => s.trim().replace(/\s+/g, ' ')),
  Object.fromEntries(
    body
      .split(';')
      .map((d) => d.match(/^\s*([a-z-]+)\s*:\s*([\s\S]+?)\s*$/))
      .filter(Boolean)
      .map((m) => [m[1], m[2]]),
  ),
]);

// A property as the last rule naming exactly this selector sets it.
function declared(selector, property) {
  let value;
  for (const [selectors, body] of RULES) if (selectors.includes(selector) && body[property]) value = body[property];
  return value;
}

// The custom properties declared by one rule, e.g. ":root[data-skin='ocean']".
function tokens(selector) {
  const rule = RULES.find(([selectors]) => selectors.length === 1 && selectors[0] === selector);
  return Object.fromEntries(Object.entries(rule?.[1] ?? {}).filter(([name, value]) => name.startsWith('--') && value.startsWith('#')));
}

export function colours(theme, skin) {
  return {
    ...tokens(':root'),
    ...(theme === 'dark' ? tokens(":root[data-theme='dark']") : {}),
    ...tokens(`:root[data-skin='${skin}']`),
    ...(theme === 'dark' ? tokens(`:root[data-skin='${skin}'][data-theme='dark']`) : {}),
  };
}

// A CSS colour (hex, var(), transparent, color-mix in srgb) as [r, g, b, a],
// channels 0-255, alpha 0-1.
export function resolve(expr, c) {
  const text = expr.trim();
  if (text === 'transparent') return [0, 0, 0, 0];
  let m = text.match(/^var\((--[a-z-]+)\)$/);
  if (m) {
    if (!c[m[1]]) throw new Error(`no colour for ${m[1]}`);
    return resolve(c[m[1]], c);
  }
  m = text.match(/^#([0-9a-f]{3}|[0-9a-f]{6})$/i);
  if (m) {
    const h = m[1].length === 3 ? [...m[1]].map((d) => d + d).join('') : m[1];
    return [0, 2, 4].map((i) => parseInt(h.slice(i, i + 2), 16)).concat(1);
  }
  m = text.match(/^color-mix\(in srgb,\s*(.+?)(?:\s+([\d.]+)%)?\s*,\s*(.+?)(?:\s+([\d.]+)%)?\)$/);
  if (m) {
    // Premultiplied, as CSS mixes: the share of each colour counts with its alpha.
    const p1 = m[2] ? m[2] / 100 : m[4] ? 1 - m[4] / 100 : 0.5;
    const [a, b] = [resolve(m[1], c), resolve(m[3], c)];
    const alpha = a[3] * p1 + b[3] * (1 - p1);
    const mix = [0, 1, 2].map((i) => (alpha ? (a[i] * a[3] * p1 + b[i] * b[3] * (1 - p1)) / alpha : 0));
    return [...mix, alpha];
  }
  throw new Error(`cannot read the colour ${expr}`);
}

const hex = (rgb) => `#${rgb.slice(0, 3).map((v) => Math.round(v).toString(16).padStart(2, '0')).join('')}`;

// A colour, translucent or not, as it shows over an opaque background.
export function over(colour, background) {
  const [fg, bg] = [colour, resolve(background, {})];
  return hex([0, 1, 2].map((i) => fg[i] * fg[3] + bg[i] * (1 - fg[3])));
}

function luminance(colour) {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(colour.slice(i, i + 2), 16) / 255);
  const lin = (v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

export function contrast(a, b) {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// The hills of the body's background drawing, back to front: { fill, opacity }.
export const HILLS = (() => {
  const uri = declared('body', 'background')?.match(/url\('data:image\/svg\+xml,([^']*)'\)/)?.[1];
  const svg = uri ? decodeURIComponent(uri) : '';
  return [...svg.matchAll(/<path\b[^>]*>/g)].map(([tag]) => ({
    fill: tag.match(/fill="(#[0-9a-f]{6})"/i)[1],
    opacity: Number(tag.match(/opacity="([\d.]+)"/)[1]),
  }));
})();

// Every background the page shows somewhere: the bare page, and the page
// under each set of hills that overlap (each drawn over those behind it).
export function pageBackgrounds(c) {
  const found = [];
  for (let set = 0; set < 1 << HILLS.length; set += 1) {
    found.push(HILLS.reduce((bg, hill, i) => (set & (1 << i) ? over([...resolve(hill.fill, {}).slice(0, 3), hill.opacity], bg) : bg), c['--bg']));
  }
  return found;
}

const worst = (fg, backgrounds) => Math.min(...backgrounds.map((bg) => contrast(fg, bg)));
const opaque = (expr, c, bg) => over(resolve(expr, c), bg);

// The colour of the footer and of the foot note (a .muted paragraph).
export const textColour = {
  footer: () => declared('.brand', 'color'),
  footNote: () => declared('.limit', 'color') ?? declared('.muted', 'color'),
  footerLink: () => declared('.brand a', 'color'),
};

// The focus ring of one kind of control: its outline colour, and for the dark
// theme the colour a dark-theme rule gives it, if any.
export function ringColour(kind, theme) {
  const colour = (selector) =>
    declared(selector, 'outline-color') ?? declared(selector, 'outline')?.replace(/^\s*[\d.]+px\s+solid\s+/, '');
  return (theme === 'dark' && colour(`:root[data-theme='dark'] ${kind}`)) || colour(kind);
}

// [what, need, ratio(theme, skin)]
const text = (fg, bg) => (c) => contrast(fg.startsWith('#') ? fg : c[fg], c[bg]);
const onHills = (colourOf) => (c) => worst(opaque(colourOf(), c, c['--bg']), pageBackgrounds(c));
const ring = (surfaces) => (c, theme) =>
  Math.min(
    ...FOCUSABLE.flatMap((kind) => surfaces(c).map((bg) => contrast(opaque(ringColour(kind, theme), c, bg), bg))),
  );

export const TEXT_ROWS = [
  ['body text on the page', 4.5, text('--ink', '--bg')],
  ['body text on cards and tiles', 4.5, text('--ink', '--card')],
  ['typed text in fields', 4.5, text('--ink', '--field')],
  ['example in an empty field', 4.5, text('--muted', '--field')],
  ['labels, domains, notes on cards', 4.5, text('--muted', '--card')],
  ['footer on the page, over the hills', 4.5, onHills(textColour.footer)],
  ['foot note on the page, over the hills', 4.5, onHills(textColour.footNote)],
  ['footer link on the page, over the hills', 4.5, onHills(textColour.footerLink)],
  ['page titles (h1, large)', 3, text('--navy-dark', '--bg')],
  ['card headings, links, secondary buttons', 4.5, text('--navy-dark', '--card')],
  ['primary button text', 4.5, text('#ffffff', '--navy')],
  ['error lines', 4.5, text('--error', '--card')],
  ['status line (success)', 4.5, text('--green', '--card')],
];

// The ring stands off its control, so what lies on either side of it is the
// surface the control sits on.
export const RING_ROWS = [
  ['on cards, tiles and the toolbar', 3, ring((c) => [c['--card']])],
  ['on the page, hills included', 3, ring((c) => pageBackgrounds(c))],
  ['on a field', 3, ring((c) => [c['--field']])],
];

export function measure(rows) {
  return rows.map(([what, need, ratio]) => ({
    what,
    need,
    ratios: Object.fromEntries(SKINS.flatMap((skin) => THEMES.map((theme) => [`${skin} ${theme}`, ratio(colours(theme, skin), theme)]))),
  }));
}

function table(title, rows) {
  const header = [title, ...SKINS.flatMap((s) => THEMES.map((t) => `${s} ${t}`))];
  const lines = [`| ${header.join(' | ')} |`, `|${header.map(() => '---').join('|')}|`];
  for (const { what, need, ratios } of measure(rows)) {
    const cells = Object.values(ratios).map((r) => `${r.toFixed(2)} ${r >= need ? '✓' : '✗'}`);
    lines.push(`| ${what}${need === 3 && title.startsWith('Text') ? ' (3:1)' : ''} | ${cells.join(' | ')} |`);
  }
  return lines.join('\n');
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  console.log(table('Text on background', TEXT_ROWS));
  console.log('\n✓ meets WCAG 2.1 AA (4.5:1 body text, 3:1 large text); ✗ falls short.');
  console.log('"Over the hills": the lowest figure on the bare page and under every overlap of the hills.\n');
  console.log(table('Focus ring (3:1)', RING_ROWS));
  console.log('\n✓ meets WCAG 2.1 AA for a focus indicator (3:1 against what surrounds it); ✗ falls short.');

  // Tile letters are white on the nine tile colours in every theme and skin.
  const letters = palette.map((p) => [p, contrast('#ffffff', p)]);
  const below = (limit) => letters.filter(([, r]) => r < limit).map(([p, r]) => `${p} ${r.toFixed(2)}`);
  console.log(`\nWhite tile letters: lowest ${Math.min(...letters.map(([, r]) => r)).toFixed(2)}:1.`);
  console.log(`At 1.8rem (large, 3:1): ${below(3).length ? `below: ${below(3).join(', ')}` : 'all nine pass'}.`);
  console.log(`At 1.1rem in the manage list (4.5:1): ${below(4.5).length ? `below: ${below(4.5).join(', ')}` : 'all nine pass'}.`);
}
