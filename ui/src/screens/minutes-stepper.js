// A day's browsing minutes, chosen with our own control rather than the
// engine's drop-down list: a spin button showing the time in words, between
// a "less" and a "more" button. Arrow keys step by 15 minutes, Page Up and
// Page Down by an hour, Home and End go to the ends.
import { el } from '../el.js';
import { tr } from '../i18n.js';
import { MINUTE_CHOICES, durationText } from '../allowance.js';

const STEP = MINUTE_CHOICES[1] - MINUTE_CHOICES[0];
const MIN = MINUTE_CHOICES[0];
const MAX = MINUTE_CHOICES.at(-1);
const HOUR = 60;

// Left and Right follow the buttons, which trade places in right-to-left
// text: "more" is then on the left.
const forward = () => (document.documentElement.dir === 'rtl' ? -STEP : STEP);

const KEYS = {
  ArrowUp: (v) => v + STEP,
  ArrowDown: (v) => v - STEP,
  ArrowRight: (v) => v + forward(),
  ArrowLeft: (v) => v - forward(),
  PageUp: (v) => v + HOUR,
  PageDown: (v) => v - HOUR,
  Home: () => MIN,
  End: () => MAX,
};

// A stored value off the 15-minute grid or out of range shows as the
// nearest choice.
const snap = (value) => Math.min(MAX, Math.max(MIN, Math.round(value / STEP) * STEP));

// `id` names the spin button; `label` is the words above it. Returns the
// field's row and `value()`, the minutes chosen.
export function minutesStepper(id, label, initial) {
  let value = snap(Number.isFinite(initial) ? initial : MIN);
  const labelId = `${id}-label`;
  const spin = el('div', {
    id,
    class: 'stepper-value',
    role: 'spinbutton',
    tabindex: '0',
    'aria-labelledby': labelId,
    'aria-valuemin': String(MIN),
    'aria-valuemax': String(MAX),
  });
  const step = (name, label, glyph, by) =>
    el(
      'button',
      { type: 'button', class: `choice step ${name}`, 'aria-label': tr(label), 'aria-controls': id, onclick: () => set(value + by) },
      el('span', { 'aria-hidden': 'true' }, glyph),
    );
  const less = step('less', 'stepLess', '−', -STEP);
  const more = step('more', 'stepMore', '+', STEP);
  function set(next) {
    value = snap(next);
    spin.textContent = durationText(value);
    spin.setAttribute('aria-valuenow', String(value));
    spin.setAttribute('aria-valuetext', durationText(value));
    // At an end the button stays in place and in the tab order, dimmed.
    less.setAttribute('aria-disabled', String(value === MIN));
    more.setAttribute('aria-disabled', String(value === MAX));
  }
  spin.addEventListener('keydown', (event) => {
    const change = KEYS[event.key];
    if (!change || event.altKey || event.ctrlKey || event.metaKey) return;
    event.preventDefault();
    set(change(value));
  });
  set(value);
  const row = el(
    'div',
    { class: 'field' },
    el('label', { id: labelId, onclick: () => spin.focus() }, label),
    el('div', { class: 'stepper' }, less, spin, more),
  );
  return { row, value: () => value };
}
