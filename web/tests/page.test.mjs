// The web page in a real headless browser (Debian's Chromium, driven by
// playwright-core): each sample directory converted by the page for all four
// converters and several letters, both downloads compared byte for byte with
// what the built converter writes when answered with the same letter; a file
// of a wrong size; a name with markup; and no request to anywhere but the
// local server that the test starts. Prints "N passed, N failed".
import { spawnSync } from "node:child_process";
import { createServer } from "node:http";
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { dirname, extname, join } from "node:path";
import { chromium } from "playwright-core";

const site = process.env.SITE_DIR;
const converters = process.env.CONVERTERS_DIR;
const samples = process.env.SAMPLES_DIR;
const screenshot = process.env.SCREENSHOT;
const work = process.env.WORK_DIR;

let passed = 0;
let failed = 0;
function check(condition, what) {
  if (condition) {
    passed += 1;
  } else {
    failed += 1;
    console.log(`FAILED: ${what}`);
  }
}

// What the built converter writes for `directory` answered with `letter`.
function converterOutput(program, directory, letter) {
  const folder = join(work, `${program}-${letter}`);
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
  const run = spawnSync(join(converters, program), [directory, "lumaro.fon"], {
    cwd: folder,
    input: `${letter}\n`,
  });
  if (run.status !== 0) throw new Error(`${program} exited with ${run.status}: ${run.stdout}`);
  return { book: readFileSync(join(folder, "lumaro.fon")), prefix: readFileSync(join(folder, "lumaro.pre")) };
}

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };
function startServer() {
  const server = createServer((request, response) => {
    const path = join(site, new URL(request.url, "http://127.0.0.1").pathname.replace(/^\/$/, "/index.html"));
    if (!path.startsWith(site) || !existsSync(path)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "content-type": types[extname(path)] ?? "application/octet-stream" });
    response.end(readFileSync(path));
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

function findChromium() {
  for (const candidate of [process.env.CHROMIUM, "/usr/bin/chromium", "/usr/bin/chromium-browser"]) {
    if (candidate && existsSync(candidate)) return candidate;
  }
  throw new Error("no Chromium found (set CHROMIUM)");
}

async function main() {
  if (!existsSync(join(converters, "conv20a"))) {
    throw new Error(`no built converters in ${converters}: build the default preset first`);
  }
  mkdirSync(work, { recursive: true });
  const server = await startServer();
  const origin = `http://127.0.0.1:${server.address().port}`;
  const browser = await chromium.launch({
    executablePath: findChromium(),
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
  const context = await browser.newContext({ acceptDownloads: true });
  const blocked = [];
  await context.route("**/*", (route) => {
    const url = route.request().url();
    // The local server, the page's own files opened from disk, and the
    // module's inline data: nothing of these leaves the machine.
    if (url.startsWith(origin + "/") || url.startsWith("file://") || url.startsWith("data:")) {
      return route.continue();
    }
    blocked.push(url);
    return route.abort();
  });
  context.setDefaultTimeout(20000);
  const page = await context.newPage();
  const consoleErrors = [];
  page.on("console", (message) => {
    if (message.type() === "error") consoleErrors.push(message.text());
  });

  async function open() {
    await page.goto(origin + "/");
    await page.waitForSelector("body[data-ready=true]");
  }

  // Picks a file and waits until the page has read it.
  async function pick(file) {
    const before = Number((await page.getAttribute("body", "data-files-loaded")) ?? 0);
    await page.setInputFiles("#directory-file", file);
    await page.waitForFunction((n) => Number(document.body.dataset.filesLoaded ?? 0) > n, before);
  }

  async function convertInPage(directory, layout, letter, version) {
    await pick(directory);
    if (version) await page.selectOption("#version", version);
    await page.check(`input[name=layout][value=${layout}]`);
    await page.selectOption("#protocol", letter);
    await page.click("#convert");
    await page.waitForSelector("#downloads a >> nth=1");
    const downloads = [];
    for (const link of await page.$$("#downloads a")) {
      const [download] = await Promise.all([page.waitForEvent("download"), link.click()]);
      downloads.push(download);
    }
    const files = {};
    for (const download of downloads) {
      const path = join(work, "downloads", download.suggestedFilename());
      mkdirSync(dirname(path), { recursive: true });
      await download.saveAs(path);
      files[download.suggestedFilename()] = readFileSync(path);
    }
    return files;
  }

  // Every converter, and letters that one menu offers and another not (K
  // and G: conv20b lacks them).
  const cases = [
    { program: "conv20a", sample: "vantel.dir", layout: "a", letters: ["Z", "K", "c"] },
    { program: "conv20b", sample: "vantel.dir", layout: "b", letters: ["X", "O"] },
    { program: "conv11a", sample: "vantel11.dir", layout: "a", letters: ["G", "R"] },
    { program: "conv11b", sample: "vantel11.dir", layout: "b", letters: ["K", "A"] },
  ];
  await open();
  await pick(join(samples, "vantel.dir"));
  check((await page.$eval("#protocol", (s) => s.value)) === "", "no protocol preselected");
  check(await page.$eval("#convert", (b) => b.disabled), "no conversion before a protocol is chosen");
  const timings = [];
  for (const { program, sample, layout, letters } of cases) {
    for (const letter of letters) {
      const upper = letter.toUpperCase();
      const expected = converterOutput(program, join(samples, sample), upper);
      const files = await convertInPage(join(samples, sample), layout, upper);
      check(Buffer.compare(files["lumaro.fon"] ?? Buffer.alloc(0), expected.book) === 0,
            `${program} ${upper}: the phone book is the converter's`);
      check(Buffer.compare(files["lumaro.pre"] ?? Buffer.alloc(0), expected.prefix) === 0,
            `${program} ${upper}: the prefix file is the converter's`);
      timings.push(await page.evaluate(() => window.lastConversionMilliseconds));
    }
  }
  // The page after a conversion, for a reviewer to look at.
  await page.screenshot({ path: screenshot, fullPage: true });
  const offered = await page.$$eval("#protocol option", (options) => options.map((o) => o.value));
  check(JSON.stringify(offered) === JSON.stringify(["", "A", "X", "C", "R", "O", "K", "Y", "G", "Z"]),
        `conv11b's letters offered: ${offered}`);
  await pick(join(samples, "vantel.dir"));
  await page.check("input[name=layout][value=b]");
  const short = await page.$$eval("#protocol option", (options) => options.map((o) => o.value));
  check(!short.includes("K") && !short.includes("G") && short.length === 8, `conv20b offers no K or G: ${short}`);

  // The phone-book name through the converters' name rules.
  await page.fill("#book-name", "verylongname.fon");
  check((await page.textContent("#output-names")) === "Phone book: verylongname.fon; prefix file: verylong.pre",
        "the names follow the converters' rules");
  await page.fill("#book-name", "lumaro.fon");

  // A file of a wrong size: the page's error, no download.
  const wrong = join(work, "wrong.dir");
  writeFileSync(wrong, Buffer.alloc(30000, 1));
  await pick(wrong);
  await page.waitForFunction(() => document.getElementById("error").textContent !== "");
  check((await page.textContent("#error")).startsWith("wrong.dir: 30000 bytes is no Vantel dialing directory"),
        "a wrong size is reported in the page");
  check(await page.$eval("#convert", (b) => b.disabled), "Convert is off for a wrong file");
  check((await page.$$("#downloads a")).length === 0, "no download for a wrong file");

  // A name holding markup is shown as text: nothing is injected.
  const marked = Buffer.alloc(23050, 0);
  marked.write("<img src=x onerror=f()>", 250, "latin1");
  marked.write("<script>x</script>", 250 + 25, "latin1");
  const markedPath = join(work, "marked.dir");
  writeFileSync(markedPath, marked);
  await pick(markedPath);
  await page.waitForFunction(() => document.querySelectorAll("#entries tr").length === 2);
  check((await page.$$("img")).length === 0, "no img element was injected");
  check((await page.$$("main script, table script")).length === 0, "no script element was injected");
  const cells = await page.$$eval("#entries td", (tds) => tds.map((td) => td.textContent));
  check(cells.includes("<img src=x onerror=f()>") && cells.includes("<script>x</script>"),
        "the markup shows as text");

  // A short file: the version is asked for.
  const cut = join(work, "cut.dir");
  writeFileSync(cut, readFileSync(join(samples, "vantel.dir")).subarray(0, 1000));
  await pick(cut);
  check(!(await page.$eval("#version-choice", (e) => e.hidden)), "a short file asks for its version");
  const cutFiles = await convertInPage(cut, "a", "X", "2.0");
  const cutExpected = converterOutput("conv20a", cut, "X");
  check(Buffer.compare(cutFiles["lumaro.fon"], cutExpected.book) === 0, "a short file converts as conv20a's");

  // Opened as a file, with no server at all, the page still loads.
  const filePage = await context.newPage();
  await filePage.goto("file://" + join(site, "index.html"));
  await filePage.waitForSelector("body[data-ready=true]", { timeout: 20000 }).catch(() => {});
  check((await filePage.getAttribute("body", "data-ready")) === "true", "the page works from file://");
  await filePage.close();

  check(blocked.length === 0, `no request left the local server: ${blocked.join(", ")}`);
  check(consoleErrors.length === 0, `no console error: ${consoleErrors.join(" | ")}`);

  await browser.close();
  server.close();
  timings.sort((a, b) => a - b);
  console.log(`one conversion in the page: median ${timings[Math.floor(timings.length / 2)].toFixed(2)} ms, ` +
              `longest ${timings[timings.length - 1].toFixed(2)} ms`);
  console.log(`screenshot: ${screenshot}`);
}

try {
  await main();
} catch (error) {
  failed += 1;
  console.log(`FAILED: ${error.stack ?? error}`);
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
