// A site's own dialog (alert, confirm, prompt, or the question before the
// page is left) as a calm card of ours over the window: the site named, its
// text as plain text, our buttons. The site waits until the card answers.
import { el } from '../el.js';
import { tr } from '../i18n.js';
import { api } from '../bridge.js';
import { icon } from '../icons.js';
import { goHome, showScreen, whenLeft } from '../screen-state.js';
import { textWithHost } from './parts.js';

// A page that has asked this many times in a row is offered Home as well,
// so that one opening dialogs in a loop cannot hold the child.
const OFFER_HOME_FROM = 3;

// kind -> [text of the main button (accept), of the other (decline) or null]
const BUTTONS = {
  alert: ['ok', null],
  confirm: ['ok', 'cancel'],
  prompt: ['ok', 'cancel'],
  leave: ['leavePage', 'stayOnPage'],
};

export const DIALOG_KINDS = Object.keys(BUTTONS);

// About three lines of the card: longer texts are not centred.
const LONG_TEXT = 160;

export function dialogScreen({ id, kind, host = '', text = '', value = '', repeated = 1 }) {
  const [acceptKey, declineKey] = BUTTONS[kind];
  const field =
    kind === 'prompt' ? el('input', { id: 'dialog-field', value, autocomplete: 'off', spellcheck: 'false', dir: 'auto' }) : null;
  const offerHome = repeated >= OFFER_HOME_FROM;

  let answered = false;
  const answer = (accept) => {
    if (answered) return;
    answered = true;
    // Back to the page first: the page's next dialog may arrive before the
    // host's reply, and must not be covered by this answer's return.
    showScreen('browsing');
    api.answerDialog(id, accept, accept && field ? field.value : null).catch(() => {});
  };
  const submit = (event) => {
    event.preventDefault();
    answer(true);
  };

  // Escape declines (an alert has only OK); Enter away from the controls
  // accepts. A held key does not answer the next dialog as well.
  const onKey = (event) => {
    if (event.defaultPrevented || event.isComposing || event.repeat) return;
    if (event.key === 'Escape') {
      event.preventDefault();
      answer(declineKey === null);
    } else if (event.key === 'Enter' && !event.target.closest?.('button, input, a')) {
      event.preventDefault();
      answer(true);
    }
  };
  document.addEventListener('keydown', onKey);
  whenLeft(() => document.removeEventListener('keydown', onKey));

  const shown = kind === 'leave' ? tr('leaveText') : text;
  // The question before leaving is ours: the engines show no site's own
  // words there either. A long text reads from its start edge, and scrolls
  // inside the card so that the buttons stay in view.
  const message = el('p', { id: 'dialog-text', class: shown.length > LONG_TEXT ? 'dialog-text long' : 'dialog-text', dir: 'auto' }, shown);
  const main = el('button', { class: 'primary', type: 'submit' }, tr(acceptKey));
  const first = field ?? main;
  setTimeout(() => {
    if (!first.isConnected) return;
    // A text cut off by its height can be scrolled from the keyboard too.
    if (message.scrollHeight > message.clientHeight) message.tabIndex = 0;
    first.focus();
    field?.select();
  }, 0);

  return el(
    'main',
    { class: 'screen center' },
    el(
      'form',
      {
        class: 'card narrow calm dialog',
        role: 'alertdialog',
        'aria-modal': 'true',
        'aria-labelledby': 'dialog-title',
        'aria-describedby': offerHome ? 'dialog-text dialog-repeated' : 'dialog-text',
        novalidate: true,
        onsubmit: submit,
      },
      el('span', { class: 'big-icon' }, icon('message')),
      el('h1', { id: 'dialog-title', class: 'dialog-title' }, textWithHost('dialogTitle', host)),
      message,
      field && [el('label', { for: 'dialog-field' }, tr('dialogAnswer')), field],
      offerHome && el('p', { id: 'dialog-repeated', class: 'muted' }, tr('dialogRepeated')),
      el(
        'div',
        { class: 'row' },
        main,
        declineKey && el('button', { class: 'secondary', type: 'button', onclick: () => answer(false) }, tr(declineKey)),
        offerHome && el('button', { class: 'secondary', type: 'button', onclick: () => goHome() }, icon('home'), tr('home')),
      ),
    ),
  );
}
