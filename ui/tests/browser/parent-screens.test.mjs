// The screens a parent opens with the PIN close again: Cancel, Escape, or a
// while without input. Closed, they leave nothing behind that could still
// send the PIN, and the page keeps no copy of it.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { calls, pageSuite, text } from '../support/page-suite.mjs';
import { SITES } from '../support/fixtures.mjs';

const { page } = pageSuite();

const PIN = '73915826';
// Given as digits, the fake host never has the PIN whole in a script.
const withPin = (extra = {}) => ({ ...extra, state: { hasPin: true, sites: SITES, ...(extra.state ?? {}) }, pin: [...PIN] });
const over = {
  schoolMinutes: 60, weekendMinutes: 120, weekendDays: [0, 6], today: 4, usedSeconds: 3600, leftSeconds: 0,
  extraMinutes: 0, notice: false, over: true, resumeInDays: 1,
};
const overToday = (extra = {}) => withPin({ ...extra, state: { allowance: over } });

const SECOND = 1000;
const CHOICES_CLOSED = 'The choices for more time closed because nobody used them for a while.';
const MANAGE_CLOSED = 'The parent screen closed because nobody used it for a while.';
const UNSAVED = 'Changes that had not been saved were not kept.';

// The PIN typed key by key, as a parent does.
async function givePin(p) {
  await p.waitForSelector('#pin:focus');
  await p.keyboard.type(PIN);
  await p.keyboard.press('Enter');
}

async function unlockChoices(p) {
  await p.click('button:has-text("Parent: more time")');
  await givePin(p);
  await p.waitForSelector('.time-choices button:has-text("15 more minutes"):focus');
}

async function unlockManage(p) {
  await p.click('.top-actions button:not(.square)');
  await givePin(p);
  await p.waitForSelector('#addr:focus');
}

const focused = (p) => p.evaluate(() => document.activeElement?.textContent.trim() ?? '');
const stillThere = (p, selector) => p.locator(selector).count();

// Every command that carries a PIN, as the fake host recorded them.
async function pinCommands(p) {
  const all = await p.evaluate(() => window.__host.calls.filter((call) => call.args && 'pin' in call.args).map((call) => call.command));
  return all.filter((command) => command !== 'check_pin');
}

// Whether the page's heap holds the text `needle` as a string of its own,
// after a full collection. The fake host's copies are dropped first.
async function heapHolds(p, needle) {
  await p.evaluate(() => {
    window.__host.pin = null;
    window.__host.calls = [];
  });
  const cdp = await p.context().newCDPSession(p);
  const chunks = [];
  cdp.on('HeapProfiler.addHeapSnapshotChunk', ({ chunk }) => chunks.push(chunk));
  await cdp.send('HeapProfiler.enable');
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('HeapProfiler.takeHeapSnapshot', { reportProgress: false });
  await cdp.detach();
  return JSON.parse(chunks.join('')).strings.includes(needle);
}

describe('the choices of more time', () => {
  for (const [way, leave] of [
    ['Cancel, reached with Tab', async (p) => {
      for (let i = 0; i < 4; i += 1) await p.keyboard.press('Tab');
      assert.equal(await focused(p), 'Cancel');
      await p.keyboard.press('Enter');
    }],
    ['Escape on a choice', (p) => p.keyboard.press('Escape')],
    ['Escape with the focus nowhere', async (p) => {
      await p.evaluate(() => document.activeElement.blur());
      await p.keyboard.press('Escape');
    }],
  ]) {
    test(`${way} returns to the end screen and gives nothing`, async () => {
      const p = await page(overToday());
      await unlockChoices(p);
      const sixty = await p.$('button:has-text("60 more minutes")');
      const off = await p.$('button:has-text("Turn off the daily limit")');
      await leave(p);
      await p.waitForSelector('.time-over button:has-text("Parent: more time"):focus');
      assert.equal(await stillThere(p, '.time-choices'), 0);
      assert.equal(await stillThere(p, '.notice'), 0);
      // The buttons of the closed choices send nothing, not even a wrong PIN.
      await sixty.evaluate((b) => b.click());
      await off.evaluate((b) => b.click());
      await p.waitForTimeout(100);
      assert.deepEqual(await pinCommands(p), []);
      assert.equal((await p.evaluate(() => window.__host.state.allowance)).extraMinutes, 0);
    });
  }

  test('they close by themselves after 30 seconds without input; a key or a press starts the wait again, the pointer passing over does not', async () => {
    const p = await page(overToday(), { clock: true });
    await unlockChoices(p);
    const sixty = await p.$('button:has-text("60 more minutes")');
    await p.clock.runFor(25 * SECOND);
    await p.keyboard.press('Tab');
    await p.clock.runFor(25 * SECOND);
    await p.mouse.click(5, 5);
    await p.clock.runFor(20 * SECOND);
    for (const [x, y] of [[300, 300], [500, 400], [600, 420]]) await p.mouse.move(x, y);
    await p.clock.runFor(9 * SECOND);
    assert.equal(await stillThere(p, '.time-choices'), 1);
    await p.clock.runFor(1.5 * SECOND);
    assert.equal(await stillThere(p, '.time-choices'), 0);
    await p.clock.runFor(200);
    assert.equal(await text(p, '.time-over .notice'), CHOICES_CLOSED);
    assert.equal(await focused(p), 'Parent: more time');
    // 45 seconds on, a press on "60 more minutes" gives nothing.
    await p.clock.runFor(15 * SECOND);
    await sixty.evaluate((b) => b.click());
    await p.clock.runFor(SECOND);
    assert.deepEqual(await pinCommands(p), []);
    assert.equal((await p.evaluate(() => window.__host.state.allowance)).extraMinutes, 0);
    // The next parent starts with the PIN again.
    await p.click('button:has-text("Parent: more time")');
    await p.waitForSelector('#pin');
  });
});

describe('the manage screen', () => {
  test('Cancel and Escape go back where the child was and change nothing', async () => {
    const ways = [
      ['Cancel', (p) => p.click('header button:has-text("Cancel")')],
      ['Escape in a field', (p) => p.press('#addr', 'Escape')],
    ];
    for (const [way, leave] of ways) {
      const p = await page(withPin());
      await unlockManage(p);
      await p.fill('#addr', 'games.example.com');
      await p.fill('#newpin', '5555');
      const german = await p.$('#lang button[lang=de]');
      const footerLink = await p.$('footer.brand a');
      await leave(p);
      await p.waitForSelector('.top-actions button:not(.square):focus');
      assert.equal(await stillThere(p, '.notice'), 0, way);
      // Nothing typed was sent, and the closed screen's controls send nothing.
      await german.evaluate((b) => b.click());
      await footerLink.evaluate((a) => a.click());
      await p.waitForTimeout(100);
      assert.deepEqual(await pinCommands(p), ['list_requests'], way);
    }
  });

  test('Escape in the removal question answers the question only; the next Escape leaves', async () => {
    const p = await page(withPin());
    await unlockManage(p);
    await p.click('.site-list li >> nth=0 >> button');
    await p.waitForSelector('dialog[open] button:focus');
    await p.keyboard.press('Escape');
    await p.waitForSelector('dialog', { state: 'detached' });
    assert.equal(await stillThere(p, '#addr'), 1);
    await p.keyboard.press('Escape');
    await p.waitForSelector('.home');
    assert.deepEqual(await calls(p, 'remove_site'), []);
  });

  test('opened from the blocked card, Escape returns to the card and adds nothing', async () => {
    const p = await page(withPin());
    await p.click('.tile >> nth=0');
    await p.evaluate(() => window.__brindleEvent('page', { url: 'https://wildlife.example.org/', host: 'wildlife.example.org', loading: false }));
    await p.evaluate(() => window.__brindleEvent('blocked', 'ads.example.com', { url: 'https://ads.example.com/x' }));
    await p.click('button:has-text("Parent: add this site")');
    await givePin(p);
    await p.waitForSelector('#name:focus');
    await p.keyboard.press('Escape');
    await p.waitForSelector('.blocked-host:has-text("ads.example.com")');
    assert.deepEqual(await calls(p, 'add_site'), []);
    assert.equal((await calls(p, 'open_site')).length, 1);
  });

  test('a kiosk close asked on it forgets the PIN: Cancel on the close prompt returns home', async () => {
    const p = await page(withPin());
    await unlockManage(p);
    await p.evaluate(() => window.__brindleEvent('close_requested', null));
    await p.waitForSelector('#pin:focus');
    await p.keyboard.press('Escape');
    await p.waitForSelector('.home');
    assert.equal(await stillThere(p, '#addr'), 0);
    assert.deepEqual(await calls(p, 'close_program'), []);
  });

  for (const [what, setUp, notice] of [
    ['nothing typed', (p) => p.keyboard.press('Shift'), MANAGE_CLOSED],
    ['an address typed and not added', (p) => p.keyboard.type('games.example.com'), `${MANAGE_CLOSED} ${UNSAVED}`],
    ['the daily time changed and not saved', (p) => p.check('#allowance-on'), `${MANAGE_CLOSED} ${UNSAVED}`],
  ]) {
    test(`after two minutes without input it closes to home, with ${what}`, async () => {
      // A test value that would lengthen the wait changes nothing.
      const p = await page(withPin({ idleSecondMs: 5000 }), { clock: true });
      await unlockManage(p);
      const german = await p.$('#lang button[lang=de]');
      await p.clock.runFor(100 * SECOND);
      await setUp(p);
      // Typing is input: the two minutes start again.
      await p.clock.runFor(119 * SECOND);
      assert.equal(await stillThere(p, '#addr'), 1);
      await p.clock.runFor(1.5 * SECOND);
      await p.waitForSelector('.home');
      await p.clock.runFor(200);
      assert.equal(await text(p, '.home .notice'), notice);
      assert.equal(await focused(p), 'Parent');
      await german.evaluate((b) => b.click());
      await p.clock.runFor(SECOND);
      assert.deepEqual(await pinCommands(p), ['list_requests']);
      // The line stays while the child is home, through a redraw.
      await p.click('.top-actions button.square');
      await p.clock.runFor(200);
      assert.equal(await text(p, '.home .notice'), notice);
    });
  }

  test('opened from the blocked card, it closes to home and the site with it', async () => {
    const p = await page(withPin(), { clock: true });
    await p.click('.tile >> nth=0');
    await p.evaluate(() => window.__brindleEvent('page', { url: 'https://wildlife.example.org/', host: 'wildlife.example.org', loading: false }));
    await p.evaluate(() => window.__brindleEvent('blocked', 'ads.example.com', { url: 'https://ads.example.com/x' }));
    await p.click('button:has-text("Parent: add this site")');
    await givePin(p);
    await p.waitForSelector('#name:focus');
    await p.clock.runFor(121 * SECOND);
    await p.waitForSelector('.home');
    assert.deepEqual(await calls(p, 'navigate'), [{ action: 'home' }]);
    // A page event of the closed site no longer counts.
    await p.evaluate(() => window.__brindleEvent('page', { url: 'https://wildlife.example.org/', host: 'wildlife.example.org', loading: false }));
    assert.equal(await stillThere(p, '.home'), 1);
  });

  test('the test binary can make the wait shorter', async () => {
    const p = await page(withPin({ idleSecondMs: 10 }));
    await unlockManage(p);
    // Two minutes of 10 ms seconds.
    await p.waitForSelector('.home .notice:has-text("nobody used it")', { timeout: 10 * SECOND });
  });
});

test('once a parent screen has closed, the page keeps no copy of the PIN', async () => {
  for (const [screen, config, unlock, wait, closed] of [
    ['manage', withPin(), unlockManage, 121, '.home'],
    ['choices of more time', overToday(), unlockChoices, 31, '.time-over .notice'],
  ]) {
    const p = await page(config, { clock: true });
    await unlock(p);
    // While the screen is open the page holds it, and the search sees it.
    assert.equal(await heapHolds(p, PIN), true, `${screen}: held while open`);
    await p.clock.runFor(wait * SECOND);
    await p.waitForSelector(closed);
    assert.equal(await heapHolds(p, PIN), false, `${screen}: no copy once closed`);
    await p.closeAll();
  }
});
