// Today's browsing time is used up: a calm full screen with the portrait
// says so and when browsing starts again. The tiles stay closed until the
// next day, or until a parent, with the PIN, gives more time (today only) or
// turns the limit off. In kiosk mode the window stays on this screen.
import { el } from '../el.js';
import { tr } from '../i18n.js';
import { api } from '../bridge.js';
import { asParent } from '../held-pin.js';
import { EXTRA_CHOICES, allowance, resumeText } from '../allowance.js';
import { askPin, closeParentScreen, focusSoon, onEscape, openWithPin, refreshSnapshot, showScreen, takeFocus } from '../screen-state.js';
import { messageLines, noticeLine, portrait } from './parts.js';

// Where the parent's prompt and choices return: this screen, the keyboard
// on the parent's button.
const BACK = { name: 'timeover', params: {}, focus: 'parent' };

// `choices`: the parent has given the PIN, and the screen offers the
// parent's choices in place of the button that asks for it, with Cancel.
// `notice` names the calm lines that say why the choices closed. A `nextFocus`
// of "parent" puts the keyboard on the parent's button.
export function timeOverScreen({ choices = false, notice = [] } = {}) {
  const messages = messageLines();
  const line = messages.errorLine();
  const done = async () => {
    await refreshSnapshot();
    showScreen('home');
  };
  const failed = (error) => messages.showFailure(line, error);
  let parentPart;
  if (choices) {
    const give = EXTRA_CHOICES.map((minutes) =>
      el('button', { class: 'primary', onclick: () => asParent((pin) => api.giveTime(pin, minutes)).then(done, failed) }, tr('giveMinutes', { minutes })),
    );
    parentPart = el(
      'div',
      { class: 'time-choices' },
      el('div', { class: 'row' }, give),
      el('button', { class: 'secondary', onclick: () => asParent((pin) => api.setAllowance(pin, false, 0, 0)).then(done, failed) }, tr('allowanceOffButton')),
      el('button', { class: 'secondary', onclick: () => closeParentScreen() }, tr('cancel')),
    );
    onEscape(() => closeParentScreen());
    focusSoon(give[0]);
  } else {
    parentPart = el(
      'button',
      {
        class: 'secondary',
        onclick: () => askPin((accepted) => openWithPin(accepted, 'timeover', { choices: true }, BACK), { text: 'pinPromptTime', back: BACK }),
      },
      tr('moreTimeButton'),
    );
    if (takeFocus('parent')) focusSoon(parentPart);
  }
  return el(
    'main',
    { class: 'screen center time-over' },
    el(
      'section',
      { class: 'card narrow calm' },
      portrait(),
      el('div', { class: 'message', role: 'alert' }, el('h1', {}, tr('timeOverTitle')), el('p', {}, resumeText(allowance())), el('p', { class: 'muted' }, tr('timeOverAsk'))),
      parentPart,
      line,
      noticeLine(notice),
    ),
  );
}
