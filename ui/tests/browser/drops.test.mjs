// Nothing dragged onto the interface page lands: no text in its fields, no
// navigation of the view. The engine's context menu stays shut too.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite } from '../support/page-suite.mjs';
import { withPin } from '../support/fixtures.mjs';

const { page } = pageSuite();

const DRAGGED = [
  ['text', 'text/plain', '1234'],
  ['a link', 'text/uri-list', 'https://elsewhere.example/'],
];

// The PIN prompt: a field that would take dropped text.
async function pinPrompt() {
  const p = await page(withPin());
  await p.click('button:has-text("Parent")');
  await p.waitForSelector('#pin');
  return p;
}

test('a dropped text or link is refused on the PIN field and on the page', async () => {
  const p = await pinPrompt();
  const start = await p.evaluate(() => location.href);
  for (const target of ['#pin', 'main']) {
    for (const [what, type, data] of DRAGGED) {
      const seen = await p.evaluate(
        ({ target, type, data }) => {
          const element = document.querySelector(target);
          const dataTransfer = new DataTransfer();
          dataTransfer.setData(type, data);
          dataTransfer.dropEffect = 'copy';
          const result = {};
          for (const name of ['dragenter', 'dragover', 'drop']) {
            const event = new DragEvent(name, { bubbles: true, cancelable: true, dataTransfer });
            element.dispatchEvent(event);
            result[name] = { cancelled: event.defaultPrevented, effect: dataTransfer.dropEffect };
          }
          return result;
        },
        { target, type, data },
      );
      for (const name of ['dragenter', 'dragover', 'drop']) {
        assert.deepEqual(seen[name], { cancelled: true, effect: 'none' }, `${what} on ${target}: ${name}`);
      }
    }
  }
  assert.equal(await p.inputValue('#pin'), '');
  assert.equal(await p.evaluate(() => location.href), start);
  assert.deepEqual(p.problems, []);
  await p.closeAll();
});

// The same as the engine itself delivers it from another program: trusted
// events whose default action would insert the text or follow the link.
test('a real drop from outside inserts nothing and navigates nowhere', async () => {
  const p = await pinPrompt();
  const start = await p.evaluate(() => location.href);
  const cdp = await p.context().newCDPSession(p);
  const centre = async (selector) => {
    const box = await p.locator(selector).boundingBox();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  };
  for (const [where, point] of [
    ['the PIN field', await centre('#pin')],
    ['the page', { x: 20, y: 20 }],
  ]) {
    for (const [what, type, data] of DRAGGED) {
      const dragData = { items: [{ mimeType: type, data }], dragOperationsMask: 1 | 2 | 16 };
      for (const kind of ['dragEnter', 'dragOver', 'drop']) {
        await cdp.send('Input.dispatchDragEvent', { type: kind, ...point, data: dragData });
      }
      await p.waitForTimeout(100);
      assert.equal(await p.inputValue('#pin'), '', `${what} on ${where}`);
      assert.equal(await p.evaluate(() => location.href), start, `${what} on ${where}`);
    }
  }
  await p.closeAll();
});

test('a right click opens no menu of the engine', async () => {
  const p = await pinPrompt();
  await p.evaluate(() => {
    window.__menus = [];
    window.addEventListener('contextmenu', (event) => window.__menus.push(event.defaultPrevented));
  });
  await p.click('#pin', { button: 'right' });
  await p.click('h1', { button: 'right' });
  assert.deepEqual(await p.evaluate(() => window.__menus), [true, true]);
  await p.closeAll();
});
