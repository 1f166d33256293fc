// Node's URL on the same list: `new URL(u).href` for every line, repeated
// for about two seconds after a warm-up. Prints ns per URL.
//   node node_bench.mjs urls.txt
import { readFileSync } from 'node:fs';

const urls = readFileSync(process.argv[2], 'utf8').split('\n').filter((l) => l.length > 0);

function pass() {
  let sink = 0;
  for (const u of urls) {
    try {
      sink += new URL(u).href.length;
    } catch {
      sink += 1;
    }
  }
  return sink;
}

for (let i = 0; i < 5; i++) pass();  // warm-up
let passes = 0;
let sink = 0;
const start = process.hrtime.bigint();
let elapsed = 0n;
while (elapsed < 2_000_000_000n) {
  sink += pass();
  passes++;
  elapsed = process.hrtime.bigint() - start;
}
const ns = Number(elapsed) / (passes * urls.length);
console.log(JSON.stringify({ urls: urls.length, passes, ns_per_url: ns, sink }));
