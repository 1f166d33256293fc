// Differential check: our URL parser (through url-parse-lines) against
// Node's URL, on the conformance data plus a few thousand generated inputs.
//
//   node diff.mjs <url-parse-lines> [testdata-dir]   (or BRINDLE_URL_TESTDATA;
//   by default tests/url/data)
//
// For data cases the expected result decides who is wrong: a difference where
// Node disagrees with the data is Node's. For generated inputs every
// difference is ours unless it matches a documented Node issue below.
// Exits 1 if any difference is ours.
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { domainToASCII, domainToUnicode } from 'node:url';

const FIELDS = ['href', 'protocol', 'username', 'password', 'host', 'hostname', 'port',
  'pathname', 'search', 'hash', 'origin'];

const [tool, dirArg] = process.argv.slice(2);
if (!tool) {
  console.error('usage: node diff.mjs <url-parse-lines> [testdata-dir]');
  process.exit(2);
}
const dataDir = process.env.BRINDLE_URL_TESTDATA || dirArg ||
  path.join(path.dirname(new URL(import.meta.url).pathname), '../../tests/url/data');

// Seeded PRNG (mulberry32) so every run makes the same inputs.
let seed = 0x5eed1234;
function random() {
  seed = (seed + 0x6d2b79f5) | 0;
  let t = seed;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const pick = (list) => list[Math.floor(random() * list.length)];

// --- Inputs -----------------------------------------------------------------

const cases = [];  // { input, base, expected?, source }
for (const file of ['urltestdata.json', 'extra_urltestdata.json']) {
  for (const c of JSON.parse(readFileSync(path.join(dataDir, file), 'utf8'))) {
    if (typeof c !== 'object') continue;
    cases.push({ input: c.input, base: c.base ?? null, expected: c, source: file });
  }
}
for (const c of JSON.parse(readFileSync(path.join(dataDir, 'toascii.json'), 'utf8'))) {
  if (typeof c !== 'object') continue;
  const expected = c.output === null ? { failure: true } : { hostname: c.output };
  cases.push({ input: `https://${c.input}/x`, base: null, expected, source: 'toascii.json' });
}
const dataCount = cases.length;

const schemes = ['http', 'https', 'ws', 'wss', 'ftp', 'file', 'foo', 'sc', 'data', 'blob',
  'mailto', 'javascript', 'HTTP', 'web+x', 'a1-.+'];
const afterScheme = ['//', '//', '//', '/', '', '\\\\', '///', '/\\', ' //'];
const userinfos = ['', '', '', 'user@', 'user:pass@', 'u:p:q@', '@', 'a@b@', ' :@', 'ü:%@',
  ':@', 'x:@', '%40:%3A@'];
const hosts = ['example.com', 'EXAMPLE.com', 'xn--nxasmq6b.com', 'bücher.de', 'faß.de',
  '127.0.0.1', '0x7f.1', '0177.0.0.01', '1.2.3', '4294967295', '4294967296', '1.2.3.4.5',
  '[::1]', '[1:2::3]', '[::ffff:1.2.3.4]', '[0:0:0:0:1:0:0:0]', '[1::2::3]', '[::1.2.3]',
  'a%2eb', '%41.com', 'localhost', 'LOCALHOST', '', 'a b', 'x_y', 'ex%ample', '1.0x', '0x',
  '09', 'foo.09', 'a..b', '日本.jp', '☃.net', '\u200d.x', 'a.b.c.0x', '.', '..', '1.2.3.4.',
  '0x100000000', '%30.%30', 'ＥＸＡＭＰＬＥ.com', 'a\u00adb', 'C:', 'c|', 'xn--a', '256.0.0.1'];
const ports = ['', '', '', ':', ':80', ':443', ':21', ':0', ':65535', ':65536', ':8080',
  ':0x10', ':99999999999', ':00080', ':8a'];
const paths = ['', '/', '/a/b', '/./a', '/../a', '/a/../../b', '/%2e%2E/x', '/a/.%2e/b', '/C:/x',
  '/C|/x', '//x', '\\a\\b', '/a b', '/ü', '/%zz', '/a/.', '/a/..', '/\t/x', '/ {}^`|',
  '/.//p', '/c:', 'x', '/a/%2e', '/C:/../..'];
const queries = ['', '', '?', '?a=b&c=d', "?'\"<>", '? ü', '?%', '?x#y'];
const fragments = ['', '', '#', '#x y', '#`{}', '#ü', '##'];
const bases = [null, 'http://example.com/a/b?c#d', 'file:///C:/dir/file', 'file://host/x/y',
  'foo://host/a/b', 'foo:/a/b', 'sc:opaque', 'about:blank', 'https://[::1]:8080/', 'http://a/'];
const relatives = ['', '..', '.', '/x', '//h/x', '?q', '#f', 'x/../y', 'C:/x', 'C|', 'file:x',
  'http:x', 'https:x', '\\\\x', '///x', 'foo:bar', '/..//x', 'a:b', '../../..', '?', '#',
  'D:', '/C:', 'file:/D:', 'file:', '//', 'http:', 'http:/x', '  \t x'];
const interesting = ['%', '/', '\\', ':', '@', '[', ']', '.', '0', '1', '9', 'x', '#', '?',
  '\t', '\n', ' ', '%2e', '%2E', 'ü', '日', '\u200d', 'ß', '\u0000', '\u001f', '\u007f',
  '%00', '%41', '..', '://', '0x', '|', '\ufffd', '\ud83d\ude00', '"', "'", '<', '^', '{'];

function generated() {
  return pick(schemes) + ':' + pick(afterScheme) + pick(userinfos) + pick(hosts) + pick(ports) +
    pick(paths) + pick(queries) + pick(fragments);
}

function mutate(s) {
  const chars = Array.from(s);
  const edits = 1 + Math.floor(random() * 3);
  for (let i = 0; i < edits; i++) {
    const at = Math.floor(random() * (chars.length + 1));
    const r = random();
    if (r < 0.6 || chars.length === 0) chars.splice(at, 0, pick(interesting));
    else if (r < 0.9) chars.splice(at, 1);
    else chars.splice(at, 0, ...chars.slice(at, at + 4));
  }
  return chars.join('');
}

for (let i = 0; i < 2500; i++) cases.push({ input: generated(), base: null, source: 'generated' });
for (let i = 0; i < 1000; i++) {
  cases.push({ input: pick(relatives), base: pick(bases.slice(1)), source: 'generated' });
}
for (let i = 0; i < 2500; i++) {
  const from = random() < 0.5 ? cases[Math.floor(random() * dataCount)] : { input: generated(), base: null };
  const base = random() < 0.3 ? pick(bases) : from.base;
  cases.push({ input: mutate(from.input), base, source: 'generated' });
}
for (const c of cases) {
  // Node sees USV strings; lone surrogates become U+FFFD on both sides.
  c.input = c.input.toWellFormed();
  if (c.base !== null) c.base = c.base.toWellFormed();
}

// --- Run both ---------------------------------------------------------------

function nodeParse(input, base) {
  try {
    const u = base === null ? new URL(input) : new URL(input, base);
    return Object.fromEntries(FIELDS.map((f) => [f, u[f]]));
  } catch {
    return { failure: true };
  }
}

const run = spawnSync(tool, [], {
  input: cases.map((c) => JSON.stringify([c.input, c.base])).join('\n') + '\n',
  maxBuffer: 1 << 28,
});
if (run.status !== 0) {
  console.error(`${tool} failed: ${run.stderr}`);
  process.exit(2);
}
const ours = run.stdout.toString().trim().split('\n').map((l) => JSON.parse(l));
if (ours.length !== cases.length) {
  console.error(`expected ${cases.length} lines, got ${ours.length}`);
  process.exit(2);
}

// Field-by-field difference of a against b (only the fields b gives).
function differs(a, b) {
  if (b.failure || a.failure) return Boolean(a.failure) !== Boolean(b.failure);
  return FIELDS.some((f) => f in b && b[f] !== null && a[f] !== b[f]);
}

// Known ways in which this Node's URL (its bundled parser) is behind the
// current URL Standard (the conformance data shows each). Each entry turns
// Node's result into what it would be without that issue, or returns null
// when the issue cannot be involved; a generated difference counts as Node's
// if these turn Node's result into ours.
const pathEnd = (href) => {
  const i = href.slice(href.indexOf(':') + 1).search(/[?#]/);
  return i < 0 ? href.length : href.indexOf(':') + 1 + i;
};
const knownNode = [
  {
    name: "'^' in a path is left as is; the Standard encodes it (%5E)",
    fix: (node) => {
      if (node.failure || !node.pathname.startsWith('/') || !node.pathname.includes('^')) return null;
      const end = pathEnd(node.href);
      return { ...node, pathname: node.pathname.replaceAll('^', '%5E'),
        href: node.href.slice(0, end).replaceAll('^', '%5E') + node.href.slice(end) };
    },
  },
  {
    name: "a space ending an opaque path before '?' or '#' is kept; the Standard makes it %20",
    fix: (node) => {
      if (node.failure || node.pathname.startsWith('/') || !node.pathname.endsWith(' ')) return null;
      const end = pathEnd(node.href);
      if (end === node.href.length) return null;
      return { ...node, pathname: node.pathname.slice(0, -1) + '%20',
        href: node.href.slice(0, end - 1) + '%20' + node.href.slice(end) };
    },
  },
  {
    name: "an ASCII domain with a bad 'xn--' label fails; the Standard only lowercases ASCII domains",
    fix: (node, mine) => {
      if (!node.failure || mine.failure || !/^[\x00-\x7f]*$/.test(mine.hostname)) return null;
      if (!mine.hostname.split('.').some((l) => l.startsWith('xn--'))) return null;
      return domainToASCII(mine.hostname) === '' ? mine : null;
    },
  },
  {
    name: "a relative reference other than a fragment resolves against an opaque-path base; the Standard fails it",
    fix: (node, mine, c) => {
      if (node.failure || !mine.failure || c.base === null) return null;
      const base = nodeParse(c.base, null);
      if (base.failure || base.pathname.startsWith('/')) return null;
      const input = c.input.replace(/^[\x00-\x20]+/, '').replace(/[\t\n\r]/g, '');
      return /^[a-zA-Z][a-zA-Z0-9+.-]*:/.test(input) || input.startsWith('#') ? null : mine;
    },
  },
  {
    name: "a final '..' that empties a non-special path leaves it empty; the Standard leaves '/'",
    fix: (node, mine, c) => {
      if (node.failure || SPECIAL.includes(node.protocol) || node.pathname !== '') return null;
      if (!DOUBLE_DOT.test(c.input)) return null;
      const end = pathEnd(node.href);
      return { ...node, pathname: '/', href: node.href.slice(0, end) + '/' + node.href.slice(end) };
    },
  },
  {
    name: "in a file URL '..' keeps a first segment that only starts with a drive letter ('x:@a'); the Standard keeps exactly 'x:'",
    fix: (node, mine, c) => {
      if (node.failure || mine.failure || node.protocol !== 'file:') return null;
      if (!DOUBLE_DOT.test(c.input)) return null;
      if (!/^\/[a-zA-Z][:|][^/]/.test(node.pathname)) return null;
      const others = FIELDS.filter((f) => f !== 'href' && f !== 'pathname');
      return others.every((f) => node[f] === mine[f]) ? mine : null;
    },
  },
  {
    name: "a label mixing right-to-left letters with a Latin letter passes; CheckBidi fails it",
    fix: (node, mine) => {
      if (node.failure || !mine.failure) return null;
      const labels = domainToUnicode(node.hostname).split('.');
      const rtl = /[\p{Script=Arabic}\p{Script=Hebrew}\p{Script=Syriac}\p{Script=Thaana}\p{Script=Nko}\p{Script=Adlam}]/u;
      return labels.some((l) => rtl.test(l) && /[a-zA-Z]/.test(l)) ? mine : null;
    },
  },
];
const DOUBLE_DOT = /\.\.|\.%2e|%2e\.|%2e%2e/i;
const SPECIAL = ['http:', 'https:', 'ws:', 'wss:', 'ftp:', 'file:'];

// Applies every fix that can; the names of those that did, or null.
function explainByNode(node, mine, c) {
  const used = [];
  let fixed = node;
  for (const k of knownNode) {
    const next = k.fix(fixed, mine, c);
    if (next) {
      fixed = next;
      used.push(k.name);
    }
  }
  return used.length > 0 && !differs(mine, fixed) && !differs(fixed, mine) ? used : null;
}

let oursCount = 0;
const nodeCounts = {};
const report = [];
cases.forEach((c, i) => {
  const node = nodeParse(c.input, c.base);
  const mine = ours[i];
  if (!differs(mine, node) && !differs(node, mine)) return;
  let whose = 'ours';
  if (c.expected) {
    if (!differs(node, c.expected) || differs(mine, c.expected)) whose = 'ours';
    else whose = "Node's (disagrees with the test data)";
  } else {
    const known = explainByNode(node, mine, c);
    if (known) whose = `Node's: ${known.join('; ')}`;
  }
  if (whose === 'ours') oursCount++;
  nodeCounts[whose] = (nodeCounts[whose] || 0) + 1;
  report.push(`${whose}: ${JSON.stringify(c.input)} base ${JSON.stringify(c.base)} [${c.source}]\n` +
    `  ours: ${JSON.stringify(mine)}\n  node: ${JSON.stringify(node)}`);
});

if (process.env.URL_DIFF_VERBOSE || oursCount > 0) console.log(report.join('\n'));
console.log(`${cases.length} inputs (${dataCount} from the data, ${cases.length - dataCount} generated)`);
for (const [whose, n] of Object.entries(nodeCounts)) console.log(`  ${n} differences: ${whose}`);
if (oursCount === 0) console.log('no differences of ours');
process.exit(oursCount > 0 ? 1 : 0);
