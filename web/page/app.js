// The page: reads the dialing directory in the browser, shows it and what a
// conversion changes, and gives the two files. Every rule and every message
// comes from the WebAssembly module (the same code as the programs): what a
// file is, its table, the preview, the names, the warnings. This script only
// handles events, places what the module returns, and offers the downloads;
// it shows text always as text, never as markup.
"use strict";

(async function () {
  const $ = (id) => document.getElementById(id);
  // The file on the page; `load` counts the files chosen, so that a read
  // that ends after a newer one began is dropped.
  const state = { bytes: null, name: "", version: "", load: 0 };

  function showError(message) {
    $("error").textContent = message;
    $("error").focus();
  }
  function clearError() {
    $("error").textContent = "";
  }
  function layout() {
    return document.querySelector('input[name="layout"]:checked').value;
  }
  function parse(json) {
    const value = JSON.parse(json);
    if (value.error) throw new Error(value.error);
    return value;
  }
  function cell(row, text, heading) {
    const element = document.createElement(heading ? "th" : "td");
    element.textContent = text;
    if (heading) element.scope = "col";
    row.appendChild(element);
  }

  let lib;
  try {
    lib = await createVantel2Lumaro();
  } catch (error) {
    showError("The conversion code could not be loaded: " + error);
    return;
  }

  let filesLoaded = 0;

  // The downloads and the conversion's status belong to one set of
  // settings: any change withdraws them.
  function withdrawResults() {
    for (const link of $("downloads").querySelectorAll("a")) URL.revokeObjectURL(link.href);
    $("downloads").replaceChildren();
    $("convert-status").textContent = "";
  }

  // Everything that belonged to the file before.
  function forgetFile() {
    withdrawResults();
    state.bytes = null;
    state.name = "";
    state.version = "";
    $("version-choice").hidden = true;
    $("file-status").textContent = "";
    refresh();
  }

  async function loadFile(file) {
    const load = ++state.load;
    clearError();
    forgetFile();
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      if (load !== state.load) return;
      showError(JSON.parse(lib.unreadableFile(file.name, String(error.message ?? error))).error);
      document.body.dataset.filesLoaded = String(++filesLoaded);
      return;
    }
    // A newer file was chosen while this one was read.
    if (load !== state.load) return;
    try {
      const described = parse(lib.describeFile(bytes, file.name));
      state.bytes = bytes;
      state.name = file.name;
      state.version = described.version;
      $("file-status").textContent = described.message;
      if (described.short) {
        $("version").value = "";
        $("version-choice").hidden = false;
      }
    } catch (error) {
      showError(error.message);
    }
    refresh();
    // For anyone waiting on the page (its tests): this file is read.
    document.body.dataset.filesLoaded = String(++filesLoaded);
  }

  function fillProtocols() {
    const select = $("protocol");
    const chosen = select.value;
    const menu = parse(lib.menuJson(state.version, layout()));
    const placeholder = select.options[0];
    select.replaceChildren(placeholder);
    for (const { letter, text } of menu.letters) {
      const option = document.createElement("option");
      option.value = letter;
      option.textContent = text;
      select.appendChild(option);
    }
    const stillOffered = menu.letters.some((entry) => entry.letter === chosen);
    select.value = stillOffered ? chosen : "";
    $("protocol-help").textContent =
      `The letters ${menu.program}'s menu offers. It stands in for every protocol that the phone book cannot hold.`;
  }

  // A cell that the conversion changes: marked, its reasons under it for
  // screen readers, and shown on focus or under the pointer.
  function markChanged(element, marks) {
    element.classList.add("changed");
    element.tabIndex = 0;
    element.dataset.fields = marks.map((mark) => mark.field).join(" ");
    element.dataset.kinds = marks.map((mark) => mark.kind).join(" ");
    const reason = document.createElement("span");
    reason.className = "reason";
    reason.textContent = marks.map((mark) => `${mark.field}: ${mark.detail}`).join("; ");
    element.appendChild(reason);
  }

  function showDirectory() {
    const directory = parse(lib.entriesTable(state.bytes, state.version, layout(), $("encoding").value));
    $("changes-summary").textContent = directory.summary;
    const header = $("header-strings");
    header.replaceChildren();
    const title = document.createElement("p");
    title.textContent = "Header strings: " + directory.header.map((text, i) => `${i + 1} "${text}"`).join(", ");
    header.appendChild(title);

    const table = $("entries");
    table.replaceChildren();
    const head = document.createElement("tr");
    for (const heading of directory.headings) cell(head, heading, true);
    table.appendChild(head);
    directory.rows.forEach((cells, r) => {
      const row = document.createElement("tr");
      for (const text of cells) cell(row, text);
      const byColumn = new Map();
      for (const mark of directory.marks[r]) {
        // A change of a field that has no column of its own marks the entry's number.
        const column = mark.column ?? 0;
        byColumn.set(column, [...(byColumn.get(column) ?? []), mark]);
      }
      for (const [column, marks] of byColumn) markChanged(row.children[column], marks);
      table.appendChild(row);
    });
  }

  // The names as the downloads will have them, or the converters' refusal.
  function showNames() {
    try {
      const names = parse(lib.outputNames($("book-name").value));
      let text = `Phone book: ${names.phone_book}; prefix file: ${names.prefix_file}`;
      if (names.dropped_folder) text += ` (a download has no folder: ${names.dropped_folder} is left out)`;
      $("output-names").textContent = text;
      return names;
    } catch (error) {
      $("output-names").textContent = error.message;
      return null;
    }
  }

  function updateConvertButton() {
    $("convert").disabled =
      state.bytes === null || state.version === "" || $("protocol").value === "" || showNames() === null;
  }

  function refresh() {
    withdrawResults();
    const ready = state.bytes !== null && state.version !== "";
    $("convert").disabled = true;
    if (!ready) {
      $("entries").replaceChildren();
      $("header-strings").replaceChildren();
      $("changes-summary").textContent = "";
      return;
    }
    try {
      fillProtocols();
      showDirectory();
      updateConvertButton();
    } catch (error) {
      showError(error.message);
    }
  }

  function offerDownload(name, bytes) {
    const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    link.textContent = `Download ${name} (${bytes.length} bytes)`;
    const item = document.createElement("li");
    item.appendChild(link);
    $("downloads").appendChild(item);
  }

  function convert() {
    clearError();
    withdrawResults();
    const names = showNames();
    if (names === null) return;
    const started = performance.now();
    const result = lib.convert(state.bytes, state.name, state.version, layout(), $("protocol").value);
    const milliseconds = performance.now() - started;
    if (result.error) {
      showError(result.error);
      return;
    }
    window.lastConversionMilliseconds = milliseconds;
    $("convert-status").textContent =
      [`Converted as ${result.program} does, in ${milliseconds.toFixed(1)} ms.`, ...result.warnings].join(" ");
    // Two links, each saved by its own click: browsers hold back a page that
    // starts several downloads at once. Their names are exactly those shown.
    offerDownload(names.phone_book, result.phone_book);
    offerDownload(names.prefix_file, result.prefix_file);
    $("downloads").querySelector("a").focus();
  }

  $("directory-file").addEventListener("change", (event) => {
    const input = event.target;
    if (input.files.length === 0) return;
    const file = input.files[0];
    // Cleared, so that choosing the same file again (changed meanwhile) reads it again.
    input.value = "";
    loadFile(file);
  });
  const zone = $("drop-zone");
  zone.addEventListener("dragover", (event) => {
    event.preventDefault();
    zone.classList.add("dragging");
  });
  zone.addEventListener("dragleave", () => zone.classList.remove("dragging"));
  zone.addEventListener("drop", (event) => {
    event.preventDefault();
    zone.classList.remove("dragging");
    if (event.dataTransfer.files.length > 0) loadFile(event.dataTransfer.files[0]);
  });
  $("version").addEventListener("change", () => {
    state.version = $("version").value;
    refresh();
  });
  for (const radio of document.querySelectorAll('input[name="layout"]')) radio.addEventListener("change", refresh);
  $("encoding").addEventListener("change", refresh);
  $("protocol").addEventListener("change", () => {
    withdrawResults();
    updateConvertButton();
  });
  $("book-name").addEventListener("input", () => {
    withdrawResults();
    updateConvertButton();
  });
  $("convert").addEventListener("click", convert);
  showNames();
  // Over http the page keeps its files for working offline; opened from
  // disk it needs nothing kept.
  if ("serviceWorker" in navigator && location.protocol.startsWith("http")) {
    navigator.serviceWorker.register("sw.js").catch(() => {});
  }
  document.body.dataset.ready = "true";
})();
