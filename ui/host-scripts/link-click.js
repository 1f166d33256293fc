// Put by the host into every frame of both views: a left click on a link
// that would open a new window (target "_blank", or Ctrl or Shift held)
// opens nothing. It runs last in the bubbling phase, so a page that handles
// the click itself has had its say first.
(() => {
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.altKey || event.metaKey) return;
    const anchor = event.composedPath().find(
      (node) => node instanceof Element && node.matches('a[href], area[href]'));
    if (!anchor) return;
    let protocol = '';
    try { protocol = new URL(anchor.href, document.baseURI).protocol; } catch (_) { return; }
    if (!['http:', 'https:', 'mailto:', 'tel:'].includes(protocol)) return;
    const target = (anchor.getAttribute('target') || '').toLowerCase();
    if (target === '_blank' || event.ctrlKey || event.shiftKey) event.preventDefault();
  });
})();
