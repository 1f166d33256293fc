// The parent's screen: sites, PIN, language, theme and colours. The accepted
// PIN lives only in this screen's parameters and goes with every change.
import { el } from '../el.js';
import { LOCALES, chooseLanguage, tr } from '../i18n.js';
import { api } from '../bridge.js';
import { errorText } from '../errors.js';
import { mark } from '../mark.js';
import { SKINS, currentSkin, setSkin, setThemeChoice, storedTheme } from '../appearance.js';
import { tileColourClass, tileLetter } from '../tile-colour.js';
import { focusSoon, keepSnapshot, showScreen, state } from '../app.js';
import { brandFooter, domainText, errorLine, statusLine } from './parts.js';

function sitesCard(pin, address, message) {
  const addressField = el('input', {
    id: 'addr',
    value: address,
    autocomplete: 'off',
    spellcheck: 'false',
    placeholder: tr('siteAddressExample'),
    required: true,
  });
  const nameField = el('input', { id: 'name', maxlength: '40', autocomplete: 'off' });
  const addError = errorLine();
  const status = statusLine(message);

  async function add(event) {
    event.preventDefault();
    try {
      const site = await api.addSite(pin, nameField.value, addressField.value);
      keepSnapshot(await api.getState());
      showScreen('manage', { pin, message: tr('siteAdded', { name: site?.name }) });
    } catch (failure) {
      addError.textContent = await errorText(failure);
    }
  }

  async function remove(site) {
    if (!confirm(tr('removeConfirm', { name: site.name }))) return;
    try {
      await api.removeSite(pin, site.domain);
      keepSnapshot(await api.getState());
      showScreen('manage', { pin });
    } catch (failure) {
      status.textContent = await errorText(failure);
    }
  }

  const { sites } = state.snapshot;
  const list =
    sites.length > 0
      ? el(
          'ul',
          { class: 'site-list' },
          sites.map((site) =>
            el(
              'li',
              {},
              el('span', { class: `tile-letter small ${tileColourClass(site.domain)}`, 'aria-hidden': 'true' }, tileLetter(site.name, site.domain)),
              el('span', { class: 'grow' }, el('strong', {}, site.name), el('br'), el('span', { class: 'muted' }, domainText(site.domain))),
              el('button', { class: 'secondary small', onclick: () => remove(site) }, tr('remove')),
            ),
          ),
        )
      : el('p', { class: 'muted' }, tr('noSitesManage'));

  focusSoon(address ? nameField : addressField);
  return el(
    'section',
    { class: 'card' },
    el('p', {}, tr('manageText')),
    el(
      'form',
      { class: 'add-form', onsubmit: add },
      el('div', { class: 'field grow' }, el('label', { for: 'addr' }, tr('siteAddress')), addressField),
      el('div', { class: 'field' }, el('label', { for: 'name' }, tr('siteName')), nameField),
      el('button', { class: 'primary', type: 'submit' }, tr('addSite')),
    ),
    addError,
    status,
    list,
  );
}

function pinCard(pin) {
  const field = el('input', { type: 'password', inputmode: 'numeric', autocomplete: 'new-password', maxlength: '8', id: 'newpin', required: true });
  const error = errorLine();
  async function change(event) {
    event.preventDefault();
    const newPin = field.value;
    try {
      await api.changePin(pin, newPin);
      showScreen('manage', { pin: newPin, message: tr('pinChanged') });
    } catch (failure) {
      error.textContent = await errorText(failure);
    }
  }
  return el(
    'section',
    { class: 'card' },
    el('h2', {}, tr('changePinTitle')),
    el(
      'form',
      { class: 'add-form', onsubmit: change },
      el('div', { class: 'field grow' }, el('label', { for: 'newpin' }, tr('newPin')), field),
      el('button', { class: 'secondary', type: 'submit' }, tr('changePin')),
    ),
    error,
  );
}

function languageCard(pin) {
  const stored = state.snapshot.language;
  async function change(event) {
    const language = event.target.value || null;
    try {
      await api.setLanguage(pin, language);
      keepSnapshot(await api.getState());
    } catch {
      return; // the choice stays in the list and the texts stay as they were
    }
    chooseLanguage(state.snapshot.language);
    showScreen('manage', { pin });
  }
  return el(
    'section',
    { class: 'card' },
    el('h2', {}, el('label', { for: 'lang' }, tr('languageTitle'))),
    el(
      'select',
      { id: 'lang', onchange: change },
      el('option', { value: '' }, tr('languageAuto')),
      LOCALES.map(({ code, name }) => el('option', { value: code, selected: stored === code }, name)),
    ),
  );
}

function themeCard(pin) {
  const stored = storedTheme();
  const option = (value, key) => el('option', { value, selected: (stored ?? '') === value }, tr(key));
  const change = (event) => {
    setThemeChoice(event.target.value);
    showScreen('manage', { pin });
  };
  return el(
    'section',
    { class: 'card' },
    el('h2', {}, el('label', { for: 'theme' }, tr('appearanceTitle'))),
    el('select', { id: 'theme', onchange: change }, option('', 'themeAuto'), option('light', 'themeLightOption'), option('dark', 'themeDarkOption')),
  );
}

function skinCard(pin) {
  const current = currentSkin();
  const pick = (key) => () => {
    setSkin(key);
    showScreen('manage', { pin });
  };
  return el(
    'section',
    { class: 'card' },
    el('h2', {}, tr('skinTitle')),
    el(
      'div',
      { class: 'swatches', role: 'group', 'aria-label': tr('skinTitle') },
      SKINS.map((skin) =>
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
      ),
    ),
  );
}

export function manageScreen({ pin = '', address = '', message = '' } = {}) {
  return el(
    'main',
    { class: 'screen' },
    el(
      'header',
      { class: 'top' },
      el('div', { class: 'logo-row' }, mark(36), el('h1', {}, tr('manageTitle'))),
      el('button', { class: 'primary', onclick: () => showScreen('home') }, tr('done')),
    ),
    sitesCard(pin, address, message),
    pinCard(pin),
    languageCard(pin),
    themeCard(pin),
    skinCard(pin),
    el('p', { class: 'muted limit' }, tr('honestLimit')),
    brandFooter(),
  );
}
