// Screen state and the render step. Every render rebuilds the current screen
// from the few values below; nothing of the old screen is kept.
import { api } from './bridge.js';
import { welcomeScreen } from './screens/welcome.js';
import { homeScreen } from './screens/home.js';
import { toolbarScreen } from './screens/toolbar.js';
import { blockedScreen } from './screens/blocked.js';
import { pinScreen } from './screens/pin.js';
import { manageScreen } from './screens/manage.js';

export const state = {
  snapshot: { sites: [], hasPin: false, language: null, lockedSeconds: 0 },
  currentScreen: { name: 'home', params: {} },
  currentPage: null, // { url, host, loading } of the content view, or null
  updateBanner: null, // { version, status: 'ready' | 'installing' | 'failed' }, or null
};

const BUILDERS = {
  welcome: welcomeScreen,
  home: homeScreen,
  browsing: toolbarScreen,
  blocked: blockedScreen,
  pin: pinScreen,
  manage: manageScreen,
};

export function render() {
  const browsing = state.currentScreen.name === 'browsing';
  document.body.classList.toggle('toolbar-only', browsing);
  // Sent on every render, even when unchanged; the host lays out the views.
  api.showInterface(!browsing).catch(() => {});
  const screen = BUILDERS[state.currentScreen.name](state.currentScreen.params);
  document.getElementById('app').replaceChildren(screen);
}

export function showScreen(name, params = {}) {
  state.currentScreen = { name, params };
  render();
}

export function keepSnapshot(snapshot) {
  state.snapshot = snapshot;
}

// Focus once the new screen is in the document (after the current task),
// unless another render has replaced it meanwhile.
export function focusSoon(element) {
  setTimeout(() => {
    if (element.isConnected) element.focus();
  }, 0);
}

export function openTile(site) {
  state.currentPage = { url: site.url, host: site.domain, loading: true };
  showScreen('browsing');
  api.openSite(site.url).catch(() => {
    // Nothing was opened, so there is no page to go back to.
    state.currentPage = null;
    showScreen('blocked', { host: site.domain });
  });
}

export async function goHome() {
  state.currentPage = null;
  try {
    await api.navigate('home');
  } catch {
    return; // the screen stays as it was
  }
  showScreen('home');
}

export function askPin(then) {
  showScreen('pin', { then });
}

export function cancelTarget() {
  return state.currentPage?.host ? 'browsing' : 'home';
}

export function onPageEvent(payload) {
  if (!payload || typeof payload !== 'object' || payload.url === 'about:blank') return;
  if (state.currentScreen.name === 'home') return;
  state.currentPage = { url: String(payload.url ?? ''), host: String(payload.host ?? ''), loading: payload.loading === true };
  if (state.currentScreen.name === 'browsing') render();
}

export function onBlockedEvent(payload) {
  const name = state.currentScreen.name;
  if (name === 'browsing' || name === 'blocked') showScreen('blocked', { host: String(payload ?? '') });
}

export function setBanner(banner) {
  state.updateBanner = banner;
  if (state.currentScreen.name === 'home') render();
}
