// The line icons. Built as SVG elements from fixed shapes; nothing the user
// typed ever enters them.
const SVG = 'http://www.w3.org/2000/svg';

const SHAPES = {
  back: [['path', { d: 'M15 5l-7 7 7 7' }]],
  forward: [['path', { d: 'M9 5l7 7-7 7' }]],
  reload: [['path', { d: 'M19 12a7 7 0 1 1-2.05-4.95' }], ['path', { d: 'M19 4v4.5h-4.5' }]],
  home: [['path', { d: 'M4 11l8-7 8 7' }], ['path', { d: 'M6 10v9h12v-9' }]],
  lock: [['rect', { x: 5, y: 11, width: 14, height: 9, rx: 2 }], ['path', { d: 'M8 11V8a4 4 0 0 1 8 0v3' }]],
  quiet: [['circle', { cx: 12, cy: 12, r: 8 }], ['path', { d: 'M8.5 12h7' }]],
  sun: [
    ['circle', { cx: 12, cy: 12, r: 4 }],
    ['path', { d: 'M12 2v2M12 20v2M4.9 4.9l1.4 1.4M17.7 17.7l1.4 1.4M2 12h2M20 12h2M4.9 19.1l1.4-1.4M17.7 6.3l1.4-1.4' }],
  ],
  moon: [['path', { d: 'M20 14.5A8 8 0 1 1 9.5 4a6.5 6.5 0 0 0 10.5 10.5z' }]],
  // A cloud with a line through it: a site that could not be reached.
  offline: [
    ['path', { d: 'M7.5 18.5h9.5a4 4 0 0 0 .8-7.92A6 6 0 0 0 6.4 9.6 4.5 4.5 0 0 0 7.5 18.5z' }],
    ['path', { d: 'M4 4l16 16' }],
  ],
  // A clock: a site that did not answer in time.
  waiting: [['circle', { cx: 12, cy: 12, r: 8 }], ['path', { d: 'M12 7.5V12l3 2' }]],
  // A speech bubble: a site's own message.
  message: [['path', { d: 'M5 5h14a1 1 0 0 1 1 1v9a1 1 0 0 1-1 1h-8l-4 3.5V16H5a1 1 0 0 1-1-1V6a1 1 0 0 1 1-1z' }]],
};

// Back and forward point the other way in right-to-left languages.
const FLIPPED = new Set(['back', 'forward']);

function svgElement(tag, attributes) {
  const element = document.createElementNS(SVG, tag);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, String(value));
  return element;
}

export function icon(name) {
  const span = document.createElement('span');
  span.className = FLIPPED.has(name) ? 'icon flip' : 'icon';
  span.setAttribute('aria-hidden', 'true');
  const svg = svgElement('svg', {
    viewBox: '0 0 24 24',
    fill: 'none',
    stroke: 'currentColor',
    'stroke-width': 2,
    'stroke-linecap': 'round',
    'stroke-linejoin': 'round',
  });
  for (const [tag, attributes] of SHAPES[name]) svg.append(svgElement(tag, attributes));
  span.append(svg);
  return span;
}
