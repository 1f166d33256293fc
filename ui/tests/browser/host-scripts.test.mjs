// The scripts the host puts into its views (ui/host-scripts), run here on
// small pages of their own: what a child's click, a site's form and the
// keyboard entering a view get from them.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startBrowser } from '../support/browser.mjs';

const folder = path.join(path.dirname(fileURLToPath(import.meta.url)), '../../host-scripts');
const script = (name) => readFile(path.join(folder, name), 'utf8');

let env;
before(async () => {
  env = await startBrowser();
});
after(() => env?.close());

async function pageWith(html, scriptName) {
  const context = await env.browser.newContext();
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.setContent(html);
  if (scriptName) await page.addScriptTag({ content: await script(scriptName) });
  page.problems = problems;
  page.closeAll = () => context.close();
  return page;
}

test('a click that would open a new window opens nothing; other clicks are left alone', async () => {
  const page = await pageWith(`
    <a id="blank" href="https://a.example/" target="_blank">a</a>
    <a id="BLANK" href="https://a.example/" target="_BLANK">a</a>
    <a id="plain" href="https://a.example/">a</a>
    <a id="mail" href="mailto:x@a.example" target="_blank">a</a>
    <a id="script" href="javascript:void 0" target="_blank">a</a>
    <a id="nohref" target="_blank">a</a>
    <map name="m"><area id="area" href="https://a.example/" target="_blank" shape="rect" coords="0,0,9,9"></map>
    <div id="host"></div>`, 'link-click.js');
  const rows = [
    // element, modifiers, prevented
    ['#blank', {}, true],
    ['#BLANK', {}, true],
    ['#plain', {}, false],
    ['#plain', { ctrlKey: true }, true],
    ['#plain', { shiftKey: true }, true],
    ['#plain', { altKey: true }, false],
    ['#plain', { button: 1 }, false],
    ['#mail', {}, true],
    ['#script', {}, false],
    ['#nohref', {}, false],
    ['#area', {}, true],
    ['shadow', {}, true],
  ];
  const seen = await page.evaluate((rows) => {
    // A link inside a shadow root is found through the event's path.
    const shadow = document.querySelector('#host').attachShadow({ mode: 'open' });
    shadow.innerHTML = '<a href="https://a.example/" target="_blank"><span>in shadow</span></a>';
    // Runs after the script's listener; records its verdict and keeps the
    // test page where it is.
    let last;
    window.addEventListener('click', (event) => {
      last = event.defaultPrevented;
      event.preventDefault();
    });
    return rows.map(([selector, modifiers]) => {
      const target = selector === 'shadow' ? shadow.querySelector('span') : document.querySelector(selector);
      target.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, composed: true, ...modifiers }));
      return last;
    });
  }, rows);
  rows.forEach(([selector, modifiers, prevented], i) =>
    assert.equal(seen[i], prevented, `${selector} ${JSON.stringify(modifiers)}`));
  assert.deepEqual(page.problems, []);
  await page.closeAll();
});

test('a form that fails its checks shows no bubble; its first field to mend takes the focus', async () => {
  const page = await pageWith(`
    <form><input id="a" value="ok" required><input id="b" required><input id="c" required type="email" value="x"></form>`,
  'form-check.js');
  const result = await page.evaluate(() => {
    const prevented = [];
    document.addEventListener('invalid', (event) => prevented.push([event.target.id, event.defaultPrevented]), true);
    const valid = document.querySelector('form').reportValidity();
    return { valid, prevented, focused: document.activeElement.id };
  });
  assert.deepEqual(result, { valid: false, prevented: [['b', true], ['c', true]], focused: 'b' });
  // A second check later finds the first field to mend again.
  const again = await page.evaluate(async () => {
    document.querySelector('#a').focus();
    await new Promise((resolve) => setTimeout(resolve, 0));
    document.querySelector('form').reportValidity();
    return document.activeElement.id;
  });
  assert.equal(again, 'b');
  await page.closeAll();
});

test('the keyboard entering a view starts at the right place', async () => {
  const page = await pageWith(`
    <input id="hidden" type="hidden">
    <button id="off" disabled>x</button>
    <a id="link" href="#x">x</a>
    <button id="gone" style="display:none">x</button>
    <span id="skip" tabindex="-1">x</span>
    <input id="field">
    <button id="early" tabindex="2">x</button>
    <button id="earliest" tabindex="1">x</button>
    <button id="invisible" style="visibility:hidden">x</button>
    <button id="end">x</button>`);
  const body = await script('focus-entry.js');
  const enter = (entry) => page.evaluate(async ({ body, entry }) => {
    document.querySelector('#field').focus();
    getSelection().removeAllRanges();
    new Function('entry', body)(entry);
    const blurred = document.activeElement === document.body;
    await new Promise((resolve) => setTimeout(resolve, 10));
    const selection = getSelection();
    return {
      blurred,
      focused: document.activeElement === document.body ? null : document.activeElement.id,
      caret: selection.rangeCount ? selection.anchorOffset : null,
    };
  }, { body, entry });
  const children = await page.evaluate(() => document.body.childNodes.length);
  assert.deepEqual(await enter('first'), { blurred: true, focused: 'earliest', caret: null });
  assert.deepEqual(await enter('last'), { blurred: true, focused: 'end', caret: null });
  assert.deepEqual(await enter('tab'), { blurred: true, focused: null, caret: 0 });
  assert.deepEqual(await enter('shift_tab'), { blurred: true, focused: null, caret: children });
  await page.closeAll();
});
