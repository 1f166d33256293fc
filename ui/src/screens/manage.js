// The parent's screen: sites, PIN, language, theme and colours. Every
// change sends the accepted PIN, which the page holds only while this screen
// is in place (held-pin.js); Done, Cancel, Escape or two minutes without
// input close the screen and forget it.
import { el } from '../el.js';
import { RTL_LANGUAGES, allLocales, chooseLanguage, tr } from '../i18n.js';
import { api } from '../bridge.js';
import { asParent, replaceHeldPin } from '../held-pin.js';
import { mark } from '../mark.js';
import { SKINS, currentSkin, setSkin, setThemeChoice, storedTheme } from '../appearance.js';
import { tileColourClass, tileLetter } from '../tile-colour.js';
import { icon } from '../icons.js';
import { closeParentScreen, focusSoon, keepSnapshot, leaveManage, onEscape, showScreen, state, unsavedWhen } from '../screen-state.js';
import { requestCountShown, showRequestCount } from '../request-count.js';
import { blanks, brandFooter, breakableDomain, hostText, messageLines, textWithHost, textWithName } from './parts.js';
import { allowanceCard } from './allowance-card.js';

// Asks before a site goes, in a dialog of the page's own (translated, and
// styled like the rest). Resolves true when the parent confirms; on Cancel
// or Escape the focus returns to the Remove button that asked.
function confirmRemoval(site, button, screen) {
  return new Promise((resolve) => {
    const title = el('h2', { id: 'remove-title' }, textWithName('removeConfirm', site.name));
    const dialog = el(
      'dialog',
      { class: 'confirm', 'aria-labelledby': 'remove-title', 'aria-describedby': 'remove-text' },
      title,
      el('p', { id: 'remove-text' }, tr('removeConfirmText')),
      el(
        'div',
        { class: 'row' },
        el('button', { class: 'secondary', autofocus: true, onclick: () => dialog.close('cancel') }, tr('cancel')),
        el('button', { class: 'primary', onclick: () => dialog.close('remove') }, tr('remove')),
      ),
    );
    dialog.addEventListener('close', () => {
      const confirmed = dialog.returnValue === 'remove';
      dialog.remove();
      if (!confirmed && button.isConnected) button.focus();
      resolve(confirmed);
    });
    screen.append(dialog);
    dialog.showModal();
  });
}

// What the computer's administrator set (null without a policy file).
const policy = () => state.snapshot.policy ?? null;
const setByPolicy = (site) => policy()?.sites?.includes(site.domain) === true;

// A site of the policy: a lock and who set it, in place of Remove.
function lockedMark() {
  return el('span', { class: 'muted small policy-lock' }, icon('lock'), tr('policySite'));
}

// One row per site in the parent's list, from a blank row of its colour.
function rowMaker(remove) {
  const blankRow = blanks((colour) =>
    el(
      'li',
      {},
      el('span', { class: `tile-letter small ${colour}`, 'aria-hidden': 'true' }),
      el('span', { class: 'grow' }, el('strong', { dir: 'auto' }), el('br'), el('span', { class: 'muted domain', dir: 'ltr' })),
      el('button', { class: 'secondary small' }, tr('remove')),
    ),
  );
  return (site) => {
    const row = blankRow(tileColourClass(site.domain));
    const [letter, text, button] = row.children;
    letter.textContent = tileLetter(site.name, site.domain);
    text.firstChild.textContent = site.name;
    text.lastChild.textContent = breakableDomain(site.shown || site.domain);
    if (site.coded === true) text.append(codedNote());
    if (setByPolicy(site)) {
      button.replaceWith(lockedMark());
      return row;
    }
    button.setAttribute('aria-label', tr('removeSite', { name: site.name }));
    button.addEventListener('click', () => remove(site, button));
    return row;
  };
}

// Said under a domain shown in its coded form, for the parent alone.
const codedNote = () => el('span', { class: 'muted coded-note' }, tr('codedDomainNote'));

function sitesCard({ address, messages, message, screen }) {
  const addressField = el('input', {
    id: 'addr',
    value: address,
    dir: 'auto',
    autocomplete: 'off',
    spellcheck: 'false',
    placeholder: tr('siteAddressExample'),
    required: true,
  });
  const nameField = el('input', { id: 'name', dir: 'auto', maxlength: '40', autocomplete: 'off' });
  const addError = messages.errorLine();
  const status = messages.statusLine(message);

  async function add(event) {
    event.preventDefault();
    if (messages.reportEmpty(addError, [[addressField, 'error_address_empty']])) return;
    try {
      const site = await asParent((pin) => api.addSite(pin, nameField.value, addressField.value));
      // Added from the blocked card: Done sends the child on.
      if (state.resume && site && typeof site.url === 'string') state.resume.site = site;
      keepSnapshot(await api.getState());
      showScreen('manage', { message: textWithName('siteAdded', site?.name) });
    } catch (failure) {
      await messages.showFailure(addError, failure);
    }
  }

  async function remove(site, button) {
    if (!(await confirmRemoval(site, button, screen))) return;
    try {
      await asParent((pin) => api.removeSite(pin, site.domain));
      keepSnapshot(await api.getState());
      showScreen('manage');
    } catch (failure) {
      await messages.showFailure(status, failure);
    }
  }

  const { sites } = state.snapshot;
  // A locked list takes no additions here; the parent is told why.
  const locked = policy()?.localSites === false;
  const list =
    sites.length > 0
      ? el('ul', { class: 'site-list' }, sites.map(rowMaker(remove)))
      : !locked && el('p', { class: 'muted' }, tr('noSitesManage'));

  const form = locked
    ? el('p', { class: 'muted policy-note', role: 'note' }, icon('lock'), tr('listLocked'))
    : el(
        'form',
        { class: 'add-form', novalidate: true, onsubmit: add },
        el('div', { class: 'field grow' }, el('label', { for: 'addr' }, tr('siteAddress')), addressField),
        el('div', { class: 'field' }, el('label', { for: 'name' }, tr('siteName')), nameField),
        el('button', { class: 'primary', type: 'submit' }, tr('addSite')),
      );
  const card = el('section', { class: 'card' }, el('p', {}, tr('manageText')), form, addError, status, list);
  // A site typed but not added; an address the screen opened with is not
  // the parent's edit.
  if (!locked) unsavedWhen(() => addressField.value !== address || nameField.value !== '');
  return { card, control: locked ? null : address ? nameField : addressField };
}

// "today", "yesterday" or a date, in the page's language.
function whenText(seconds) {
  const language = document.documentElement.lang || 'en';
  const then = new Date(seconds * 1000);
  const dayOf = (date) => new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
  const days = Math.round((dayOf(new Date()) - dayOf(then)) / 86400000);
  if (days === 0 || days === 1) return new Intl.RelativeTimeFormat(language, { numeric: 'auto' }).format(-days, 'day');
  return new Intl.DateTimeFormat(language, { dateStyle: 'medium' }).format(then);
}

// The child's requests, newest first, once the host has listed them; the
// card stays hidden while there are none. Add fills the add form as the
// blocked card's "Parent: add this site" does; a site added answers the
// request in the host.
function requestsCard({ messages, keep }) {
  const card = el('section', { class: 'card requests', hidden: true, 'aria-labelledby': 'requests-title' });
  const status = messages.errorLine();
  const again = () => {
    api.getState().then(keepSnapshot, () => {});
    showScreen('manage', { keep: 'requests' });
  };
  const dismiss = (domain) => async () => {
    try {
      await asParent((pin) => api.dismissRequest(pin, domain));
    } catch (failure) {
      await messages.showFailure(status, failure);
      return;
    }
    again();
  };
  async function dismissAll() {
    try {
      await asParent((pin) => api.dismissAllRequests(pin));
    } catch (failure) {
      await messages.showFailure(status, failure);
      return;
    }
    again();
  }
  const row = (request) => {
    const shown = String(request.shown || request.domain);
    const when = whenText(Number(request.last) || 0);
    return el(
      'li',
      {},
      el(
        'span',
        { class: 'grow' },
        el('strong', {}, hostText(shown)),
        request.coded === true && codedNote(),
        el('br'),
        el('span', { class: 'muted' }, request.from ? [textWithHost('requestFrom', request.from, 'site'), ' \u00B7 '] : null, when),
      ),
      el(
        'button',
        { class: 'primary small', 'aria-label': tr('requestAddSite', { host: shown }), onclick: () => showScreen('manage', { address: shown }) },
        tr('requestAdd'),
      ),
      el('button', { class: 'secondary small', 'aria-label': tr('requestDismissSite', { host: shown }), onclick: dismiss(request.domain) }, tr('requestDismiss')),
    );
  };
  const countShown = el('input', { type: 'checkbox', id: 'request-count', checked: requestCountShown(), onchange: (event) => showRequestCount(event.target.checked) });
  asParent((pin) => api.listRequests(pin)).then(
    (list) => {
      if (!card.isConnected || !Array.isArray(list) || list.length === 0) return;
      const dismissAllButton = el('button', { class: 'secondary small', onclick: dismissAll }, tr('requestsDismissAll'));
      card.append(
        el('div', { class: 'requests-head' }, el('h2', { id: 'requests-title' }, tr('requestsTitle')), dismissAllButton),
        el('ul', { class: 'site-list request-list' }, list.map(row)),
        status,
        el('div', { class: 'check' }, countShown, el('label', { for: 'request-count' }, tr('requestsCountShown'))),
      );
      card.hidden = false;
      if (keep === 'requests') (card.querySelector('li button') ?? dismissAllButton).focus();
    },
    () => {}, // a parent who cannot see the list still has every other card
  );
  return card;
}

const newPinField = (id) =>
  el('input', { type: 'password', inputmode: 'numeric', autocomplete: 'new-password', maxlength: '8', id, required: true });

function pinCard({ messages, message }) {
  const first = newPinField('newpin');
  const second = newPinField('newpin2');
  const error = messages.errorLine();
  const status = messages.statusLine(message);
  async function change(event) {
    event.preventDefault();
    if (messages.reportEmpty(error, [[first, 'error_pin_format'], [second, 'error_pin_format']])) return;
    if (first.value !== second.value) {
      messages.show(error, tr('pinMismatch'));
      return;
    }
    const newPin = first.value;
    try {
      await asParent((pin) => api.changePin(pin, newPin));
      replaceHeldPin(newPin);
      showScreen('manage', { message: tr('pinChanged'), keep: 'pin' });
    } catch (failure) {
      await messages.showFailure(error, failure);
    }
  }
  // A PIN the administrator set is changed only there; under a broken
  // policy, which might have set one, not at all until it is fixed.
  if (policy()?.pin === true) {
    const why = policy().invalid ? 'pinBrokenPolicy' : 'pinByPolicy';
    const note = el('p', { class: 'muted policy-note', role: 'note' }, icon('lock'), tr(why));
    return { card: el('section', { class: 'card' }, el('h2', {}, tr('changePinTitle')), note), control: note };
  }
  // A new PIN typed but not set.
  unsavedWhen(() => first.value !== '' || second.value !== '');
  const card = el(
    'section',
    { class: 'card' },
    el('h2', {}, tr('changePinTitle')),
    el(
      'form',
      { class: 'add-form', novalidate: true, onsubmit: change },
      el('div', { class: 'field' }, el('label', { for: 'newpin' }, tr('newPin')), first),
      el('div', { class: 'field' }, el('label', { for: 'newpin2' }, tr('newPinRepeat')), second),
      el('button', { class: 'secondary', type: 'submit' }, tr('changePin')),
    ),
    error,
    status,
  );
  return { card, control: first };
}

// Choice buttons of our own, one pressed, in a group named by the card's
// heading: drawn like the rest of the page in both themes, and complete
// from the keyboard and for screen readers. `options` are [value, label,
// extra attributes]; `pick` gets the value of the button pressed.
function choiceGroup({ id, titleId, current, options, pick }) {
  const buttons = options.map(([value, label, attributes = {}]) =>
    el(
      'button',
      { class: 'choice', 'data-value': value, 'aria-pressed': value === current ? 'true' : 'false', onclick: () => pick(value), ...attributes },
      label,
    ),
  );
  const group = el('div', { id, class: 'choices', role: 'group', 'aria-labelledby': titleId }, buttons);
  return { group, control: buttons.find((b) => b.getAttribute('aria-pressed') === 'true') ?? buttons[0] };
}

function languageCard() {
  const stored = state.snapshot.language;
  async function pick(value) {
    const language = value || null;
    try {
      await asParent((pin) => api.setLanguage(pin, language));
      keepSnapshot(await api.getState());
    } catch {
      return; // the texts stay as they were
    }
    chooseLanguage(state.snapshot.language);
    showScreen('manage', { keep: 'language' });
  }
  // Each language's name is marked as written in that language, so that it
  // is read out and shaped as such.
  const { group, control } = choiceGroup({
    id: 'lang',
    titleId: 'lang-title',
    current: allLocales().some(({ code }) => code === stored) ? stored : '',
    options: [
      ['', tr('languageAuto')],
      ...allLocales().map(({ code, name }) => [code, name, { lang: code, dir: RTL_LANGUAGES.has(code) && 'rtl' }]),
    ],
    pick,
  });
  const card = el('section', { class: 'card' }, el('h2', { id: 'lang-title' }, tr('languageTitle')), group);
  return { card, control };
}

function themeCard() {
  // A theme is the root's attributes alone: the screen is not rebuilt, so
  // it keeps its scroll place and the focus stays on the button pressed.
  const pick = (value) => {
    setThemeChoice(value);
    for (const button of group.querySelectorAll('.choice')) {
      button.setAttribute('aria-pressed', button.dataset.value === value ? 'true' : 'false');
    }
  };
  const { group, control } = choiceGroup({
    id: 'theme',
    titleId: 'theme-title',
    current: storedTheme() ?? '',
    options: [
      ['', tr('themeAuto')],
      ['light', tr('themeLightOption')],
      ['dark', tr('themeDarkOption')],
    ],
    pick,
  });
  const card = el('section', { class: 'card' }, el('h2', { id: 'theme-title' }, tr('appearanceTitle')), group);
  return { card, control };
}

function skinCard() {
  const current = currentSkin();
  const pick = (key) => () => {
    setSkin(key);
    showScreen('manage', { keep: 'skin' });
  };
  const swatches = SKINS.map((skin) =>
    el(
      'button',
      { class: 'swatch', 'aria-pressed': skin.key === current ? 'true' : 'false', onclick: pick(skin.key) },
      el('span', {
        class: 'swatch-dot',
        'aria-hidden': 'true',
        style: `background:linear-gradient(135deg, ${skin.main} 50%, ${skin.accent} 50%)`,
      }),
      tr(`skin_${skin.key}`),
    ),
  );
  const card = el(
    'section',
    { class: 'card' },
    el('h2', {}, tr('skinTitle')),
    el('div', { class: 'swatches', role: 'group', 'aria-label': tr('skinTitle') }, swatches),
  );
  return { card, control: swatches[SKINS.findIndex((skin) => skin.key === current)] ?? swatches[0] };
}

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
