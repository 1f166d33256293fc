// Whether the Parent button shows how many of the child's requests wait.
// A parent's choice on the manage screen, kept in this computer's page
// storage like the theme; shown unless switched off.
const KEY = 'brindle-request-count';

export function requestCountShown() {
  try {
    return localStorage.getItem(KEY) !== 'hidden';
  } catch {
    return true;
  }
}

export function showRequestCount(shown) {
  try {
    if (shown) localStorage.removeItem(KEY);
    else localStorage.setItem(KEY, 'hidden');
  } catch {
    // The page goes on without keeping the choice.
  }
}
