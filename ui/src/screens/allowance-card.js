// The manage screen's card for the daily browsing time: off, or minutes for
// school days and for weekend days, with the weekend days named.
import { el } from '../el.js';
import { tr } from '../i18n.js';
import { api } from '../bridge.js';
import { asParent } from '../held-pin.js';
import { DEFAULT_WEEKEND, allowance, weekendNames } from '../allowance.js';
import { minutesStepper } from './minutes-stepper.js';
import { refreshSnapshot, showScreen, state, unsavedWhen } from '../screen-state.js';

// `message` is the status text after a save.
export function allowanceCard({ messages, message = '' }) {
  const a = allowance();
  const on = el('input', { type: 'checkbox', id: 'allowance-on', checked: a !== null });
  const school = minutesStepper('allowance-school', tr('allowanceSchool'), a?.schoolMinutes ?? 60);
  const weekend = minutesStepper('allowance-weekend', tr('allowanceWeekend', { days: weekendNames(state.snapshot.weekendDays ?? DEFAULT_WEEKEND) }), a?.weekendMinutes ?? 120);
  // The minutes are in the page only while the limit is on, so that the
  // keyboard never stops on a choice that does nothing.
  const fields = el('div', { class: 'allowance-fields' }, school.row, weekend.row);
  const slot = el('div', {}, a !== null ? fields : null);
  on.addEventListener('change', () => slot.replaceChildren(...(on.checked ? [fields] : [])));
  // Minutes or the switch changed but not saved.
  const initial = [on.checked, school.value(), weekend.value()];
  unsavedWhen(() => on.checked !== initial[0] || (on.checked && (school.value() !== initial[1] || weekend.value() !== initial[2])));
  const error = messages.errorLine();
  const status = messages.statusLine(message);
  const save = (event) => {
    event.preventDefault();
    asParent((pin) => api.setAllowance(pin, on.checked, school.value(), weekend.value())).then(
      async () => {
        await refreshSnapshot();
        showScreen('manage', { message: tr('allowanceSaved'), keep: 'allowance' });
      },
      (failure) => messages.showFailure(error, failure),
    );
  };
  const card = el(
    'section',
    { class: 'card allowance', 'aria-labelledby': 'allowance-title' },
    el('h2', { id: 'allowance-title' }, tr('allowanceTitle')),
    el('p', { class: 'muted' }, tr('allowanceText')),
    el(
      'form',
      { onsubmit: save },
      el('div', { class: 'check' }, on, el('label', { for: 'allowance-on' }, tr('allowanceOn'))),
      slot,
      el('button', { class: 'primary', type: 'submit' }, tr('allowanceSave')),
    ),
    error,
    status,
  );
  return { card, control: on };
}
