// The manage screen's card for a new PIN.
import { el } from '../el.js';
import { tr } from '../i18n.js';
import { api } from '../bridge.js';
import { asParent, replaceHeldPin } from '../held-pin.js';
import { icon } from '../icons.js';
import { showScreen, unsavedWhen } from '../screen-state.js';
import { policy } from './manage-parts.js';

const newPinField = (id) =>
  el('input', { type: 'password', inputmode: 'numeric', autocomplete: 'new-password', maxlength: '8', id, required: true });

export function pinCard({ messages, message }) {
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

