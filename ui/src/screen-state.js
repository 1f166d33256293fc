// Screen state and navigation. Every render rebuilds the current screen from
// the few values below; nothing of the old screen is kept. The screens import
// this module and it imports none of them: app.js hands it the builders.
import { api } from './bridge.js';

export const state = {
  snapshot: { sites: [], hasPin: false, language: null, lockedSeconds: 0, requestCount: 0, kioskOnDesktop: false, policy: null, allowance: null },
  currentScreen: { name: 'home', params: {} },
  currentPage: null, // { url, host, loading } of the content view, or null
  // { version, status: 'ready' | 'installing' | 'failed', phase: 'downloading' | 'installing', percent }, or null
  updateBanner: null,
  // The tile the child opened last, { domain, keyboard }; `keyboard` when it
  // was pressed with a key rather than a pointer.
  openedTile: null,
  // Home puts the focus back on this tile, once; the home screen takes it.
  returnToTile: null,
  // A site opened from the keyboard gets the keyboard focus when its first
  // page has loaded.
  focusContentOnLoad: false,
  // Where home puts the focus when it is not a returned tile: "first" (the
  // first tile, after Done), "parent" (back from the PIN prompt), or null.
  homeFocus: null,
  // The refused page a parent is adding from the blocked card, { url, host },
  // and once added, `site`, the new site: Done opens one of them.
  resume: null,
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

// `text` names the prompt's explanation and `action` its button's words;
// `back` is the screen that Cancel returns to, by default the cancel target.
export function askPin(then, { text, action, back } = {}) {
  showScreen('pin', { then, text, action, back });
}

// Done on the manage screen. A parent who came from the blocked card and
// added a site sends the child on: to the refused page, now allowed, or
// else to the new site's start. Otherwise home, the focus on the first tile.
export function leaveManage() {
  const resume = state.resume;
  state.resume = null;
  if (resume?.site) {
    state.focusContentOnLoad = false;
    state.openedTile = { domain: resume.site.domain, keyboard: false };
    state.currentPage = { url: resume.url || resume.site.url, host: resume.host || resume.site.domain, loading: true };
    showScreen('browsing');
    const open = (url) => api.openSite(url);
    (resume.url ? open(resume.url).catch(() => open(resume.site.url)) : open(resume.site.url)).catch(() => {
      state.currentPage = null;
      state.homeFocus = 'first';
      showScreen('home');
    });
    return;
  }
  state.homeFocus = 'first';
  showScreen('home');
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
    { text: 'pinPromptClose', action: 'closeBrindle', back: from },
  );
}

export function cancelTarget() {
  return state.currentPage?.host ? 'browsing' : 'home';
}
