// The page's module: the conversion code built to WebAssembly, its glue,
// and this script around them (web/tools/pack-module.mjs puts the three
// together). The WebAssembly comes gzipped in the script and is unpacked by
// the browser's own DecompressionStream. Every function of the module is
// called through a check: a byte array that is no real, attached
// Uint8Array, or a list that is no array of texts, reaches the module as
// nothing, which it answers with an error value; and whatever a call throws
// comes back as an error value too. Nothing thrown ever crosses into the
// module's code, so no handle of it is left behind.

/* @GLUE@ */

createVantel2Lumaro = (function (build) {
  "use strict";
  const packed = "@PACKED_MODULE@";

  async function unpack() {
    const bytes = Uint8Array.from(atob(packed), (c) => c.charCodeAt(0));
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("gzip"));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // A real Uint8Array as a plain view of its own memory (no copy), read by
  // the typed arrays' own getters, which throw on a proxy or on anything
  // else; a detached one is empty. Else null. What the module is handed then
  // has no method or property of the caller's.
  const typedArray = Object.getPrototypeOf(Uint8Array.prototype);
  const getter = (name) => Object.getOwnPropertyDescriptor(typedArray, name).get;
  const [bufferOf, offsetOf, lengthOf, kindOf] = ["buffer", "byteOffset", "byteLength", Symbol.toStringTag].map(getter);
  function byteArray(value) {
    try {
      if (kindOf.call(value) !== "Uint8Array") return null;
      return new Uint8Array(bufferOf.call(value), offsetOf.call(value), lengthOf.call(value));
    } catch {
      return null;
    }
  }

  // An array of texts (anything else in it as null), or null.
  function texts(value) {
    try {
      return Array.isArray(value) ? Array.from(value, (text) => (typeof text === "string" ? text : null)) : null;
    } catch {
      return null;
    }
  }

  // Which arguments of each function are byte arrays (b), lists of texts
  // (l), and how a failure is answered: a JSON text, or an object.
  const shapes = {
    describeFile: ["b.", "json"],
    unreadableFile: ["..", "json"],
    entriesTable: ["b....", "json"],
    previewText: ["b....", "json"],
    menuJson: ["l.", "json"],
    outputNames: [".", "json"],
    batchNames: ["ll", "json"],
    convert: ["b....", "object"],
    editableList: ["b..", "json"],
    listFields: [".", "json"],
    storedValue: ["...", "json"],
    listOfCsv: ["b.", "json"],
    listCsv: ["..", "json"],
    showFile: ["b...", "json"],
    checkFiles: ["b..b.b.", "json"],
    importList: ["....", "object"],
  };

  function checked(module, name, [kinds, answer]) {
    const call = module[name];
    return (...values) => {
      try {
        // Every argument the function takes, one left out as nothing.
        const clean = Array.from(kinds, (kind, i) =>
          kind === "b" ? byteArray(values[i]) : kind === "l" ? texts(values[i]) : values[i]);
        return call.apply(module, clean);
      } catch (error) {
        const message = `${name}: ${error && error.message ? error.message : String(error)}`;
        return answer === "json" ? JSON.stringify({ error: message }) : { error: message };
      }
    };
  }

  return async function (options = {}) {
    const module = await build({
      ...options,
      instantiateWasm(imports, done) {
        unpack()
          .then((bytes) => WebAssembly.instantiate(bytes, imports))
          .then((result) => done(result.instance, result.module));
        return {};
      },
    });
    for (const [name, shape] of Object.entries(shapes)) module[name] = checked(module, name, shape);
    return module;
  };
})(createVantel2Lumaro);
