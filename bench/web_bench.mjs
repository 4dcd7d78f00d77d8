// The web page's module in a real browser (Debian's Chromium, driven by
// playwright-core): the time of one conversion of the sample directory (the
// module's convert, as the page calls it), the time to name a batch of 1,000
// and of 10,000 files, and the site's size, gzipped. Compare the conversion
// with the native function in micro_bench (convert_whole_directory).
//   node bench/web_bench.mjs build/web/site
import { readdirSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { gzipSync } from "node:zlib";
import { chromium } from "playwright-core";

const site = resolve(process.argv[2] ?? "build/web/site");
const sample = readFileSync(resolve("samples/vantel.dir"));
const gzipped = readdirSync(site).reduce((sum, file) => sum + gzipSync(readFileSync(join(site, file)), { level: 9 }).length, 0);
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
  args: ["--disable-gpu", "--no-first-run", "--disable-background-networking"],
});
const page = await browser.newPage();
await page.goto("file://" + join(site, "index.html"));
await page.waitForSelector("body[data-ready=true]");
const result = await page.evaluate(async (bytes) => {
  const m = await createVantel2Lumaro();
  const directory = new Uint8Array(bytes);
  const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
  // The browser's clock is coarse: each time is of 200 conversions.
  const times = [];
  for (let round = 0; round < 12; ++round) {
    const started = performance.now();
    for (let run = 0; run < 200; ++run) m.convert(directory, "vantel.dir", "2.0", "a", "X");
    times.push((performance.now() - started) / 200);
  }
  // The floor the browser sets: a conversion hands over a new array of the
  // phone book's size, and Chromium takes about this long to make one.
  const floors = [];
  for (let round = 0; round < 12; ++round) {
    const started = performance.now();
    for (let run = 0; run < 200; ++run) new Uint8Array(23800);
    floors.push((performance.now() - started) / 200);
  }
  const naming = (count) => {
    const names = Array.from({ length: count }, (_, i) => `directory${i}.dir`);
    const started = performance.now();
    m.batchNames(names);
    return performance.now() - started;
  };
  return { convert: median(times.slice(2)), floor: median(floors.slice(2)), names1000: naming(1000), names10000: naming(10000) };
}, [...sample]);
await browser.close();
console.log(`site, gzipped: ${gzipped} bytes`);
console.log(`one conversion of the sample in Chromium: median ${(result.convert * 1000).toFixed(0)} µs`);
console.log(`making one new 23,800-byte array there: median ${(result.floor * 1000).toFixed(0)} µs`);
console.log(`naming 1,000 files: ${result.names1000.toFixed(1)} ms; 10,000: ${result.names10000.toFixed(1)} ms`);
