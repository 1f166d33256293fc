// The body of a function the host calls, in a world of its own, when the
// keyboard enters a view; `entry` says how: 'tab' or 'shift_tab' (the key
// that crossed over goes on into this page, so the page starts from its near
// end and that key takes it to its first or last element), or 'first' or
// 'last' (F6, or going round the one view shown: that element takes the
// focus directly).
const active = document.activeElement;
if (active && active !== document.body) active.blur();
if (entry === 'first' || entry === 'last') {
  const candidates = [...document.querySelectorAll(
    'a[href], area[href], button, input, select, textarea, iframe, summary, [tabindex], [contenteditable]')]
    .filter((e) => e.tabIndex >= 0 && !e.disabled && !(e.localName === 'input' && e.type === 'hidden') &&
                   e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden');
  const ordered = [...candidates.filter((e) => e.tabIndex > 0).sort((a, b) => a.tabIndex - b.tabIndex),
                   ...candidates.filter((e) => e.tabIndex === 0)];
  const target = entry === 'first' ? ordered[0] : ordered[ordered.length - 1];
  // After the view's own focus has reached the page, or the page keeps it.
  if (target) setTimeout(() => target.focus(), 0);
  return;
}
const selection = getSelection();
if (selection && document.body) {
  if (entry === 'tab') selection.collapse(document.body, 0);
  else selection.collapse(document.body, document.body.childNodes.length);
}
