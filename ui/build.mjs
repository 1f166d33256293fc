// Builds the page into OUTDIR: index.html, assets/* with content-hash names,
// host-scripts/* (the scripts the host puts into its views, as they are), and
// brindle-ui.gresource.xml listing every file for glib-compile-resources.
//   node build.mjs OUTDIR
// The npm packages come from BRINDLE_UI_MODULES (the build's
// <build>/ui/npm/node_modules), else from ui/node_modules.
import { createRequire } from 'node:module';
import { copyFile, mkdir, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const modules = path.resolve(process.env.BRINDLE_UI_MODULES || path.join(here, 'node_modules'));
const { build } = createRequire(path.join(modules, '..', 'build.cjs'))('esbuild');

// The style sheet names its fonts by their place in ui/node_modules; they
// are taken from wherever the packages were installed.
const packagesFolder = {
  name: 'packages-folder',
  setup(b) {
    b.onResolve({ filter: /(^|\/)node_modules\// }, (args) => ({
      path: path.join(modules, args.path.slice(args.path.lastIndexOf('node_modules/') + 'node_modules/'.length)),
    }));
  },
};
// The language tables reach the page as JSON text for JSON.parse: the
// engine reads that faster than the same tables written as script.
const localesAsJson = {
  name: 'locales-as-json',
  setup(b) {
    b.onLoad({ filter: /[\\/]locales[\\/][a-z]+\.json$/ }, async (args) => ({
      contents: `export default JSON.parse(${JSON.stringify(JSON.stringify(JSON.parse(await readFile(args.path, 'utf8'))))});`,
      loader: 'js',
    }));
  },
};
const outdir = path.resolve(process.argv[2] ?? path.join(here, 'dist'));
const assets = path.join(outdir, 'assets');

export const RESOURCE_PREFIX = '/app/brindle/ui';
// Outside the page's prefix, so the page's scheme never serves them.
export const HOST_SCRIPTS_PREFIX = '/app/brindle/host-scripts';
const hostScripts = path.join(outdir, 'host-scripts');

// Start clean so no stale hashed file ends up in the resource bundle.
await rm(assets, { recursive: true, force: true });
await rm(path.join(outdir, 'index.html'), { force: true });
await rm(hostScripts, { recursive: true, force: true });
await mkdir(assets, { recursive: true });
await mkdir(hostScripts, { recursive: true });

const common = {
  absWorkingDir: here,
  bundle: true,
  target: ['es2022', 'safari16'],
  minify: true,
  legalComments: 'none',
  outdir: assets,
  entryNames: '[name]-[hash]',
  metafile: true,
  logLevel: 'warning',
};

const result = await build({
  ...common,
  entryPoints: [
    { in: 'src/main.js', out: 'index' },
    { in: 'src/style.css', out: 'index' },
  ],
  format: 'esm',
  assetNames: '[name]-[hash]',
  publicPath: '/assets/',
  loader: { '.woff2': 'file', '.jpg': 'file' },
  nodePaths: [modules],
  plugins: [packagesFolder, localesAsJson],
});

// A classic script, not a module: it runs in the head before the body is
// parsed, so the first frame already has the theme's colours.
const firstPaint = await build({
  ...common,
  entryPoints: [{ in: 'src/first-paint.js', out: 'first-paint' }],
  format: 'iife',
});

const outputs = [result, firstPaint].flatMap((r) => Object.entries(r.metafile.outputs));
const named = (entry) => {
  const found = outputs.find(([, info]) => info.entryPoint === entry);
  if (!found) throw new Error(`no output for ${entry}`);
  return '/assets/' + path.basename(found[0]);
};

const template = await readFile(path.join(here, 'index.html'), 'utf8');
const html = template.replace('%SCRIPT%', named('src/main.js')).replace('%STYLE%', named('src/style.css'))
  .replace('%FIRST_PAINT%', named('src/first-paint.js'));
await writeFile(path.join(outdir, 'index.html'), html);

const scripts = (await readdir(path.join(here, 'host-scripts'))).filter((name) => name.endsWith('.js')).sort();
for (const name of scripts) await copyFile(path.join(here, 'host-scripts', name), path.join(hostScripts, name));

const files = ['index.html', ...(await readdir(assets)).sort().map((name) => `assets/${name}`)];
const manifest = [
  '<?xml version="1.0" encoding="UTF-8"?>',
  '<gresources>',
  `  <gresource prefix="${RESOURCE_PREFIX}">`,
  ...files.map((file) => `    <file>${file}</file>`),
  '  </gresource>',
  `  <gresource prefix="${HOST_SCRIPTS_PREFIX}">`,
  ...scripts.map((name) => `    <file alias="${name}">host-scripts/${name}</file>`),
  '  </gresource>',
  '</gresources>',
  '',
].join('\n');
await writeFile(path.join(outdir, 'brindle-ui.gresource.xml'), manifest);

console.log(`built ${files.length + scripts.length} files into ${outdir}`);
