// The page: reads the dialing directories in the browser, shows them and
// what a conversion changes, and gives the files. Every rule and every
// message of the conversion comes from the WebAssembly module (the same
// code as the programs): what a file is, its table, the preview, the names,
// the letters, the warnings. This script only handles events, places what
// the module returns, and offers the downloads; it shows text always as
// text, never as markup.
"use strict";

(async function () {
  const $ = (id) => document.getElementById(id);
  // The files on the page: one or many, each with what the module says of
  // it. `load` counts the choices, so that a read that ends after a newer
  // choice began is dropped.
  const state = { files: [], load: 0, shown: null };

  const count = (n, one, many) => `${n} ${n === 1 ? one : many}`;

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

  let lib;
  try {
    lib = await createVantel2Lumaro();
  } catch (error) {
    showError("The conversion code could not be loaded: " + error);
    return;
  }

  let filesLoaded = 0;

  // The settings a user chose last time, kept in this browser alone: the
  // layout, the letter and the code page.
  const settingsKey = "vantel2lumaro-settings";
  function rememberedSettings() {
    try {
      return JSON.parse(localStorage.getItem(settingsKey) ?? "{}") ?? {};
    } catch {
      return {};
    }
  }
  function rememberSettings() {
    try {
      localStorage.setItem(settingsKey, JSON.stringify({ layout: layout(), protocol: $("protocol").value,
                                                         encoding: $("encoding").value }));
    } catch {
      // A browser that keeps nothing (private windows, storage turned off) still converts.
    }
  }
  let rememberedProtocol = rememberedSettings().protocol ?? "";

  // The downloads and the conversion's status belong to one set of
  // settings: any change withdraws them.
  function withdrawResults() {
    for (const link of $("downloads").querySelectorAll("a")) URL.revokeObjectURL(link.href);
    $("downloads").replaceChildren();
    $("convert-status").textContent = "";
    for (const file of state.files) file.outcome = "";
    if (state.files.length > 1) showBatch();
  }

  function single() {
    return state.files.length === 1 ? state.files[0] : null;
  }

  // The files ready to convert: directories read, of a version known or
  // chosen. A phone book or a prefix file is only shown.
  function ready() {
    return state.files.filter((file) => file.bytes !== null && file.version !== "" && !file.viewOnly);
  }

  // One or many files: each read and told what it is; a short one asks its
  // version. The single file's table is shown; many files are listed, each
  // with its state.
  async function loadFiles(chosen, adding = false) {
    const load = ++state.load;
    clearError();
    const kept = adding ? state.files : [];
    state.files = kept;
    if (!adding) state.shown = null;
    refresh();
    const files = [];
    for (const file of chosen) {
      const item = { name: file.name, bytes: null, version: "", short: false, message: "", problem: "", outcome: "",
                     kind: "", viewOnly: false };
      try {
        const bytes = new Uint8Array(await file.arrayBuffer());
        if (/\.(json|csv)$/i.test(file.name)) {
          readExport(item, bytes);
          if (load !== state.load) return;
          files.push(item);
          continue;
        }
        const described = JSON.parse(lib.describeFile(bytes, file.name));
        if (described.error) {
          item.problem = described.error;
        } else {
          item.bytes = bytes;
          item.version = described.version;
          item.short = described.short;
          item.message = described.message;
          item.kind = described.kind ?? "";
          item.viewOnly = Boolean(described.view_only);
        }
      } catch (error) {
        item.problem = JSON.parse(lib.unreadableFile(file.name, String(error.message ?? error))).error;
      }
      // A newer choice was made while this one was read.
      if (load !== state.load) return;
      files.push(item);
    }
    state.files = [...kept, ...files];
    const one = single();
    if (one && one.problem) showError(one.problem);
    if (!one && files.some((file) => file.problem)) {
      showError(`${count(files.filter((file) => file.problem).length, "file is", "files are")} not a directory ` +
                "that can be converted: see the list.");
    }
    refresh();
    // For anyone waiting on the page (its tests): the files are read.
    document.body.dataset.filesLoaded = String(++filesLoaded);
  }

  // Many files: a line for each, with what it is and its state.
  // The names of the ready files' outputs as the batch layer plans them,
  // each file's own where the user renamed its phone book.
  function plannedNames() {
    const files = ready().filter((file) => file.kind !== "export");
    const names = JSON.parse(lib.batchNames(files.map((file) => file.name), files.map((file) => file.bookName ?? "")));
    return new Map(files.map((file, i) => [file, names[i] ?? { error: names.error }]));
  }

  function showBatch() {
    const list = $("batch");
    list.replaceChildren();
    list.hidden = state.files.length < 2;
    if (list.hidden) return;
    const planned = plannedNames();
    state.files.forEach((file, i) => {
      const entry = document.createElement("li");
      const text = document.createElement("span");
      text.textContent = file.problem || file.message;
      if (file.problem) entry.classList.add("refused");
      entry.appendChild(text);
      if (file.short) {
        const select = document.createElement("select");
        select.id = `batch-version-${i}`;
        select.setAttribute("aria-label", `Version of ${file.name}`);
        for (const [value, label] of [["", "choose a version"], ["2.0", "Vantel 2.0"], ["1.1b", "Vantel 1.1b"]]) {
          const option = document.createElement("option");
          option.value = value;
          option.textContent = label;
          select.appendChild(option);
        }
        select.value = file.version;
        select.addEventListener("change", () => {
          file.version = select.value;
          refresh();
        });
        entry.append(" ", select);
      }
      if (file.bytes !== null) {
        const show = document.createElement("button");
        show.type = "button";
        show.className = "show";
        show.textContent = "Show";
        show.setAttribute("aria-label", `Show ${file.name} in the table`);
        show.setAttribute("aria-pressed", String(state.shown === i));
        show.addEventListener("click", () => {
          state.shown = state.shown === i ? null : i;
          refresh();
          $("batch").querySelectorAll("button.show")[Math.min(i, state.files.length - 1)]?.focus();
        });
        entry.append(" ", show);
      }
      const plan = planned.get(file);
      if (plan) {
        const names = document.createElement("span");
        names.className = plan.error ? "refused-names" : "names";
        names.textContent = plan.error ? ` ${plan.error}` : ` Into ${plan.phone_book} and ${plan.prefix_file}.`;
        const rename = document.createElement("input");
        rename.type = "text";
        rename.id = `batch-name-${i}`;
        rename.value = file.bookName ?? "";
        rename.placeholder = plan.error ? "another name" : plan.phone_book;
        rename.spellcheck = false;
        rename.setAttribute("aria-label", `Phone-book name for ${file.name}`);
        if (plan.error) rename.setAttribute("aria-invalid", "true");
        rename.addEventListener("change", () => {
          file.bookName = rename.value.trim() === "" ? undefined : rename.value;
          refresh();
          $(`batch-name-${i}`)?.focus();
        });
        entry.append(names, " ", rename);
      }
      const remove = document.createElement("button");
      remove.type = "button";
      remove.className = "remove";
      remove.textContent = "Remove";
      remove.setAttribute("aria-label", `Remove ${file.name} from the list`);
      remove.addEventListener("click", () => removeFile(i));
      entry.append(" ", remove);
      if (file.outcome) {
        const outcome = document.createElement("strong");
        outcome.textContent = ` ${file.outcome}`;
        entry.appendChild(outcome);
      }
      list.appendChild(entry);
    });
  }

  // An export dropped on the page (a JSON export of `vantel2lumaro export`,
  // or a list this page saved): its entries, to edit and make the files
  // from as `vantel2lumaro import` makes them. The JSON is only taken
  // apart here; every rule of its fields and values is the module's, as
  // the list is checked.
  const versionOfKind = { dir20: "2.0", dir11: "1.1b", "book-a": "2.0", "book-b": "2.0" };
  function readExport(item, bytes) {
    if (/\.csv$/i.test(item.name)) return readCsvExport(item, bytes);
    let document;
    try {
      document = JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(bytes));
    } catch (error) {
      item.problem = `${item.name}: is no JSON export: ${error.message}`;
      return;
    }
    if (document === null || typeof document !== "object" || !Array.isArray(document.entries)) {
      item.problem = `${item.name}: is no export: a JSON object with "entries" is expected`;
      return;
    }
    if (!(document.kind in versionOfKind)) {
      item.problem = `${item.name}: says no kind whose exports hold entries (dir20, dir11, book-a or book-b); ` +
                     "export it again with vantel2lumaro export --format json";
      return;
    }
    item.bytes = bytes;
    item.kind = "export";
    item.version = versionOfKind[document.kind];
    item.edit = newEdit({
      kind: document.kind, header: Array.isArray(document.header) ? document.header : undefined,
      ...parse(lib.listFields(document.kind)),
      entries: document.entries.filter((values) => values !== null && typeof values === "object"),
    });
    item.message = `${item.name}: an export of ${count(item.edit.entries.length, "entry", "entries")} ` +
                   `(${document.kind}), to edit; Convert makes the files from it as vantel2lumaro import makes them.`;
  }

  // A CSV export, read by the module as import reads one. It holds no
  // header strings: the list gets ten empty ones, to type above the table.
  function readCsvExport(item, bytes) {
    const list = JSON.parse(lib.listOfCsv(bytes, item.name));
    if (list.error) {
      item.problem = list.error;
      return;
    }
    item.bytes = bytes;
    item.kind = "export";
    item.version = versionOfKind[list.kind];
    item.edit = newEdit({ ...list, header: Array(10).fill("") });
    item.message = `${item.name}: a CSV export of ${count(list.entries.length, "entry", "entries")} (${list.kind}), ` +
                   "to edit. A CSV holds no header strings: type them above the table, or leave them empty.";
  }

  // A file taken off the list; the focus goes to the next one's button, or
  // to the file chooser when none is left.
  function removeFile(index) {
    const [gone] = state.files.splice(index, 1);
    if (state.shown === index) state.shown = null;
    else if (state.shown !== null && state.shown > index) state.shown -= 1;
    clearError();
    refresh();
    const buttons = $("batch").querySelectorAll("button.remove");
    if (buttons.length > 0) buttons[Math.min(index, buttons.length - 1)].focus();
    else $("add-files").focus();
    $("convert-status").textContent = `${gone.name} is off the list.`;
  }

  // The letters that every chosen file's converter offers.
  function fillProtocols() {
    const select = $("protocol");
    const chosen = select.value;
    const versions = [...new Set(ready().map((file) => file.version))];
    const menu = parse(lib.menuJson(versions, layout()));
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
    // The letter of the last visit, once, where this menu offers it.
    if (select.value === "" && rememberedProtocol !== "" &&
        menu.letters.some((entry) => entry.letter === rememberedProtocol)) {
      select.value = rememberedProtocol;
    }
    if (menu.letters.length > 0) rememberedProtocol = "";
  }

  // The table as a grid: one stop for Tab, the arrow keys inside it, and
  // the reason of a marked cell read with it and shown under the table.
  let gridCells = [];
  function focusCell(row, column) {
    const rows = gridCells.length;
    if (rows === 0) return;
    const r = Math.max(0, Math.min(rows - 1, row));
    const c = Math.max(0, Math.min(gridCells[r].length - 1, column));
    for (const line of gridCells) for (const cell of line) cell.tabIndex = -1;
    gridCells[r][c].tabIndex = 0;
    gridCells[r][c].focus();
  }
  function gridPlace(cell) {
    for (let r = 0; r < gridCells.length; ++r) {
      const c = gridCells[r].indexOf(cell);
      if (c >= 0) return [r, c];
    }
    return null;
  }
  $("entries").addEventListener("keydown", (event) => {
    const place = gridPlace(event.target);
    if (!place) return;
    const [r, c] = place;
    const moves = {
      ArrowRight: [r, c + 1], ArrowLeft: [r, c - 1], ArrowDown: [r + 1, c], ArrowUp: [r - 1, c],
      Home: event.ctrlKey ? [0, 0] : [r, 0],
      End: event.ctrlKey ? [gridCells.length - 1, Infinity] : [r, Infinity],
      PageDown: [r + 10, c], PageUp: [r - 10, c],
    };
    const one = single();
    if (one && one.edit && (event.key === "Enter" || event.key === "F2")) {
      event.preventDefault();
      openEditor(event.target);
      return;
    }
    if (one && one.edit && event.key === "z" && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      $("edit-undo").click();
      return;
    }
    if (!(event.key in moves)) return;
    event.preventDefault();
    focusCell(...moves[event.key]);
  });
  // The reason of the cell reached, tapped or pointed at, just above the
  // table's frame.
  function showReason(cell) {
    $("reason").textContent = [...cell.querySelectorAll(".reason")].map((reason) => reason.textContent).join("; ");
  }
  $("entries").addEventListener("focusin", (event) => {
    const reached = event.target.closest("td, th") ?? event.target;
    showReason(reached);
    const one = single();
    if (one && one.edit && reached.dataset.row !== undefined) one.edit.row = Number(reached.dataset.row);
  });
  $("entries").addEventListener("dblclick", (event) => {
    const reached = event.target.closest("td");
    if (reached) openEditor(reached);
  });
  $("entries").addEventListener("pointerover", (event) => {
    const cell = event.target.closest("td.changed");
    if (cell) showReason(cell);
  });
  // A tap moves the grid's one Tab stop to the cell, as the arrow keys do;
  // a second tap on the cell reached edits it. (The press itself focuses
  // the cell, so whether it was reached is seen before it.)
  let reachedBeforePress = null;
  $("entries").addEventListener("pointerdown", (event) => {
    reachedBeforePress = document.activeElement;
  });
  $("entries").addEventListener("click", (event) => {
    const reached = event.target.closest("td, th");
    if (!reached || event.target.closest("input")) return;
    if (reachedBeforePress === reached && single()?.edit && event.detail === 1) {
      openEditor(reached);
      return;
    }
    const place = gridPlace(reached);
    if (place) focusCell(...place);
  });

  function cell(row, text, heading) {
    const element = document.createElement(heading ? "th" : "td");
    element.textContent = text;
    element.setAttribute("role", heading ? "columnheader" : "gridcell");
    element.tabIndex = -1;
    row.appendChild(element);
    return element;
  }

  // A cell that the conversion changes: marked, its reasons in it for
  // screen readers, and under the table as it is reached or pointed at.
  function markChanged(element, marks) {
    element.classList.add("changed");
    element.dataset.fields = marks.map((mark) => mark.field).join(" ");
    element.dataset.kinds = marks.map((mark) => mark.kind).join(" ");
    const reason = document.createElement("span");
    reason.className = "reason";
    reason.textContent = marks.map((mark) => `${mark.field}: ${mark.detail}`).join("; ");
    element.appendChild(reason);
  }

  // ---- Editing the list ----
  //
  // The list as the module gives it (the fields import reads), each entry
  // with an id that stays with it as it moves, the values it came with, the
  // snapshots to undo to, and the errors import finds, by cell. What a value
  // may be, and what the files become, are the module's: this code only
  // keeps the values and shows what it says.
  let nextEntryId = 0;
  // The edit state of a list as the module gives it ({kind, header, fields,
  // blank, entries: [values]}), or as an export holds it.
  function newEdit({ kind, header, fields, blank, entries: values }) {
    const entries = values.map((one) => ({ id: nextEntryId++, values: { ...one } }));
    return {
      kind, header, fields, blank, entries, originalHeader: header,
      original: new Map(entries.map((entry) => [entry.id, { ...entry.values }])),
      undo: [], errors: new Map(), general: [], row: 0, meaningErrors: new Map(),
    };
  }
  function startEditing(file) {
    file.edit = newEdit(parse(lib.editableList(file.bytes, file.version, $("encoding").value)));
  }
  function listOf(edit) {
    const list = { kind: edit.kind, entries: edit.entries.map((entry) => entry.values) };
    if (edit.header !== undefined) list.header = edit.header;
    return list;
  }
  function listJson(edit) {
    return JSON.stringify(listOf(edit), null, 2) + "\n";
  }
  function isEdited(edit) {
    const order = [...edit.original.keys()];
    return JSON.stringify(edit.header) !== JSON.stringify(edit.originalHeader) || edit.entries.length !== order.length ||
      edit.entries.some((entry, i) => order[i] !== entry.id || edit.fields.some(({ key }) => cellEdited(edit, entry, key)));
  }
  function cellEdited(edit, entry, key) {
    const original = edit.original.get(entry.id);
    return original === undefined || original[key] !== entry.values[key];
  }
  // Every value checked as import checks it: each error tied to its cell,
  // those of no cell told beside the table.
  function validate(edit) {
    const result = lib.importList(listOf(edit), layout(), $("protocol").value || "X", $("encoding").value);
    edit.errors = new Map();
    edit.general = [];
    for (const error of result.errors ?? [{ place: "", field: "", text: result.error }]) {
      const place = /^entry (\d+)$/.exec(error.place);
      if (place && error.field) {
        const key = `${Number(place[1]) - 1}:${error.field}`;
        edit.errors.set(key, [...(edit.errors.get(key) ?? []), error.rule]);
      } else {
        edit.general.push(error.text);
      }
    }
    return result;
  }
  function remember(edit) {
    edit.undo.push({ header: edit.header, entries: edit.entries.map((entry) => ({ id: entry.id, values: { ...entry.values } })) });
  }
  // A value as typed: a whole number where the field holds one, else the text.
  function typedValue(edit, key, text) {
    const field = edit.fields.find((one) => one.key === key);
    return field && field.number && /^[0-9]{1,10}$/.test(text) ? Number(text) : text;
  }
  function announceEdit(edit) {
    const count = edit.errors.size + edit.general.length;
    let text = isEdited(edit) ? "The list is edited." : "The list is as the directory holds it.";
    if (count > 0) {
      const [key, rules] = [...edit.errors.entries()][0] ?? [];
      const first = key ? `entry ${Number(key.split(":")[0]) + 1}, ${key.split(":")[1]}: ${rules[0]}` : edit.general[0];
      text += ` ${count === 1 ? "1 value the phone book cannot hold" : `${count} values the phone book cannot hold`}` +
              `, the first: ${first}`;
    }
    if ($("edit-status").textContent !== text) $("edit-status").textContent = text;
  }

  function showEditGrid(file) {
    const edit = file.edit;
    validate(edit);
    const table = $("entries");
    table.replaceChildren();
    const head = document.createElement("tr");
    gridCells = [[cell(head, "#", true)]];
    for (const { key } of edit.fields) gridCells[0].push(cell(head, key, true));
    table.appendChild(head);
    edit.entries.forEach((entry, r) => {
      const row = document.createElement("tr");
      const number = cell(row, String(r + 1), true);
      number.setAttribute("role", "rowheader");
      const line = [number];
      for (const { key } of edit.fields) {
        const element = cell(row, String(entry.values[key] ?? ""));
        element.dataset.key = key;
        element.dataset.row = String(r);
        if (cellEdited(edit, entry, key)) {
          element.classList.add("edited");
          const mark = document.createElement("span");
          mark.className = "reason";
          mark.textContent = "edited";
          element.appendChild(mark);
        }
        const meaning = edit.meaningErrors.get(`${entry.id}:${key}`);
        const rules = meaning ? [meaning] : edit.errors.get(`${r}:${key}`);
        if (rules) {
          element.classList.add("invalid");
          element.setAttribute("aria-invalid", "true");
          const reason = document.createElement("span");
          reason.className = "reason";
          reason.textContent = `${key}: ${rules.join("; ")}`;
          element.appendChild(reason);
        }
        line.push(element);
      }
      gridCells.push(line);
      table.appendChild(row);
    });
    $("changes-summary").textContent = "";
    $("edit-undo").disabled = edit.undo.length === 0;
    announceEdit(edit);
    updateScrollHint();
  }

  // The ten header strings, each a field of its own, checked with the list
  // (import tells a fault of one as "header N").
  function showHeaderFields(file) {
    const edit = file.edit;
    const header = $("header-strings");
    if (edit.header === undefined) {
      const none = document.createElement("p");
      none.textContent = "The export holds no header strings: the files cannot be made from it on this page.";
      header.replaceChildren(none);
      return;
    }
    const group = document.createElement("fieldset");
    group.className = "header-fields";
    const legend = document.createElement("legend");
    legend.textContent = "Header strings (the prefix file's ten lines)";
    group.appendChild(legend);
    edit.header.forEach((text, i) => {
      const label = document.createElement("label");
      label.textContent = `${i + 1} `;
      const input = document.createElement("input");
      input.type = "text";
      input.id = `header-${i + 1}`;
      input.value = text;
      input.spellcheck = false;
      const fault = edit.general.find((error) => error.includes(`: header ${i + 1}: `));
      if (fault) {
        input.setAttribute("aria-invalid", "true");
        input.title = fault;
      }
      input.addEventListener("change", () => {
        if (input.value === edit.header[i]) return;
        remember(edit);
        edit.header = edit.header.map((old, j) => (j === i ? input.value : old));
        withdrawResults();
        showEditGrid(file);
        showHeaderFields(file);
        updateConvertButton();
        $(`header-${i + 1}`).focus();
      });
      label.appendChild(input);
      group.appendChild(label);
    });
    header.replaceChildren(group);
  }

  // The cell of row `r` (from 0, of the entries) and `key` reached again
  // after the grid is drawn anew.
  function focusEntryCell(edit, r, key) {
    const column = Math.max(1, edit.fields.findIndex((field) => field.key === key) + 1);
    focusCell(Math.min(r, edit.entries.length - 1) + 1, column);
  }

  function openEditor(element) {
    const file = single();
    if (!file || !file.edit || !element.dataset.key) return;
    const edit = file.edit;
    const r = Number(element.dataset.row);
    const key = element.dataset.key;
    const entry = edit.entries[r];
    const input = document.createElement("input");
    input.type = "text";
    input.value = String(entry.values[key] ?? "");
    input.spellcheck = false;
    input.setAttribute("aria-label", `${key} of entry ${r + 1}`);
    element.replaceChildren(input);
    input.focus();
    input.select();
    let done = false;
    const finish = (keep) => {
      if (done) return;
      done = true;
      const value = typedValue(edit, key, input.value);
      if (keep && value !== entry.values[key]) {
        remember(edit);
        entry.values[key] = value;
        // A value typed as what it means: the stored value that means it,
        // as the module finds it; where none does, the cell says why.
        const field = edit.fields.find((one) => one.key === key);
        if (field && field.stands_for) {
          const stored = JSON.parse(lib.storedValue(edit.kind, key, String(value)));
          if (stored.error) {
            edit.meaningErrors.set(`${entry.id}:${key}`, stored.error);
          } else {
            edit.meaningErrors.delete(`${entry.id}:${key}`);
            entry.values[stored.key] = stored.value;
          }
        }
        withdrawResults();
      }
      showEditGrid(file);
      updateConvertButton();
      focusEntryCell(edit, r, key);
    };
    input.addEventListener("keydown", (event) => {
      event.stopPropagation();
      if (event.key === "Enter") finish(true);
      if (event.key === "Escape") finish(false);
    });
    input.addEventListener("blur", () => finish(true));
  }

  // What the buttons do to the entry of the cell reached last.
  function editAction(change) {
    const file = single();
    if (!file || !file.edit) return;
    const edit = file.edit;
    const key = edit.fields[0].key;
    remember(edit);
    const r = change(edit, Math.min(edit.row, Math.max(0, edit.entries.length - 1)));
    withdrawResults();
    showEditGrid(file);
    updateConvertButton();
    if (edit.entries.length > 0) focusEntryCell(edit, r, key);
  }

  function clearDirectory() {
    $("entries").replaceChildren();
    $("header-strings").replaceChildren();
    $("changes-summary").textContent = "";
    $("legend").hidden = true;
    $("reason").textContent = "";
    $("edit-bar").hidden = true;
    gridCells = [];
  }

  function showDirectory(file) {
    $("edit-bar").hidden = false;
    // An export is a list to edit from the start.
    $("edit-toggle").hidden = file.kind === "export";
    $("edit-toggle").setAttribute("aria-pressed", String(Boolean(file.edit)));
    $("edit-tools").hidden = !file.edit;
    $("edit-help").hidden = !file.edit;
    if (file.edit) {
      showEditGrid(file);
      showHeaderFields(file);
      $("legend").hidden = true;
      if (gridCells.length > 0) gridCells[0][0].tabIndex = 0;
      return;
    }
    $("edit-status").textContent = "";
    const directory = parse(lib.entriesTable(file.bytes, file.version, layout(), $("encoding").value,
                                             $("protocol").value));
    $("changes-summary").textContent = directory.summary;
    const header = $("header-strings");
    header.replaceChildren();
    const title = document.createElement("p");
    title.textContent = "Header strings: " + directory.header.map((text, i) => `${i + 1} "${text}"`).join(", ");
    header.appendChild(title);

    const table = $("entries");
    table.replaceChildren();
    const head = document.createElement("tr");
    gridCells = [[]];
    for (const heading of directory.headings) gridCells[0].push(cell(head, heading, true));
    table.appendChild(head);
    directory.rows.forEach((cells, r) => {
      const row = document.createElement("tr");
      const line = [];
      for (const text of cells) line.push(cell(row, text));
      const byColumn = new Map();
      for (const mark of directory.marks[r]) {
        // A change of a field that has no column of its own marks the entry's number.
        const column = mark.column ?? 0;
        byColumn.set(column, [...(byColumn.get(column) ?? []), mark]);
      }
      for (const [column, marks] of byColumn) markChanged(row.children[column], marks);
      gridCells.push(line);
      table.appendChild(row);
    });
    gridCells[0][0].tabIndex = 0;
    $("legend").hidden = false;
    updateScrollHint();
  }

  // A directory and a phone book chosen together (with its prefix file or
  // not): the book checked against the directory as `vantel2lumaro check`
  // checks it.
  function showCheck() {
    $("check").hidden = true;
    const directories = state.files.filter((file) => file.bytes !== null && !file.viewOnly && file.version !== "");
    const books = state.files.filter((file) => file.kind === "book-a" || file.kind === "book-b");
    const prefixes = state.files.filter((file) => file.kind === "prefix");
    if (directories.length !== 1 || books.length !== 1 || prefixes.length > 1 ||
        directories.length + books.length + prefixes.length !== state.files.length) {
      return;
    }
    const [directory, book, prefix] = [directories[0], books[0], prefixes[0]];
    try {
      const checked = parse(lib.checkFiles(directory.bytes, directory.name, directory.version, book.bytes, book.name,
                                           prefix ? prefix.bytes : null, prefix ? prefix.name : ""));
      $("check-report").textContent = checked.report;
    } catch (error) {
      $("check-report").textContent = error.message;
    }
    $("check").hidden = false;
  }

  // A phone book in the table as `show` lists it; a prefix file's lines as
  // `show` prints them.
  function showFile(file) {
    const shown = parse(lib.showFile(file.bytes, file.name, file.kind, $("encoding").value));
    if (shown.text !== undefined) {
      $("changes-summary").textContent = shown.text;
      return;
    }
    const table = $("entries");
    table.replaceChildren();
    const head = document.createElement("tr");
    gridCells = [[]];
    for (const heading of shown.headings) gridCells[0].push(cell(head, heading, true));
    table.appendChild(head);
    for (const cells of shown.rows) {
      const row = document.createElement("tr");
      gridCells.push(cells.map((text) => cell(row, text)));
      table.appendChild(row);
    }
    gridCells[0][0].tabIndex = 0;
    updateScrollHint();
  }

  // The hint stands wherever the table is wider than its frame.
  function updateScrollHint() {
    const frame = $("entries-frame");
    $("scroll-hint").hidden = frame.scrollWidth <= frame.clientWidth;
  }
  window.addEventListener("resize", updateScrollHint);

  // The names as the downloads will have them, or why not, tied to the field.
  function showNames() {
    const field = $("book-name");
    try {
      const names = parse(lib.outputNames(field.value));
      let text = `Phone book: ${names.phone_book}; prefix file: ${names.prefix_file}`;
      if (names.dropped_folder) text += ` (a download has no folder: ${names.dropped_folder} is left out)`;
      $("output-names").textContent = text;
      $("output-names").classList.remove("error");
      field.removeAttribute("aria-invalid");
      return names;
    } catch (error) {
      $("output-names").textContent = error.message;
      $("output-names").classList.add("error");
      field.setAttribute("aria-invalid", "true");
      return null;
    }
  }

  // Convert is on when everything is there; when it is off, the page says
  // what is missing.
  function updateConvertButton() {
    const files = state.files;
    let missing = "";
    if (files.length === 0) missing = "Choose a dialing directory first.";
    else if (ready().length === 0 && files.some((file) => file.short && file.version === "")) {
      missing = "Choose the version to read the directory as.";
    } else if (ready().length === 0 && files.every((file) => file.viewOnly)) {
      missing = "A phone book or a prefix file is shown, not converted: choose a dialing directory.";
    } else if (ready().length === 0) missing = "Choose a directory that can be converted.";
    else if ($("protocol").value === "") missing = "Choose a default protocol.";
    else if (files.length === 1 && showNames() === null) missing = "Give the phone book a name it can be saved as.";
    $("convert").disabled = missing !== "";
    $("convert-hint").textContent = missing;
  }

  function refresh() {
    withdrawResults();
    showBatch();
    const one = single();
    // A status line is announced whenever it is set: it is set only when
    // what it says changes.
    const status = one ? one.message : state.files.length > 1 ? `${state.files.length} files chosen.` : "";
    if ($("file-status").textContent !== status) $("file-status").textContent = status;
    $("version-choice").hidden = !(one && one.short);
    if (one && one.short) $("version").value = one.version;
    $("book-name-line").hidden = state.files.length > 1;
    $("output-names").hidden = state.files.length > 1;
    clearDirectory();
    showCheck();
    try {
      if (ready().length > 0) fillProtocols();
      // One file, or the one of many that the list shows.
      const shown = one ?? (state.shown !== null ? state.files[state.shown] : null);
      if (shown && shown.viewOnly) showFile(shown);
      if (shown && shown.bytes !== null && shown.version !== "" && !shown.viewOnly) showDirectory(shown);
      if (!one) $("edit-bar").hidden = true;
    } catch (error) {
      showError(error.message);
    }
    updateConvertButton();
  }

  function offerDownload(name, bytes) {
    const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    link.textContent = `Download ${name} (${count(bytes.length, "byte", "bytes")})`;
    const item = document.createElement("li");
    item.appendChild(link);
    $("downloads").appendChild(item);
  }

  // Every ready file converted: one zip of all the phone books and prefix
  // files, named as `vantel2lumaro convert` names them, and each file's own
  // two links; each file's line says what became of it.
  function convertBatch() {
    // An export is made into files on its own, where it is edited.
    const files = ready().filter((file) => file.kind !== "export");
    const names = JSON.parse(lib.batchNames(files.map((file) => file.name), files.map((file) => file.bookName ?? "")));
    const members = {};
    const problems = [];
    const warnings = [];
    const converted = [];
    files.forEach((file, i) => {
      if (names[i].error) {
        problems.push(names[i].error);
        file.outcome = "Not converted.";
        return;
      }
      const result = lib.convert(file.bytes, file.name, file.version, layout(), $("protocol").value);
      if (result.error) {
        problems.push(`${file.name}: not converted: ${result.error}`);
        file.outcome = "Not converted.";
        return;
      }
      members[names[i].phone_book] = result.phone_book;
      members[names[i].prefix_file] = result.prefix_file;
      converted.push({ names: names[i], result });
      warnings.push(...result.warnings);
      file.outcome = ["Converted.", ...result.warnings].join(" ");
    });
    for (const file of state.files) {
      if (file.problem) file.outcome = "Not converted.";
      else if (file.viewOnly) file.outcome = "Not converted: it is no dialing directory.";
      else if (file.kind === "export") file.outcome = "Not converted: an export is made into files on its own.";
      else if (file.bytes !== null && file.version === "") file.outcome = "Not converted: choose its version.";
    }
    const status = [`Converted ${converted.length} of ${count(state.files.length, "file", "files")}.`, ...warnings];
    if (converted.length > 0) {
      const zip = fflate.zipSync(members, { level: 6, mtime: new Date(1980, 0, 1) });
      offerDownload("vantel2lumaro.zip", zip);
      for (const { names: pair, result } of converted) {
        offerDownload(pair.phone_book, result.phone_book);
        offerDownload(pair.prefix_file, result.prefix_file);
      }
    }
    $("convert-status").textContent = status.join(" ");
    showBatch();
    const refused = state.files.filter((file) => file.outcome.startsWith("Not converted")).length;
    if (problems.length > 0 || refused > 0) {
      showError([`${count(refused, "file was", "files were")} not converted.`, ...problems].join(" "));
    } else if (converted.length > 0) {
      $("downloads").querySelector("a").focus();
    }
  }

  function convert() {
    clearError();
    withdrawResults();
    if (state.files.length > 1) return convertBatch();
    const file = single();
    const names = showNames();
    if (file === null || names === null) return;
    if (file.edit && (file.kind === "export" || isEdited(file.edit))) return convertEdited(file, names);
    const started = performance.now();
    const result = lib.convert(file.bytes, file.name, file.version, layout(), $("protocol").value);
    const milliseconds = performance.now() - started;
    if (result.error) {
      showError(result.error);
      return;
    }
    window.lastConversionMilliseconds = milliseconds;
    $("convert-status").textContent =
      [`Converted as ${result.program} converts it, in ${milliseconds.toFixed(1)} ms.`, ...result.warnings].join(" ");
    // Two links, each saved by its own click: browsers hold back a page that
    // starts several downloads at once. Their names are exactly those shown.
    offerDownload(names.phone_book, result.phone_book);
    offerDownload(names.prefix_file, result.prefix_file);
    $("downloads").querySelector("a").focus();
  }

  // The edited list made into the files as `vantel2lumaro import` makes them
  // from the same list; nothing where a value cannot be held.
  function convertEdited(file, names) {
    const result = validate(file.edit);
    if (result.error || result.errors.length > 0) {
      showEditGrid(file);
      showError(result.error ?? [`The files are not made: ${count(result.error_count, "value", "values")} the phone ` +
                                  "book cannot hold.", ...result.errors.slice(0, 5).map((error) => error.text)].join(" "));
      return;
    }
    $("convert-status").textContent = `Made from the edited list of ${count(result.entries, "entry", "entries")}, as ` +
                                      "vantel2lumaro import makes it.";
    offerDownload(names.phone_book, result.phone_book);
    offerDownload(names.prefix_file, result.prefix_file);
    $("downloads").querySelector("a").focus();
  }

  $("edit-toggle").addEventListener("click", () => {
    const file = single();
    if (!file || file.bytes === null || file.version === "") return;
    if (file.edit) {
      if (isEdited(file.edit) && !window.confirm("Leave editing? The edits are lost.")) return;
      file.edit = null;
    } else {
      startEditing(file);
    }
    refresh();
    $("edit-toggle").focus();
  });
  $("edit-add").addEventListener("click", () => editAction((edit, r) => {
    const values = { ...edit.blank };
    const at = edit.entries.length === 0 ? 0 : r + 1;
    edit.entries.splice(at, 0, { id: nextEntryId++, values });
    return at;
  }));
  $("edit-delete").addEventListener("click", () => editAction((edit, r) => {
    edit.entries.splice(r, 1);
    return Math.max(0, r - 1);
  }));
  const move = (by) => (edit, r) => {
    const to = r + by;
    if (to < 0 || to >= edit.entries.length) return r;
    [edit.entries[r], edit.entries[to]] = [edit.entries[to], edit.entries[r]];
    return to;
  };
  $("edit-up").addEventListener("click", () => editAction(move(-1)));
  $("edit-down").addEventListener("click", () => editAction(move(1)));
  $("edit-undo").addEventListener("click", () => {
    const file = single();
    if (!file || !file.edit || file.edit.undo.length === 0) return;
    const previous = file.edit.undo.pop();
    file.edit.entries = previous.entries;
    file.edit.header = previous.header;
    file.edit.meaningErrors = new Map();
    showHeaderFields(file);
    withdrawResults();
    showEditGrid(file);
    updateConvertButton();
    focusEntryCell(file.edit, file.edit.row, file.edit.fields[0].key);
  });
  function saveText(text, name, type) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([text], { type }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }
  const baseName = (file) => file.name.replace(/\.[^.]*$/, "");
  $("edit-download").addEventListener("click", () => {
    const file = single();
    if (file && file.edit) saveText(listJson(file.edit), `${baseName(file)}.json`, "application/json");
  });
  $("edit-download-csv").addEventListener("click", () => {
    const file = single();
    if (!file || !file.edit) return;
    try {
      saveText(parse(lib.listCsv(listOf(file.edit), $("encoding").value)).csv, `${baseName(file)}.csv`, "text/csv");
    } catch (error) {
      showError(error.message);
    }
  });

  const input = $("directory-file");
  // Emptied as the chooser opens, so that choosing the same file again
  // (changed meanwhile) reads it again, while the chosen file's name stays
  // beside the button afterwards.
  input.addEventListener("click", () => {
    input.value = "";
  });
  input.addEventListener("change", () => {
    if (input.files.length > 0) loadFiles([...input.files]);
  });
  const adder = $("add-files");
  adder.addEventListener("click", () => {
    adder.value = "";
  });
  adder.addEventListener("change", () => {
    if (adder.files.length > 0) loadFiles([...adder.files], true);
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
    const one = single();
    if (one) one.version = $("version").value;
    refresh();
  });
  // A change of the settings redoes the table and withdraws what the old
  // settings made; what it takes away is said, not only seen.
  function settingsChanged() {
    const hadDownloads = $("downloads").children.length > 0;
    const letter = $("protocol").value;
    refresh();
    rememberSettings();
    const lost = [];
    if (letter !== "" && $("protocol").value === "") {
      lost.push(`Layout ${layout().toUpperCase()}'s converter does not offer the protocol ${letter}: choose a ` +
                "default protocol again.");
    }
    if (hadDownloads) lost.push("The downloads were withdrawn: convert again with the new settings.");
    if (lost.length > 0) $("convert-status").textContent = lost.join(" ");
  }
  for (const radio of document.querySelectorAll('input[name="layout"]')) {
    radio.addEventListener("change", settingsChanged);
  }
  $("encoding").addEventListener("change", settingsChanged);
  // The letter names itself in the reasons of the cells it decides.
  $("protocol").addEventListener("change", settingsChanged);
  $("book-name").addEventListener("input", () => {
    withdrawResults();
    updateConvertButton();
    showNames();
  });
  $("convert").addEventListener("click", convert);

  // The settings of the last visit.
  const remembered = rememberedSettings();
  const radio = document.querySelector(`input[name="layout"][value="${remembered.layout === "b" ? "b" : "a"}"]`);
  radio.checked = true;
  if (["cp437", "cp850"].includes(remembered.encoding)) $("encoding").value = remembered.encoding;
  showNames();
  updateConvertButton();

  // A reload for a new version keeps the files chosen: they wait in this
  // tab's session storage for the page that comes next.
  const filesKey = "vantel2lumaro-files";
  function keepFilesForReload() {
    const kept = state.files.filter((file) => file.bytes !== null).map((file) => {
      let binary = "";
      for (let at = 0; at < file.bytes.length; at += 8192) {
        binary += String.fromCharCode(...file.bytes.subarray(at, at + 8192));
      }
      const edit = file.edit ? { ...file.edit, original: [...file.edit.original], errors: [] } : null;
      return { name: file.name, version: file.version, bytes: btoa(binary), edit };
    });
    try {
      sessionStorage.setItem(filesKey, JSON.stringify(kept));
    } catch {
      // Too many to keep: they are chosen again after the reload.
    }
  }
  async function restoreKeptFiles() {
    let kept = [];
    try {
      kept = JSON.parse(sessionStorage.getItem(filesKey) ?? "[]");
      sessionStorage.removeItem(filesKey);
    } catch {
      return;
    }
    if (!Array.isArray(kept) || kept.length === 0) return;
    const files = kept.map(({ name, bytes }) => new File([Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0))], name));
    await loadFiles(files);
    kept.forEach(({ version, edit }, i) => {
      const file = state.files[i];
      if (!file) return;
      if (file.short && version) file.version = version;
      if (edit) {
        file.edit = { ...edit, original: new Map(edit.original), errors: new Map(), meaningErrors: new Map() };
        nextEntryId = Math.max(nextEntryId, ...edit.entries.map((entry) => entry.id + 1));
      }
    });
    refresh();
  }
  await restoreKeptFiles();

  // Over http the page keeps its files for working offline; opened from
  // disk it needs nothing kept. A new version's worker takes over at once;
  // the page says that it is ready, and a reload shows it.
  if ("serviceWorker" in navigator && location.protocol.startsWith("http")) {
    const updating = navigator.serviceWorker.controller !== null;
    navigator.serviceWorker.addEventListener("controllerchange", () => {
      if (updating) $("update-notice").hidden = false;
    });
    // Each visit asks for the worker anew, past the HTTP cache, so that a
    // new version is found on the first visit after it was deployed.
    navigator.serviceWorker.register("sw.js", { updateViaCache: "none" })
      .then((registration) => registration.update())
      .catch(() => {});
  }
  $("update-reload").addEventListener("click", () => {
    keepFilesForReload();
    location.reload();
  });
  document.body.dataset.ready = "true";
})();
