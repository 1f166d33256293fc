// Screen state and navigation. Every render rebuilds the current screen from
// the few values below; nothing of the old screen is kept. The screens import
// this module and it imports none of them: app.js hands it the builders.
import { api } from './bridge.js';

export const state = {
  snapshot: { sites: [], hasPin: false, language: null, lockedSeconds: 0, requestCount: 0, kioskOnDesktop: false, allowance: null },
  currentScreen: { name: 'home', params: {} },
  currentPage: null, // { url, host, loading } of the content view, or null
  updateBanner: null, // { version, status: 'ready' | 'installing' | 'failed' }, or null
  // The tile the child opened last, { domain, keyboard }; `keyboard` when it
  // was pressed with a key rather than a pointer.
  openedTile: null,
  // Home puts the focus back on this tile, once; the home screen takes it.
  returnToTile: null,
  // A site opened from the keyboard gets the keyboard focus when its first
  // page has loaded.
  focusContentOnLoad: false,
};

let builders = {}; // screen name -> function(params) returning the screen's element

export function setBuilders(table) {
  builders = table;
}

// What the screen in place has started that must end with it: timers, key
// listeners on the document. Run at the next render, before the new build.
let leaving = [];

export function whenLeft(stop) {
  leaving.push(stop);
}

export function render() {
  const stops = leaving;
  leaving = [];
  for (const stop of stops) {
    try {
      stop();
    } catch (error) {
      console.error(error);
    }
  }
  const browsing = state.currentScreen.name === 'browsing';
  document.body.classList.toggle('toolbar-only', browsing);
  // Sent on every render, even when unchanged; the host lays out the views.
  api.showInterface(!browsing).catch(() => {});
  const screen = builders[state.currentScreen.name](state.currentScreen.params);
  document.getElementById('app').replaceChildren(screen);
}

export function showScreen(name, params = {}) {
  // While today's time is used up, home and the toolbar (the host has
  // emptied the content view) give way to the screen that says so.
  if ((name === 'home' || name === 'browsing') && state.snapshot.allowance?.over === true) name = 'timeover';
  state.currentScreen = { name, params };
  render();
}

export function keepSnapshot(snapshot) {
  state.snapshot = snapshot;
}

// A fresh snapshot after a change; the old one stays when the host cannot say.
export async function refreshSnapshot() {
  try {
    keepSnapshot(await api.getState());
  } catch {
    // keep what we had
  }
}

export function setBanner(banner) {
  state.updateBanner = banner;
  if (state.currentScreen.name === 'home') render();
}

// Focus once the new screen is in the document (after the current task),
// unless another render has replaced it meanwhile.
export function focusSoon(element) {
  setTimeout(() => {
    if (element.isConnected) element.focus();
  }, 0);
}

// Opens an address in the content view and shows the toolbar with its
// spinner; a refusal leads to the blocked card for `host`.
function openInContent(url, host) {
  state.currentPage = { url, host, loading: true };
  showScreen('browsing');
  api.openSite(url).catch(async (error) => {
    // Nothing was opened, so there is no page to go back to.
    state.currentPage = null;
    if (error === 'time_over') {
      await refreshSnapshot();
      showScreen('timeover');
      return;
    }
    showScreen('blocked', { host });
  });
}

export function openTile(site, { keyboard = false } = {}) {
  state.openedTile = { domain: site.domain, keyboard };
  state.focusContentOnLoad = keyboard;
  openInContent(site.url, site.domain);
}

// The content view's page finished loading while the child is on it.
export function pageLoaded() {
  if (!state.focusContentOnLoad) return;
  state.focusContentOnLoad = false;
  api.focusContent().catch(() => {});
}

// "Try again" on the card for a page that could not load.
export function retryPage({ url, host }) {
  openInContent(url, host);
}

export async function goHome() {
  state.currentPage = null;
  state.focusContentOnLoad = false;
  try {
    await api.navigate('home');
  } catch {
    return; // the screen stays as it was
  }
  state.returnToTile = state.openedTile;
  showScreen('home');
}

// `text` names the prompt's explanation; `back` is the screen that Cancel
// returns to, by default the cancel target.
export function askPin(then, { text, back } = {}) {
  showScreen('pin', { then, text, back });
}

// The maker's page opens in the system browser, which goes anywhere, so a
// child's press asks for the parent's PIN first. Afterwards, and on Cancel,
// the page returns where it was: from the toolbar the child's site is still
// in the hidden content view.
export function openSandpiperWithPin() {
  const from = state.currentScreen;
  askPin(
    (pin) => {
      api.openSandpiper(pin).catch(() => {});
      showScreen(from.name, from.params);
    },
    { text: 'pinPromptSandpiper', back: from },
  );
}

// In kiosk mode closing the window waits for the parent's PIN; the host ends
// the program once it has checked it. Cancel, or a PIN the host then refuses,
// returns where the child was.
export function closeWithPin() {
  const current = state.currentScreen;
  if (current.name === 'pin' && current.params.text === 'pinPromptClose') return;
  const from = current.name === 'pin' ? current.params.back ?? { name: cancelTarget(), params: {} } : current;
  askPin(
    (pin) => {
      api.closeProgram(pin).catch(() => showScreen(from.name, from.params));
    },
    { text: 'pinPromptClose', back: from },
  );
}

export function cancelTarget() {
  return state.currentPage?.host ? 'browsing' : 'home';
}
