// The web page in a real headless browser (Debian's Chromium, driven by
// playwright-core): each sample directory converted by the page for all four
// converters and several letters, both downloads compared byte for byte with
// what the built converter writes when answered with the same letter; a file
// of a wrong size; a name with markup; and no request to anywhere but the
// local server that the test starts. Prints "N passed, N failed".
import { spawn, spawnSync } from "node:child_process";
import { createServer } from "node:http";
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, utimesSync, writeFileSync } from "node:fs";
import { gzipSync } from "node:zlib";
import { dirname, extname, join } from "node:path";
import { createRequire } from "node:module";
import { unzipSync } from "fflate";
import { chromium } from "playwright-core";

const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

const site = process.env.SITE_DIR;
const converters = process.env.CONVERTERS_DIR;
const samples = process.env.SAMPLES_DIR;
const screenshot = process.env.SCREENSHOT;
const work = process.env.WORK_DIR;
const golden = process.env.GOLDEN_DIR;
// Without a host build of the converters the page is compared with their
// outputs committed in the tests (the menu answered X), for the samples.
const convertersBuilt = existsSync(join(converters ?? "", "conv20a"));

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
  if (!convertersBuilt) {
    const kind = directory.endsWith("vantel.dir") || directory.endsWith("vantel11.dir") ? "sample" : null;
    if (letter !== "X" || kind === null) throw new Error(`no committed output of ${program} for ${letter}`);
    return { book: readFileSync(join(golden, `${program}-${kind}.fon`)),
             prefix: readFileSync(join(golden, `${program}-${kind}.pre`)) };
  }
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

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css",
                ".webmanifest": "application/manifest+json", ".svg": "image/svg+xml", ".md": "text/markdown" };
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

// The web server a user starts to serve a folder, python3 -m http.server:
// each file with its time as Last-Modified and no Cache-Control, and 304
// for a request whose If-Modified-Since is that time or later. A browser
// may then take a file of 30 days ago that it fetched as fresh for days
// without asking again.
async function startPlainServer(folder) {
  const server = spawn("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder],
                       { stdio: ["ignore", "pipe", "ignore"] });
  const port = await new Promise((resolve, reject) => {
    let said = "";
    server.stdout.on("data", (chunk) => {
      said += chunk;
      const serving = /port (\d+)/.exec(said);
      if (serving) resolve(Number(serving[1]));
    });
    server.on("error", reject);
    server.on("exit", (status) => reject(new Error(`python3 -m http.server ended (${status}): ${said}`)));
  });
  return { origin: `http://127.0.0.1:${port}`, close: () => server.kill() };
}

// The site as the next version would be, deployed now: its files changed
// where a new version changes them (the version in the page, the worker's
// cache name), every file written anew.
function writeNextVersion(folder) {
  for (const file of readdirSync(site)) {
    let bytes = readFileSync(join(site, file));
    if (["index.html", "sw.js", "app.js"].includes(file)) {
      let text = bytes.toString("utf8");
      if (file === "index.html") text = text.replace(/vantel2lumaro ([0-9.]+)\./, "vantel2lumaro $1-next.");
      if (file === "sw.js") text = text.replace(/const cacheName = "([^"]+)"/, 'const cacheName = "$1-next"');
      if (file === "app.js") text += "\n// the next version\n";
      bytes = Buffer.from(text, "utf8");
    }
    writeFileSync(join(folder, file), bytes);
  }
}

// A page installed from a plain web server, then deployed over with a new
// version: the next visit says a new version is ready, and its reload shows
// that version, with the file chosen and the settings still there.
async function checkUpdate(browser) {
  const folder = join(work, "deployed-site");
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
  const monthAgo = new Date(Date.now() - 30 * 24 * 3600 * 1000);
  for (const file of readdirSync(site)) {
    writeFileSync(join(folder, file), readFileSync(join(site, file)));
    utimesSync(join(folder, file), monthAgo, monthAgo);
  }
  const server = await startPlainServer(folder);
  const origin = server.origin;
  const context = await browser.newContext();
  const page = await context.newPage();
  const headerText = () => page.$eval("header p", (p) => p.textContent);
  await page.goto(origin + "/");
  await page.waitForSelector("body[data-ready=true]");
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload();
  await page.waitForSelector("body[data-ready=true]");
  check(!/-next\./.test(await headerText()), "the installed page is the first version");
  await page.check('input[name="layout"][value="b"]');
  await page.setInputFiles("#directory-file", join(samples, "vantel.dir"));
  await page.waitForSelector("#entries tr");

  writeNextVersion(folder);
  await page.goto(origin + "/");
  await page.waitForSelector("body[data-ready=true]");
  await page.setInputFiles("#directory-file", join(samples, "vantel.dir"));
  await page.waitForSelector("#entries tr");
  const told = await page.waitForSelector("#update-notice:not([hidden])", { timeout: 20000 }).then(() => true, () => false);
  check(told, "a visit after a new version was deployed says that it is ready");
  if (told) {
    await Promise.all([page.waitForEvent("load"), page.click("#update-reload")]);
    await page.waitForSelector("body[data-ready=true]");
    check(/-next\./.test(await headerText()), `the reload shows the new version: ${await headerText()}`);
    check((await page.$$("#entries tr")).length > 1, "the reload keeps the file chosen");
    check(await page.isChecked('input[name="layout"][value="b"]'), "the reload keeps the layout chosen");
  }
  await context.close();
  server.close();
}

// A directory of 200 used entries: the sample's twelve over and over.
function fullDirectory() {
  const sample = readFileSync(join(samples, "vantel.dir"));
  const header = 250;
  const entry = 114;
  const full = Buffer.from(sample);
  for (let i = 12; i < 200; i += 1) sample.copy(full, header + i * entry, header + (i % 12) * entry, header + (i % 12 + 1) * entry);
  const path = join(work, "full.dir");
  writeFileSync(path, full);
  return path;
}

// On a phone's screen, a table of 200 entries: a tapped cell's reason shows
// near it, the header row stays in view as the table scrolls, a setting
// that takes the letter away says so, and the settings are there on the
// next visit.
async function checkWhereTheEyeIs(browser, origin) {
  const context = await browser.newContext({ viewport: { width: 390, height: 800 }, hasTouch: true });
  const page = await context.newPage();
  await page.goto(origin + "/");
  await page.waitForSelector("body[data-ready=true]");
  await page.setInputFiles("#directory-file", fullDirectory());
  await page.waitForSelector("#entries tr");
  await page.check('input[name="layout"][value="a"]');
  await page.selectOption("#protocol", "K");
  check((await page.$$("#entries tr")).length === 201, "the table holds the 200 entries");
  const last = (await page.$$("#entries td.changed")).at(-1);
  await last.tap();
  const [reason, gap] = await page.evaluate(() => {
    const cell = document.activeElement.getBoundingClientRect();
    const shown = document.getElementById("reason").getBoundingClientRect();
    return [document.getElementById("reason").textContent, Math.abs(cell.top - shown.bottom)];
  });
  check(reason.length > 0, "a tapped cell's reason is shown");
  check(gap <= 800, `the reason shows within a screen of the tapped cell (${Math.round(gap)} px)`);
  const header = await page.evaluate(() => {
    const frame = document.getElementById("entries-frame");
    frame.scrollTop = frame.scrollHeight;
    return document.querySelector("#entries th").getBoundingClientRect().top - frame.getBoundingClientRect().top;
  });
  check(Math.abs(header) <= 2, `the header row stays at the top of the scrolled table (${header} px)`);
  const number = await page.evaluate(() => {
    const frame = document.getElementById("entries-frame");
    frame.scrollLeft = frame.scrollWidth;
    const first = document.querySelector("#entries tr:nth-child(5) > :first-child");
    return [first.getBoundingClientRect().left - frame.getBoundingClientRect().left, frame.scrollLeft];
  });
  check(Math.abs(number[0]) <= 2 && number[1] > 0,
        `the entry's number stays at the left of the table scrolled sideways (${number[0]} px)`);

  await page.check('input[name="layout"][value="b"]');
  check((await page.textContent("#convert-status")).includes("does not offer the protocol K"),
        "a layout whose converter lacks the letter says that it was taken away");
  await page.selectOption("#protocol", "Z");
  await page.selectOption("#encoding", "cp850");
  const next = await context.newPage();
  await next.goto(origin + "/");
  await next.waitForSelector("body[data-ready=true]");
  await next.setInputFiles("#directory-file", join(samples, "vantel.dir"));
  await next.waitForSelector("#entries tr");
  check(await next.isChecked('input[name="layout"][value="b"]') &&
          (await next.$eval("#protocol", (s) => s.value)) === "Z" &&
          (await next.$eval("#encoding", (s) => s.value)) === "cp850",
        "the next visit has the layout, the letter and the code page chosen last");
  await context.close();
}

function findChromium() {
  for (const candidate of [process.env.CHROMIUM, "/usr/bin/chromium", "/usr/bin/chromium-browser"]) {
    if (candidate && existsSync(candidate)) return candidate;
  }
  throw new Error("no Chromium found (set CHROMIUM)");
}

async function main() {
  if (!convertersBuilt) {
    console.log(`no converters built in ${converters}: the page is compared with the committed outputs (letter X)`);
  }
  mkdirSync(work, { recursive: true });
  // The site stays small: every file of it, gzipped, 200 KB at the most.
  const siteBytes = readdirSync(site).reduce((sum, file) => sum + gzipSync(readFileSync(join(site, file)), { level: 9 }).length, 0);
  check(siteBytes <= 200 * 1024, `the site is ${siteBytes} bytes gzipped, within 200 KB`);
  console.log(`the site gzipped: ${siteBytes} bytes`);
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
  const consoleErrors = [];
  async function newTab() {
    const tab = await context.newPage();
    tab.on("console", (message) => {
      if (message.type() === "error") consoleErrors.push(message.text());
    });
    return tab;
  }
  let page = await newTab();

  // The page opened in a new tab, as a user opens it again. Chromium limits
  // each tab's downloads by those the tab has made already, and a navigation
  // within the tab did not always lift that limit: now and then a download
  // after it never began.
  async function open() {
    const previous = page;
    page = await newTab();
    await previous.close();
    await page.goto(origin + "/");
    await page.waitForSelector("body[data-ready=true]");
  }

  // ---- Editing the list before converting ----

  const companion = join(converters ?? "", "vantel2lumaro");
  const companionBuilt = existsSync(companion);
  // What `vantel2lumaro` gives: standard output, and the files it wrote.
  function runCompanion(args, folder) {
    const done = spawnSync(companion, args, { cwd: folder, encoding: "latin1" });
    return { status: done.status, out: done.stdout, err: done.stderr };
  }

  // A click on a cell reaches it; on the cell reached already, it edits it.
  // A phone book and a prefix file dropped on the page: shown as
  // `vantel2lumaro show` shows them, never converted.
  async function checkLookingInside() {
    const folder = join(work, "look-inside");
    rmSync(folder, { recursive: true, force: true });
    mkdirSync(folder, { recursive: true });
    const { book, prefix } = converterOutput("conv20a", join(samples, "vantel.dir"), "X");
    writeFileSync(join(folder, "lumaro.fon"), book);
    writeFileSync(join(folder, "lumaro.pre"), prefix);
    await open();
    await pick(join(folder, "lumaro.fon"));
    check((await page.textContent("#file-status")).startsWith("lumaro.fon: Lumaro phone book, layout A, 23800 bytes"),
          `a phone book is told for what it is: ${await page.textContent("#file-status")}`);
    const rows = await page.$$eval("#entries tr", (lines) => lines.map((line) => [...line.children].map((c) => c.textContent)));
    check(rows.length === 13 && rows[1].includes("Harbour Lights BBS"), `its entries are shown: ${rows.length} rows`);
    check(await page.$eval("#convert", (b) => b.disabled) &&
            (await page.textContent("#convert-hint")).startsWith("A phone book or a prefix file is shown, not converted"),
          "a phone book is not converted, and the page says so");
    if (companionBuilt) {
      const shown = runCompanion(["show", "lumaro.fon"], folder);
      const names = Buffer.from(shown.out, "latin1").toString("utf8");
      check(rows.slice(1).every((cells) => names.includes(cells[1])), "the names are those `show` lists");
    }
    await pick(join(folder, "lumaro.pre"));
    const lines = await page.textContent("#changes-summary");
    check(lines.includes("lumaro.pre") && (await page.$$("#entries tr")).length === 0,
          `a prefix file's lines are shown as show prints them: ${lines.slice(0, 80)}`);
    if (companionBuilt) {
      const shown = Buffer.from(runCompanion(["show", "lumaro.pre"], folder).out, "latin1").toString("utf8");
      check(lines.trim() === shown.trim(), "the prefix file's lines are exactly `show`'s");
    }

    // A list the user adds to and takes from.
    await pick(join(samples, "vantel.dir"));
    const before = Number(await page.getAttribute("body", "data-files-loaded"));
    await page.setInputFiles("#add-files", [join(samples, "vantel11.dir"), join(folder, "lumaro.fon")]);
    await page.waitForFunction((n) => Number(document.body.dataset.filesLoaded ?? 0) > n, before);
    const listed = await page.$$eval("#batch li", (items) => items.map((item) => item.textContent));
    check(listed.length === 3 && listed[0].startsWith("vantel.dir") && listed[1].startsWith("vantel11.dir"),
          `files added join the list: ${listed}`);
    await page.click('#batch button[aria-label="Show lumaro.fon in the table"]');
    check((await page.$$("#entries tr")).length === 13 &&
            (await page.getAttribute('#batch button[aria-label="Show lumaro.fon in the table"]', "aria-pressed")) === "true",
          "a file of the list opens in the table");
    await violations("a list of files, one shown");
    await page.click('#batch button[aria-label="Show vantel11.dir in the table"]');
    check((await page.$$("#entries tr")).length > 1 && (await page.$eval("#edit-bar", (e) => e.hidden)),
          "another opens in its place, to look at, not to edit");
    await page.click('#batch button[aria-label="Remove vantel.dir from the list"]');
    await page.click('#batch button[aria-label="Remove lumaro.fon from the list"]');
    check((await page.$$("#batch li")).length === 0 &&
            (await page.textContent("#file-status")).startsWith("vantel11.dir: Vantel 1.1b dialing directory") &&
            (await page.$$("#entries tr")).length > 1,
          "files removed leave the one that stays, shown");
    check((await page.textContent("#convert-status")) === "lumaro.fon is off the list.", "a removal is told");

    // A directory with its phone book and prefix file: the book checked as
    // `vantel2lumaro check` checks it.
    const changed = Buffer.from(book);
    changed[1] ^= 0x20;
    writeFileSync(join(folder, "changed.fon"), changed);
    for (const [files, same] of [[["lumaro.fon", "lumaro.pre"], true], [["changed.fon"], false]]) {
      await pick([join(samples, "vantel.dir"), ...files.map((file) => join(folder, file))]);
      const report = await page.textContent("#check-report");
      check(!(await page.$eval("#check", (e) => e.hidden)) &&
              report.includes(same ? "exactly the conversion" : "1 difference"),
            `${files[0]} is checked against the directory: ${report}`);
      if (companionBuilt) {
        writeFileSync(join(folder, "vantel.dir"), readFileSync(join(samples, "vantel.dir")));
        const checked = runCompanion(["check", "vantel.dir", ...files], folder);
        check(Buffer.from(checked.out, "latin1").toString("utf8") === report, "the report is `check`'s");
      }
    }
  }

  async function editCell(row, key, value) {
    await page.click(`#entries td[data-row="${row}"][data-key="${key}"]`);
    if (!(await page.$("#entries td input"))) await page.keyboard.press("Enter");
    await page.fill("#entries td input", value);
    await page.keyboard.press("Enter");
  }
  async function onEntry(row, button) {
    await page.click(`#entries td[data-row="${row}"][data-key="name"]`);
    await page.click(button);
  }
  async function pageFiles() {
    await page.click("#convert");
    await page.waitForSelector("#downloads a >> nth=1");
    const files = [];
    for (const link of await page.$$("#downloads a")) {
      const [download] = await Promise.all([page.waitForEvent("download"), link.click()]);
      files.push(readFileSync(await download.path()));
    }
    return files;
  }

  // Edits made in the page (values typed into cells, entries deleted and
  // moved) give the files that `vantel2lumaro import` makes of the same
  // edits to the directory's JSON export: random edits, several rounds.
  async function checkEditing() {
    await open();
    await pick(join(samples, "vantel.dir"));
    await page.check("input[name=layout][value=a]");
    await page.selectOption("#protocol", "X");
    await page.click("#edit-toggle");
    check((await page.getAttribute("#edit-toggle", "aria-pressed")) === "true", "the table is in editing");
    const keys = await page.$$eval("#entries tr:first-child th", (cells) => cells.map((c) => c.textContent));
    check(keys[0] === "#" && keys.includes("name") && keys.includes("speed") && keys.includes("protocol") &&
            !keys.includes("baud") && !keys.includes("protocol_code") && !keys.includes("position"),
          `the fields are edited as what they mean: ${keys.join(" ")}`);

    // A value the phone book cannot hold: tied to its cell, told, no files; undone.
    await editCell(0, "name", "n".repeat(30));
    const bad = await page.$eval('#entries td[data-row="0"][data-key="name"]', (td) => ({
      invalid: td.getAttribute("aria-invalid"), reason: td.querySelector(".reason:last-child")?.textContent }));
    check(bad.invalid === "true" && /30 characters, more than the 25/.test(bad.reason ?? ""),
          `a name too long is refused in its cell: ${JSON.stringify(bad)}`);
    await violations("editing, a value refused");
    check((await page.textContent("#reason")).includes("30 characters"), "its reason shows above the table");
    check((await page.textContent("#edit-status")).includes("1 value the phone book cannot hold"),
          `the refusal is announced: ${await page.textContent("#edit-status")}`);
    await page.click("#convert");
    check((await page.$$("#downloads a")).length === 0 && (await page.textContent("#error")).includes("not made"),
          "no files are made from a list with a value the book cannot hold");
    await page.click("#edit-undo");
    check((await page.$$("#entries td.invalid")).length === 0 && (await page.$$("#entries td.edited")).length === 0,
          "Undo takes the edit back");

    // A speed and a protocol typed as what they mean; a speed no code means.
    await editCell(0, "speed", "12345");
    check((await page.$eval('#entries td[data-row="0"][data-key="speed"]', (td) => td.textContent))
            .includes('no speed of a Vantel 2.0 dialing directory means "12345"'),
          "a speed that no stored code means is refused in its cell");
    await editCell(0, "speed", "2400");
    await editCell(1, "protocol", "ZMODEM");
    check((await page.$$("#entries td.invalid")).length === 0, "a speed and a protocol that codes mean are taken");

    // A header string edited, and one too long for its slot.
    await page.fill("#header-3", "x".repeat(26));
    await page.$eval("#header-3", (input) => input.dispatchEvent(new Event("change")));
    check((await page.getAttribute("#header-3", "aria-invalid")) === "true" &&
            (await page.textContent("#edit-status")).includes("header 3: 26 characters, more than the 25"),
          `a header string too long is refused at its field: ${await page.textContent("#edit-status")}`);
    await page.fill("#header-3", "ATX4");
    await page.$eval("#header-3", (input) => input.dispatchEvent(new Event("change")));

    // An added entry: the page's list, imported by the command line, gives the page's files.
    await onEntry(3, "#edit-add");
    await editCell(4, "name", "Added BBS");
    await editCell(4, "number", "555-0100");
    check((await page.$$('#entries td.edited[data-row="4"]')).length >= 2, "an edited value is marked");
    const [listDownload] = await Promise.all([page.waitForEvent("download"), page.click("#edit-download")]);
    check(listDownload.suggestedFilename() === "vantel.json", `the list downloads as ${listDownload.suggestedFilename()}`);
    const list = readFileSync(await listDownload.path());
    const [csvDownload] = await Promise.all([page.waitForEvent("download"), page.click("#edit-download-csv")]);
    const csv = readFileSync(await csvDownload.path());
    check(csvDownload.suggestedFilename() === "vantel.csv" && csv.toString("utf8").startsWith("name,number,baud,"),
          `the list downloads as CSV: ${csv.toString("utf8").slice(0, 40)}`);
    const [book, prefix] = await pageFiles();
    check(prefix.toString("latin1").split("\r\n")[2] === "ATX4", "the prefix file holds the header string edited");
    if (companionBuilt) {
      const folder = join(work, "edit-added");
      rmSync(folder, { recursive: true, force: true });
      mkdirSync(folder, { recursive: true });
      writeFileSync(join(folder, "list.json"), list);
      const made = runCompanion(["import", "--layout", "a", "--protocol", "x", "-o", "cli", "list.json"], folder);
      check(made.status === 0, `the page's list imports on the command line: ${made.err}`);
      check(made.status === 0 && readFileSync(join(folder, "cli.fon")).equals(book) &&
              readFileSync(join(folder, "cli.pre")).equals(prefix),
            "the page's files are what import makes of the page's list");
      writeFileSync(join(folder, "list.csv"), csv);
      writeFileSync(join(folder, "ref.pre"), prefix);
      const fromCsv = runCompanion(["import", "--layout", "a", "--protocol", "x", "--prefix", "ref.pre", "-o", "csv",
                                    "list.csv"], folder);
      check(fromCsv.status === 0 && readFileSync(join(folder, "csv.fon")).equals(book),
            `the page's CSV imports on the command line to the same book: ${fromCsv.err}`);
    }

    // The page's list dropped back on the page: the same entries to edit,
    // and the same files.
    const saved = join(work, "saved-list.json");
    writeFileSync(saved, list);
    await open();
    await pick(saved);
    check((await page.textContent("#file-status")).startsWith("saved-list.json: an export of 13 entries (dir20)") &&
            (await page.$$("#entries tr")).length === 14,
          `a list dropped on the page opens to edit: ${await page.textContent("#file-status")}`);
    await page.check("input[name=layout][value=a]");
    await page.selectOption("#protocol", "X");
    const [againBook, againPrefix] = await pageFiles();
    check(againBook.equals(book) && againPrefix.equals(prefix), "the list dropped back gives the same files");

    // The page's CSV dropped back: the same entries; given the header
    // strings it lacks, the same files.
    const savedCsv = join(work, "saved-list.csv");
    writeFileSync(savedCsv, csv);
    await open();
    await pick(savedCsv);
    check((await page.textContent("#file-status")).startsWith("saved-list.csv: a CSV export of 13 entries (dir20)"),
          `a CSV dropped on the page opens to edit: ${await page.textContent("#file-status")}`);
    const lines = prefix.toString("latin1").split("\r\n");
    for (let i = 0; i < 10; i += 1) {
      await page.fill(`#header-${i + 1}`, lines[i]);
      await page.$eval(`#header-${i + 1}`, (input) => input.dispatchEvent(new Event("change")));
    }
    await page.check("input[name=layout][value=a]");
    await page.selectOption("#protocol", "X");
    const [csvBook, csvPrefix] = await pageFiles();
    check(csvBook.equals(book) && csvPrefix.equals(prefix), "the CSV dropped back, with its header strings, gives the same files");

    // Random edits, the same in the page and on the command line's export.
    if (!companionBuilt) {
      console.log("no vantel2lumaro built: the page's edits are not compared with the command line's");
      return;
    }
    let seed = 7;
    const random = (n) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return (seed >>> 8) % n;
    };
    const word = () => Array.from({ length: 1 + random(18) }, () => "abcdefgh XYZ0123-"[random(17)]).join("");
    for (let round = 0; round < 3; round += 1) {
      const folder = join(work, `edit-round-${round}`);
      rmSync(folder, { recursive: true, force: true });
      mkdirSync(folder, { recursive: true });
      writeFileSync(join(folder, "vantel.dir"), readFileSync(join(samples, "vantel.dir")));
      const layout = round % 2 === 0 ? "a" : "b";
      const exported = runCompanion(["export", "--format", "json", "vantel.dir"], folder);
      const document = JSON.parse(Buffer.from(exported.out, "latin1").toString("utf8"));
      await open();
      await pick(join(samples, "vantel.dir"));
      await page.check(`input[name=layout][value=${layout}]`);
      await page.selectOption("#protocol", "Z");
      await page.click("#edit-toggle");
      const done = [];
      for (let n = 0; n < 5; n += 1) {
        const entries = document.entries;
        const row = random(entries.length);
        const kind = random(4);
        if (kind <= 1) {
          const key = ["name", "number", "short_text_1", "long_text"][random(4)];
          const value = key === "number" ? word().slice(0, 15) : key === "short_text_1" ? word().slice(0, 8) : word();
          entries[row][key] = value;
          await editCell(row, key, value);
          done.push(`${key} of ${row + 1} = ${value}`);
        } else if (kind === 2 && entries.length > 2) {
          entries.splice(row, 1);
          await onEntry(row, "#edit-delete");
          done.push(`delete ${row + 1}`);
        } else if (row + 1 < entries.length) {
          [entries[row], entries[row + 1]] = [entries[row + 1], entries[row]];
          await onEntry(row, "#edit-down");
          done.push(`move ${row + 1} down`);
        }
      }
      writeFileSync(join(folder, "edited.json"), JSON.stringify(document));
      const made = runCompanion(["import", "--layout", layout, "--protocol", "z", "-o", "cli", "edited.json"], folder);
      const [pageBook, pagePrefix] = await pageFiles();
      check(made.status === 0 && readFileSync(join(folder, "cli.fon")).equals(pageBook) &&
              readFileSync(join(folder, "cli.pre")).equals(pagePrefix),
            `round ${round}: the page's edits give import's files (${done.join("; ")}): ${made.err}`);
      // The command line's edited export, dropped on the page, gives import's files too.
      await open();
      await pick(join(folder, "edited.json"));
      await page.check(`input[name=layout][value=${layout}]`);
      await page.selectOption("#protocol", "Z");
      const [droppedBook, droppedPrefix] = await pageFiles();
      check(made.status === 0 && readFileSync(join(folder, "cli.fon")).equals(droppedBook) &&
              readFileSync(join(folder, "cli.pre")).equals(droppedPrefix),
            `round ${round}: the command line's edited export, dropped on the page, gives import's files`);
    }
  }

  // Picks files and waits until the page has read them. The field is
  // emptied first, as a click on it empties it before the chooser opens, so
  // that the same file picked again is read again.
  async function pick(files, on = page) {
    const before = Number((await on.getAttribute("body", "data-files-loaded")) ?? 0);
    await on.$eval("#directory-file", (input) => { input.value = ""; });
    await on.setInputFiles("#directory-file", files);
    await on.waitForFunction((n) => Number(document.body.dataset.filesLoaded ?? 0) > n, before);
  }

  // Each conversion on the page as newly opened, in a tab of its own.
  async function convertInPage(directory, layout, letter, version) {
    await open();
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
  check((await page.textContent("#convert-hint")) === "Choose a default protocol.",
        `what Convert waits for is said: ${await page.textContent("#convert-hint")}`);
  const timings = [];
  for (const { program, sample, layout, letters } of cases) {
    for (const letter of convertersBuilt ? letters : ["X"]) {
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

  // Every change of a setting after a conversion withdraws the downloads:
  // they belong to the settings they were made with.
  // A setting's change says so (a status the screen reader reads); the
  // name's, typed letter by letter, only shows in the names beside it.
  const withdrawn = "The downloads were withdrawn: convert again with the new settings.";
  for (const [change, status] of [
    [() => page.check("input[name=layout][value=a]"), withdrawn],
    [() => page.selectOption("#protocol", "X"), withdrawn],
    [() => page.fill("#book-name", "other.fon"), ""],
    [() => page.selectOption("#encoding", "cp850"), withdrawn],
  ]) {
    await convertInPage(join(samples, "vantel.dir"), "b", "Z");
    check((await page.$$("#downloads a")).length === 2, "a conversion offers two downloads");
    await change();
    const told = await page.textContent("#convert-status");
    check((await page.$$("#downloads a")).length === 0 && told === status,
          `a changed setting withdraws the downloads and says so: "${told}"`);
  }
  await page.fill("#book-name", "lumaro.fon");
  await page.selectOption("#encoding", "cp437");

  // The names are the converters': a name they refuse is refused, with
  // their words, and a download has exactly the name shown.
  await page.fill("#book-name", "a.pre");
  check((await page.textContent("#output-names")).includes("unable to open a.pre."), "a .pre phone book is refused");
  check(await page.$eval("#convert", (b) => b.disabled), "no conversion into a refused name");
  // A name that a browser or a common file system would change is refused,
  // with the reason announced and tied to the field; every name that is
  // accepted is saved exactly as shown.
  for (const typed of ["<b>x</b>.fon", " lead.fon", "home.fon ", ".hidden.fon", "\u202Efon.exe",
                       "zero\u200Bwidth.fon", "a|b.fon", "CON.fon", "tab\tname.fon"]) {
    await page.fill("#book-name", typed);
    const refused = await page.evaluate(() => {
      const field = document.getElementById("book-name");
      const message = document.getElementById(field.getAttribute("aria-describedby"));
      return { invalid: field.getAttribute("aria-invalid"), live: message.getAttribute("aria-live"),
               text: message.textContent };
    });
    check(refused.invalid === "true" && refused.live === "polite" && refused.text.length > 0 &&
            !refused.text.startsWith("Phone book:"),
          `${JSON.stringify(typed)} is refused, and why is told: ${refused.text}`);
    check(await page.$eval("#convert", (b) => b.disabled) &&
            (await page.textContent("#convert-hint")) === "Give the phone book a name it can be saved as.",
          `${JSON.stringify(typed)}: no conversion into a refused name, and the page says why`);
  }
  for (const [typed, shown] of [["books/home.fon", "home.fon"], ["<b>x</b>/café.fon", "café.fon"],
                                ["two words.fon", "two words.fon"], ["日本.fon", "日本.fon"],
                                ["a.b.fon", "a.b.fon"], ["emoji😀.fon", "emoji😀.fon"]]) {
    // Each on the page newly opened, as convertInPage does.
    await open();
    await pick(join(samples, "vantel.dir"));
    await page.fill("#book-name", typed);
    check((await page.textContent("#output-names")).startsWith(`Phone book: ${shown};`), `the name ${typed} shown`);
    check((await page.getAttribute("#book-name", "aria-invalid")) === null, `${typed} is no invalid name`);
    await page.selectOption("#protocol", "X");
    await page.click("#convert");
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#downloads a >> nth=0")]);
    check(download.suggestedFilename() === shown, `${typed} downloads as ${shown}: ${download.suggestedFilename()}`);
  }
  await page.fill("#book-name", "lumaro.fon");

  // Two files chosen in quick succession: the page shows the later one
  // only, whichever read ends last.
  const wrongFirst = join(work, "wrong-first.dir");
  writeFileSync(wrongFirst, Buffer.alloc(30000, 1));
  const loadedBefore = Number((await page.getAttribute("body", "data-files-loaded")) ?? 0);
  await page.$eval("#directory-file", (input) => { input.value = ""; });
  await page.setInputFiles("#directory-file", wrongFirst);
  await page.setInputFiles("#directory-file", join(samples, "vantel11.dir"));
  await page.waitForFunction((n) => Number(document.body.dataset.filesLoaded ?? 0) > n, loadedBefore);
  await page.waitForTimeout(200);
  check((await page.textContent("#error")) === "", "the first file's error is not beside the second file");
  check((await page.textContent("#file-status")).startsWith("vantel11.dir:"), "the second file is the one shown");

  // A file that cannot be read clears the one before and says why.
  await page.evaluate(() => {
    const read = File.prototype.arrayBuffer;
    File.prototype.arrayBuffer = function () {
      File.prototype.arrayBuffer = read;
      return Promise.reject(new Error("the file is too large"));
    };
  });
  await pick(join(samples, "vantel.dir"));
  check((await page.textContent("#error")) === "vantel.dir: cannot be read: the file is too large",
        `a failed read is told: ${await page.textContent("#error")}`);
  check((await page.$$("#entries tr")).length === 0 && (await page.$eval("#convert", (b) => b.disabled)),
        "a failed read leaves nothing of the file before");
  check(await page.evaluate(() => document.activeElement?.id === "error"), "the error takes the focus");

  // The module answers a wrong argument with an error value that names it.
  const answers = await page.evaluate(async () => {
    const m = await createVantel2Lumaro();
    const bytes = new Uint8Array(23050);
    const error = (json) => JSON.parse(json).error ?? "";
    // A byte array whose buffer has gone to another owner, and a list whose
    // first text cannot be read.
    const detached = new Uint8Array(23050);
    structuredClone(detached.buffer, { transfer: [detached.buffer] });
    // A byte array of the page's own kind whose methods throw: the module
    // reads its bytes, never its methods.
    const Hostile = class extends Uint8Array { subarray() { throw new Error("no view"); } set() { throw new Error("no set"); } };
    const throwing = ["a.dir"];
    Object.defineProperty(throwing, 0, { get() { throw new Error("no name"); } });
    for (let i = 0; i < 50; ++i) m.convert(bytes, "x.dir", "2.0", "a", "X");
    const handlesBefore = m.count_emval_handles();
    for (let i = 0; i < 50; ++i) {
      m.convert(bytes, "x.dir", "2.0", "a", "X");
      m.convert(detached, "x.dir", "2.0", "a", "X");
      m.entriesTable(bytes, "2.0", "b", "cp437", "Z");
      m.batchNames(["a.dir", "b.dir"]);
      m.menuJson(["2.0", "1.1b"], "b");
    }
    return [
      error(m.describeFile(null, "x.dir")),
      error(m.describeFile(undefined, "x.dir")),
      error(m.describeFile(new ArrayBuffer(4), "x.dir")),
      error(m.describeFile(bytes, 7)),
      error(m.menuJson(["2.0"], "c")),
      error(m.entriesTable(bytes, "2.0", "a", "latin1", "")),
      error(m.previewText(bytes, "x.dir", "3.0", "a", "cp437")),
      m.convert({}, "x.dir", "2.0", "a", "X").error ?? "",
      JSON.parse(m.outputNames("a\uD800b.fon")).phone_book,
      error(m.describeFile(detached, "x.dir")),
      error(m.describeFile(new Proxy(new Uint8Array(23050), {}), "x.dir")),
      error(m.batchNames(throwing)),
      error(m.menuJson("2.0", "a")),
      handlesBefore === m.count_emval_handles(),
      m.convert(new Hostile(23050), "x.dir", "2.0", "a", "X").phone_book?.length,
    ];
  });
  const expectedAnswers = [
    "file: the file's bytes are needed, as a Uint8Array",
    "file: the file's bytes are needed, as a Uint8Array",
    "file: the file's bytes are needed, as a Uint8Array",
    "name: a text is needed",
    "layout: \"c\" is not a phone-book layout (a or b)",
    "encoding: \"latin1\" is not a code page (cp437, cp850 or raw)",
    "version: \"3.0\" is not a directory version (2.0 or 1.1b)",
    "file: the file's bytes are needed, as a Uint8Array",
    "a\uFFFDb.fon",
    "file: the file's bytes are needed, as a Uint8Array",
    "file: the file's bytes are needed, as a Uint8Array",
    "names: a list of texts is needed",
    "versions: a list of texts is needed",
    true,
    23800,
  ];
  for (let i = 0; i < expectedAnswers.length; ++i) {
    check(answers[i] === expectedAnswers[i], `argument check ${i}: ${answers[i]}`);
  }

  // axe-core finds no violation of WCAG 2.2 A and AA or of its best
  // practice, in light and dark, wide and narrow, empty, loaded, converted
  // and with an error.
  async function violations(what) {
    await page.evaluate(axeSource);
    const found = await page.evaluate(async () => {
      const result = await axe.run(document, {
        runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa", "best-practice"] },
      });
      return result.violations.map(
        (v) => `${v.id}: ${v.nodes.map((n) => `${n.target.join(" ")} (${n.failureSummary})`).join(", ")}`);
    });
    check(found.length === 0, `axe-core, ${what}: ${found.join("; ")}`);
  }
  for (const scheme of ["light", "dark"]) {
    for (const width of [1280, 390]) {
      await page.emulateMedia({ colorScheme: scheme });
      await page.setViewportSize({ width, height: 800 });
      const where = `${scheme}, ${width} px`;
      await open();
      await violations(`empty, ${where}`);
      await pick(join(samples, "vantel.dir"));
      await violations(`loaded, ${where}`);
      await page.selectOption("#protocol", "X");
      await page.click("#convert");
      await violations(`converted, ${where}`);
      const wrongAgain = join(work, "wrong-again.dir");
      writeFileSync(wrongAgain, Buffer.alloc(30000, 1));
      await pick(wrongAgain);
      await violations(`error, ${where}`);
      await pick([join(samples, "vantel.dir"), join(samples, "vantel11.dir"), wrongAgain]);
      await page.selectOption("#protocol", "X");
      await page.click("#convert");
      await violations(`many files, ${where}`);
    }
  }
  await page.emulateMedia({ colorScheme: "light" });
  await page.setViewportSize({ width: 1280, height: 800 });
  await open();

  // A file of a wrong size: the page's error, no download.
  const wrong = join(work, "wrong.dir");
  writeFileSync(wrong, Buffer.alloc(30000, 1));
  await pick(wrong);
  await page.waitForFunction(() => document.getElementById("error").textContent !== "");
  check((await page.textContent("#error")).startsWith("wrong.dir: 30000 bytes is not a Vantel dialing directory"),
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

  // The table marks every change that `vantel2lumaro preview` lists, and no
  // other, with the reason in the cell.
  const changes = Buffer.alloc(23050, 0);
  const entry = (i, fields) => {
    const at = 250 + 114 * i;
    changes.write(`Entry ${i + 1}`, at, "latin1");
    changes.write("555", at + 25, "latin1");
    changes.writeUInt16LE(4, at + 46);
    changes[at + 49] = 8;
    changes[at + 50] = 1;
    changes[at + 72] = 4;
    changes[at + 73] = 1;
    for (const [offset, value] of fields) {
      if (typeof value === "string") changes.write(value, at + offset, "latin1");
      else changes[at + offset] = value;
    }
  };
  entry(0, [[72, 3]]);                 // a protocol without a letter
  entry(1, [[61, "1/1/1991"]]);        // a date that becomes another
  entry(2, [[52, "ninechars"]]);       // a text cut in layout A
  entry(3, [[73, 200]]);               // the fallback class
  entry(4, [[104, 10]]);               // a selector that is no digit
  entry(5, [[48, 9], [51, 2]]);        // unknown parity and duplex
  entry(6, [[46, 12]]);                // a speed past the table
  entry(7, []);                        // nothing changes
  entry(8, [[61, "soon"]]);            // a date that gives no day
  entry(9, [[61, "13/1/91"]]);         // a month past December
  const changesPath = join(work, "changes.dir");
  writeFileSync(changesPath, changes);
  for (const targetLayout of ["a", "b"]) {
    await page.check(`input[name=layout][value=${targetLayout}]`);
    await pick(changesPath);
    const marked = await page.$$eval("#entries td.changed", (tds) =>
      tds.flatMap((td) => td.dataset.fields.split(" ").map((field) => `${td.parentElement.cells[0].firstChild.textContent} ${field}`)));
    check(await page.$eval("#entries td.changed", (td) => td.querySelector(".reason").textContent.length > 0),
          "a marked cell holds its reason");
    if (existsSync(join(converters ?? "", "vantel2lumaro"))) {
      const listed = JSON.parse(spawnSync(join(converters, "vantel2lumaro"),
                                          ["preview", "--json", "--layout", targetLayout, changesPath]).stdout);
      const expected = listed.changes.map((c) => `${c.entry} ${c.field}`);
      check(JSON.stringify([...marked].sort()) === JSON.stringify([...expected].sort()),
            `layout ${targetLayout}: the marks are the preview's changes: ${marked} against ${expected}`);
      check((await page.textContent("#changes-summary")).startsWith(`Summary: ${listed.changed_entries} of 10`),
            "the summary above the table is the preview's");
    }
  }
  await page.check("input[name=layout][value=a]");

  // A short file: the version is asked for.
  const cut = join(work, "cut.dir");
  writeFileSync(cut, readFileSync(join(samples, "vantel.dir")).subarray(0, 1000));
  await pick(cut);
  check(!(await page.$eval("#version-choice", (e) => e.hidden)), "a short file asks for its version");
  const cutFiles = await convertInPage(cut, "a", "X", "2.0");
  if (convertersBuilt) {
    const cutExpected = converterOutput("conv20a", cut, "X");
    check(Buffer.compare(cutFiles["lumaro.fon"], cutExpected.book) === 0, "a short file converts as conv20a's");
  }

  // Many files at once: each read and listed, a short one asking its
  // version, a wrong one told, a second file whose names another takes (the
  // same name, or one that differs only in case) refused as one folder of
  // Windows or macOS would refuse it; one zip whose members are exactly the
  // files listed as converted, the converters' bytes, and each file's links.
  mkdirSync(join(work, "again"), { recursive: true });
  const again = join(work, "again", "vantel.dir");
  writeFileSync(again, readFileSync(join(samples, "vantel.dir")));
  mkdirSync(join(work, "cased"), { recursive: true });
  const cased = join(work, "cased", "VANTEL.dir");
  writeFileSync(cased, readFileSync(join(samples, "vantel.dir")));
  const shortOne = join(work, "short.dir");
  writeFileSync(shortOne, readFileSync(join(samples, "vantel.dir")).subarray(0, 1000));
  await pick([join(samples, "vantel.dir"), join(samples, "vantel11.dir"), wrong, shortOne, again, cased]);
  const listed = await page.$$eval("#batch li", (items) => items.map((item) => item.textContent));
  check(listed.length === 6 && listed[2].startsWith("wrong.dir: 30000 bytes is not a Vantel dialing directory"),
        `the batch lists every file: ${listed}`);
  check(await page.evaluate(() => document.activeElement?.id === "error") &&
          (await page.textContent("#error")).startsWith("1 file is not a directory that can be converted"),
        `the batch's problem is told and focused: ${await page.textContent("#error")}`);
  await page.selectOption("#batch-version-3", "2.0");
  await page.check("input[name=layout][value=a]");
  await page.selectOption("#protocol", "X");
  await page.click("#convert");
  await page.waitForSelector("#downloads a");
  const status = await page.textContent("#convert-status");
  check(status.startsWith("Converted 3 of 6 files.") && status.includes("short.dir ends after 1000 of 23050 bytes"),
        `the batch's status, with the short file's warning: ${status}`);
  const batchError = await page.textContent("#error");
  check(batchError.startsWith("3 files were not converted.") &&
          batchError.includes("vantel.dir: not converted: its outputs vantel.fon and vantel.pre are those of " +
                              "another vantel.dir before it; rename one of them") &&
          batchError.includes("VANTEL.dir: not converted: its outputs VANTEL.fon and VANTEL.pre are those of " +
                              "vantel.dir before it, as one folder of Windows or macOS compares names"),
        `the batch's refusals are told: ${batchError}`);
  check(await page.evaluate(() => document.activeElement?.id === "error"), "the refusals take the focus");
  const states = await page.$$eval("#batch li", (items) => items.map((item) => item.textContent));
  check(states[0].endsWith("Converted.") && states[2].endsWith("Not converted.") &&
          states[3].includes("Converted. Warning: short.dir ends after 1000") && states[4].endsWith("Not converted.") &&
          states[5].endsWith("Not converted."),
        `every file's line tells what became of it: ${states}`);
  // A clash is seen before converting, and renamed in place: the batch's
  // rule holds the new name too.
  await open();
  await pick([join(samples, "vantel.dir"), again]);
  const clash = await page.$$eval("#batch li", (items) => items.map((item) => item.textContent));
  check(clash[1].includes("its outputs vantel.fon and vantel.pre are those of another vantel.dir before it") &&
          (await page.getAttribute("#batch-name-1", "aria-invalid")) === "true",
        `a clash is told before converting, at the file's name: ${clash[1]}`);
  await page.fill("#batch-name-1", "VANTEL");
  await page.press("#batch-name-1", "Enter");
  await page.$eval("#batch-name-1", (input) => input.dispatchEvent(new Event("change")));
  const caseClash = await page.$$eval("#batch li", (items) => items[1].textContent);
  check(/its outputs VANTEL\.fon and VANTEL\.pre are those of (another )?vantel\.dir before it, as one folder of Windows or macOS compares names/.test(caseClash),
        `a new name that differs only in case is refused by the same rule: ${caseClash}`);
  await page.fill("#batch-name-1", "second");
  await page.$eval("#batch-name-1", (input) => input.dispatchEvent(new Event("change")));
  check((await page.$$eval("#batch li", (items) => items[1].textContent)).includes("Into second.fon and second.pre."),
        "a new name of its own clears the clash");
  await page.selectOption("#protocol", "X");
  await page.click("#convert");
  await page.waitForSelector("#downloads a");
  const [renamedZip] = await Promise.all([page.waitForEvent("download"), page.click("#downloads a >> nth=0")]);
  const renamedPath = join(work, "renamed.zip");
  await renamedZip.saveAs(renamedPath);
  const renamed = unzipSync(new Uint8Array(readFileSync(renamedPath)));
  const expectedPair = converterOutput("conv20a", join(samples, "vantel.dir"), "X");
  check(JSON.stringify(Object.keys(renamed).sort()) === JSON.stringify(["second.fon", "second.pre", "vantel.fon", "vantel.pre"]) &&
          Buffer.from(renamed["second.fon"]).equals(expectedPair.book),
        `the renamed file's outputs are in the zip under its name: ${Object.keys(renamed)}`);
  // The batch converted before this one, back on the page.
  await open();
  await pick([join(samples, "vantel.dir"), join(samples, "vantel11.dir"), wrong, shortOne, again, cased]);
  await page.selectOption("#batch-version-3", "2.0");
  await page.check("input[name=layout][value=a]");
  await page.selectOption("#protocol", "X");
  await page.click("#convert");
  await page.waitForSelector("#downloads a");

  const [zipDownload] = await Promise.all([page.waitForEvent("download"), page.click("#downloads a >> nth=0")]);
  check(zipDownload.suggestedFilename() === "vantel2lumaro.zip", "the batch comes as one zip");
  const zipPath = join(work, "batch.zip");
  await zipDownload.saveAs(zipPath);
  const members = unzipSync(new Uint8Array(readFileSync(zipPath)));
  check(JSON.stringify(Object.keys(members).sort()) ===
          JSON.stringify(["short.fon", "short.pre", "vantel.fon", "vantel.pre", "vantel11.fon", "vantel11.pre"]),
        `the zip's members: ${Object.keys(members)}`);
  const twenty = converterOutput("conv20a", join(samples, "vantel.dir"), "X");
  const eleven = converterOutput("conv11a", join(samples, "vantel11.dir"), "X");
  check(Buffer.compare(Buffer.from(members["vantel.fon"]), twenty.book) === 0 &&
          Buffer.compare(Buffer.from(members["vantel.pre"]), twenty.prefix) === 0 &&
          Buffer.compare(Buffer.from(members["vantel11.fon"]), eleven.book) === 0 &&
          Buffer.compare(Buffer.from(members["vantel11.pre"]), eleven.prefix) === 0,
        "the zip holds the converters' bytes");
  if (convertersBuilt) {
    const shortExpected = converterOutput("conv20a", shortOne, "X");
    check(Buffer.compare(Buffer.from(members["short.fon"]), shortExpected.book) === 0,
          "a short file in the zip converts as conv20a's");
  }
  check((await page.$$("#downloads a")).length === 7, "the zip and each file's two links");

  // Directories of both versions, in either order: the letters offered are
  // those that both converters offer (conv20b has no K and G, conv11b has).
  for (const order of [["vantel11.dir", "vantel.dir"], ["vantel.dir", "vantel11.dir"]]) {
    await pick(order.map((name) => join(samples, name)));
    await page.check("input[name=layout][value=b]");
    const letters = await page.$$eval("#protocol option", (options) => options.map((o) => o.value).slice(1));
    check(JSON.stringify(letters) === JSON.stringify(["A", "X", "C", "R", "O", "Y", "Z"]),
          `${order}: the letters both converters offer: ${letters}`);
    await page.selectOption("#protocol", "Y");
    await page.click("#convert");
    await page.waitForSelector("#downloads a");
    check((await page.textContent("#convert-status")).startsWith("Converted 2 of 2 files."),
          `${order}: both are converted: ${await page.textContent("#convert-status")}`);
  }
  await page.check("input[name=layout][value=a]");

  // A directory in which every used entry changes, all 200 used.
  const everything = Buffer.alloc(23050, 0);
  for (let i = 0; i < 200; ++i) {
    const at = 250 + 114 * i;
    everything.write(`Entry ${i + 1} of two hundred`.slice(0, 24), at, "latin1");
    everything.write("1-555-0100-2000-3000-4000".slice(0, 20), at + 25, "latin1");
    everything.writeUInt16LE(12, at + 46);        // a speed past the table
    everything[at + 48] = 9;                        // an unknown parity
    everything[at + 51] = 2;                        // an unknown duplex
    everything.write("ninechars", at + 52, "latin1");
    everything.write("13/1/91", at + 61, "latin1");  // a month past December
    everything[at + 72] = 3;                        // a protocol without a letter
    everything[at + 73] = 200;                      // the fallback class
    everything.write("a long text of 19 c", at + 75, "latin1");
    everything.write("ninechars", at + 95, "latin1");
    everything[at + 104] = 10;                      // a selector that is no digit
  }
  const everythingPath = join(work, "everything.dir");
  writeFileSync(everythingPath, everything);

  // The page is never wider than the screen (the table scrolls in its own
  // frame, its hint shown), at 320 and 390 CSS pixels, with the sample and
  // with a file in which everything changes; and Convert is a few Tab
  // presses from the settings, however many cells are marked.
  for (const width of [320, 390]) {
    await page.setViewportSize({ width, height: 800 });
    for (const file of [join(samples, "vantel.dir"), everythingPath]) {
      await open();
      await pick(file);
      await page.selectOption("#protocol", "X");
      const widths = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
      check(widths[0] <= widths[1], `${width} px, ${file}: the page is ${widths[0]} px wide`);
      check(!(await page.$eval("#scroll-hint", (e) => e.hidden)), `${width} px, ${file}: the table's hint is shown`);
      await page.focus("#encoding");
      let presses = 0;
      while (presses < 10 && !(await page.evaluate(() => document.activeElement?.id === "convert"))) {
        await page.keyboard.press("Tab");
        presses += 1;
      }
      check(presses <= 2, `${width} px, ${file}: Convert is ${presses} Tab presses from the last setting`);
    }
  }
  await page.setViewportSize({ width: 1280, height: 800 });
  // Wide, a table that fits shows no hint; one that does not, does.
  await open();
  await pick(join(samples, "vantel11.dir"));
  check(await page.$eval("#scroll-hint", (e) => e.hidden), "a table that fits has no scrolling hint");

  // The table takes one Tab stop, and the arrow keys move inside it; the
  // reason of a marked cell is read with the cell and shown under the table,
  // naming the letter chosen where it decides.
  await open();
  await pick(changesPath);
  await page.selectOption("#protocol", "Z");
  const stops = await page.$$eval("#entries [tabindex='0']", (cells) => cells.length);
  check(stops === 1, `the table is one Tab stop: ${stops}`);
  await page.focus("#entries [tabindex='0']");
  await page.keyboard.press("ArrowDown");
  for (let i = 0; i < 6; ++i) await page.keyboard.press("ArrowRight");
  const reached = await page.evaluate(() => [document.activeElement.textContent, document.getElementById("reason").textContent]);
  check(reached[1].includes("takes the default protocol, Z (ZMODEM)"),
        `the protocol's reason names the letter: ${reached}`);
  check(!(await page.$eval("#legend", (e) => e.hidden)), "a legend tells what a mark is");

  // On a phone: a tap on Convert converts.
  const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true,
                                           acceptDownloads: true });
  await phone.route("**/*", (route) => {
    const url = route.request().url();
    return url.startsWith(origin + "/") ? route.continue() : route.abort();
  });
  const phonePage = await phone.newPage();
  await phonePage.goto(origin + "/");
  await phonePage.waitForSelector("body[data-ready=true]");
  await pick(everythingPath, phonePage);
  await phonePage.selectOption("#protocol", "X");
  await phonePage.tap("#convert");
  await phonePage.waitForSelector("#downloads a", { timeout: 5000 }).catch(() => {});
  check((await phonePage.$$("#downloads a")).length === 2, "on a phone, a tap on Convert converts");
  const phoneWidths = await phonePage.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
  check(phoneWidths[0] <= phoneWidths[1], `on a phone the page is ${phoneWidths[0]} px wide`);
  await phone.close();

  // By keyboard alone: the file chosen, the protocol typed, Convert pressed
  // and the phone book saved, with no pointer.
  await open();
  const tabTo = async (id) => {
    for (let i = 0; i < 40; ++i) {
      await page.keyboard.press("Tab");
      if (await page.evaluate((target) => document.activeElement?.id === target, id)) return true;
    }
    return false;
  };
  check(await tabTo("directory-file"), "the file's choice is reached by Tab");
  const keyboardLoaded = Number((await page.getAttribute("body", "data-files-loaded")) ?? 0);
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.keyboard.press("Space")]);
  await chooser.setFiles(join(samples, "vantel.dir"));
  await page.waitForFunction((n) => Number(document.body.dataset.filesLoaded ?? 0) > n, keyboardLoaded);
  check(await tabTo("protocol"), "the protocol is reached by Tab");
  await page.keyboard.type("X");
  check((await page.$eval("#protocol", (s) => s.value)) === "X", "the protocol is chosen by typing its letter");
  check(await tabTo("convert"), "Convert is reached by Tab");
  await page.keyboard.press("Enter");
  await page.waitForSelector("#downloads a");
  check(await page.evaluate(() => document.activeElement?.closest("#downloads") !== null),
        "after a conversion the focus is on the first download");
  const [keyboardDownload] = await Promise.all([page.waitForEvent("download"), page.keyboard.press("Enter")]);
  check(keyboardDownload.suggestedFilename() === "lumaro.fon", "the phone book is saved by keyboard");

  // Over http the page keeps its files: with the network gone, a reload
  // still gives a working page; and it can be installed.
  await page.goto(origin + "/");
  await page.waitForSelector("body[data-ready=true]");
  await page.evaluate(() => navigator.serviceWorker.ready);
  const manifest = JSON.parse(readFileSync(join(site, "manifest.webmanifest"), "utf8"));
  check(manifest.start_url === "./" && manifest.display === "standalone" && manifest.icons.length > 0 &&
          (await page.$("link[rel=manifest]")) !== null,
        "the page has a manifest to be installed by");
  await context.setOffline(true);
  await page.reload();
  await page.waitForSelector("body[data-ready=true]", { timeout: 20000 }).catch(() => {});
  check((await page.getAttribute("body", "data-ready")) === "true", "the page reloads offline");
  await pick(join(samples, "vantel.dir"));
  check((await page.$$("#entries tr")).length > 1, "offline, the page still reads a directory");
  await context.setOffline(false);

  // Opened as a file, with no server at all, the page still loads.
  const filePage = await context.newPage();
  await filePage.goto("file://" + join(site, "index.html"));
  await filePage.waitForSelector("body[data-ready=true]", { timeout: 20000 }).catch(() => {});
  check((await filePage.getAttribute("body", "data-ready")) === "true", "the page works from file://");
  await filePage.close();

  await checkEditing();
  await checkLookingInside();
  await checkWhereTheEyeIs(browser, origin);
  await checkUpdate(browser);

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
