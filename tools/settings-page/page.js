// The settings page: the plug-in's own rules (the module embedded above) run
// on the player's Orrivane.ini at every change, and the page draws what they
// give. The script only moves bytes between the module, the controls and the
// file; every value it shows is one the rules read from the file's bytes.
"use strict";
(() => {
  const decoder = new TextDecoder();
  const encoder = new TextEncoder();
  const $ = (selector) => document.querySelector(selector);

  function fromBase64(text) {
    const binary = atob(text.replace(/\s+/g, ""));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // --- the rules module --------------------------------------------------
  let rules = null;
  let system = null;
  const ready = (async () => {
    system = makeSystemInterface(() => rules.memory);
    const module = fromBase64($("#rules-module").textContent);
    const { instance } = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: system.imports });
    rules = instance.exports;
    rules._initialize();
  })();

  // Fields in, fields out (see the module's source): each is its length in
  // four bytes, little-endian, then its bytes.
  function call(name, fields) {
    const parts = fields.map((f) => (typeof f === "string" ? encoder.encode(f) : f));
    const total = parts.reduce((n, p) => n + 4 + p.length, 0);
    const at = rules.input_buffer(total);
    const memory = new Uint8Array(rules.memory.buffer);
    const view = new DataView(rules.memory.buffer);
    let offset = at;
    for (const p of parts) {
      view.setUint32(offset, p.length, true);
      memory.set(p, offset + 4);
      offset += 4 + p.length;
    }
    const size = rules[name]();
    const out = new Uint8Array(rules.memory.buffer, rules.output_buffer(), size).slice();
    const outView = new DataView(out.buffer);
    const list = [];
    for (let i = 0; i + 4 <= out.length; ) {
      const length = outView.getUint32(i, true);
      list.push(out.subarray(i + 4, i + 4 + length));
      i += 4 + length;
    }
    return list;
  }

  function readCheck(fields) {
    let i = 0;
    const text = () => decoder.decode(fields[i++]);
    const number = () => Number(text());
    const result = { log: text(), hints: [] };
    for (let n = number(); n > 0; n--)
      result.hints.push({ line: number(), text: text(), fix: text(), paste: fields[i++].slice() });
    result.page = text();
    result.values = {};
    for (let n = number(); n > 0; n--) result.values[text()] = text();
    result.bands = [];
    for (let n = number(); n > 0; n--) result.bands.push({ key: number(), colour: text() });
    result.nameTemplate = text();
    result.healthTemplate = text();
    return result;
  }

  function checkBytes(bytes) {
    system.serve("Orrivane.ini", bytes);
    return readCheck(call("check", [bytes, $("#player-level").value || "0", $("#enemy-name").value,
      $("#enemy-level").value || "0"]));
  }

  // --- the file ------------------------------------------------------------
  let fileBytes = fromBase64($("#shipped-ini").textContent);
  let fileHandle = null;  // where the browser lets Save write back
  let fileName = "Orrivane.ini";
  let opened = false;
  let last = null;

  function say(text, problem = false) {
    const status = $("#file-status");
    status.textContent = text;
    status.classList.toggle("problem", problem);
  }

  function explainSave() {
    $("#save-where").textContent = fileHandle
      ? `Save writes back to ${fileHandle.name}.`
      : "Save downloads Orrivane.ini into your browser's downloads folder (usually Downloads). Move it to the " +
        "game's Data\\SKSE\\Plugins\\ folder, in place of the one there; a running game shows it within a second.";
  }

  async function take(bytes, name, handle) {
    await ready;
    fileBytes = bytes;
    fileName = name;
    fileHandle = handle;
    opened = true;
    say(`Opened ${name}.`);
    explainSave();
    redraw();
  }

  // --- drawing ---------------------------------------------------------------
  let firstDrawDone = false;
  $("#bar").addEventListener("load", () => {
    const drawn = $("#bar").contentDocument?.documentElement;
    if (drawn) $("#bar").style.height = `${drawn.scrollHeight}px`;  // every bar, with no scrolling
    if (!firstDrawDone && $("#bar").srcdoc) {
      firstDrawDone = true;
      api.firstDraw = performance.now();
    }
    api.draws++;
  });

  function redraw() {
    last = checkBytes(fileBytes);
    $("#log").textContent = last.log;
    const list = $("#hints");
    list.replaceChildren();
    for (const hint of last.hints) {
      const item = document.createElement("li");
      item.dataset.line = String(hint.line);
      item.textContent = hint.line === 0 ? hint.text : `line ${hint.line}: ${hint.text}`;
      if (hint.fix) {
        const paste = document.createElement("code");
        paste.className = "paste";
        paste.textContent = hint.fix;
        const use = document.createElement("button");
        use.type = "button";
        use.className = "apply-fix";
        use.textContent = `Use this line as line ${hint.line}`;
        use.addEventListener("click", () => applyFix(hint));
        item.append(paste, use);
      }
      list.append(item);
    }
    $("#no-hints").hidden = last.hints.length > 0;
    $("#bar").srcdoc = last.page;
    showValues(last);
  }

  function applyFix(hint) {
    const [status, answer] = call("replace_line", [fileBytes, String(hint.line), hint.paste]);
    if (decoder.decode(status) !== "ok") return say(decoder.decode(answer), true);
    fileBytes = answer.slice();
    say(`Line ${hint.line} changed; Save to keep it.`);
    redraw();
  }

  // --- the controls ----------------------------------------------------------
  const setIfIdle = (element, value) => {
    if (document.activeElement !== element) element.value = value;
  };
  const asPickerColour = (text) => (/^#[0-9a-fA-F]{6}$/.test(text) ? text.toLowerCase() : null);

  function showValues(result) {
    const v = result.values;
    for (const box of document.querySelectorAll("input[type=checkbox][data-key]"))
      box.checked = v[`Main/${box.dataset.key}`] === "true";
    for (const input of document.querySelectorAll(".style input[data-key]")) {
      const value = v[`${input.dataset.section}/${input.dataset.key}`];
      if (input.type === "color") setIfIdle(input, "#" + value.slice(2).toLowerCase());
      else setIfIdle(input, value);
    }
    setIfIdle($("#default-colour"), v["LevelDifferenceColor/Default"]);
    const picker = asPickerColour(v["LevelDifferenceColor/Default"]);
    if (picker) setIfIdle($("#default-colour-picker"), picker);
    setIfIdle($("#name-template"), result.nameTemplate);
    setIfIdle($("#health-template"), result.healthTemplate);
    showBands(result.bands);
  }

  function showBands(bands) {
    const body = $("#bands tbody");
    const shown = [...body.rows].map((row) => row.dataset.key + "=" + row.dataset.colour).join("\n");
    if (shown === bands.map((b) => b.key + "=" + b.colour).join("\n")) return;
    // Not while the player types in a band's field or picks its colour: the
    // table is drawn again once the change is made (the field left).
    if (body.contains(document.activeElement) && document.activeElement.tagName === "INPUT") return;
    body.replaceChildren();
    for (const band of bands) {
      const row = body.insertRow();
      row.dataset.key = String(band.key);
      row.dataset.colour = band.colour;
      const key = document.createElement("input");
      key.type = "number";
      key.className = "band-key";
      key.value = String(band.key);
      key.addEventListener("change", () => {
        key.blur();
        const to = key.value.trim();
        if (to === "" || to === row.dataset.key) return;
        if (set1("LevelDifferenceColor", to, row.dataset.colour).ok)
          set1("LevelDifferenceColor", row.dataset.key, null);
      });
      const colour = document.createElement("input");
      colour.type = "text";
      colour.className = "band-colour";
      colour.value = band.colour;
      colour.addEventListener("change", () => {
        colour.blur();
        set1("LevelDifferenceColor", row.dataset.key, colour.value);
      });
      const picker = document.createElement("input");
      picker.type = "color";
      picker.className = "band-picker";
      picker.value = asPickerColour(band.colour) ?? "#ffffff";
      picker.setAttribute("aria-label", `Colour of band ${band.key}`);
      picker.addEventListener("input", () => {
        const value = picker.value.toUpperCase();
        if (set1("LevelDifferenceColor", row.dataset.key, value).ok) row.dataset.colour = value;
      });
      const remove = document.createElement("button");
      remove.type = "button";
      remove.className = "band-remove";
      remove.textContent = "Remove";
      remove.addEventListener("click", () => set1("LevelDifferenceColor", row.dataset.key, null));
      row.insertCell().append(key);
      row.insertCell().append(colour, picker);
      row.insertCell().append(remove);
    }
  }

  function buildStyleControls() {
    const ranges = { OffsetX: [-400, 400], OffsetY: [-400, 400], Scale: [10, 400] };
    for (const fieldset of document.querySelectorAll("fieldset.style")) {
      const section = fieldset.dataset.section;
      for (const [key, [min, max]] of Object.entries(ranges)) {
        const row = document.createElement("label");
        row.className = "row";
        const name = document.createElement("span");
        name.className = "name";
        name.textContent = key;
        const slider = document.createElement("input");
        slider.type = "range";
        slider.min = String(min);
        slider.max = String(max);
        const number = document.createElement("input");
        number.type = "number";
        for (const input of [slider, number]) {
          input.dataset.section = section;
          input.dataset.key = key;
          input.addEventListener("input", () => {
            if (input.value.trim() !== "") set1(section, key, input.value.trim());
          });
        }
        row.append(name, slider, number);
        fieldset.append(row);
      }
      const row = document.createElement("label");
      row.className = "row";
      const name = document.createElement("span");
      name.className = "name";
      name.textContent = "Color";
      const picker = document.createElement("input");
      picker.type = "color";
      picker.dataset.section = section;
      picker.dataset.key = "Color";
      picker.addEventListener("input", () => set1(section, "Color", "0x" + picker.value.slice(1).toUpperCase()));
      row.append(name, picker);
      fieldset.append(row);
    }
  }

  // One change by the rules' editor, then everything drawn again.
  function set1(section, key, value) {
    const [status, answer] = call("set", [fileBytes, section, key, value ?? "", value === null ? "remove" : ""]);
    if (decoder.decode(status) !== "ok") {
      const problem = decoder.decode(answer);
      say(problem, true);
      redraw();
      return { ok: false, problem };
    }
    fileBytes = answer.slice();
    say(opened ? `${fileName}: changed; Save to keep it.` : "Changed; Save to keep it.");
    redraw();
    return { ok: true };
  }

  function wireControls() {
    buildStyleControls();
    for (const box of document.querySelectorAll("input[type=checkbox][data-key]"))
      box.addEventListener("change", () => set1("Main", box.dataset.key, box.checked ? "true" : "false"));
    $("#default-colour").addEventListener("change", () =>
      set1("LevelDifferenceColor", "Default", $("#default-colour").value));
    $("#default-colour-picker").addEventListener("input", () =>
      set1("LevelDifferenceColor", "Default", $("#default-colour-picker").value.toUpperCase()));
    for (const input of document.querySelectorAll("input.template"))
      input.addEventListener("input", () => set1(input.dataset.section, "", input.value));
    for (const group of document.querySelectorAll(".placeholders")) {
      const input = document.getElementById(group.dataset.for);
      for (const button of group.querySelectorAll("button"))
        button.addEventListener("click", () => {
          const from = input.selectionStart ?? input.value.length, to = input.selectionEnd ?? from;
          input.value = input.value.slice(0, from) + button.textContent + input.value.slice(to);
          input.focus();
          input.setSelectionRange(from + button.textContent.length, from + button.textContent.length);
          set1(input.dataset.section, "", input.value);
        });
    }
    $("#add-band").addEventListener("click", () => {
      const keys = last.bands.map((b) => b.key);
      let key = keys.length ? Math.max(...keys) + 5 : 0;
      set1("LevelDifferenceColor", String(key), "#FFFFFF");
    });
    for (const id of ["#player-level", "#enemy-name", "#enemy-level"]) $(id).addEventListener("input", redraw);

    $("#ini-file").addEventListener("change", async () => {
      const file = $("#ini-file").files[0];
      if (file) await take(new Uint8Array(await file.arrayBuffer()), file.name, null);
    });
    if (window.showOpenFilePicker) {
      $("#open-handle").hidden = false;
      $("label[for=ini-file]").hidden = true;
      $("#open-handle").addEventListener("click", async () => {
        try {
          const [handle] = await window.showOpenFilePicker({ types: [{ description: "Orrivane.ini",
            accept: { "text/plain": [".ini"] } }] });
          const file = await handle.getFile();
          await take(new Uint8Array(await file.arrayBuffer()), file.name, handle);
        } catch (error) {
          if (error.name !== "AbortError") say(`Could not open the file: ${error.message}`, true);
        }
      });
    }
    document.addEventListener("dragover", (event) => {
      event.preventDefault();
      document.body.classList.add("dropping");
    });
    document.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
    document.addEventListener("drop", async (event) => {
      event.preventDefault();
      document.body.classList.remove("dropping");
      const item = [...(event.dataTransfer?.items ?? [])].find((i) => i.kind === "file");
      if (!item) return;
      const handle = item.getAsFileSystemHandle ? await item.getAsFileSystemHandle() : null;
      const file = handle && handle.kind === "file" ? await handle.getFile() : item.getAsFile();
      if (file) await take(new Uint8Array(await file.arrayBuffer()), file.name, handle?.kind === "file" ? handle : null);
    });
    $("#save").addEventListener("click", save);
  }

  async function save() {
    if (fileHandle) {
      try {
        const writable = await fileHandle.createWritable();
        await writable.write(fileBytes);
        await writable.close();
        say(`Saved to ${fileHandle.name}.`);
        return;
      } catch (error) {
        say(`Could not write ${fileHandle.name} (${error.message}); downloading it instead.`, true);
        fileHandle = null;
        explainSave();
      }
    }
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([fileBytes], { type: "text/plain" }));
    link.download = "Orrivane.ini";
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    if (!fileHandle) say("Downloaded Orrivane.ini: move it to Data\\SKSE\\Plugins\\.");
  }

  // --- the hooks for tests and scripts ----------------------------------------
  const api = {
    firstDraw: null,
    draws: 0,
    // What the rules make of `bytes` (a Uint8Array, an ArrayBuffer or text):
    // the log text and the hints, as the console preview prints them.
    async check(bytes) {
      await ready;
      const data = typeof bytes === "string" ? encoder.encode(bytes) : new Uint8Array(bytes);
      const result = checkBytes(data);
      return { log: result.log, hints: result.hints.map(({ line, text, fix }) => ({ line, text, fix })) };
    },
    // Does what the matching control does; value null takes the key out.
    async set(section, key, value) {
      await ready;
      return set1(section, key ?? "", value);
    },
    // The bytes Save writes.
    async saved() {
      await ready;
      return fileBytes.slice();
    },
    // Opens bytes as if the player had picked a file.
    async open(bytes, name = "Orrivane.ini") {
      await take(new Uint8Array(bytes), name, null);
    },
    ready,
  };
  window.orrivane = api;

  ready.then(() => {
    wireControls();
    say("Showing the shipped Orrivane.ini. Open yours (or drop it here) to check and change it.");
    explainSave();
    redraw();
  }, (error) => say(`The page's rules could not start: ${error.message}`, true));
})();
