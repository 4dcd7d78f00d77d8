// Packs the module for the page: Emscripten's glue and the WebAssembly it
// loads become one script, the WebAssembly gzipped and inlined (a page
// opened from file:// may fetch no second file), unpacked by the browser's
// own DecompressionStream as the module starts. Around the module's
// functions stands the check of every argument (binding/module.js).
//   node pack-module.mjs GLUE.js MODULE.wasm WRAPPER.js OUT.js
import { readFileSync, writeFileSync } from "node:fs";
import { gzipSync } from "node:zlib";

const [glue, wasm, wrapper, out] = process.argv.slice(2);
if (!out) {
  console.error("usage: node pack-module.mjs GLUE.js MODULE.wasm WRAPPER.js OUT.js");
  process.exit(2);
}
const packed = gzipSync(readFileSync(wasm), { level: 9 }).toString("base64");
const script = readFileSync(wrapper, "utf8")
  .replace("/* @GLUE@ */", () => readFileSync(glue, "utf8"))
  .replace("@PACKED_MODULE@", () => packed);
writeFileSync(out, script);
