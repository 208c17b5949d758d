// The page of `callsift -f html`: inflates the embedded -v lines and their
// index, and draws the run's header, shape, calls, files and call list.
// Log text only ever reaches the document as text nodes.
'use strict';
(function () {
  const root = document.documentElement;
  const $ = (id) => document.getElementById(id);

  // ---- small helpers ----------------------------------------------------

  function el(tag, cls, text) {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined && text !== null) e.textContent = String(text);
    return e;
  }
  const groupFmt = new Intl.NumberFormat('en-US');
  const num = (n) => groupFmt.format(n);
  function hex(n, digits) {
    let s = n.toString(16).toUpperCase();
    while (s.length < digits) s = '0' + s;
    return '0x' + s;
  }
  const offsetText = (n) => hex(n, 8);
  // A handle value as the -v lines write it.
  const handleText = (v) => (typeof v === 'number' ? hex(v, 8) : String(v));
  function sizeText(bytes) {
    if (bytes === null || bytes === undefined) return 'size unknown (read from a pipe)';
    const units = ['KB', 'MB', 'GB', 'TB'];
    let v = bytes, u = -1;
    while (v >= 1000 && u < units.length - 1) { v /= 1000; u++; }
    const plain = num(bytes) + (bytes === 1 ? ' byte' : ' bytes');
    return u < 0 ? plain : v.toFixed(v < 10 ? 2 : 1) + ' ' + units[u] + ' (' + plain + ')';
  }
  const plural = (n, one, many) => num(n) + ' ' + (n === 1 ? one : many);

  function fail(reason) {
    root.setAttribute('data-state', 'error');
    const box = $('error');
    if (box) {
      box.textContent = 'This page could not be shown: ' + reason;
      box.hidden = false;
    }
    const count = $('shown-count');
    if (count) count.textContent = 'no records';
  }

  // ---- the embedded data --------------------------------------------------

  function base64Bytes(text) {
    if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(text);
    const bin = atob(text);
    const out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    return out;
  }

  async function inflate(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // Numbers of an index member: each ends with a byte whose high bit is clear.
  function countNumbers(bytes) {
    let n = 0;
    for (let i = 0; i < bytes.length; i++) if (bytes[i] < 128) n++;
    return n;
  }

  const FIELDS = 6;

  // Everything the call list needs, in typed arrays indexed by held record.
  const data = {
    n: 0,
    recNo: null, // Float64Array: record number
    offset: null, // Float64Array: offset in the log
    length: null, // Float64Array: length in the log
    ordinal: null, // Uint32Array: a log may hold any ordinal
    whole: null, // Float64Array: 0, or the length of a line that was cut
    fileRef: null, // Uint32Array: 0, or (row * 2 + inferred) + 1
    lineStart: null, // Uint32Array: start of the line within its chunk's text
    chunkFirst: null, // Uint32Array: first held record of each chunk, then n
    text: [], // per chunk: its lines, one string
  };

  function chunkOf(i) {
    const cf = data.chunkFirst;
    let lo = 0, hi = cf.length - 2;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (cf[mid] <= i) lo = mid; else hi = mid - 1;
    }
    return lo;
  }

  function line(i) {
    const c = chunkOf(i);
    const t = data.text[c];
    const start = data.lineStart[i];
    const end = i + 1 < data.chunkFirst[c + 1] ? data.lineStart[i + 1] - 1 : t.length - 1;
    return t.slice(start, end);
  }

  async function loadRecords(run) {
    const lineEls = document.querySelectorAll('script.callsift-lines');
    const indexEls = document.querySelectorAll('script.callsift-index');
    if (lineEls.length !== indexEls.length) throw new Error('the page has ' + lineEls.length + ' chunks of lines but ' + indexEls.length + ' of index');
    const packed = [];
    const what = (k) => (k % 2 === 0 ? 'lines' : 'index') + ' of chunk ' + ((k >> 1) + 1);
    for (let c = 0; c < lineEls.length; c++) {
      for (const elem of [lineEls[c], indexEls[c]]) {
        try {
          packed.push(base64Bytes(elem.textContent));
        } catch (err) {
          throw new Error('the ' + what(packed.length) + ' are not base64');
        }
      }
    }
    performance.mark('callsift-unpacked');
    // Each chunk's text is decoded as soon as it is inflated, while the
    // others still inflate.
    const decoder = new TextDecoder('latin1');
    const parts = await Promise.all(packed.map((bytes, k) => {
      const inflated = inflate(bytes).catch(() => {
        throw new Error('the ' + what(k) + ' do not inflate: the page is damaged');
      });
      return k % 2 === 0 ? inflated.then((b) => decoder.decode(b)) : inflated;
    }));
    performance.mark('callsift-inflated');
    const chunks = lineEls.length;
    data.chunkFirst = new Uint32Array(chunks + 1);
    let n = 0;
    for (let c = 0; c < chunks; c++) {
      const count = countNumbers(parts[2 * c + 1]);
      if (count % FIELDS !== 0) throw new Error('the index of chunk ' + (c + 1) + ' is damaged');
      data.chunkFirst[c] = n;
      n += count / FIELDS;
    }
    data.chunkFirst[chunks] = n;
    if (typeof run.listed === 'number' && run.listed !== n) throw new Error('the page lists ' + num(n) + ' records where its run says ' + num(run.listed));
    data.n = n;
    data.recNo = new Float64Array(n);
    data.offset = new Float64Array(n);
    data.length = new Float64Array(n);
    data.ordinal = new Uint32Array(n);
    data.whole = new Float64Array(n);
    data.fileRef = new Uint32Array(n);
    data.lineStart = new Uint32Array(n);
    const vals = new Float64Array(FIELDS);
    let prevNo = 0, prevEnd = 0, i = 0;
    for (let c = 0; c < chunks; c++) {
      const bytes = parts[2 * c + 1];
      let p = 0;
      const end = data.chunkFirst[c + 1];
      for (; i < end; i++) {
        for (let f = 0; f < FIELDS; f++) {
          let b = bytes[p++];
          let v = b & 127;
          if (b >= 128) {
            let mul = 128;
            do {
              b = bytes[p++];
              v += (b & 127) * mul;
              mul *= 128;
            } while (b >= 128);
          }
          vals[f] = v;
        }
        const no = prevNo + vals[0];
        const z = vals[1];
        const off = prevEnd + (z % 2 === 0 ? z / 2 : -(z + 1) / 2);
        data.recNo[i] = no;
        data.offset[i] = off;
        data.length[i] = vals[2];
        data.ordinal[i] = Math.min(vals[3], 0xffffffff);
        data.whole[i] = vals[4];
        data.fileRef[i] = vals[5];
        prevNo = no;
        prevEnd = off + vals[2];
      }
      const text = parts[2 * c];
      data.text.push(text);
      let pos = 0;
      for (let r = data.chunkFirst[c]; r < end; r++) {
        if (pos >= text.length) throw new Error('chunk ' + (c + 1) + ' holds fewer lines than its index');
        data.lineStart[r] = pos;
        const nl = text.indexOf('\n', pos);
        if (nl < 0) throw new Error('chunk ' + (c + 1) + ' ends within a line');
        pos = nl + 1;
      }
      if (pos !== text.length) throw new Error('chunk ' + (c + 1) + ' holds more lines than its index');
      parts[2 * c] = null;
    }
  }

  // ---- calls and the filter ---------------------------------------------

  let run = null;
  let maxOrdinal = 0;
  let callByOrdinal = []; // ordinal -> {ordinal, name, classes, count}

  const escapeRegExp = (text) => text.replace(/[.*+?^${}()|[\]\\\/]/g, '\\$&');

  function globRegExp(glob, anchored, flags) {
    let src = '';
    for (const ch of glob) {
      if (ch === '*') src += anchored ? '.*' : '[^\\n]*';
      else if (ch === '?') src += anchored ? '.' : '[^\\n]';
      else src += escapeRegExp(ch);
    }
    return new RegExp(anchored ? '^' + src + '$' : src, flags);
  }

  // Marks in `table` the calls an item of an -e list names, as callsift's -e
  // reader takes it; false when the reader would refuse the item.
  function callItem(item, table) {
    if (item === '' || item[0] === '!') return false;
    if (/^[0-9]+$/.test(item)) {
      const ordinal = item.replace(/^0+/, '').length > 6 ? Infinity : Number(item);
      if (!(ordinal >= 1 && ordinal <= maxOrdinal) || !callByOrdinal[ordinal]) return false;
      table[ordinal] = 1;
      return true;
    }
    if (item[0] === '%') {
      const name = item.slice(1).toLowerCase();
      const known = run.classes.some((c) => c.toLowerCase() === name);
      if (!known || name === '') return false;
      for (let o = 1; o <= maxOrdinal; o++) {
        const call = callByOrdinal[o];
        if (call && call.classes.some((c) => c.toLowerCase() === name)) table[o] = 1;
      }
      return true;
    }
    const re = globRegExp(item, true, 'i');
    let matched = false;
    for (let o = 1; o <= maxOrdinal; o++) {
      const call = callByOrdinal[o];
      if (call && re.test(call.name)) {
        table[o] = 1;
        matched = true;
      }
    }
    return matched;
  }

  // Reads the filter box's text into terms: {negate, calls: Uint8Array} for
  // an -e list, {negate, text} for anything else.
  function parseFilter(textIn) {
    const terms = [];
    for (const word of textIn.split(/[ \t\r\n]+/)) {
      if (word === '') continue;
      let negate = false, body = word;
      if (body.length > 1 && body[0] === '!') {
        negate = true;
        body = body.slice(1);
      }
      const table = new Uint8Array(maxOrdinal + 1);
      const items = body.split(',');
      let calls = true;
      for (const item of items) {
        if (!callItem(item, table)) { calls = false; break; }
      }
      if (calls) terms.push({ negate, calls: table, source: word });
      else terms.push({ negate, text: body, source: word });
    }
    return terms;
  }

  // Calls `hit(chunk, position)` for each place in the chunks' text where
  // `re` (global) matches, at most once a line: after a hit the search goes
  // on at the next line.
  function eachLineHit(re, hit) {
    for (let c = 0; c < data.text.length; c++) {
      const t = data.text[c];
      const first = data.chunkFirst[c], end = data.chunkFirst[c + 1];
      const starts = data.lineStart;
      let r = first;
      re.lastIndex = 0;
      for (;;) {
        const m = re.exec(t);
        if (m === null) break;
        const at = m.index;
        while (r + 1 < end && starts[r + 1] <= at) r++;
        hit(r);
        if (r + 1 >= end) break;
        re.lastIndex = starts[r + 1];
      }
    }
  }

  // Marks in `hits` the held records whose line holds the text term, case-blind;
  // `*` and `?` in it are globs within the line.
  function searchText(pattern, hits) {
    const stripped = pattern.replace(/^\*+/, '').replace(/\*+$/, '');
    if (stripped === '') {
      hits.fill(1);
      return;
    }
    if (!/[*?]/.test(stripped)) {
      eachLineHit(new RegExp(escapeRegExp(stripped), 'gi'), (r) => { hits[r] = 1; });
      return;
    }
    // A glob: the lines that hold its longest plain piece, then the whole
    // glob tried on each of those lines alone, its parts between `*` each
    // found at the earliest place after the one before (which is where a
    // match, if any, has them), so no line costs more than one pass per part.
    const parts = stripped.split(/\*+/).map((part) => globRegExp(part, false, 'gi'));
    const matches = (text) => {
      let at = 0;
      for (const re of parts) {
        re.lastIndex = at;
        const m = re.exec(text);
        if (m === null) return false;
        at = m.index + m[0].length;
      }
      return true;
    };
    const pieces = stripped.split(/[*?]+/).sort((x, y) => y.length - x.length);
    if (pieces[0].length === 0) {
      for (let i = 0; i < data.n; i++) if (matches(line(i))) hits[i] = 1;
      return;
    }
    eachLineHit(new RegExp(escapeRegExp(pieces[0]), 'gi'), (r) => {
      if (matches(line(r))) hits[r] = 1;
    });
  }

  // ---- the state of the call list -----------------------------------------

  const state = {
    filterText: '',
    terms: [],
    range: null, // {first, last} record numbers
    fileRow: -1, // narrow to records naming or using this file row
    fold: false,
    shown: new Uint32Array(0), // held records shown
    rows: new Uint32Array(0), // positions in `shown` where a row starts
    rowCount: new Uint32Array(0), // records a (folded) row stands for
    folded: false,
    selected: -1, // row index
    detailOpen: false,
    typing: 0, // the timer of a filter typed but not yet run
  };

  function computeShown() {
    const n = data.n;
    const callOk = new Uint8Array(maxOrdinal + 2).fill(1);
    const textTerms = [];
    for (const term of state.terms) {
      if (term.calls) {
        for (let o = 0; o <= maxOrdinal; o++) {
          const named = term.calls[o] === 1;
          if (named === term.negate) callOk[o] = 0;
        }
      } else {
        textTerms.push(term);
      }
    }
    // A record of an ordinal the kernel does not have passes the call terms
    // only when they keep every call, as with callsift -e.
    let every = 1;
    for (let o = 1; o <= maxOrdinal; o++) if (callByOrdinal[o] && !callOk[o]) every = 0;
    for (let o = 0; o <= maxOrdinal; o++) if (!callByOrdinal[o]) callOk[o] = every;
    callOk[maxOrdinal + 1] = every;
    const ok = new Uint8Array(n);
    const ord = data.ordinal;
    for (let i = 0; i < n; i++) ok[i] = ord[i] <= maxOrdinal ? callOk[ord[i]] : callOk[maxOrdinal + 1];
    for (const term of textTerms) {
      const hits = new Uint8Array(n);
      searchText(term.text, hits);
      const want = term.negate ? 0 : 1;
      for (let i = 0; i < n; i++) if (hits[i] !== want) ok[i] = 0;
    }
    if (state.range) {
      const lo = state.range.first, hi = state.range.last, rn = data.recNo;
      for (let i = 0; i < n; i++) if (rn[i] < lo || rn[i] > hi) ok[i] = 0;
    }
    if (state.fileRow >= 0) {
      const fr = data.fileRef, row = state.fileRow;
      for (let i = 0; i < n; i++) if (fr[i] === 0 || ((fr[i] - 1) >>> 1) !== row) ok[i] = 0;
    }
    const shown = new Uint32Array(n);
    let k = 0;
    for (let i = 0; i < n; i++) if (ok[i]) shown[k++] = i;
    state.shown = shown.subarray(0, k);
  }

  // Where the text after a line's three header words starts.
  function bodyStart(t, start) {
    let p = start;
    for (let w = 0; w < 3; w++) {
      const sp = t.indexOf(' ', p);
      if (sp < 0) return start;
      p = sp + 1;
    }
    return p;
  }

  // Folding: consecutive shown records whose lines are the same after the
  // three header words make one row.
  function computeRows() {
    const shown = state.shown;
    if (!state.fold) {
      state.rows = null;
      state.rowCount = null;
      state.folded = false;
      return;
    }
    const rows = new Uint32Array(shown.length);
    const counts = new Uint32Array(shown.length);
    let k = 0, prevOrd = -1, prevText = '', prevFrom = 0, prevLen = -1;
    for (let p = 0; p < shown.length; p++) {
      const i = shown[p];
      const ord = data.ordinal[i];
      const c = chunkOf(i);
      const t = data.text[c];
      const start = data.lineStart[i];
      const end = i + 1 < data.chunkFirst[c + 1] ? data.lineStart[i + 1] - 1 : t.length - 1;
      const from = bodyStart(t, start);
      const len = end - from;
      const same = k > 0 && ord === prevOrd && len === prevLen && data.whole[i] === 0 &&
        (t === prevText ? t.startsWith(t.slice(prevFrom, prevFrom + len), from) : t.slice(from, end) === prevText.slice(prevFrom, prevFrom + len));
      if (same) {
        counts[k - 1]++;
      } else {
        rows[k] = p;
        counts[k] = 1;
        k++;
      }
      prevOrd = ord;
      prevText = t;
      prevFrom = from;
      prevLen = data.whole[i] === 0 ? len : -1;
    }
    state.rows = rows.subarray(0, k);
    state.rowCount = counts.subarray(0, k);
    state.folded = true;
  }

  const rowTotal = () => (state.folded ? state.rows.length : state.shown.length);
  const rowRecord = (r) => state.shown[state.folded ? state.rows[r] : r];
  const rowRepeats = (r) => (state.folded ? state.rowCount[r] : 1);

  function rowOfRecord(i) {
    // The row holding held record i, or the first row after it.
    const shown = state.shown;
    let lo = 0, hi = shown.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (shown[mid] < i) lo = mid + 1; else hi = mid;
    }
    if (!state.folded) return lo;
    const rows = state.rows;
    let a = 0, b = rows.length - 1;
    if (b < 0) return 0;
    while (a < b) {
      const mid = (a + b + 1) >> 1;
      if (rows[mid] <= lo) a = mid; else b = mid - 1;
    }
    return a;
  }

  function refreshList(keepRecord) {
    const before = keepRecord !== undefined ? keepRecord : (state.selected >= 0 && state.selected < rowTotal() ? rowRecord(state.selected) : -1);
    computeShown();
    computeRows();
    if (before >= 0 && rowTotal() > 0) {
      state.selected = Math.min(rowOfRecord(before), rowTotal() - 1);
    } else {
      state.selected = rowTotal() > 0 ? 0 : -1;
    }
    updateCounts();
    list.layout();
    if (state.selected >= 0) list.reveal(state.selected, false);
    list.render();
    showDetail();
  }

  function updateCounts() {
    const shown = state.shown.length;
    $('shown-count').textContent = num(shown) + ' of ' + plural(data.n, 'record', 'records') + ' shown';
    const cap = $('list-caption');
    cap.textContent = state.folded ? plural(rowTotal(), 'row', 'rows') + ' after folding repeats' : '';
    const note = $('filter-note');
    const texts = state.terms.filter((t) => t.text !== undefined).map((t) => (t.negate ? '!' : '') + t.text);
    if (texts.length) {
      note.textContent = 'Matched as text in the line, case-blind: ' + texts.join('  ');
      note.hidden = false;
    } else {
      note.hidden = true;
    }
    renderChips();
    const only = state.filterText.trim().toLowerCase();
    for (const tr of $('call-table').tBodies[0].rows) tr.classList.toggle('active', tr.dataset.name.toLowerCase() === only);
  }

  function renderChips() {
    const box = $('narrowing');
    box.replaceChildren();
    const chip = (label, clear) => {
      const c = el('span', 'chip');
      c.appendChild(el('span', null, label));
      const b = el('button', null, '×');
      b.type = 'button';
      b.title = 'Clear';
      b.setAttribute('aria-label', 'Clear: ' + label);
      b.addEventListener('click', clear);
      c.appendChild(b);
      box.appendChild(c);
    };
    if (state.range) {
      chip('records ' + num(state.range.first) + '–' + num(state.range.last), () => setRange(null));
    }
    if (state.fileRow >= 0) {
      chip('file ' + run.files.rows[state.fileRow].path, () => setFileRow(-1));
    }
  }

  function setFilterText(textIn) {
    state.filterText = String(textIn);
    state.terms = parseFilter(state.filterText);
    refreshList();
    return state.shown.length;
  }

  function setRange(range) {
    state.range = range;
    $('range-clear').hidden = !range;
    strip.draw();
    refreshList();
  }

  function setFileRow(row) {
    state.fileRow = row;
    for (const tr of $('file-table').tBodies[0].rows) tr.classList.toggle('active', Number(tr.dataset.row) === row);
    refreshList();
  }

  // ---- the virtual call list ----------------------------------------------

  const MAX_HEIGHT = 8000000; // below every browser's limit on an element's height
  const OVERSCAN = 8;
  const list = {
    rowH: 18,
    scroller: null,
    spacer: null,
    layer: null,
    scaled: false,
    init() {
      this.scroller = $('rows-scroll');
      this.spacer = $('rows-spacer');
      this.layer = $('rows');
      const probe = el('div', 'row', 'x');
      this.layer.appendChild(probe);
      this.rowH = probe.getBoundingClientRect().height || 18;
      probe.remove();
      this.scroller.addEventListener('scroll', () => this.render(), { passive: true });
      this.layer.addEventListener('click', (e) => {
        const row = e.target.closest('.row');
        if (!row) return;
        select(Number(row.dataset.r), true);
      });
      window.addEventListener('resize', () => { this.layout(); this.render(); strip.draw(); });
    },
    layout() {
      const full = rowTotal() * this.rowH;
      this.scaled = full > MAX_HEIGHT;
      this.spacer.style.height = Math.min(full, MAX_HEIGHT) + 'px';
    },
    visibleRows() {
      return Math.max(1, Math.floor(this.scroller.clientHeight / this.rowH));
    },
    firstRow() {
      const st = this.scroller.scrollTop;
      if (!this.scaled) return Math.floor(st / this.rowH);
      const room = this.scroller.scrollHeight - this.scroller.clientHeight;
      const frac = room > 0 ? st / room : 0;
      return Math.round(frac * Math.max(0, rowTotal() - this.visibleRows()));
    },
    scrollToRow(r) {
      if (!this.scaled) {
        this.scroller.scrollTop = r * this.rowH;
        return;
      }
      const room = this.scroller.scrollHeight - this.scroller.clientHeight;
      const span = Math.max(1, rowTotal() - this.visibleRows());
      this.scroller.scrollTop = (r / span) * room;
    },
    reveal(r, center) {
      const first = this.firstRow();
      const vis = this.visibleRows();
      if (!center && r >= first && r < first + vis) return;
      let target = center ? r - (vis >> 1) : r < first ? r : r - vis + 1;
      target = Math.max(0, Math.min(target, Math.max(0, rowTotal() - vis)));
      this.scrollToRow(target);
    },
    render() {
      const total = rowTotal();
      const layer = this.layer;
      if (total === 0) {
        layer.replaceChildren(el('div', 'empty', data.n ? 'No record matches the filter.' : 'The call list holds no records.'));
        layer.style.top = '0px';
        return;
      }
      const first = Math.max(0, this.firstRow() - OVERSCAN);
      const last = Math.min(total, this.firstRow() + this.visibleRows() + OVERSCAN);
      const st = this.scroller.scrollTop;
      const top = this.scaled ? st - (this.firstRow() - first) * this.rowH : first * this.rowH;
      layer.style.top = top + 'px';
      const want = last - first;
      while (layer.children.length > want) layer.lastChild.remove();
      if (layer.firstChild && layer.firstChild.classList.contains('empty')) layer.replaceChildren();
      while (layer.children.length < want) {
        const row = el('div', 'row');
        row.setAttribute('role', 'option');
        row.appendChild(el('span', 'rn'));
        row.appendChild(el('span', 'ro'));
        row.appendChild(el('span', 'rt'));
        row.appendChild(el('span', 'rc'));
        row.appendChild(el('span', 'rx'));
        layer.appendChild(row);
      }
      for (let r = first, k = 0; r < last; r++, k++) {
        const row = layer.children[k];
        const i = rowRecord(r);
        row.dataset.r = String(r);
        row.classList.toggle('selected', r === state.selected);
        row.setAttribute('aria-selected', r === state.selected ? 'true' : 'false');
        const [rn, ro, rt, rc, rx] = row.children;
        rn.textContent = '#' + num(data.recNo[i]);
        ro.textContent = offsetText(data.offset[i]);
        const s = line(i);
        rt.textContent = s.length > 2000 ? s.slice(0, 2000) + '…' : s;
        rc.textContent = data.whole[i] ? '[cut: the line had ' + num(data.whole[i]) + ' bytes]' : '';
        const rep = rowRepeats(r);
        rx.textContent = rep > 1 ? '×' + num(rep) : '';
      }
    },
  };

  function select(r, open) {
    if (r < 0 || r >= rowTotal()) return;
    state.selected = r;
    if (open) state.detailOpen = true;
    list.reveal(r, false);
    list.render();
    showDetail();
  }

  // ---- the detail pane ----------------------------------------------------

  // Reads the arguments of a -v line: label=value, a value followed by
  // (names) and by {fields} or {"string"}. Gives null on anything else.
  function parseArgs(s) {
    let p = 0;
    const n = s.length;
    function stringAt() {
      // s[p] is '"'; the written form ends at an unescaped '"'.
      const start = p++;
      while (p < n) {
        const ch = s[p];
        if (ch === '\\' && (s[p + 1] === '"' || s[p + 1] === '\\')) p += 2;
        else if (ch === '"') { p++; return s.slice(start, p); }
        else p++;
      }
      return null;
    }
    function namesAt() {
      // s[p] is '('; names separated by '|', quoted characters kept whole.
      const start = ++p;
      let depth = 1;
      while (p < n) {
        const ch = s[p];
        if (ch === "'") {
          p++;
          while (p < n && s[p] !== "'") p += s[p] === '\\' ? 2 : 1;
          p++;
        } else if (ch === '(') { depth++; p++; }
        else if (ch === ')') {
          if (--depth === 0) { const text = s.slice(start, p); p++; return text === '' ? [] : text.split('|'); }
          p++;
        } else p++;
      }
      return null;
    }
    function list(closer, depth) {
      const items = [];
      if (depth > 64) return null;
      while (p < n && s[p] !== closer) {
        const eq = s.indexOf('=', p);
        if (eq < 0) return null;
        const label = s.slice(p, eq);
        if (/[(){},"]/.test(label)) return null;
        p = eq + 1;
        const vstart = p;
        while (p < n && !'(){},'.includes(s[p])) p++;
        const item = { label, value: s.slice(vstart, p) };
        if (s[p] === '(') {
          item.names = namesAt();
          if (item.names === null) return null;
        }
        if (s[p] === '{') {
          p++;
          if (s[p] === '"') {
            item.string = stringAt();
            if (item.string === null) return null;
          } else {
            item.fields = list('}', depth + 1);
            if (item.fields === null) return null;
          }
          if (s[p] !== '}') return null;
          p++;
        }
        items.push(item);
        if (s[p] === ',') p++;
        else if (s[p] !== closer) return null;
      }
      return items;
    }
    const items = list(undefined, 0);
    return items !== null && p === n ? items : null;
  }

  function splitLine(s) {
    let p = 0;
    for (let w = 0; w < 3; w++) {
      const sp = s.indexOf(' ', p);
      if (sp < 0) return null;
      p = sp + 1;
    }
    const open = s.indexOf('(', p);
    if (open < 0) return null;
    const close = s.endsWith(');') ? s.length - 2 : s.endsWith(')') ? s.length - 1 : -1;
    if (close < open) return null;
    return { header: s.slice(0, p - 1), name: s.slice(p, open), args: s.slice(open + 1, close) };
  }

  function treeItems(items, ul) {
    for (const item of items) {
      const li = el('li');
      li.appendChild(el('span', 't-label', item.label));
      li.appendChild(document.createTextNode(' = '));
      li.appendChild(el('span', 't-value', item.value === '' ? '(none)' : item.value));
      if (item.names) for (const name of item.names) li.appendChild(el('span', 't-name', name));
      if (item.string !== undefined) {
        li.appendChild(document.createTextNode(' → '));
        li.appendChild(el('span', 't-string', item.string));
      }
      if (item.fields) {
        const sub = el('ul');
        treeItems(item.fields, sub);
        li.appendChild(sub);
      }
      ul.appendChild(li);
    }
  }

  function showDetail() {
    const pane = $('detail');
    if (!state.detailOpen || state.selected < 0 || state.selected >= rowTotal()) {
      pane.hidden = true;
      return;
    }
    pane.hidden = false;
    const r = state.selected;
    const i = rowRecord(r);
    const s = line(i);
    const parts = splitLine(s);
    const call = callByOrdinal[data.ordinal[i]];
    $('detail-title').textContent = 'Record ' + num(data.recNo[i]) + (call ? ': ' + call.name : '');
    const facts = $('detail-facts');
    facts.replaceChildren();
    const fact = (k, v) => {
      facts.appendChild(el('dt', null, k));
      const dd = el('dd');
      if (v instanceof Node) dd.appendChild(v); else dd.textContent = v;
      facts.appendChild(dd);
      return dd;
    };
    fact('record', num(data.recNo[i]) + ' (' + num(i + 1) + ' of the list)');
    fact('offset', offsetText(data.offset[i]) + ' (' + num(data.offset[i]) + ')');
    fact('length', plural(data.length[i], 'byte', 'bytes') + ' in the log');
    if (call) fact('call', call.name + ' (ordinal ' + call.ordinal + ', ' + call.classes.map((c) => '%' + c).join(' ') + ')');
    else fact('call', 'ordinal ' + data.ordinal[i]);
    const ref = data.fileRef[i];
    if (ref > 0) {
      const row = (ref - 1) >>> 1;
      const inferred = (ref - 1) & 1;
      const file = run.files && run.files.rows && run.files.rows[row];
      const dd = fact(inferred ? 'uses file' : 'names file', file ? file.path : 'file row ' + row);
      if (inferred) dd.appendChild(el('span', 'inferred-mark inferred-badge', 'inferred'));
    }
    if (rowRepeats(r) > 1) {
      const lastRec = state.shown[state.rows[r] + rowRepeats(r) - 1];
      fact('folded', plural(rowRepeats(r), 'record', 'records') + ' with this text, to record ' + num(data.recNo[lastRec]));
    }
    if (data.whole[i]) fact('cut', 'the line had ' + plural(data.whole[i], 'byte', 'bytes') + '; the page holds its first ' + num(s.length));
    const tree = $('detail-tree');
    tree.replaceChildren();
    const items = parts ? parseArgs(parts.args) : null;
    if (items === null) {
      tree.appendChild(el('li', 't-label', data.whole[i] ? 'The line is cut; its arguments are in the line below.' : 'The arguments could not be read as a tree; they are in the line below.'));
    } else if (items.length === 0) {
      tree.appendChild(el('li', 't-label', 'no arguments'));
    } else {
      treeItems(items, tree);
    }
    $('detail-line').textContent = s;
  }

  // Copies the selected record as a line for a bug report; where the
  // clipboard is not allowed, selects the line for the user to copy.
  function copyRecord() {
    if (state.selected < 0) return;
    const i = rowRecord(state.selected);
    const text = 'record ' + data.recNo[i] + ' at offset ' + offsetText(data.offset[i]) + ': ' + line(i);
    const selectLine = () => {
      const range = document.createRange();
      range.selectNodeContents($('detail-line'));
      const sel = window.getSelection();
      sel.removeAllRanges();
      sel.addRange(range);
    };
    const button = $('detail-copy');
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(text).then(() => {
        button.textContent = 'Copied';
        setTimeout(() => { button.textContent = 'Copy'; }, 1200);
      }, selectLine);
    } else {
      selectLine();
    }
  }

  // ---- the activity strip -------------------------------------------------

  const FALLBACK = ['#4e79a7', '#f28e2b', '#59a14f', '#e15759', '#76b7b2', '#edc948', '#b07aa1', '#ff9da7', '#9c755f', '#bab0ac'];
  const CLASS_COLOURS = {
    file: '#2f6fdf', memory: '#2a9d4b', thread: '#8e44ad', sync: '#e07b00', object: '#7f8c8d', io: '#00a3a3',
    time: '#c0392b', string: '#c9a100', crypto: '#d63384', debug: '#5b4fd6', hal: '#8d6e63', data: '#9aa7b0',
  };
  const colourOf = (cls, k) => CLASS_COLOURS[cls] || FALLBACK[k % FALLBACK.length];

  const strip = {
    canvas: null,
    list: [],
    drag: null,
    hover: -1,
    init() {
      this.canvas = $('strip');
      this.list = (run.buckets && run.buckets.list) || [];
      const c = this.canvas;
      c.addEventListener('mousemove', (e) => this.move(e));
      c.addEventListener('mouseleave', () => { this.hover = -1; $('strip-tip').hidden = true; if (!this.drag) this.draw(); });
      c.addEventListener('mousedown', (e) => {
        if (e.button !== 0 || !this.list.length) return;
        const b = this.bucketAt(e);
        this.drag = { from: b, to: b };
        e.preventDefault();
      });
      window.addEventListener('mouseup', () => {
        if (!this.drag) return;
        const a = Math.min(this.drag.from, this.drag.to), b = Math.max(this.drag.from, this.drag.to);
        this.drag = null;
        setRange({ first: this.list[a].first, last: this.list[b].last });
      });
      const legend = $('legend');
      const present = new Set();
      let tallest = 0;
      for (const bk of this.list) {
        let total = 0;
        for (const [cls, v] of Object.entries(bk.counts || {})) {
          if (v > 0) present.add(cls);
          total += v;
        }
        tallest = Math.max(tallest, total);
      }
      run.classes.forEach((cls, k) => {
        const li = el('li', present.has(cls) ? null : 'absent');
        if (!present.has(cls)) li.title = 'no record of this class';
        const sw = el('span', 'swatch');
        sw.style.backgroundColor = colourOf(cls, k);
        li.appendChild(sw);
        li.appendChild(el('span', null, '%' + cls));
        legend.appendChild(li);
      });
      const w = run.buckets ? run.buckets.width : 1;
      $('strip-caption').textContent = this.list.length
        ? plural(this.list.length, 'bucket', 'buckets') + ' of ' + plural(w, 'record', 'records') + ' each, stacked by primary class; the tallest holds ' + plural(tallest, 'record', 'records')
        : 'no records';
    },
    bucketAt(e) {
      const rect = this.canvas.getBoundingClientRect();
      const x = Math.max(0, Math.min(rect.width - 1, e.clientX - rect.left));
      return Math.min(this.list.length - 1, Math.floor((x / rect.width) * this.list.length));
    },
    move(e) {
      if (!this.list.length) return;
      const b = this.bucketAt(e);
      if (this.drag) this.drag.to = b;
      this.hover = b;
      this.draw();
      this.tip(b, e);
    },
    tip(b, e) {
      const tip = $('strip-tip');
      const bk = this.list[b];
      tip.replaceChildren();
      const total = Object.values(bk.counts || {}).reduce((a, v) => a + v, 0);
      tip.appendChild(el('div', 'tip-range', (bk.first === bk.last ? 'record ' + num(bk.first) : 'records ' + num(bk.first) + '–' + num(bk.last)) + ': ' + plural(total, 'record', 'records')));
      const table = el('table');
      for (const [name, count] of bk.top || []) {
        const tr = el('tr');
        tr.appendChild(el('td', null, name));
        tr.appendChild(el('td', 'num', num(count)));
        table.appendChild(tr);
      }
      tip.appendChild(table);
      if (this.drag && this.drag.from !== this.drag.to) {
        const a = this.list[Math.min(this.drag.from, b)], z = this.list[Math.max(this.drag.from, b)];
        tip.appendChild(el('div', 'tip-range', 'release to show records ' + num(a.first) + '–' + num(z.last)));
      }
      tip.hidden = false;
      const box = $('strip-box').getBoundingClientRect();
      let x = e.clientX - box.left + 14;
      if (x + tip.offsetWidth > box.width) x = Math.max(0, e.clientX - box.left - tip.offsetWidth - 14);
      tip.style.left = x + 'px';
      tip.style.top = '8px';
    },
    draw() {
      const c = this.canvas;
      const dpr = window.devicePixelRatio || 1;
      const w = Math.max(1, Math.round(c.clientWidth * dpr));
      const h = Math.max(1, Math.round(c.clientHeight * dpr));
      if (c.width !== w) c.width = w;
      if (c.height !== h) c.height = h;
      const g = c.getContext('2d');
      g.clearRect(0, 0, w, h);
      const n = this.list.length;
      if (!n) return;
      let max = 1;
      const totals = this.list.map((bk) => Object.values(bk.counts || {}).reduce((a, v) => a + v, 0));
      for (const t of totals) if (t > max) max = t;
      const bw = w / n;
      const top = 6 * dpr;
      const usable = h - top;
      let sel = null;
      if (this.drag) sel = [Math.min(this.drag.from, this.drag.to), Math.max(this.drag.from, this.drag.to)];
      else if (state.range) {
        let a = -1, z = -1;
        this.list.forEach((bk, k) => { if (bk.last >= state.range.first && bk.first <= state.range.last) { if (a < 0) a = k; z = k; } });
        if (a >= 0) sel = [a, z];
      }
      for (let k = 0; k < n; k++) {
        const counts = this.list[k].counts || {};
        let y = h;
        const x0 = Math.floor(k * bw), x1 = Math.max(x0 + 1, Math.floor((k + 1) * bw) - (bw > 4 ? 1 : 0));
        run.classes.forEach((cls, ci) => {
          const v = counts[cls];
          if (!v) return;
          const hh = (v / max) * usable;
          g.fillStyle = colourOf(cls, ci);
          g.fillRect(x0, y - hh, x1 - x0, hh);
          y -= hh;
        });
      }
      if (sel) {
        // Dim what lies outside the selected range, and edge it.
        const style = getComputedStyle(root);
        const x0 = Math.floor(sel[0] * bw), x1 = Math.ceil((sel[1] + 1) * bw);
        g.fillStyle = style.getPropertyValue('--strip-dim').trim() || 'rgba(255,255,255,0.7)';
        g.fillRect(0, 0, x0, h);
        g.fillRect(x1, 0, w - x1, h);
        g.fillStyle = style.getPropertyValue('--accent').trim() || '#1f5fbf';
        g.fillRect(Math.max(0, x0 - dpr), 0, dpr, h);
        g.fillRect(Math.min(w - dpr, x1), 0, dpr, h);
      }
      if (this.hover >= 0 && !this.drag) {
        g.fillStyle = 'rgba(127,127,127,0.25)';
        g.fillRect(this.hover * bw, 0, Math.max(1, bw), h);
      }
    },
  };

  // ---- the calls table ----------------------------------------------------

  const callTable = {
    rows: [],
    key: 'count',
    down: true,
    init() {
      const total = run.records || 0;
      this.rows = (run.calls || []).filter((c) => c.count > 0).map((c) => ({
        name: c.name, ordinal: c.ordinal, classes: c.classes.join(' '), count: c.count, share: total ? c.count / total : 0,
      }));
      $('calls-caption').textContent = plural(this.rows.length, 'call', 'calls') + ', ' + plural(total, 'record', 'records');
      for (const th of $('call-table').tHead.rows[0].cells) {
        th.addEventListener('click', () => {
          const key = th.dataset.sort === 'bar' ? 'count' : th.dataset.sort;
          if (this.key === key) this.down = !this.down;
          else { this.key = key; this.down = key === 'count' || key === 'share'; }
          this.render();
        });
      }
      $('call-table').tBodies[0].addEventListener('click', (e) => {
        const tr = e.target.closest('tr');
        if (!tr || !tr.dataset.name) return;
        setFilter(tr.dataset.name);
      });
      this.render();
    },
    render() {
      const key = this.key === 'share' ? 'count' : this.key;
      const dir = this.down ? -1 : 1;
      this.rows.sort((a, b) => {
        const x = a[key], y = b[key];
        const c = typeof x === 'number' ? x - y : x < y ? -1 : x > y ? 1 : 0;
        return c !== 0 ? c * dir : a.ordinal - b.ordinal;
      });
      for (const th of $('call-table').tHead.rows[0].cells) {
        const k = th.dataset.sort === 'bar' ? 'count' : th.dataset.sort;
        const on = k === this.key && th.dataset.sort !== 'bar';
        th.classList.toggle('sorted-down', on && this.down);
        th.classList.toggle('sorted-up', on && !this.down);
      }
      const max = this.rows.reduce((m, r) => Math.max(m, r.count), 1);
      const body = document.createDocumentFragment();
      for (const r of this.rows) {
        const tr = el('tr', 'clickable');
        tr.dataset.name = r.name;
        tr.title = 'Filter the call list to ' + r.name;
        tr.appendChild(el('td', 'call-name', r.name));
        tr.appendChild(el('td', 'names nowrap', r.classes.split(' ').map((c) => '%' + c).join(' ')));
        tr.appendChild(el('td', 'num', num(r.count)));
        tr.appendChild(el('td', 'num', (r.share * 100).toFixed(2) + '%'));
        const td = el('td');
        const bar = el('div', 'bar');
        bar.style.width = ((r.count / max) * 100).toFixed(2) + '%';
        td.appendChild(bar);
        tr.appendChild(td);
        body.appendChild(tr);
      }
      $('call-table').tBodies[0].replaceChildren(body);
    },
  };

  // ---- the files view -----------------------------------------------------

  function countsText(calls) {
    return Object.entries(calls || {}).map(([name, n]) => name + ' ×' + num(n)).join(', ');
  }

  function fileRow(f, k) {
    const tr = el('tr', 'clickable');
    tr.dataset.row = String(k);
    if (k === state.fileRow) tr.classList.add('active');
    tr.title = 'Narrow the call list to the records of this path';
    tr.appendChild(el('td', 'path', f.path));
    tr.appendChild(el('td', 'num', num(f.first)));
    tr.appendChild(el('td', 'num', num(f.last)));
    const named = el('td', 'names');
    for (const [name, count] of Object.entries(f.calls || {})) named.appendChild(el('span', 'nm', name + ' ×' + num(count)));
    tr.appendChild(named);
    for (const names of [f.access, f.share, f.disposition]) {
      const td = el('td', 'names');
      for (const name of names || []) td.appendChild(el('span', 'nm', name));
      tr.appendChild(td);
    }
    const inf = f.inferred || {};
    const handles = el('td', 'inferred mono');
    for (const h of inf.handles || []) handles.appendChild(el('span', 'nm', handleText(h)));
    tr.appendChild(handles);
    tr.appendChild(el('td', 'inferred num nowrap', inf.reads ? num(inf.reads) + ' · ' + num(inf.readBytes || 0) + ' B' : ''));
    tr.appendChild(el('td', 'inferred num nowrap', inf.writes ? num(inf.writes) + ' · ' + num(inf.writeBytes || 0) + ' B' : ''));
    tr.appendChild(el('td', 'inferred num', inf.queries ? num(inf.queries) : ''));
    const through = el('td', 'inferred names wide');
    for (const [name, count] of Object.entries(inf.calls || {})) through.appendChild(el('span', 'nm', name + ' ×' + num(count)));
    const masks = inf.masks || [];
    if (masks.length) {
      const line = el('span', 'sub', masks.length === 1 ? 'mask ' : 'masks ');
      for (const mask of masks.slice(0, 8)) line.appendChild(el('span', 'nm', mask));
      if (masks.length > 8) {
        const rest = el('span', 'nm', 'and ' + num(masks.length - 8) + ' more');
        rest.title = masks.slice(8).join('\n');
        line.appendChild(rest);
      }
      through.appendChild(line);
    }
    tr.appendChild(through);
    return tr;
  }

  // The files table shows the rows in steps, as a table of thousands of
  // rows takes the browser seconds to lay out; the find box narrows it.
  const FILE_STEP = 200;
  // `order`: the rows' indexes in the order shown (as written: first named
  // first, until a heading is clicked).
  const filesView = { query: '', limit: FILE_STEP, key: null, down: false, order: null };

  function fileSortValue(f, key) {
    const inf = f.inferred || {};
    switch (key) {
      case 'path': return String(f.path);
      case 'calls': return Object.values(f.calls || {}).reduce((a, v) => a + v, 0);
      case 'readBytes': return (inf.readBytes || 0) + (inf.reads || 0) / 1e9;
      case 'writeBytes': return (inf.writeBytes || 0) + (inf.writes || 0) / 1e9;
      case 'queries': return inf.queries || 0;
      default: return f[key] || 0;
    }
  }

  function sortFiles(key) {
    const rows = (run.files && run.files.rows) || [];
    if (filesView.key === key) filesView.down = !filesView.down;
    else { filesView.key = key; filesView.down = key !== 'path' && key !== 'first' && key !== 'last'; }
    const values = rows.map((f) => fileSortValue(f, key));
    const dir = filesView.down ? -1 : 1;
    filesView.order = rows.map((_, k) => k).sort((a, b) => {
      const x = values[a], y = values[b];
      const c = typeof x === 'number' ? x - y : x < y ? -1 : x > y ? 1 : 0;
      return c !== 0 ? c * dir : a - b;
    });
    for (const th of $('file-table').tHead.rows[1].cells) {
      const on = th.dataset.sort === key;
      th.classList.toggle('sorted-down', on && filesView.down);
      th.classList.toggle('sorted-up', on && !filesView.down);
    }
    filesView.limit = FILE_STEP;
    renderFileRows();
  }

  function renderFileRows() {
    const rows = (run.files && run.files.rows) || [];
    const q = filesView.query.toLowerCase();
    const body = document.createDocumentFragment();
    let matching = 0;
    for (let n = 0; n < rows.length; n++) {
      const k = filesView.order ? filesView.order[n] : n;
      if (q && !String(rows[k].path).toLowerCase().includes(q)) continue;
      if (matching < filesView.limit) body.appendChild(fileRow(rows[k], k));
      matching++;
    }
    if (!rows.length || !matching) {
      const tr = el('tr');
      const td = el('td', 'empty', rows.length ? 'No path holds this text.' : 'No open, create, attribute query or delete names a path in these records.');
      td.colSpan = 12;
      tr.appendChild(td);
      body.appendChild(tr);
    }
    $('file-table').tBodies[0].replaceChildren(body);
    const shown = Math.min(matching, filesView.limit);
    const status = $('files-shown');
    status.hidden = matching <= FILE_STEP && !q;
    $('files-shown-text').textContent = 'Showing ' + num(shown) + ' of ' + plural(matching, q ? 'matching path' : 'path', q ? 'matching paths' : 'paths') + '.';
    const moreButton = $('files-show-more');
    moreButton.hidden = shown >= matching;
    moreButton.textContent = 'Show ' + num(Math.min(1000, matching - shown)) + ' more';
  }

  function renderFiles() {
    const files = run.files || { rows: [], more: 0, unbound: [] };
    const rows = files.rows || [];
    $('files-caption').textContent = plural(rows.length + (files.more || 0), 'path', 'paths');
    renderFileRows();
    for (const th of $('file-table').tHead.rows[1].cells) {
      if (th.dataset.sort) th.addEventListener('click', () => sortFiles(th.dataset.sort));
    }
    $('files-show-more').addEventListener('click', () => {
      filesView.limit += 1000;
      renderFileRows();
    });
    $('path-find').addEventListener('input', () => {
      filesView.query = $('path-find').value;
      filesView.limit = FILE_STEP;
      renderFileRows();
    });
    const tbody = $('file-table').tBodies[0];
    tbody.addEventListener('click', (e) => {
      const tr = e.target.closest('tr');
      if (!tr || tr.dataset.row === undefined) return;
      const row = Number(tr.dataset.row);
      setFileRow(state.fileRow === row ? -1 : row);
    });
    if (files.more > 0) {
      const more = $('files-more');
      more.textContent = num(files.more) + ' more ' + (files.more === 1 ? 'path' : 'paths') + ' (the page lists the first ' + num(rows.length) + ').';
      more.hidden = false;
    }
    const unbound = files.unbound || [];
    const showUnbound = (count) => {
      const ub = document.createDocumentFragment();
      for (const u of unbound.slice(0, count)) {
        const tr = el('tr');
        tr.appendChild(el('td', 'mono inferred', handleText(u.handle)));
        tr.appendChild(el('td', 'num', num(u.first)));
        tr.appendChild(el('td', 'num', num(u.last)));
        tr.appendChild(el('td', 'names', countsText(u.calls)));
        ub.appendChild(tr);
      }
      $('unbound-table').tBodies[0].replaceChildren(ub);
      $('unbound-more').hidden = count >= unbound.length;
      $('unbound-more').textContent = 'Show all ' + num(unbound.length) + ' handles';
    };
    if (unbound.length) {
      showUnbound(FILE_STEP);
      $('unbound-more').addEventListener('click', () => showUnbound(unbound.length));
      $('unbound').hidden = false;
    }
  }

  // ---- header -----------------------------------------------------------

  function renderHeader() {
    const name = run.log && typeof run.log.name === 'string' ? run.log.name : 'log';
    document.title = name + ' · callsift';
    $('log-name').textContent = name;
    $('top-name').textContent = name;
    $('top-name').title = name;
    const facts = [sizeText(run.log ? run.log.size : null)];
    if (run.recordsRead !== undefined && run.recordsRead !== run.records) facts.push(plural(run.records, 'record', 'records') + ' in the report, of ' + num(run.recordsRead) + ' read');
    else facts.push(plural(run.records, 'record', 'records'));
    $('log-facts').textContent = facts.join(' · ');
    $('run-end').textContent = run.end || '';
    $('version').textContent = 'callsift ' + (run.version || '');
    const opts = $('options');
    for (const o of run.options || []) opts.appendChild(el('code', null, o));
    if (data.n < run.records) {
      const lo = $('left-out');
      lo.textContent = 'The call list leaves out ' + plural(run.records - data.n, 'record', 'records') + ': it holds the first ' + num(data.n) + ' of the ' + num(run.records) + ' the report holds (--html-records=0 writes them all). The shape, calls and files count every one.';
      lo.hidden = false;
    }
  }

  // ---- jumps and keys -----------------------------------------------------

  function refuseJump(why) {
    $('jump').setCustomValidity(why);
    $('jump').reportValidity();
  }

  function jump(textIn) {
    const t = textIn.trim().replace(/,/g, '');
    if (t === '' || !data.n) return;
    let i = -1;
    if (/^(0x|@)[0-9a-f]+$/i.test(t)) {
      const off = parseInt(t.replace(/^(0x|@)/i, ''), 16);
      // The record holding the offset, else the first that starts after it.
      let lo = 0, hi = data.n;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (data.offset[mid] + data.length[mid] <= off) lo = mid + 1; else hi = mid;
      }
      if (lo >= data.n) return refuseJump('Offset ' + offsetText(off) + ' lies past the records the list holds (the last starts at ' + offsetText(data.offset[data.n - 1]) + ').');
      i = lo;
    } else if (/^#?[0-9]+$/.test(t)) {
      const no = Number(t.replace('#', ''));
      let lo = 0, hi = data.n;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (data.recNo[mid] < no) lo = mid + 1; else hi = mid;
      }
      if (lo >= data.n) return refuseJump('Record ' + num(no) + ' is past the records the list holds (the last is #' + num(data.recNo[data.n - 1]) + ').');
      i = lo;
    } else {
      return refuseJump('Give a record number (1234) or an offset (0x1A2B).');
    }
    $('jump').setCustomValidity('');
    if (!rowTotal()) return;
    const r = Math.min(rowOfRecord(i), rowTotal() - 1);
    state.selected = r;
    state.detailOpen = true;
    list.reveal(r, true);
    list.render();
    showDetail();
    $('rows-scroll').focus({ preventScroll: true });
  }

  function onKey(e) {
    const t = e.target;
    const typing = t && (t.tagName === 'INPUT' || t.tagName === 'TEXTAREA' || t.isContentEditable);
    if (typing) {
      if (e.key === 'Escape') { e.preventDefault(); t.blur(); $('rows-scroll').focus({ preventScroll: true }); }
      return;
    }
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    const page = list.visibleRows();
    let r = state.selected;
    switch (e.key) {
      case '/': e.preventDefault(); $('filter').focus(); $('filter').select(); return;
      case 'j': case 'ArrowDown': r = r < 0 ? 0 : r + 1; break;
      case 'k': case 'ArrowUp': r = Math.max(0, r - 1); break;
      case 'PageDown': r = r + page; break;
      case 'PageUp': r = Math.max(0, r - page); break;
      case 'Home': r = 0; break;
      case 'End': r = rowTotal() - 1; break;
      case 'Enter': if (state.selected >= 0) { state.detailOpen = true; showDetail(); e.preventDefault(); } return;
      case 'Escape': state.detailOpen = false; showDetail(); return;
      default: return;
    }
    e.preventDefault();
    select(Math.min(r, rowTotal() - 1), false);
  }

  // ---- the script object --------------------------------------------------

  function setFilter(textIn) {
    clearTimeout(state.typing);
    const box = $('filter');
    box.value = String(textIn);
    return setFilterText(box.value);
  }

  function publish() {
    const copyCounts = (o) => Object.assign({}, o || {});
    const report = {
      get recordCount() { return data.n; },
      get logRecords() { return run.records; },
      get shownCount() { return state.shown.length; },
      line(i) {
        if (!Number.isInteger(i) || i < 0 || i >= data.n) throw new RangeError('line(' + i + '): the call list holds records 0 to ' + (data.n - 1));
        return line(i);
      },
      setFilter(textIn) { return setFilter(textIn === undefined || textIn === null ? '' : textIn); },
      files() {
        return ((run.files && run.files.rows) || []).map((f) => ({
          path: f.path, first: f.first, last: f.last, calls: copyCounts(f.calls),
          access: (f.access || []).slice(), share: (f.share || []).slice(), disposition: (f.disposition || []).slice(),
          inferred: {
            handles: ((f.inferred && f.inferred.handles) || []).slice(),
            reads: f.inferred ? f.inferred.reads : 0, readBytes: f.inferred ? f.inferred.readBytes : 0,
            writes: f.inferred ? f.inferred.writes : 0, writeBytes: f.inferred ? f.inferred.writeBytes : 0,
            queries: f.inferred ? f.inferred.queries : 0,
          },
        }));
      },
      buckets() {
        return ((run.buckets && run.buckets.list) || []).map((b) => ({ first: b.first, last: b.last, counts: copyCounts(b.counts) }));
      },
    };
    Object.defineProperty(window, 'callsiftReport', { value: Object.freeze(report), writable: false, configurable: false, enumerable: true });
  }

  // ---- start --------------------------------------------------------------

  async function start() {
    performance.mark('callsift-start');
    if (typeof DecompressionStream !== 'function') throw new Error('this browser has no DecompressionStream; open the page in a current browser');
    const runEl = $('callsift-run');
    if (!runEl) throw new Error('the page holds no run data');
    try {
      run = JSON.parse(runEl.textContent);
    } catch (err) {
      throw new Error('the run data is not JSON (' + err.message + ')');
    }
    if (!run || typeof run !== 'object' || run.format !== 1) throw new Error('the run data is of a format this page does not read');
    if (!Array.isArray(run.calls) || !Array.isArray(run.classes) || !run.classes.every((c) => typeof c === 'string')) {
      throw new Error('the run data has no calls or classes');
    }
    for (const c of run.calls) {
      if (!c || !Number.isInteger(c.ordinal) || c.ordinal < 1 || c.ordinal > 65535 || typeof c.name !== 'string' ||
          !Array.isArray(c.classes) || !c.classes.every((k) => typeof k === 'string')) {
        throw new Error('the run data has a damaged call');
      }
      callByOrdinal[c.ordinal] = c;
      if (c.ordinal > maxOrdinal) maxOrdinal = c.ordinal;
    }
    await loadRecords(run);
    performance.mark('callsift-indexed');
    renderHeader();
    list.init();
    strip.init();
    callTable.init();
    renderFiles();
    // On a big list, typing waits for a pause before the filter runs.
    $('filter').addEventListener('input', () => {
      clearTimeout(state.typing);
      if (data.n < 200000) setFilterText($('filter').value);
      else state.typing = setTimeout(() => setFilterText($('filter').value), 150);
    });
    $('fold').addEventListener('change', () => { state.fold = $('fold').checked; refreshList(); });
    $('jump-form').addEventListener('submit', (e) => { e.preventDefault(); jump($('jump').value); });
    $('jump').addEventListener('input', () => $('jump').setCustomValidity(''));
    $('range-clear').addEventListener('click', () => setRange(null));
    $('detail-copy').addEventListener('click', copyRecord);
    $('detail-close').addEventListener('click', () => { state.detailOpen = false; showDetail(); });
    document.addEventListener('keydown', onKey);
    state.terms = [];
    refreshList(-1);
    strip.draw();
    publish();
    performance.mark('callsift-ready');
    root.setAttribute('data-state', 'ready');
  }

  start().catch((err) => fail(err && err.message ? err.message : String(err)));
})();
