// The maker's mark: a small wading bird over a wave, in the maker's two colours.
import { el } from './el.js';

const MARK_SVG = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 350 350" role="img" aria-label="Sandpiper">
<path fill="#40518A" d="M62 196c22-46 74-78 130-76 20-30 58-40 86-22 10 6 16 14 20 22l40 10-42 8c-4 24-20 44-44 56-30 40-92 52-146 30l-56 10z"/>
<path fill="#4F9A5A" d="M104 188c34-22 82-30 128-14-24 30-72 44-128 14z"/>
<circle fill="#4F9A5A" cx="262" cy="120" r="10"/>
<path fill="none" stroke="#40518A" stroke-width="11" stroke-linecap="round" d="M162 240l-10 46M206 232l8 54"/>
<path fill="none" stroke="#4F9A5A" stroke-width="20" stroke-linecap="round" d="M30 306c40-26 80-26 120 0s80 26 120 0c18-12 34-16 50-14"/>
</svg>`;

export const MARK_URI = `data:image/svg+xml,${encodeURIComponent(MARK_SVG)}`;

export function mark(size) {
  return el('img', { class: 'mark-img', src: MARK_URI, width: size, height: size, alt: '' });
}
