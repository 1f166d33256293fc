// The daily time's rules, which the host keeps too (tests/host-facts.test.mjs
// holds the two to each other). Imports nothing, so that the tests and their
// stand-in host can read it as well.

// Minutes a parent can choose for a day: 0 to 8 hours in steps of 15.
export const STEP_MINUTES = 15;
export const MAX_MINUTES = 8 * 60;
export const MINUTE_CHOICES = Array.from({ length: MAX_MINUTES / STEP_MINUTES + 1 }, (_, i) => i * STEP_MINUTES);

// The time a parent can give on the time-over screen, in minutes.
export const EXTRA_CHOICES = [15, 30, 60];

// The weekend days (0 Sunday ... 6 Saturday) when the host names none.
export const DEFAULT_WEEKEND = [0, 6];
