// While the child browses, the page is this one toolbar strip. The card for
// a page that could not load shows the same toolbar above it.
import { el } from '../el.js';
import { tr } from '../i18n.js';
import { api } from '../bridge.js';
import { icon } from '../icons.js';
import { mark } from '../mark.js';
import { timeNotice } from '../allowance.js';
import { goHome, openSandpiperWithPin, retryPage, showScreen, state } from '../screen-state.js';

function tool(name, action) {
  const label = tr(name);
  return el('button', { class: 'tool', title: label, 'aria-label': label, onclick: action }, icon(name));
}

// Host names read left to right in every language.
const hostLabel = (host) => el('span', { class: 'host', dir: 'ltr' }, host ?? '');

function placeIndicator(page) {
  if (page?.loading) {
    return el('span', { class: 'where' }, el('span', { class: 'spinner', 'aria-hidden': 'true' }), tr('loading'));
  }
  return el(
    'span',
    { class: 'where', title: page?.url ?? '' },
    el('span', { class: 'dot', 'aria-hidden': 'true' }),
    hostLabel(page?.host),
    el('span', { class: 'ok' }, tr('inYourList')),
  );
}

// The page was not opened: no green dot and no "in your list", only a calm
// hollow ring, the host and the words saying so.
function notOpenedIndicator({ url, host }) {
  return el(
    'span',
    { class: 'where not-opened', title: url },
    el('span', { class: 'dot hollow', 'aria-hidden': 'true' }),
    host && hostLabel(host),
    el('span', { class: 'state' }, tr('notOpened')),
  );
}

// The tools over the card for a page that could not load (`failed`, its
// { url, host }). The failed address never became a page of its own, so the
// content view still holds the page the child had, if one had loaded: Back
// shows it again, and without one goes home, where the child came from.
// Forward moves on from that page; Reload tries the failed address again.
function failedPageTools(failed) {
  const hadPage = () => Boolean(state.currentPage && !state.currentPage.loading && state.currentPage.host);
  const back = () => (hadPage() ? showScreen('browsing') : goHome());
  const forward = () => {
    if (!hadPage()) return;
    api.navigate('forward').catch(() => {});
    showScreen('browsing');
  };
  return [tool('back', back), tool('forward', forward), tool('reload', () => retryPage(failed))];
}

// `failed` is the { url, host } of a page that could not load, or null while
// browsing.
export function toolbar(failed = null) {
  const go = (action) => () => api.navigate(action).catch(() => {});
  const markLabel = tr('sandpiperMark');
  return el(
    'nav',
    { class: 'toolbar' },
    failed ? failedPageTools(failed) : [tool('back', go('back')), tool('forward', go('forward')), tool('reload', go('reload'))],
    tool('home', () => goHome()),
    failed ? notOpenedIndicator(failed) : placeIndicator(state.currentPage),
    timeNotice(),
    el(
      'button',
      { class: 'tool mark', title: markLabel, 'aria-label': markLabel, onclick: openSandpiperWithPin },
      mark(26),
    ),
  );
}

export function toolbarScreen() {
  return toolbar();
}
