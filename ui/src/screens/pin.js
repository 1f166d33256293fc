// The PIN prompt in front of everything a parent may change.
import { el } from '../el.js';
import { tr } from '../i18n.js';
import { api } from '../bridge.js';
import { icon } from '../icons.js';
import { errorText } from '../errors.js';
import { cancelTarget, focusSoon, showScreen } from '../app.js';
import { errorLine } from './parts.js';

export function pinScreen({ then } = {}) {
  const field = el('input', { type: 'password', inputmode: 'numeric', autocomplete: 'off', maxlength: '8', id: 'pin', required: true });
  const error = errorLine();

  async function submit(event) {
    event.preventDefault();
    const pin = field.value;
    try {
      await api.checkPin(pin);
    } catch (failure) {
      error.textContent = await errorText(failure);
      // A failed try starts the next one clean.
      field.value = '';
      field.focus();
      return;
    }
    then(pin);
  }

  focusSoon(field);
  return el(
    'main',
    { class: 'screen center' },
    el(
      'form',
      { class: 'card narrow', onsubmit: submit },
      el('span', { class: 'big-icon' }, icon('lock')),
      el('h1', {}, tr('pinPromptTitle')),
      el('p', {}, tr('pinPromptText')),
      el('label', { for: 'pin' }, tr('pinLabel')),
      field,
      error,
      el(
        'div',
        { class: 'row' },
        el('button', { class: 'secondary', type: 'button', onclick: () => showScreen(cancelTarget()) }, tr('cancel')),
        el('button', { class: 'primary', type: 'submit' }, tr('unlock')),
      ),
    ),
  );
}
