// Put by the host into every frame of the content view, in a world of its
// own: a form that does not pass its own checks shows no engine bubble
// (English whatever the child's language); the first field to mend takes
// the focus.
(() => {
  let first = true;
  document.addEventListener('invalid', (event) => {
    event.preventDefault();
    if (!first) return;
    first = false;
    setTimeout(() => { first = true; }, 0);
    const field = event.target;
    if (field instanceof HTMLElement) field.focus();
  }, true);
})();
