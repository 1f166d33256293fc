// Finds the page's npm packages (esbuild, playwright-core) for the tests and
// tools when they live outside ui/: the build installs them into its own
// tree (<build>/ui/npm/node_modules), which Node's own lookup from a file in
// ui/ never reaches. Load it first:
//
//   BRINDLE_UI_MODULES=<build>/ui/npm/node_modules node --import ./modules.mjs --test tests/
//
// A bare import ('esbuild') that Node cannot resolve from the importing file
// is then resolved from BRINDLE_UI_MODULES (default: ui/node_modules).
import { register } from 'node:module';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { isMainThread } from 'node:worker_threads';

export function modulesDir() {
  return process.env.BRINDLE_UI_MODULES ||
    path.join(path.dirname(fileURLToPath(import.meta.url)), 'node_modules');
}

// Runs on Node's module-hooks thread, which loads this file a second time.
let parentURL;
export function initialize(data) {
  parentURL = pathToFileURL(path.join(data.modules, '..', 'resolve-from-here.mjs')).href;
}

const bare = (specifier) => !/^(\.{0,2}\/|[a-z][a-z0-9+.-]*:)/i.test(specifier);

export async function resolve(specifier, context, next) {
  try {
    return await next(specifier, context);
  } catch (error) {
    if (error?.code !== 'ERR_MODULE_NOT_FOUND' || !bare(specifier) || !parentURL) throw error;
    return next(specifier, { ...context, parentURL });
  }
}

if (isMainThread) register(import.meta.url, { data: { modules: modulesDir() } });
