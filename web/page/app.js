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
  const state = { bytes: null, name: "", version: "", load: 0, batch: [] };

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

  // Everything that belonged to the file (or the files) before.
  function forgetFile() {
    withdrawResults();
    state.bytes = null;
    state.name = "";
    state.version = "";
    state.batch = [];
    $("batch").replaceChildren();
    $("batch").hidden = true;
    $("version-choice").hidden = true;
    $("file-status").textContent = "";
    refresh();
  }

  // Several files: each read and listed with what it is; a short one asks
  // its version; all are converted with the same settings.
  async function loadFiles(files) {
    if (files.length === 1) return loadFile(files[0]);
    const load = ++state.load;
    clearError();
    forgetFile();
    const batch = [];
    for (const file of files) {
      const item = { name: file.name, bytes: null, version: "", message: "" };
      try {
        const bytes = new Uint8Array(await file.arrayBuffer());
        const described = JSON.parse(lib.describeFile(bytes, file.name));
        if (described.error) {
          item.message = described.error;
        } else {
          item.bytes = bytes;
          item.version = described.version;
          item.message = described.message;
          item.short = described.short;
        }
      } catch (error) {
        item.message = JSON.parse(lib.unreadableFile(file.name, String(error.message ?? error))).error;
      }
      if (load !== state.load) return;
      batch.push(item);
    }
    state.batch = batch;
    showBatch();
    refresh();
    document.body.dataset.filesLoaded = String(++filesLoaded);
  }

  function showBatch() {
    const list = $("batch");
    list.replaceChildren();
    list.hidden = false;
    state.batch.forEach((item, i) => {
      const entry = document.createElement("li");
      const text = document.createElement("span");
      text.textContent = item.message;
      entry.appendChild(text);
      if (item.short) {
        const select = document.createElement("select");
        select.id = `batch-version-${i}`;
        select.setAttribute("aria-label", `Version of ${item.name}`);
        for (const [value, label] of [["", "choose a version"], ["2.0", "Vantel 2.0"], ["1.1b", "Vantel 1.1b"]]) {
          const option = document.createElement("option");
          option.value = value;
          option.textContent = label;
          select.appendChild(option);
        }
        select.addEventListener("change", () => {
          item.version = select.value;
          refresh();
        });
        entry.append(" ", select);
      }
      list.appendChild(entry);
    });
  }

  function batchReady() {
    return state.batch.filter((item) => item.bytes !== null && item.version !== "");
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
    if (state.batch.length > 0) {
      $("convert").disabled = batchReady().length === 0 || $("protocol").value === "";
      return;
    }
    $("convert").disabled =
      state.bytes === null || state.version === "" || $("protocol").value === "" || showNames() === null;
  }

  // Every ready file of the batch converted: one zip of all the phone books
  // and prefix files, named as `vantel2lumaro convert` names them, and each
  // file's own two links; a file that cannot be converted says why.
  function convertBatch() {
    const ready = batchReady();
    const names = JSON.parse(lib.batchNames(ready.map((item) => item.name)));
    const members = {};
    const problems = [];
    const converted = [];
    ready.forEach((item, i) => {
      if (names[i].error) {
        problems.push(names[i].error);
        return;
      }
      const result = lib.convert(item.bytes, item.name, item.version, layout(), $("protocol").value);
      if (result.error) {
        problems.push(`${item.name}: not converted: ${result.error}`);
        return;
      }
      members[names[i].phone_book] = result.phone_book;
      members[names[i].prefix_file] = result.prefix_file;
      converted.push({ names: names[i], result });
    });
    if (converted.length > 0) {
      const zip = fflate.zipSync(members, { level: 6, mtime: new Date(1980, 0, 1) });
      offerDownload("vantel2lumaro.zip", zip);
      for (const { names: pair, result } of converted) {
        offerDownload(pair.phone_book, result.phone_book);
        offerDownload(pair.prefix_file, result.prefix_file);
      }
      $("downloads").querySelector("a").focus();
    }
    $("convert-status").textContent =
      [`Converted ${converted.length} of ${ready.length} directories.`, ...problems].join(" ");
    if (problems.length > 0 && converted.length === 0) showError(problems.join(" "));
  }

  function refresh() {
    withdrawResults();
    $("convert").disabled = true;
    if (state.batch.length > 0) {
      $("entries").replaceChildren();
      $("header-strings").replaceChildren();
      $("changes-summary").textContent = "";
      const ready = batchReady();
      if (ready.length === 0) return;
      try {
        state.version = ready[0].version;
        fillProtocols();
        $("convert").disabled = $("protocol").value === "";
      } catch (error) {
        showError(error.message);
      }
      return;
    }
    const ready = state.bytes !== null && state.version !== "";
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
    if (state.batch.length > 0) return convertBatch();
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
    // Cleared, so that choosing the same file again (changed meanwhile) reads it again.
    const files = [...input.files];
    input.value = "";
    loadFiles(files);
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
    if (event.dataTransfer.files.length > 0) loadFiles([...event.dataTransfer.files]);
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
