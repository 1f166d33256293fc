// What the system policy sets, as the parent's screen and the blocked card
// show it.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, text } from '../support/page-suite.mjs';
import { SITES, withPin } from '../support/fixtures.mjs';

const { page } = pageSuite();

const policy = (extra = {}) => ({
  sites: [SITES[0].domain],
  localSites: true,
  pin: false,
  theme: null,
  skin: null,
  ignored: null,
  invalid: null,
  ...extra,
});

async function openManage(p) {
  await p.click('.top-actions button:not(.square)');
  await p.fill('#pin', '1234');
  await p.click('button[type=submit]');
  await p.waitForSelector('.site-list');
}

describe('policy', () => {
  test('policy sites are locked and named as the administrator\'s; the others keep Remove', async () => {
    const p = await page(withPin({ state: { policy: policy() } }));
    await openManage(p);
    const rows = p.locator('.site-list li');
    assert.equal(await rows.count(), 3);
    assert.equal(await rows.nth(0).locator('button').count(), 0);
    assert.equal(await text(p, '.site-list li:nth-child(1) .policy-lock'), 'Set by your administrator');
    assert.equal(await rows.nth(1).locator('button').innerText(), 'Remove');
    assert.ok(await p.isVisible('#addr'));
    assert.ok(await p.isVisible('#newpin'));
    assert.deepEqual(p.problems, []);
    await p.closeAll();
  });

  test('a locked list has no add form and says why; a policy PIN has no change form', async () => {
    const p = await page(withPin({ state: { policy: policy({ localSites: false, pin: true }) } }));
    await openManage(p);
    assert.equal(await p.locator('#addr').count(), 0);
    assert.equal(await p.locator('#newpin').count(), 0);
    const notes = await p.locator('.policy-note').allInnerTexts();
    assert.ok(notes.some((t) => t.includes('locked this list')), notes.join('|'));
    assert.ok(notes.some((t) => t.includes('PIN is set by your administrator')), notes.join('|'));
    // Parts left out leave nothing behind.
    assert.ok(!(await p.locator('main').innerText()).includes('null'));
    assert.deepEqual(p.problems, []);
    await p.closeAll();
  });

  test('an ignored or invalid policy is told with its reason as plain text', async () => {
    for (const [key, start] of [['ignored', 'The system policy was ignored: '], ['invalid', 'The system policy has mistakes']]) {
      const reason = '<b>/etc/brindle/policy.json</b> is not owned by root';
      const p = await page(withPin({ state: { policy: policy({ sites: [], [key]: reason }) } }));
      await openManage(p);
      const shown = await text(p, '.policy-problem');
      assert.ok(shown.startsWith(start), shown);
      assert.ok(shown.endsWith(reason), shown); // as text, never markup
      assert.equal(await p.locator('.policy-problem b').count(), 0);
      await p.closeAll();
    }
  });

  test('the policy\'s theme and colours are defaults until a parent chooses', async () => {
    const p = await page(withPin({ state: { policy: policy({ theme: 'dark', skin: 'ocean' }) } }));
    await p.waitForSelector('.tile');
    const root = () => p.evaluate(() => [document.documentElement.dataset.theme, document.documentElement.dataset.skin]);
    assert.deepEqual(await root(), ['dark', 'ocean']);
    await p.closeAll();
  });
});
