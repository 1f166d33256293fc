// The PIN prompt in front of everything a parent may change.
import { el } from '../el.js';
import { tr } from '../i18n.js';
import { api } from '../bridge.js';
import { icon } from '../icons.js';
import { cancelTarget, focusSoon, showScreen, whenLeft } from '../screen-state.js';
import { messageLines } from './parts.js';

export function pinScreen({ then, text = 'pinPromptText', back } = {}) {
  const field = el('input', { type: 'password', inputmode: 'numeric', autocomplete: 'off', maxlength: '8', id: 'pin', required: true });
  const messages = messageLines();
  const error = messages.errorLine();

  async function submit(event) {
    event.preventDefault();
    if (messages.reportEmpty(error, [[field, 'error_pin_format']])) return;
    const pin = field.value;
    try {
      await api.checkPin(pin);
    } catch (failure) {
      // A failed try starts the next one clean.
      field.value = '';
      field.focus();
      await messages.showFailure(error, failure);
      return;
    }
    then(pin);
  }

  const cancel = () => (back ? showScreen(back.name, back.params) : showScreen(cancelTarget()));

  // Escape is Cancel, wherever the focus is on this screen.
  const onKey = (event) => {
    if (event.key !== 'Escape' || event.defaultPrevented || event.isComposing) return;
    event.preventDefault();
    cancel();
  };
  document.addEventListener('keydown', onKey);
  whenLeft(() => document.removeEventListener('keydown', onKey));

  focusSoon(field);
  return el(
    'main',
    { class: 'screen center' },
    el(
      'form',
      { class: 'card narrow', novalidate: true, onsubmit: submit },
      el('span', { class: 'big-icon' }, icon('lock')),
      el('h1', {}, tr('pinPromptTitle')),
      el('p', {}, tr(text)),
      el('label', { for: 'pin' }, tr('pinLabel')),
      field,
      error,
      el(
        'div',
        { class: 'row' },
        el('button', { class: 'secondary', type: 'button', onclick: cancel }, tr('cancel')),
        el('button', { class: 'primary', type: 'submit' }, tr('unlock')),
      ),
    ),
  );
}
