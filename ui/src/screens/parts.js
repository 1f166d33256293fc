// Pieces shared by several screens.
import { el } from '../el.js';
import { tr } from '../i18n.js';
import { api } from '../bridge.js';
import portraitUrl from '../../assets-src/portrait.jpg';

export function portrait() {
  return el('div', { class: 'portrait', 'aria-hidden': 'true' }, el('img', { src: portraitUrl, alt: '' }));
}

export function brandFooter() {
  const openCompanion = (event) => {
    event.preventDefault();
    api.openSandpiper().catch(() => {});
  };
  return el(
    'footer',
    { class: 'brand' },
    el('p', {}, tr('fromMakers')),
    el('p', {}, tr('protectPhone'), ' \u2192 ', el('a', { href: '#', onclick: openCompanion }, tr('protectPhoneLink'))),
  );
}

export function errorLine() {
  return el('p', { class: 'error', role: 'alert' });
}

export function statusLine(text) {
  return el('p', { class: 'ok-msg', role: 'status' }, text);
}
