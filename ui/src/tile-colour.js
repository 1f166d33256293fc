// A site's tile colour, fixed by its domain so it never changes between runs.
export const TILE_PALETTE = [
  '#40518A', '#4F9A5A', '#5B7DB1', '#7A6A9E', '#3E8A8A', '#B0626B', '#5E6B7A', '#6C8F3E', '#8A5A86',
];

export function tileColourIndex(domain) {
  let hash = 0;
  for (const character of String(domain)) {
    // Unsigned 32-bit arithmetic: a signed value would pick other colours.
    hash = (Math.imul(hash, 31) + character.charCodeAt(0)) >>> 0;
  }
  return hash % TILE_PALETTE.length;
}

export function tileColour(domain) {
  return TILE_PALETTE[tileColourIndex(domain)];
}

// The same colour as a class of the style sheet (.colour-0 ... .colour-8).
// Tiles without an inline style can share their computed style, which keeps
// a screen of 200 tiles quick to draw.
export function tileColourClass(domain) {
  return `colour-${tileColourIndex(domain)}`;
}

// The letter on a tile: the name's first character, upper-cased. A whole code
// point, so a name starting with an emoji shows it rather than half of it.
// A character whose capital is more than one letter ("ß" is "SS") is kept
// as it is written: the circle holds one letter.
export function tileLetter(name, domain = '') {
  const [first] = String(name || domain || '');
  if (!first) return '';
  const upper = first.toUpperCase();
  return [...upper].length === 1 ? upper : first;
}
