// The manage screen's card for the saved sites: the add form, and the list
// with Remove (or the lock of a site the administrator set).
import { el } from '../el.js';
import { tr } from '../i18n.js';
import { api } from '../bridge.js';
import { asParent } from '../held-pin.js';
import { tileColourClass, tileLetter } from '../tile-colour.js';
import { icon } from '../icons.js';
import { refreshSnapshot, resumeWithSite, showScreen, state, unsavedWhen } from '../screen-state.js';
import { blanks, breakableDomain, textWithName } from './parts.js';
import { codedNote, policy } from './manage-parts.js';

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

export function sitesCard({ address, messages, message, screen }) {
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
      resumeWithSite(site);
      await refreshSnapshot();
      showScreen('manage', { message: textWithName('siteAdded', site?.name) });
    } catch (failure) {
      await messages.showFailure(addError, failure);
    }
  }

  async function remove(site, button) {
    if (!(await confirmRemoval(site, button, screen))) return;
    try {
      await asParent((pin) => api.removeSite(pin, site.domain));
      await refreshSnapshot();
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

