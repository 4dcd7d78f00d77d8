// The published schemas under Ajv, a second validator beside Python's
// jsonschema, in its strict mode (no union types, no unknown keywords, no
// loose forms): each compiles, every export of the samples and of random
// files of every kind passes its own, check --json passes its, and a value
// past a bound that import enforces fails.
//
// Run by CTest as: node schemas_ajv.mjs COMPANION SAMPLES_DIR SCHEMA_DIR WORK_DIR
// Exits with 77 (skipped) where npm's ajv is not installed (npm ci).
import { spawnSync } from "node:child_process";
import { mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";

const [companion, samples, schemas, work] = process.argv.slice(2).map((path) => resolve(path));
let Ajv2020;
try {
  Ajv2020 = createRequire(import.meta.url)("ajv/dist/2020").default;
} catch {
  console.log("skipped: npm's ajv is not installed (npm ci)");
  process.exit(77);
}

let failed = 0;
function check(condition, what) {
  if (!condition) {
    failed += 1;
    console.log(`FAILED: ${what}`);
  }
}

function run(args, cwd) {
  const done = spawnSync(companion, args, { cwd, encoding: "utf8" });
  return { status: done.status, out: done.stdout, err: done.stderr };
}

const ajv = new Ajv2020({ strict: true, allErrors: true });
const validators = {};
for (const file of readdirSync(schemas).filter((name) => name.endsWith(".schema.json"))) {
  const schema = JSON.parse(readFileSync(join(schemas, file), "utf8"));
  const kind = file.replace(".schema.json", "");
  try {
    validators[kind] = ajv.compile(schema);
    // The parts a JSON lines export's lines are checked against.
    for (const part of Object.keys(schema.$defs ?? {})) {
      validators[`${kind}#${part}`] = ajv.compile({ $ref: `${schema.$id}#/$defs/${part}` });
    }
  } catch (error) {
    check(false, `${file} compiles under strict mode: ${error.message}`);
  }
}

function validate(name, value, what) {
  const validator = validators[name];
  if (!validator) return check(false, `no schema ${name}`);
  check(validator(value), `${what} against ${name}: ${ajv.errorsText(validator.errors)}`);
}

// Every export of `file` as `kind` passes its schema, JSON and JSON lines.
function exportsPass(file, kind, folder, extra = []) {
  const json = run(["export", "--all", ...extra, "--format", "json", file], folder);
  check(json.status === 0, `export of ${file}: ${json.err}`);
  validate(kind, JSON.parse(json.out), `${file} as JSON`);
  const lines = run(["export", "--all", ...extra, "--format", "jsonl", file], folder);
  check(lines.status === 0, `export of ${file} as JSON lines: ${lines.err}`);
  const rows = lines.out.split("\n").filter((line) => line !== "").map((line) => JSON.parse(line));
  const item = kind === "prefix" ? "line" : "entry";
  rows.forEach((row, i) => {
    const part = i === 0 && "header" in row ? "header_record" : item;
    validate(`${kind}#${part}`, row, `${file} line ${i + 1}`);
  });
}

rmSync(work, { recursive: true, force: true });
mkdirSync(work, { recursive: true });
for (const [file, kind] of [["vantel.dir", "dir20"], ["vantel11.dir", "dir11"]]) {
  writeFileSync(join(work, file), readFileSync(join(samples, file)));
  exportsPass(file, kind, work);
}
for (const [converter, directory, kind] of [["conv20a", "vantel.dir", "book-a"], ["conv11b", "vantel11.dir", "book-b"]]) {
  mkdirSync(join(work, kind));
  const conversion = run(["convert", "--layout", kind.slice(-1), "--protocol", "x", "-o", kind, directory], work);
  check(conversion.status === 0, `convert for ${converter}: ${conversion.err}`);
  const base = directory.replace(".dir", "");
  exportsPass(join(kind, `${base}.fon`), kind, work);
  exportsPass(join(kind, `${base}.pre`), "prefix", work);
  const checked = run(["check", "--json", directory, join(kind, `${base}.fon`), join(kind, `${base}.pre`)], work);
  validate("check", JSON.parse(checked.out), `check --json of ${kind}`);
}

// Random bytes of every kind's size, read as that kind: whatever a file
// holds, its export is one its schema accepts.
let seed = 41;
function random() {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed >>> 16;
}
for (const [kind, size] of [["dir20", 23050], ["dir11", 15050], ["book-a", 23800], ["book-b", 23600], ["prefix", 270]]) {
  for (let n = 0; n < 4; n += 1) {
    const name = `random-${kind}-${n}`;
    const bytes = Buffer.alloc(n === 3 ? Math.floor(size / 3) : size);
    for (let i = 0; i < bytes.length; i += 1) bytes[i] = random() & 0xff;
    writeFileSync(join(work, name), bytes);
    exportsPass(name, kind, work, ["--as", kind]);
  }
}

// A bound of import's is one of the schema's too.
const book = JSON.parse(run(["export", "--format", "json", join("book-a", "vantel.fon")], work).out);
book.entries[0].name = "x".repeat(28);
check(!validators["book-a"](book), "a name of 28 characters fails book-a's schema");
book.entries[0].name = "x";
book.entries[0].data_bits = 256;
check(!validators["book-a"](book), "a data_bits of 256 fails book-a's schema");

rmSync(work, { recursive: true, force: true });
console.log(failed === 0 ? "ok" : `${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
