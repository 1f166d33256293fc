// The child's daily browsing time as the page shows it: durations in words,
// the weekend days by name, the toolbar's quiet notice, and what the host's
// "allowance" event changes.
import { el } from './el.js';
import { currentLanguage, tr } from './i18n.js';
import { keepAllowance, render, setCurrentPage, showScreen, state } from './screen-state.js';
import { ANNOUNCE_DELAY_MS } from './screens/parts.js';

export { DEFAULT_WEEKEND, EXTRA_CHOICES, MINUTE_CHOICES } from './allowance-rules.js';

// Screens on which the end does not interrupt: the parent's own, and the
// first start.
const PARENT_SCREENS = new Set(['welcome', 'pin', 'manage']);

export function allowance() {
  const a = state.snapshot.allowance;
  return a !== null && typeof a === 'object' ? a : null;
}

// "1 hour, 30 minutes", in the language's words and plural forms.
export function durationText(minutes) {
  if (minutes <= 0) return tr('durationNone');
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  const parts = [];
  if (hours > 0) parts.push(tr('durationHours', { hours }));
  if (rest > 0) parts.push(tr('durationMinutes', { minutes: rest }));
  try {
    return new Intl.ListFormat(currentLanguage(), { type: 'unit', style: 'long' }).format(parts);
  } catch {
    return parts.join(' ');
  }
}

// A weekday (0 Sunday ... 6 Saturday) by its name: 2023-01-01 was a Sunday.
export function weekdayName(day) {
  const date = new Date(Date.UTC(2023, 0, 1 + day, 12));
  try {
    return new Intl.DateTimeFormat(currentLanguage(), { weekday: 'long', timeZone: 'UTC' }).format(date);
  } catch {
    return String(day);
  }
}

// In the order the weekend runs: Saturday and Sunday, not the week's order.
export function weekendNames(days) {
  const set = new Set((Array.isArray(days) ? days : []).filter((d) => Number.isInteger(d) && d >= 0 && d < 7));
  const first = [...set].find((d) => !set.has((d + 6) % 7)) ?? Math.min(...set);
  const names = [];
  for (let i = 0; i < 7; i += 1) if (set.has((first + i) % 7)) names.push(weekdayName((first + i) % 7));
  try {
    return new Intl.ListFormat(currentLanguage(), { type: 'conjunction' }).format(names);
  } catch {
    return names.join(', ');
  }
}

// When browsing starts again, as the time-over screen says it.
export function resumeText(a) {
  if (!Number.isInteger(a?.resumeInDays)) return '';
  if (a.resumeInDays === 1) return tr('timeOverTomorrow');
  return tr('timeOverOn', { day: weekdayName(((a.today ?? 0) + a.resumeInDays) % 7) });
}

let announced = false; // the notice is read out once, not at every redraw

// The toolbar's notice, or nothing while there is time enough.
export function timeNotice() {
  const a = allowance();
  if (!a?.notice) {
    announced = false;
    return null;
  }
  const minutes = Math.max(1, Math.ceil((a.leftSeconds ?? 0) / 60));
  // Seen: the sentence, or in a narrow window the short form. Heard: the
  // sentence, whatever the width.
  const sentence = tr('minutesLeft', { minutes });
  const words = () => [
    el('span', { class: 'long', 'aria-hidden': 'true' }, sentence),
    el('span', { class: 'short', 'aria-hidden': 'true' }, shortMinutes(minutes)),
    el('span', { class: 'visually-hidden' }, sentence),
  ];
  if (announced) return el('span', { class: 'time-notice', role: 'status', 'aria-live': 'off' }, words());
  announced = true;
  const line = el('span', { class: 'time-notice', role: 'status' });
  setTimeout(() => {
    if (line.isConnected) line.replaceChildren(...words());
  }, ANNOUNCE_DELAY_MS);
  return line;
}

// "5 min": what a narrow window shows, leaving the host name its room.
function shortMinutes(minutes) {
  try {
    return new Intl.NumberFormat(currentLanguage(), { style: 'unit', unit: 'minute', unitDisplay: 'short' }).format(minutes);
  } catch {
    return String(minutes);
  }
}

// The host's "allowance" event: the notice begins or ends, time is over (the
// host has gone home already), or a new day or more time ends it.
export function onAllowanceEvent(payload) {
  if (payload !== null && typeof payload !== 'object') return;
  keepAllowance(payload);
  // The site is gone; a prompt cancelled later returns home, not to it.
  if (payload?.over) setCurrentPage(null);
  const name = state.currentScreen.name;
  if (PARENT_SCREENS.has(name)) return;
  if (payload?.over) {
    if (name !== 'timeover') showScreen('timeover');
  } else if (name === 'timeover') {
    showScreen('home');
  } else if (name === 'browsing') {
    render();
  }
}
