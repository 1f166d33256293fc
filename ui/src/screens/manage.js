// The parent's screen: sites, PIN, language, theme and colours. Every
// change sends the accepted PIN, which the page holds only while this screen
// is in place (held-pin.js); Done, Cancel, Escape or two minutes without
// input close the screen and forget it. Each card is a file of its own.
import { el } from '../el.js';
import { tr } from '../i18n.js';
import { api } from '../bridge.js';
import { asParent } from '../held-pin.js';
import { mark } from '../mark.js';
import { closeParentScreen, focusSoon, leaveManage, onEscape, state } from '../screen-state.js';
import { brandFooter, messageLines } from './parts.js';
import { policy } from './manage-parts.js';
import { allowanceCard } from './allowance-card.js';
import { languageCard } from './language-card.js';
import { pinCard } from './pin-card.js';
import { requestsCard } from './requests-card.js';
import { sitesCard } from './sites-card.js';
import { skinCard } from './skin-card.js';
import { themeCard } from './theme-card.js';

// A policy file that is there but not used, so that whoever set it up sees
// why on the screen they will look at.
function policyProblem() {
  const { ignored = null, invalid = null } = policy() ?? {};
  if (ignored) return el('p', { class: 'card policy-problem', role: 'status' }, tr('policyIgnored', { reason: ignored }));
  if (invalid) return el('p', { class: 'card policy-problem', role: 'status' }, tr('policyInvalid', { reason: invalid }));
  return null;
}

// `message` is a status text (a string, or text and name parts); it shows in
// the card the change came from. `keep` names that card ("pin", "language",
// "theme", "skin"): after the redraw it is scrolled into view and its control
// takes the focus, instead of the page starting again at the top.
export function manageScreen({ address = '', message = '', keep = '' } = {}) {
  const messages = messageLines();
  const screen = el('main', { class: 'screen' });
  const parts = { address, messages, screen };
  const requests = requestsCard({ ...parts, keep });
  const sites = sitesCard({ ...parts, message: keep === 'pin' || keep === 'allowance' ? '' : message });
  const pinPart = pinCard({ ...parts, message: keep === 'pin' ? message : '' });
  const cards = {
    pin: pinPart,
    allowance: allowanceCard({ ...parts, message: keep === 'allowance' ? message : '' }),
    language: languageCard(parts),
    theme: themeCard(),
    skin: skinCard(parts),
  };
  // append would show a left-out part (null) as the text "null".
  const shown = (...parts) => parts.filter((part) => part !== null && part !== undefined && part !== false);
  screen.append(
    ...shown(
      el(
        'header',
        { class: 'top' },
        el('div', { class: 'logo-row' }, mark(36), el('h1', {}, tr('manageTitle'))),
        el(
          'div',
          { class: 'top-actions' },
          el('button', { class: 'secondary', onclick: () => closeParentScreen() }, tr('cancel')),
          el('button', { class: 'primary', onclick: leaveManage }, tr('done')),
        ),
      ),
      policyProblem(),
      requests,
      sites.card,
      pinPart.card,
      cards.allowance.card,
      cards.language.card,
      cards.theme.card,
      cards.skin.card,
      el('p', { class: 'muted limit' }, tr('honestLimit')),
      // Kiosk mode on a desktop: its keys and menus reach past the window.
      state.snapshot.kioskOnDesktop === true && el('p', { class: 'muted limit', role: 'note' }, tr('kioskOnDesktop')),
      // The parent is here already: the PIN this screen holds opens the page.
      brandFooter(() => asParent((pin) => api.openSandpiper(pin)).catch(() => {})),
    ),
  );
  onEscape(() => closeParentScreen());
  const kept = cards[keep];
  if (kept) keepInView(kept);
  else if (keep !== 'requests' && sites.control) focusSoon(sites.control);
  return screen;
}

// Once the screen is in place: the card in view (as little scrolling as
// will do) and its control focused where it is.
function keepInView({ card, control }) {
  setTimeout(() => {
    if (!card.isConnected) return;
    control.focus({ preventScroll: true });
    card.scrollIntoView({ block: 'nearest' });
  }, 0);
  // A status line of the card fills in a moment later and makes it taller.
  const status = card.querySelector('.ok-msg');
  if (!status) return;
  const observer = new MutationObserver(() => {
    observer.disconnect();
    if (card.isConnected) card.scrollIntoView({ block: 'nearest' });
  });
  observer.observe(status, { childList: true });
}
