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
    // The arrow points at the link, which sits to the left in right-to-left text.
    el('p', {}, tr('protectPhone'), document.documentElement.dir === 'rtl' ? ' \u2190 ' : ' \u2192 ', el('a', { href: '#', onclick: openCompanion }, tr('protectPhoneLink'))),
  );
}

// A domain with a break opportunity after each dot, so a long one wraps at
// its dots on a narrow screen instead of at any letter.
export function domainText(domain) {
  const parts = String(domain).split('.');
  return parts.flatMap((part, i) => (i < parts.length - 1 ? [`${part}.`, el('wbr')] : [part]));
}

export function errorLine() {
  return el('p', { class: 'error', role: 'alert' });
}

export function statusLine(text) {
  return el('p', { class: 'ok-msg', role: 'status' }, text);
}
