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

async function openManage(p, shown = '.site-list') {
  await p.click('.top-actions button:not(.square)');
  await p.fill('#pin', '1234');
  await p.click('button[type=submit]');
  await p.waitForSelector(shown);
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

  test('a broken policy: home says calmly that the computer needs a fix; without a PIN there is no welcome and no Parent button', async () => {
    const broken = policy({ sites: [], localSites: false, pin: true, invalid: 'line 3, column 3: not valid JSON' });
    for (const hasPin of [false, true]) {
      const p = await page({ state: { hasPin, sites: [], policy: broken }, pin: hasPin ? '1234' : undefined });
      await p.waitForSelector('.policy-broken');
      assert.equal(await text(p, '.policy-broken h2'), 'Nothing to open just now');
      assert.match(await text(p, '.policy-broken p'), /needs a small fix from the person who set it up/);
      // Calm words for a child: the mistake itself is the parent's to read.
      assert.ok(!(await text(p, 'main')).includes('line 3'));
      assert.equal(await p.locator('#pin1').count(), 0);
      assert.equal(await p.locator('.tile').count(), 0);
      assert.equal(await p.locator('.top-actions button:not(.square)').count(), hasPin ? 1 : 0);
      if (hasPin) {
        await openManage(p, '.policy-problem');
        assert.match(await text(p, '.policy-problem'), /opens no site until it is fixed: line 3, column 3: not valid JSON$/);
        assert.equal(await p.locator('#addr').count(), 0);
        assert.equal(await p.locator('#newpin').count(), 0);
        const notes = await p.locator('.policy-note').allInnerTexts();
        assert.ok(notes.some((t) => t.includes('Until the system policy is fixed, the parent PIN cannot be changed')), notes.join('|'));
        // A list no one can add to here asks for no first site.
        assert.ok(!(await text(p, 'main')).includes('Add the first site'));
      }
      assert.deepEqual(p.problems, []);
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
