// What the manage screen's cards share: the administrator's policy, the note
// under a coded domain, and the choice buttons.
import { el } from '../el.js';
import { tr } from '../i18n.js';
import { state } from '../screen-state.js';

// What the computer's administrator set (null without a policy file).
export const policy = () => state.snapshot.policy ?? null;

// Said under a domain shown in its coded form, for the parent alone.
export const codedNote = () => el('span', { class: 'muted coded-note' }, tr('codedDomainNote'));

// Choice buttons of our own, one pressed, in a group named by the card's
// heading: drawn like the rest of the page in both themes, and complete
// from the keyboard and for screen readers. `options` are [value, label,
// extra attributes]; `pick` gets the value of the button pressed.
export function choiceGroup({ id, titleId, current, options, pick }) {
  const buttons = options.map(([value, label, attributes = {}]) =>
    el(
      'button',
      { class: 'choice', 'data-value': value, 'aria-pressed': value === current ? 'true' : 'false', onclick: () => pick(value), ...attributes },
      label,
    ),
  );
  const group = el('div', { id, class: 'choices', role: 'group', 'aria-labelledby': titleId }, buttons);
  return { group, control: buttons.find((b) => b.getAttribute('aria-pressed') === 'true') ?? buttons[0] };
}

