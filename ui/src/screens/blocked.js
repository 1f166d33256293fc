// The calm card shown when a page tried to leave the saved sites. The
// toolbar stays above it, as it does over the card for a page that could
// not load.
import { el } from '../el.js';
import { tr } from '../i18n.js';
import { api } from '../bridge.js';
import { icon } from '../icons.js';
import { askPin, focusSoon, goHome, openWithPin, refreshSnapshot, resumeAfterAdding, showScreen, state } from '../screen-state.js';
import { calmCard, messageLines } from './parts.js';
import { toolbar } from './toolbar.js';

// `url` is the refused web address, when the host told it: only then can
// the child ask for it. `asked` once the request is recorded. Nothing is
// recorded unless the child presses the button. `shown` is the host as
// people read it.
export function blockedScreen({ host = '', url = '', shown = '', asked = false } = {}) {
  const canGoBack = Boolean(state.currentPage?.host);
  // A list the administrator locked takes no sites from here: there is
  // nothing to ask a parent for.
  const locked = state.snapshot.policy?.localSites === false;
  // Once added, Done sends the child on to this page (see leaveManage).
  const addThisSite = () => {
    const here = state.currentScreen;
    askPin(
      (pin) => {
        resumeAfterAdding({ url, host });
        openWithPin(pin, 'manage', { address: host }, here);
      },
      { back: here },
    );
  };
  const messages = messageLines();
  const error = messages.errorLine();
  const back = canGoBack && el('button', { class: 'primary', onclick: () => showScreen('browsing') }, tr('blockedBack'));
  const home = el('button', { class: canGoBack ? 'secondary' : 'primary', onclick: () => goHome() }, icon('home'), tr('home'));
  async function ask() {
    try {
      await api.askParent(url, state.currentPage?.host || null);
    } catch (failure) {
      // The line joins the card only now: until then the card's message is
      // the one thing it announces.
      if (!error.isConnected) asking.after(error);
      await messages.showFailure(error, failure);
      return;
    }
    if (state.currentScreen.name !== 'blocked' || state.currentScreen.params.url !== url) return;
    showScreen('blocked', { host, url, shown, asked: true });
    // The count on the Parent button, for when the child goes home.
    await refreshSnapshot();
  }
  const asking = asked
    ? el('p', { class: 'asked', role: 'status' }, el('span', { class: 'dot', 'aria-hidden': 'true' }), tr('askedText'))
    : url && !locked && el('button', { class: 'secondary ask', onclick: ask }, tr('askParent'));
  // The keyboard starts on the way back.
  focusSoon(back || home);
  return el(
    'div',
    { class: 'under-toolbar' },
    toolbar({ url, host, shown, blocked: true }),
    el(
      'main',
      { class: 'screen center' },
      calmCard(
        { iconName: 'quiet', title: tr('blockedTitle'), host: shown || host, text: tr('blockedText') },
        asking,
        el('div', { class: 'row' }, back, home),
        locked
          ? el('p', { class: 'muted policy-note' }, tr('blockedListLocked'))
          : el('button', { class: 'link', onclick: addThisSite }, tr('blockedAdd')),
      ),
    ),
  );
}
