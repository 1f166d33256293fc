// The calm card shown when a page tried to leave the saved sites.
import { el } from '../el.js';
import { tr } from '../i18n.js';
import { icon } from '../icons.js';
import { askPin, goHome, showScreen, state } from '../screen-state.js';
import { calmCard } from './parts.js';

export function blockedScreen({ host = '' } = {}) {
  const canGoBack = Boolean(state.currentPage?.host);
  const addThisSite = () => askPin((pin) => showScreen('manage', { pin, address: host }));
  return el(
    'main',
    { class: 'screen center' },
    calmCard(
      { iconName: 'quiet', title: tr('blockedTitle'), host, text: tr('blockedText') },
      el(
        'div',
        { class: 'row' },
        canGoBack && el('button', { class: 'primary', onclick: () => showScreen('browsing') }, tr('blockedBack')),
        el('button', { class: canGoBack ? 'secondary' : 'primary', onclick: () => goHome() }, icon('home'), tr('home')),
      ),
      el('button', { class: 'link', onclick: addThisSite }, tr('blockedAdd')),
    ),
  );
}
