// Turning a failed command into a message for a screen's message line.
import { api } from './bridge.js';
import { hasText, tr } from './i18n.js';

export async function errorText(error, getState = api.getState) {
  const code = typeof error === 'string' ? error : 'unknown';
  if (code === 'pin_locked') {
    // Ask afresh: the seconds left are the host's to know.
    let seconds = 1;
    try {
      seconds = Math.max(Number((await getState())?.lockedSeconds) || 0, 1);
    } catch {
      // Still a lock-out; say so with the smallest wait.
    }
    return tr('error_pin_locked', { seconds });
  }
  const key = `error_${code}`;
  return hasText(key) ? tr(key) : tr('error_unknown');
}
