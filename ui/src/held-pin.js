// The parent's PIN once the host has accepted it, and the watch that closes
// a parent's screen nobody is using. The PIN lives here and nowhere else in
// the page: a screen asks for it at the moment it sends a command, so a
// control left over from a closed screen finds nothing to send, and
// forgetting it here forgets it everywhere. Imports nothing.

// How long each screen opened with the PIN waits for input before it
// closes, in seconds: the choices of more time on the time-over screen, and
// the parent's manage screen.
export const IDLE_SECONDS = { timeover: 30, manage: 120 };

// The end-to-end test binary and the page tests make these seconds shorter
// through a global set before the page starts. Only ever shorter: a value
// that would lengthen the wait is ignored.
function secondMs() {
  const ms = Number(globalThis.__brindleIdleSecondMs);
  return Number.isFinite(ms) && ms > 0 && ms < 1000 ? ms : 1000;
}

// What counts as someone using the screen: a key, a press of the mouse, a
// touch or a pen, the wheel, typing. The pointer merely passing over does
// not, so a child moving the mouse about keeps nothing open.
const INPUT_EVENTS = ['keydown', 'pointerdown', 'wheel', 'input'];

let held = null; // { pin, timer, wait, onIdle }

function restartWatch() {
  clearTimeout(held.timer);
  held.timer = setTimeout(expire, held.wait);
}

const onInput = () => {
  if (held) restartWatch();
};

function expire() {
  const onIdle = held?.onIdle;
  forgetPin();
  onIdle?.();
}

// Holds `pin` for the screen `screen` (a key of IDLE_SECONDS); `onIdle`
// runs, with the PIN already forgotten, when that screen's time without
// input has passed. Replaces a PIN held before.
export function holdPin(pin, { screen, onIdle }) {
  forgetPin();
  held = { pin, timer: 0, wait: IDLE_SECONDS[screen] * secondMs(), onIdle };
  for (const type of INPUT_EVENTS) document.addEventListener(type, onInput, { capture: true, passive: true });
  restartWatch();
}

export const pinHeld = () => held !== null;

// After the parent changed it: the new PIN goes with the next commands.
export function replaceHeldPin(pin) {
  if (held) held.pin = pin;
}

export function forgetPin() {
  if (!held) return;
  clearTimeout(held.timer);
  for (const type of INPUT_EVENTS) document.removeEventListener(type, onInput, { capture: true });
  held = null;
}

// Sends a command that needs the parent's PIN. Without one held (the
// screen has closed) nothing is sent, so no wrong PIN is counted, and the
// answer is the failure "pin_gone", which no screen still in place hears.
export function asParent(send) {
  return held ? send(held.pin) : Promise.reject('pin_gone');
}
