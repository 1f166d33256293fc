// While the child browses, the page is this one toolbar strip.
import { el } from '../el.js';
import { tr } from '../i18n.js';
import { api } from '../bridge.js';
import { icon } from '../icons.js';
import { mark } from '../mark.js';
import { goHome, state } from '../app.js';

function tool(name, action) {
  const label = tr(name);
  return el('button', { class: 'tool', title: label, 'aria-label': label, onclick: action }, icon(name));
}

function placeIndicator(page) {
  if (page?.loading) {
    return el('span', { class: 'where' }, el('span', { class: 'spinner', 'aria-hidden': 'true' }), tr('loading'));
  }
  return el(
    'span',
    { class: 'where', title: page?.url ?? '' },
    el('span', { class: 'dot', 'aria-hidden': 'true' }),
    // Host names read left to right in every language.
    el('span', { class: 'host', dir: 'ltr' }, page?.host ?? ''),
    el('span', { class: 'ok' }, tr('inYourList')),
  );
}

export function toolbarScreen() {
  const go = (action) => () => api.navigate(action).catch(() => {});
  const markLabel = tr('sandpiperMark');
  return el(
    'nav',
    { class: 'toolbar' },
    tool('back', go('back')),
    tool('forward', go('forward')),
    tool('reload', go('reload')),
    tool('home', () => goHome()),
    placeIndicator(state.currentPage),
    el(
      'button',
      { class: 'tool mark', title: markLabel, 'aria-label': markLabel, onclick: () => api.openSandpiper().catch(() => {}) },
      mark(26),
    ),
  );
}
