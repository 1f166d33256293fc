// The page's modules import one another without a cycle, so that any of
// them (a screen above all) can be loaded on its own and evaluates after
// everything it uses.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const src = path.join(path.dirname(fileURLToPath(import.meta.url)), '../src');

// `import x from '...'`, `import '...'` and `export ... from '...'`, over
// several lines too; comments are dropped first.
const IMPORT = /(?:^|[;\n])\s*(?:import|export)\s+(?:[^'";]*?\sfrom\s*)?['"]([^'"]+)['"]/g;

function importsOf(source) {
  const code = source.replace(/\/\*[\s\S]*?\*\//g, '').replace(/^\s*\/\/.*$/gm, '');
  return [...code.matchAll(IMPORT)].map((m) => m[1]);
}

// file -> source, for every script under `dir`, named relative to it.
function scripts(dir) {
  return Object.fromEntries(
    readdirSync(dir, { recursive: true })
      .filter((name) => name.endsWith('.js'))
      .map((name) => [name.split(path.sep).join('/'), readFileSync(path.join(dir, name), 'utf8')]),
  );
}

// file -> the scripts it imports; data and images are leaves and left out.
function graphOf(sources) {
  return Object.fromEntries(
    Object.entries(sources).map(([file, source]) => [
      file,
      importsOf(source)
        .filter((spec) => spec.startsWith('.') && spec.endsWith('.js'))
        .map((spec) => path.posix.normalize(path.posix.join(path.posix.dirname(file), spec))),
    ]),
  );
}

// The first cycle found, as the files along it back to the first, or null.
function findCycle(graph) {
  const done = new Set();
  const trail = [];
  function visit(file) {
    const at = trail.indexOf(file);
    if (at >= 0) return [...trail.slice(at), file];
    if (done.has(file)) return null;
    trail.push(file);
    for (const next of graph[file] ?? []) {
      const cycle = visit(next);
      if (cycle) return cycle;
    }
    trail.pop();
    done.add(file);
    return null;
  }
  for (const file of Object.keys(graph).sort()) {
    const cycle = visit(file);
    if (cycle) return cycle;
  }
  return null;
}

test('no module under src imports itself round a cycle, and every import names a file', () => {
  const graph = graphOf(scripts(src));
  const missing = Object.entries(graph).flatMap(([file, targets]) =>
    targets.filter((target) => !existsSync(path.join(src, target))).map((target) => `${file} -> ${target}`),
  );
  assert.deepEqual(missing, []);
  // The reading sees the page's real structure, not an empty graph.
  assert.ok(graph['main.js'].includes('app.js'), `main.js imports ${graph['main.js']}`);
  assert.ok(graph['app.js'].includes('screens/home.js'), `app.js imports ${graph['app.js']}`);
  const cycle = findCycle(graph);
  assert.equal(cycle, null, `import cycle: ${cycle?.join(' -> ')}`);
});

test('a cycle is found and named, through multi-line and re-exporting imports', () => {
  const sources = {
    'main.js': "import './app.js';\n",
    'app.js': "// import './not-really.js';\nimport {\n  homeScreen,\n} from './screens/home.js';\nimport data from '../locales/en.json' with { type: 'json' };\n",
    'screens/home.js': "import { el } from '../el.js';\nexport { askPin } from '../nav.js';\n",
    'nav.js': "import { render } from './app.js';\n",
    'el.js': 'export const el = 1;\n',
  };
  assert.deepEqual(importsOf(sources['app.js']), ['./screens/home.js', '../locales/en.json']);
  assert.deepEqual(findCycle(graphOf(sources)), ['app.js', 'screens/home.js', 'nav.js', 'app.js']);
  delete sources['nav.js'];
  assert.equal(findCycle(graphOf(sources)), null);
});

// `state` changes only through screen-state.js's own functions, so that each
// of its values has one place that sets it.
const STATE_WRITE = /\bstate(?:\.\w+|\[[^\]]+\])+\s*(?:[-+*/|&?]{0,3}=(?!=)|\+\+|--)/g;

test('only screen-state.js assigns to the page state', () => {
  const writes = Object.entries(scripts(src))
    .filter(([file]) => file !== 'screen-state.js')
    .flatMap(([file, source]) => [...source.replace(/^\s*\/\/.*$/gm, '').matchAll(STATE_WRITE)].map((m) => `${file}: ${m[0]}`));
  assert.deepEqual(writes, []);
  assert.equal([...'state.currentPage = null; state.snapshot.allowance ??= 1; state.x === 1;'.matchAll(STATE_WRITE)].length, 2);
});
