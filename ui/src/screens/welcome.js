// First start: the parent chooses a PIN.
import { el } from '../el.js';
import { tr } from '../i18n.js';
import { api } from '../bridge.js';
import { mark } from '../mark.js';
import { focusSoon, openWithPin, refreshSnapshot } from '../screen-state.js';
import { brandFooter, messageLines, portrait } from './parts.js';

const pinField = (id) =>
  el('input', { type: 'password', inputmode: 'numeric', autocomplete: 'new-password', maxlength: '8', id, required: true });

export function welcomeScreen() {
  const first = pinField('pin1');
  const second = pinField('pin2');
  const messages = messageLines();
  const error = messages.errorLine();

  async function submit(event) {
    event.preventDefault();
    if (messages.reportEmpty(error, [[first, 'error_pin_format'], [second, 'error_pin_format']])) return;
    if (first.value !== second.value) {
      messages.show(error, tr('pinMismatch'));
      return;
    }
    const pin = first.value;
    try {
      await api.setFirstPin(pin);
      await refreshSnapshot();
      // Nowhere to go back to but the child's home.
      openWithPin(pin, 'manage', {}, { name: 'home', params: {} });
    } catch (failure) {
      await messages.showFailure(error, failure);
    }
  }

  const form = el(
    'form',
    { class: 'card narrow', novalidate: true, onsubmit: submit },
    el('div', { class: 'logo-row' }, mark(56), el('h1', {}, tr('welcomeTitle'))),
    el('p', {}, tr('welcomeText')),
    el('p', {}, tr('welcomePinText')),
    el('label', { for: 'pin1' }, tr('pinLabel')),
    first,
    el('label', { for: 'pin2' }, tr('pinRepeatLabel')),
    second,
    error,
    el('button', { class: 'primary', type: 'submit' }, tr('continue')),
  );
  focusSoon(first);
  return el('main', { class: 'screen center' }, portrait(), form, brandFooter());
}
