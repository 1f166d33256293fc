// Today's browsing time is used up: a calm full screen with the portrait
// says so and when browsing starts again. The tiles stay closed until the
// next day, or until a parent, with the PIN, gives more time (today only) or
// turns the limit off. In kiosk mode the window stays on this screen.
import { el } from '../el.js';
import { tr } from '../i18n.js';
import { api } from '../bridge.js';
import { EXTRA_CHOICES, allowance, resumeText } from '../allowance.js';
import { askPin, refreshSnapshot, showScreen } from '../screen-state.js';
import { messageLines, portrait } from './parts.js';

// `pin`: the parent's accepted PIN, once given; the screen then offers the
// parent's choices in place of the button that asks for it.
export function timeOverScreen({ pin = '' } = {}) {
  const messages = messageLines();
  const line = messages.errorLine();
  const done = async () => {
    await refreshSnapshot();
    showScreen('home');
  };
  const failed = (error) => messages.showFailure(line, error);
  const parentPart = pin
    ? el(
        'div',
        { class: 'time-choices' },
        el(
          'div',
          { class: 'row' },
          EXTRA_CHOICES.map((minutes) =>
            el('button', { class: 'primary', onclick: () => api.giveTime(pin, minutes).then(done, failed) }, tr('giveMinutes', { minutes })),
          ),
        ),
        el('button', { class: 'secondary', onclick: () => api.setAllowance(pin, false, 0, 0).then(done, failed) }, tr('allowanceOffButton')),
      )
    : el(
        'button',
        {
          class: 'secondary',
          onclick: () =>
            askPin((accepted) => showScreen('timeover', { pin: accepted }), { text: 'pinPromptTime', back: { name: 'timeover', params: {} } }),
        },
        tr('moreTimeButton'),
      );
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
    ),
  );
}
