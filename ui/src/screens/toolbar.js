// While the child browses, the page is this one toolbar strip. The cards for
// a page that could not load and for a refused one show the same toolbar
// above them.
import { el } from '../el.js';
import { tr } from '../i18n.js';
import { api } from '../bridge.js';
import { icon } from '../icons.js';
import { timeNotice } from '../allowance.js';
import { goHome, retryPage, showScreen, state } from '../screen-state.js';

// `go` is false when the tool leads nowhere now: it stays in its place and
// in the tab order, dimmed, and says so to assistive technology.
function tool(name, action, go = true) {
  const label = tr(name);
  const press = () => {
    if (go) action();
  };
  return el(
    'button',
    { class: go ? 'tool' : 'tool dim', title: label, 'aria-label': label, 'aria-disabled': go ? false : 'true', onclick: press },
    icon(name),
  );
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
    hostLabel(page?.shown || page?.host),
    el('span', { class: 'ok' }, tr('inYourList')),
  );
}

// The page was not opened: no green dot and no "in your list", only a calm
// hollow ring, the host and the words saying why (refused, or unreachable).
function notOpenedIndicator({ url, host, shown, blocked }) {
  return el(
    'span',
    { class: 'where not-opened', title: url },
    el('span', { class: 'dot hollow', 'aria-hidden': 'true' }),
    (shown || host) && hostLabel(shown || host),
    el('span', { class: 'state' }, tr(blocked ? 'notInList' : 'notOpened')),
  );
}

// The tools over a card for a page that was not opened (`failed`, its
// { url, host }; `blocked` when it was refused rather than unreachable).
// That address never became a page of its own, so the content view still
// holds the page the child had, if one had loaded: Back shows it again, and
// without one goes home, where the child came from. Forward moves on from
// that page; Reload tries an unreachable address again, and reloads the
// child's page under a refused one.
function failedPageTools(failed) {
  const hadPage = () => Boolean(state.currentPage && !state.currentPage.loading && state.currentPage.host);
  const back = () => (hadPage() ? showScreen('browsing') : goHome());
  const onPage = (action) => () => {
    if (!hadPage()) return;
    api.navigate(action).catch(() => {});
    showScreen('browsing');
  };
  const page = hadPage() ? state.currentPage : null;
  return [
    tool('back', back),
    tool('forward', onPage('forward'), Boolean(page) && page.canGoForward !== false),
    failed.blocked ? tool('reload', onPage('reload'), Boolean(page)) : tool('reload', () => retryPage(failed)),
  ];
}

// `failed` is the { url, host, shown, blocked } of a page that was not
// opened, or null while browsing.
export function toolbar(failed = null) {
  const go = (action) => () => api.navigate(action).catch(() => {});
  const page = state.currentPage;
  return el(
    'nav',
    { class: 'toolbar' },
    failed
      ? failedPageTools(failed)
      : [
          tool('back', go('back'), page?.canGoBack !== false),
          tool('forward', go('forward'), page?.canGoForward !== false),
          tool('reload', go('reload')),
        ],
    tool('home', () => goHome()),
    failed ? notOpenedIndicator(failed) : placeIndicator(page),
    timeNotice(),
  );
}

export function toolbarScreen() {
  return toolbar();
}
