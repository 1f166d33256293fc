// The interface page accepts nothing dragged onto it: a link, text or file
// from the child's site or from another program must neither navigate this
// view nor land in one of its fields. The page has no use for drops of its
// own, so every drag is refused at the window before anything sees it.
// The engine's context menu is refused the same way.
function refuseDrop(event) {
  event.preventDefault();
  if (event.dataTransfer) event.dataTransfer.dropEffect = 'none';
}

export function refuseDropsAndMenu(target = window) {
  for (const type of ['dragenter', 'dragover', 'drop']) target.addEventListener(type, refuseDrop, { capture: true });
  target.addEventListener('contextmenu', (event) => event.preventDefault(), { capture: true });
}
