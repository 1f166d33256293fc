// Turning a failed command into a message for a screen's message line.
import { api } from './bridge.js';
import { hasText, tr } from './i18n.js';

// The message and, for a lock-out, the whole seconds left (at least 1), so
// that a screen can count them down; `seconds` is 0 for every other failure.
export async function errorMessage(error, getState = api.getState) {
  const code = typeof error === 'string' ? error : 'unknown';
  if (code === 'pin_locked') {
    // Ask afresh: the seconds left are the host's to know.
    let seconds = 1;
    try {
      seconds = Math.max(Math.ceil(Number((await getState())?.lockedSeconds) || 0), 1);
    } catch {
      // Still a lock-out; say so with the smallest wait.
    }
    return { text: tr('error_pin_locked', { seconds }), seconds };
  }
  const key = `error_${code}`;
  return { text: hasText(key) ? tr(key) : tr('error_unknown'), seconds: 0 };
}

export async function errorText(error, getState = api.getState) {
  return (await errorMessage(error, getState)).text;
}
