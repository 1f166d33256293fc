// The PIN prompt in front of everything a parent may change.
import { el } from '../el.js';
import { tr } from '../i18n.js';
import { api } from '../bridge.js';
import { icon } from '../icons.js';
import { cancelTarget, focusSoon, goBackTo, onEscape, refreshSnapshot, showScreen, whenLeft } from '../screen-state.js';
import { messageLines } from './parts.js';

// `text` explains what the PIN is for and `action` names the button by what
// it does ("Close Brindle"); by default it unlocks the parent's screen.
export function pinScreen({ then, text = 'pinPromptText', action = 'unlock', back } = {}) {
  const field = el('input', {
    type: 'password',
    inputmode: 'numeric',
    autocomplete: 'off',
    maxlength: '8',
    id: 'pin',
    required: true,
    'aria-describedby': 'pin-error',
  });
  const submitButton = el('button', { class: 'primary', type: 'submit' }, tr(action));
  const messages = messageLines();
  const error = messages.errorLine();
  error.id = 'pin-error';

  // During a lock-out the field and the button rest, with the countdown in
  // the error line as the reason; they wake when it ends.
  const rest = (resting) => {
    field.disabled = resting;
    submitButton.disabled = resting;
    if (!resting) focusSoon(field);
  };
  const restUntilCountEnds = () => {
    rest(true);
    const observer = new MutationObserver(() => {
      if (error.textContent !== '') return;
      observer.disconnect();
      rest(false);
    });
    observer.observe(error, { childList: true, characterData: true, subtree: true });
    whenLeft(() => observer.disconnect());
  };

  async function submit(event) {
    event.preventDefault();
    if (field.disabled) return;
    if (messages.reportEmpty(error, [[field, 'error_pin_format']])) return;
    const pin = field.value;
    try {
      await api.checkPin(pin);
    } catch (failure) {
      // A failed try starts the next one clean.
      field.value = '';
      field.focus();
      await messages.showFailure(error, failure);
      if (failure === 'pin_locked') {
        restUntilCountEnds();
      } else if (failure === 'pin_wrong') {
        // Before the last try, say what it would bring.
        const snapshot = await refreshSnapshot();
        if (snapshot?.pinTriesLeft === 1 && error.isConnected) {
          messages.show(error, [tr('error_pin_wrong'), ' ', tr('pinOneTryLeft')]);
        }
      }
      return;
    }
    then(pin);
  }

  const cancel = () => (back ? goBackTo(back) : showScreen(cancelTarget()));

  // Escape is Cancel, wherever the focus is on this screen.
  onEscape(cancel);

  focusSoon(field);
  // Opened during a lock-out, the prompt rests from the start.
  refreshSnapshot().then(async (snapshot) => {
    if (!(Number(snapshot?.lockedSeconds) > 0) || !field.isConnected || field.disabled) return;
    await messages.showFailure(error, 'pin_locked');
    restUntilCountEnds();
  });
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
      el('div', { class: 'row' }, el('button', { class: 'secondary', type: 'button', onclick: cancel }, tr('cancel')), submitButton),
    ),
  );
}
