// Screen state and navigation. Every render rebuilds the current screen from
// the few values below; nothing of the old screen is kept. The screens import
// this module and it imports none of them: app.js hands it the builders.
import { api } from './bridge.js';
import { forgetPin, holdPin, pinHeld } from './held-pin.js';

export const state = {
  snapshot: { sites: [], hasPin: false, language: null, lockedSeconds: 0, requestCount: 0, kioskOnDesktop: false, policy: null, allowance: null },
  currentScreen: { name: 'home', params: {} },
  currentPage: null, // { url, host, loading } of the content view, or null
  // { version, status: 'ready' | 'installing' | 'failed', phase: 'downloading' | 'installing', percent }, or null
  updateBanner: null,
  // The tile the child opened last, { domain, keyboard }; `keyboard` when it
  // was pressed with a key rather than a pointer.
  openedTile: null,
  // Where the next screen drawn puts the keyboard focus, once: "tile" (back
  // on `openedTile`, on the way home), "first" (the first tile, after Done),
  // "parent" (the parent's button, back from the PIN prompt or a parent's
  // screen), or null. Set by showScreen and taken by the screen (takeFocus).
  nextFocus: null,
  // A site opened from the keyboard gets the keyboard focus when its first
  // page has loaded.
  focusContentOnLoad: false,
  // The refused page a parent is adding from the blocked card, { url, host },
  // and once added, `site`, the new site: Done opens one of them.
  resume: null,
  // A tile was tapped and the host has not yet said how its site goes: the
  // home screen stays as it is until the host's first word (its page, or a
  // card), since a screen drawn anew while the site loads holds the load
  // back. The host speaks within a moment (kSiteShowWait).
  opening: false,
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

// How the screen in place tells whether it holds edits not yet saved: each
// check answers true when its part of the screen does.
let unsavedChecks = [];

export function unsavedWhen(check) {
  unsavedChecks.push(check);
}

const hasUnsaved = () => unsavedChecks.some((check) => check());

export function render() {
  const stops = leaving;
  leaving = [];
  unsavedChecks = [];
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

// The screens that work with the parent's accepted PIN: the manage screen,
// and the time-over screen while it offers the parent's choices.
const needsPin = (name, params) => name === 'manage' || (name === 'timeover' && params.choices === true);

// Where Cancel on the screen opened with the PIN goes: where the child was.
let parentBack = null;

// `focus`, when given, is where the new screen puts the keyboard (see
// `nextFocus`).
export function showScreen(name, params = {}, { focus } = {}) {
  // While today's time is used up, home and the toolbar (the host has
  // emptied the content view) give way to the screen that says so.
  if ((name === 'home' || name === 'browsing') && state.snapshot.allowance?.over === true) name = 'timeover';
  if (needsPin(name, params)) {
    // An answer that arrives after the screen closed opens nothing again.
    if (!pinHeld()) return;
  } else {
    // Leaving the parent's screens forgets the PIN, whichever way.
    forgetPin();
    parentBack = null;
    state.resume = null;
  }
  if (focus !== undefined) state.nextFocus = focus;
  state.currentScreen = { name, params };
  state.opening = false;
  render();
}

// A place to return to, { name, params, focus }: where Cancel goes.
export function goBackTo(place) {
  showScreen(place.name, place.params, { focus: place.focus });
}

// The focus meant for the screen being drawn, if it is one of `kinds`;
// taken once, so that a later redraw leaves the focus where it is.
export function takeFocus(...kinds) {
  const focus = state.nextFocus;
  if (!kinds.includes(focus)) return null;
  state.nextFocus = null;
  return focus;
}

// Opens `name` (a screen that needs the PIN) with the PIN the host has just
// accepted; `back` is where the child was, where Cancel returns.
export function openWithPin(pin, name, params, back) {
  holdPin(pin, { screen: name, onIdle: () => closeParentScreen({ idle: true }) });
  parentBack = back;
  showScreen(name, params);
}

// Closes the screen opened with the PIN and forgets the PIN. Cancel and
// Escape go back where the child was, changing nothing more. After a while
// without input nobody is there: the manage screen gives way to home (the
// site behind it, if any, is closed) and the parent's choices to the
// time-over screen, with a calm line saying why, and saying so when edits
// not yet saved were left unsaved.
export function closeParentScreen({ idle = false } = {}) {
  const { name, params } = state.currentScreen;
  if (!needsPin(name, params)) return;
  const over = state.snapshot.allowance?.over === true;
  let to = parentBack ?? { name: 'home', params: {} };
  // Nobody there, or today's time used up meanwhile: the child's resting screen.
  if (idle || over) to = over || name === 'timeover' ? { name: 'timeover', params: {} } : { name: 'home', params: {} };
  if (to.name === 'home' && state.currentPage) {
    state.currentPage = null;
    state.focusContentOnLoad = false;
    api.navigate('home').catch(() => {});
  }
  if (to.name !== 'home' && to.name !== 'timeover') {
    goBackTo(to);
    return;
  }
  // Back on the child's screen, the keyboard starts where the parent began.
  const notice = idle ? [name === 'manage' ? 'parentClosedIdle' : 'timeChoicesClosedIdle'] : [];
  if (idle && hasUnsaved()) notice.push('parentUnsavedLost');
  showScreen(to.name, { notice }, { focus: 'parent' });
}

export function keepSnapshot(snapshot) {
  state.snapshot = snapshot;
}

// The one way to a fresh snapshot after a change: awaited before the screen
// that shows the change is drawn. Resolves to the new snapshot, or null when
// the host cannot say (the old one stays).
export async function refreshSnapshot() {
  try {
    const snapshot = await api.getState();
    keepSnapshot(snapshot);
    return snapshot;
  } catch {
    return null;
  }
}

// The host's word on the daily time, which it sends as an event.
export function keepAllowance(allowance) {
  state.snapshot = { ...state.snapshot, allowance };
}

// The content view's page as the host last reported it, or null.
export function setCurrentPage(page) {
  state.currentPage = page;
}

// A parent adds the refused page `{ url, host }` from the blocked card:
// Done then sends the child on (leaveManage).
export function resumeAfterAdding(page) {
  state.resume = page;
}

// The site the parent added while a refused page waits for it.
export function resumeWithSite(site) {
  if (state.resume && site && typeof site.url === 'string') state.resume = { ...state.resume, site };
}

export function setBanner(banner) {
  state.updateBanner = banner;
  if (state.currentScreen.name === 'home') render();
}

// Escape does `act` wherever the focus is on the screen in place, unless
// something on it has used the key already: a dialog of the screen, a
// drop-down list, text being composed.
export function onEscape(act) {
  const onKey = (event) => {
    if (event.key !== 'Escape' || event.defaultPrevented || event.isComposing) return;
    if (event.target instanceof Element && event.target.closest('dialog[open], select, [aria-expanded="true"]')) return;
    event.preventDefault();
    act();
  };
  document.addEventListener('keydown', onKey);
  whenLeft(() => document.removeEventListener('keydown', onKey));
}

// Focus once the new screen is in the document (after the current task),
// unless another render has replaced it meanwhile.
export function focusSoon(element) {
  setTimeout(() => {
    if (element.isConnected) element.focus();
  }, 0);
}

// Opens an address in the content view and shows the toolbar with its
// spinner; a refusal leads to the blocked card for `host`. The host is asked
// first and the toolbar drawn after: from the home screen, once the host
// reports the site's page (see `opening`); from a card, at once. `orElse` is
// an address to try when the first is refused; `failed`, when given, decides
// where a refusal leads instead.
function openInContent(url, host, { fromHome = false, orElse = null, failed = null } = {}) {
  state.currentPage = { url, host, loading: true };
  const opened = api.openSite(url).catch((error) => (orElse ? api.openSite(orElse) : Promise.reject(error)));
  if (fromHome) state.opening = true;
  else showScreen('browsing');
  opened.catch(async (error) => {
    // Nothing was opened, so there is no page to go back to.
    state.currentPage = null;
    state.opening = false;
    if (failed) {
      failed(error);
      return;
    }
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
  openInContent(site.url, site.domain, { fromHome: state.currentScreen.name === 'home' });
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
  showScreen('home', {}, { focus: 'tile' });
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
  const toHome = () => showScreen('home', {}, { focus: 'first' });
  if (resume?.site) {
    state.focusContentOnLoad = false;
    state.openedTile = { domain: resume.site.domain, keyboard: false };
    openInContent(resume.url || resume.site.url, resume.host || resume.site.domain, {
      orElse: resume.url ? resume.site.url : null,
      failed: toHome,
    });
    return;
  }
  toHome();
}

// In kiosk mode closing the window waits for the parent's PIN; the host ends
// the program once it has checked it. Cancel, or a PIN the host then refuses,
// returns where the child was.
export function closeWithPin() {
  const current = state.currentScreen;
  if (current.name === 'pin' && current.params.text === 'pinPromptClose') return;
  // From a screen opened with the PIN, Cancel returns where the child was:
  // the prompt forgets the PIN that screen held.
  let from = current;
  if (current.name === 'pin') from = current.params.back ?? { name: cancelTarget(), params: {} };
  else if (needsPin(current.name, current.params)) from = parentBack ?? { name: 'home', params: {} };
  askPin(
    (pin) => {
      api.closeProgram(pin).catch(() => goBackTo(from));
    },
    { text: 'pinPromptClose', action: 'closeBrindle', back: from },
  );
}

export function cancelTarget() {
  return state.currentPage?.host ? 'browsing' : 'home';
}
