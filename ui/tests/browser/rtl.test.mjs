// Right-to-left pages with left-to-right words in them: what the parent typed
// (names, addresses) and the hosts keep their own order inside Arabic text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, unlockManage } from '../support/page-suite.mjs';
import { SITES, withPin } from '../support/fixtures.mjs';

const { page } = pageSuite();

const FUN = { name: 'Fun!!', url: 'https://fun.example.org/', domain: 'fun.example.org' };

// Where `word` is inside `selector`: whether it sits in an element isolated
// from the text around it, and whether it is drawn in its own order (its
// first letter left of its last), not as "!!Fun".
const wordIn = (p, selector, word) =>
  p.locator(selector).evaluate((root, w) => {
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    while (walker.nextNode()) {
      const node = walker.currentNode;
      const at = node.data.indexOf(w);
      if (at < 0) continue;
      const left = (i) => {
        const range = document.createRange();
        range.setStart(node, at + i);
        range.setEnd(node, at + i + 1);
        return range.getBoundingClientRect().left;
      };
      const isolated = node.parentElement.closest('bdi, [dir]');
      return {
        isolated: isolated !== null && root.contains(isolated) && isolated !== document.documentElement,
        inOrder: left(0) < left(w.length - 1),
      };
    }
    return null;
  }, word);

test('Arabic: names typed by the parent keep their order in tiles, the list, the message and the dialog', async () => {
  const p = await page(withPin({ state: { language: 'ar', sites: [FUN, ...SITES] } }));
  assert.equal(await p.evaluate(() => document.documentElement.dir), 'rtl');
  const places = [['tile', '.tile >> nth=0']];
  const checkAll = async () => {
    for (const [where, selector] of places.splice(0)) {
      assert.deepEqual(await wordIn(p, selector, 'Fun!!'), { isolated: true, inOrder: true }, where);
    }
  };
  await checkAll();

  await unlockManage(p);
  assert.deepEqual(await p.locator('#addr, #name').evaluateAll((fs) => fs.map((f) => f.dir)), ['auto', 'auto']);
  await p.fill('#addr', 'play.example.org');
  await p.fill('#name', 'Fun!!');
  await p.keyboard.press('Enter');
  await p.waitForSelector('.ok-msg:has-text("Fun!!")');
  places.push(['added message', '.ok-msg >> nth=0'], ['site list', '.site-list li >> nth=0']);
  await checkAll();

  await p.click('.site-list li >> nth=0 >> button');
  await p.waitForSelector('dialog[open]');
  places.push(['removal question', 'dialog h2']);
  await checkAll();
  await p.closeAll();
});

test('Arabic: hosts are set apart from the text around them', async () => {
  const p = await page(withPin({ state: { language: 'ar' } }));
  await p.click('.tile >> nth=0');
  await p.evaluate(() => window.__brindleEvent('page', { url: 'https://wildlife.example.org/', host: 'wildlife.example.org', loading: false }));
  // A domain is drawn in pieces (a break chance after each dot): look for its first.
  const isolated = (selector, host) => wordIn(p, selector, host.split('.')[0]).then((found) => found?.isolated);
  const cases = [
    ['toolbar', '.where', 'wildlife.example.org', async () => {}],
    ['unreachable card', '.card .blocked-host', 'games.example.org', () =>
      p.evaluate(() => window.__brindleEvent('unreachable', { url: 'https://games.example.org/', host: 'games.example.org' }))],
    ['unreachable toolbar', '.where', 'games.example.org', async () => {}],
    ['dialog title', '.dialog-title', 'wildlife.example.org', async () => {
      await p.click('nav.toolbar button[aria-label]'); // back to the page the child had
      await p.evaluate(() => window.__brindleEvent('dialog', { id: 1, kind: 'alert', host: 'wildlife.example.org', text: 'Hello', value: '', repeated: 1 }));
    }],
    ['blocked card', '.card .blocked-host', 'ads.example.com', async () => {
      await p.keyboard.press('Enter');
      await p.evaluate(() => window.__brindleEvent('blocked', 'ads.example.com'));
    }],
  ];
  for (const [where, selector, word, reach] of cases) {
    await reach();
    await p.waitForSelector(`${selector}:has-text("${word}")`);
    assert.equal(await isolated(selector, word), true, where);
  }
  await p.closeAll();
});
