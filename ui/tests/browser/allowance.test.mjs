// The daily browsing time through the real page with a scripted host: the
// toolbar's notice, the end screen, the parent's more time, the manage card.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { calls, pageSuite, text, unlockManage } from '../support/page-suite.mjs';
import { withPin } from '../support/fixtures.mjs';

const { page } = pageSuite();

const allowance = (extra = {}) => ({
  schoolMinutes: 60, weekendMinutes: 120, weekendDays: [0, 6], today: 4, usedSeconds: 0, leftSeconds: 3600,
  extraMinutes: 0, notice: false, over: false, resumeInDays: 1, ...extra,
});
const loaded = { url: 'https://wildlife.example.org/owls', host: 'wildlife.example.org', loading: false };

async function browsing(p) {
  await p.click('.tile >> nth=0');
  await p.evaluate((page) => window.__brindleEvent('page', page), loaded);
}

describe('daily time', () => {
  test('the notice shows in the toolbar, once announced, then the end screen replaces the site', async () => {
    const p = await page(withPin({ state: { allowance: allowance() } }));
    await browsing(p);
    assert.equal(await p.locator('.time-notice').count(), 0);
    await p.evaluate((a) => window.__brindleEvent('allowance', a), allowance({ notice: true, leftSeconds: 300 }));
    await p.waitForSelector('.time-notice:has-text("5 minutes left")');
    assert.equal(await p.getAttribute('.time-notice', 'aria-live'), null);
    // A redraw keeps the words but does not read them out again.
    await p.evaluate((page) => window.__brindleEvent('page', page), loaded);
    await p.waitForSelector('.time-notice[aria-live=off]:has-text("5 minutes left")');

    await p.evaluate((a) => window.__brindleEvent('allowance', a), allowance({ over: true, leftSeconds: 0 }));
    await p.waitForSelector('.time-over');
    assert.equal(await text(p, '.time-over h1'), 'Browsing time is over for today');
    assert.match(await text(p, '.time-over .message'), /It starts again tomorrow\./);
    assert.equal(await p.locator('.time-over .portrait img').count(), 1);
    // Home and a tile stay closed: home is the end screen while time is over.
    await p.evaluate(() => window.__brindleEvent('blocked', 'ads.example.com'));
    assert.equal(await p.locator('.time-over').count(), 1);
  });

  test('a parent with the PIN gives more time; the next day opens the tiles again', async () => {
    const over = allowance({ over: true, leftSeconds: 0, usedSeconds: 3600 });
    const p = await page(withPin({ state: { allowance: over } }));
    await p.waitForSelector('.time-over');  // the start shows it in place of home
    await p.click('button:has-text("Parent: more time")');
    await p.fill('#pin', '1234');
    await p.click('button[type=submit]');
    await p.waitForSelector('button:has-text("30 more minutes")');
    await p.click('button:has-text("15 more minutes")');
    await p.waitForSelector('.tile');
    assert.deepEqual(await calls(p, 'give_time'), [{ pin: '1234', minutes: 15 }]);

    // Over again, then a new day.
    await p.evaluate((a) => window.__brindleEvent('allowance', a), over);
    await p.waitForSelector('.time-over');
    await p.evaluate((a) => window.__brindleEvent('allowance', a), allowance());
    await p.waitForSelector('.tile');
  });

  test('a PIN prompt open at the end returns to the end screen, not to the emptied toolbar', async () => {
    const p = await page(withPin({ state: { allowance: allowance() } }));
    await browsing(p);
    // A kiosk close asks for the PIN over the site.
    await p.evaluate(() => window.__brindleEvent('close_requested', null));
    await p.waitForSelector('#pin');
    await p.evaluate((a) => window.__brindleEvent('allowance', a), allowance({ over: true, leftSeconds: 0 }));
    assert.equal(await p.locator('#pin').count(), 1);  // a parent's prompt is not interrupted
    await p.click('button:has-text("Cancel")');
    await p.waitForSelector('.time-over');
  });

  test('a refused tile because time ran out shows the end screen, not the blocked card', async () => {
    const p = await page(withPin({ state: { allowance: allowance() } }));
    await p.evaluate(() => {
      window.__host.state.allowance = { ...window.__host.state.allowance, over: true, leftSeconds: 0 };
    });
    await p.click('.tile >> nth=0');
    await p.waitForSelector('.time-over');
  });

  test('the manage card turns the limit on with minutes in words and names the weekend days', async () => {
    const p = await page(withPin({ state: { weekendDays: [5, 6] } }));
    await unlockManage(p);
    assert.equal(await p.locator('.allowance-fields').count(), 0);
    await p.check('#allowance-on');
    assert.match(await text(p, '#allowance-weekend-label'), /Friday and Saturday/);
    // No engine drop-down list: our own spin buttons, named by their labels.
    assert.equal(await p.locator('.card.allowance select').count(), 0);
    const school = p.getByRole('spinbutton', { name: 'School days' });
    const said = () => school.evaluate((s) => [s.textContent, s.getAttribute('aria-valuenow'), s.getAttribute('aria-valuetext')]);
    assert.deepEqual(await said(), ['1 hour', '60', '1 hour']);
    // The mouse, then the keys: each step is 15 minutes, a page an hour.
    const steps = [
      [() => p.click('#allowance-school-label ~ .stepper .step.more'), '1 hour, 15 minutes'],
      [() => p.click('#allowance-school-label ~ .stepper .step.less'), '1 hour'],
      [() => school.press('ArrowDown'), '45 minutes'],
      [() => school.press('PageUp'), '1 hour, 45 minutes'],
      [() => school.press('End'), '8 hours'],
      [() => school.press('ArrowUp'), '8 hours'],
      [() => school.press('Home'), 'No browsing'],
      [() => school.press('PageDown'), 'No browsing'],
      [() => school.press('PageUp'), '1 hour'],
      [() => school.press('ArrowLeft'), '45 minutes'],
    ];
    for (const [act, want] of steps) {
      await act();
      assert.equal((await said())[0], want);
    }
    // At an end the button is dimmed and does nothing.
    await school.press('Home');
    const less = p.locator('#allowance-school-label ~ .stepper .step.less');
    assert.equal(await less.getAttribute('aria-disabled'), 'true');
    await less.click({ force: true });
    assert.equal((await said())[1], '0');
    await school.press('End');
    for (let i = 0; i < 4; i += 1) await school.press('PageDown');
    await school.press('ArrowDown');
    assert.equal((await said())[0], '3 hours, 45 minutes');
    await p.click('.card.allowance button[type=submit]');
    await p.waitForSelector('.card.allowance .ok-msg:has-text("Daily time saved.")');
    assert.deepEqual(await calls(p, 'set_allowance'), [{ pin: '1234', on: true, schoolMinutes: 225, weekendMinutes: 120 }]);
    // After the save the card shows the saved minutes.
    assert.equal(await text(p, '#allowance-school'), '3 hours, 45 minutes');
  });

  test('a narrow window shows the short form and keeps the host name in sight', async () => {
    // ICU versions differ on Arabic's digits; either is right.
    for (const [language, short] of [['en', /^5 min$/], ['de', /^5 Min\.$/], ['ar', /^[5٥] د$/]]) {
      const p = await page(withPin({ state: { language, allowance: allowance({ notice: true, leftSeconds: 300 }) } }), { width: 360, height: 520 });
      await browsing(p);
      await p.waitForSelector('.time-notice .short');
      const seen = await p.evaluate(() => {
        const box = (s) => document.querySelector(s).getBoundingClientRect();
        const host = document.querySelector('.toolbar .where .host');
        return {
          short: document.querySelector('.time-notice .short').innerText,
          longWidth: box('.time-notice .long').width,
          heard: document.querySelector('.time-notice').textContent,
          hostShown: host.getBoundingClientRect().width,
          hostWhole: host.scrollWidth,
          right: box('.time-notice').right <= document.documentElement.clientWidth,
          left: box('.time-notice').left >= 0,
        };
      });
      assert.match(seen.short.normalize('NFKC').replace(/\s/g, ' '), short, language);
      assert.ok(seen.longWidth <= 1, language);
      assert.match(seen.heard, language === 'en' ? /5 minutes left/ : /./, language);
      // "wildlife.example.org" needs room; a few letters and an ellipsis is not it.
      assert.ok(seen.hostShown >= Math.min(seen.hostWhole, 64), `${language}: ${seen.hostShown} of ${seen.hostWhole}`);
      assert.ok(seen.right && seen.left, language);
    }
  });

  test('in right-to-left text Left and Right follow the buttons: "more" is on the left', async () => {
    const p = await page(withPin({ state: { language: 'ar', allowance: allowance() } }));
    await unlockManage(p);
    const school = p.locator('#allowance-school');
    const now = () => school.getAttribute('aria-valuenow');
    const more = await p.locator('#allowance-school-label ~ .stepper .step.more').boundingBox();
    const less = await p.locator('#allowance-school-label ~ .stepper .step.less').boundingBox();
    assert.ok(more.x < less.x);
    await school.press('ArrowLeft');
    assert.equal(await now(), '75');
    await school.press('ArrowRight');
    await school.press('ArrowRight');
    assert.equal(await now(), '45');
  });

  test('the minutes fit their card in a narrow window, in every script', async () => {
    for (const language of ['en', 'ar', 'hi', 'ja']) {
      const p = await page(withPin({ state: { language, allowance: allowance({ weekendMinutes: 465 }) } }), { width: 360, height: 520 });
      await unlockManage(p);
      const outside = await p.evaluate(() => {
        const card = document.querySelector('.card.allowance').getBoundingClientRect();
        return [...document.querySelectorAll('.card.allowance .stepper > *')]
          .map((part) => part.getBoundingClientRect())
          .filter((box) => box.left < card.left || box.right > card.right).length;
      });
      assert.equal(outside, 0, language);
    }
  });

  test('plural forms in Russian and Arabic', async () => {
    const p = await page(withPin({ state: { language: 'ru', allowance: allowance({ notice: true, leftSeconds: 120 }) } }));
    await browsing(p);
    await p.waitForSelector('.time-notice:has-text("Осталось 2 минуты")');
    const q = await page(withPin({ state: { language: 'ar', allowance: allowance({ notice: true, leftSeconds: 180 }) } }));
    await browsing(q);
    await q.waitForSelector('.time-notice:has-text("بقيت 3 دقائق")');
  });
});
