// Wires the screens to the screen state and answers the host's events. The
// screens reach navigation through screen-state.js, never through here.
import { closeWithPin, openWithPin, pageLoaded, render, setBuilders, setCurrentPage, showScreen, state } from './screen-state.js';
import { welcomeScreen } from './screens/welcome.js';
import { homeScreen } from './screens/home.js';
import { toolbarScreen } from './screens/toolbar.js';
import { blockedScreen } from './screens/blocked.js';
import { pinScreen } from './screens/pin.js';
import { manageScreen } from './screens/manage.js';
import { unreachableScreen } from './screens/unreachable.js';
import { DIALOG_KINDS, dialogScreen } from './screens/dialog.js';
import { timeOverScreen } from './screens/time-over.js';

// The render benchmark drives the page through these.
export { openWithPin, render, showScreen, state };

setBuilders({
  welcome: welcomeScreen,
  home: homeScreen,
  browsing: toolbarScreen,
  blocked: blockedScreen,
  pin: pinScreen,
  manage: manageScreen,
  unreachable: unreachableScreen,
  dialog: dialogScreen,
  timeover: timeOverScreen,
});

export function onPageEvent(payload) {
  if (!payload || typeof payload !== 'object' || payload.url === 'about:blank') return;
  if (state.currentScreen.name === 'home' && !state.opening) return;
  setCurrentPage({
    url: String(payload.url ?? ''),
    host: String(payload.host ?? ''),
    loading: payload.loading === true,
    // The host as people read it; and whether Back and Forward lead anywhere
    // (unknown, so not dimmed, when the host does not say).
    shown: typeof payload.shown === 'string' ? payload.shown : '',
    canGoBack: payload.canGoBack !== false,
    canGoForward: payload.canGoForward !== false,
  });
  // The tapped tile's site is on its way: the toolbar now.
  if (state.opening) showScreen('browsing');
  else if (state.currentScreen.name === 'browsing') render();
  else return;
  if (!state.currentPage.loading) pageLoaded();
}

// While a tapped tile's site is on its way the home screen stands for the
// toolbar: what the host says about the site is heard as on the toolbar.
const onSite = (name) => name === 'browsing' || state.opening;

// `url` is the refused web address, when the host sends one: what the
// child may ask a parent for; `shown` its host as people read it.
export function onBlockedEvent(payload, url, shown) {
  const name = state.currentScreen.name;
  if (onSite(name) || name === 'blocked' || name === 'unreachable') {
    showScreen('blocked', {
      host: String(payload ?? ''),
      url: typeof url === 'string' ? url : '',
      shown: typeof shown === 'string' ? shown : '',
    });
  }
}

// A saved site's page did not load (no network, no such name, a refused
// connection, or no answer in time: reason "timeout"). Like "blocked", heard
// only while the child is on a page.
export function onUnreachableEvent(payload) {
  const name = state.currentScreen.name;
  if (!onSite(name) && name !== 'unreachable') return;
  if (!payload || typeof payload !== 'object' || typeof payload.url !== 'string' || payload.url === '') return;
  showScreen('unreachable', {
    url: payload.url,
    host: typeof payload.host === 'string' ? payload.host : '',
    shown: typeof payload.shown === 'string' ? payload.shown : '',
    slow: payload.reason === 'timeout',
  });
}

// A site opened a dialog. Heard while the child is on the page, or on the
// card of an earlier dialog, which the new one replaces; elsewhere the host
// answers it itself.
export function onDialogEvent(payload) {
  const name = state.currentScreen.name;
  if (!onSite(name) && name !== 'dialog') return;
  if (!payload || typeof payload !== 'object' || !Number.isInteger(payload.id) || !DIALOG_KINDS.includes(payload.kind)) return;
  const text = (value) => (typeof value === 'string' ? value : '');
  showScreen('dialog', {
    id: payload.id,
    kind: payload.kind,
    host: text(payload.host),
    text: text(payload.text),
    value: text(payload.value),
    repeated: Number.isInteger(payload.repeated) ? payload.repeated : 1,
  });
}

// The host closed a dialog itself: the page went away, or the child went
// home. On the way home there is no page left to return to; home follows.
export function onDialogClosedEvent(payload) {
  const { name, params } = state.currentScreen;
  if (name !== 'dialog' || params.id !== payload?.id) return;
  if (state.currentPage) showScreen('browsing');
}

// The window was asked to close in kiosk mode. Heard on every screen but the
// first one: before a PIN is set the host closes at once.
export function onCloseRequested() {
  if (state.currentScreen.name === 'welcome') return;
  closeWithPin();
}
