// The page of `callsift-diff -f html`: inflates the embedded operations
// (the lines of --format=json) and the report lines of the records they
// cover, and shows OLD and NEW side by side. Log text only ever reaches the
// document as text nodes.
'use strict';
(function () {
  const root = document.documentElement;
  const $ = (id) => document.getElementById(id);
  const MARK_OPEN = '\x01';
  const MARK_CLOSE = '\x02';
  // Beyond this height the rows' scroll is scaled, as browsers cap the
  // height of an element.
  const MOST_HEIGHT = 8000000;

  function el(tag, cls, text) {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined && text !== null) e.textContent = String(text);
    return e;
  }
  const groupFmt = new Intl.NumberFormat('en-US');
  const num = (n) => groupFmt.format(n);
  const plural = (n, one, many) => num(n) + ' ' + (n === 1 ? one : many);

  function fail(reason) {
    root.setAttribute('data-state', 'error');
    const box = $('error');
    box.textContent = 'This page could not be shown: ' + reason;
    box.hidden = false;
    $('diff-count').textContent = '';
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

  // The text of a stream's elements, in order: UTF-8 for the operations
  // (JSON), Latin-1 for the report lines, byte for byte.
  async function streamText(kind, encoding) {
    const elems = document.querySelectorAll('script.callsift-diff-' + kind);
    const parts = await Promise.all(Array.from(elems, (elem, k) => {
      let bytes;
      try {
        bytes = base64Bytes(elem.textContent.trim());
      } catch (err) {
        return Promise.reject(new Error('the ' + kind + ' of chunk ' + (k + 1) + ' are not base64'));
      }
      return inflate(bytes).catch(() => {
        throw new Error('the ' + kind + ' of chunk ' + (k + 1) + ' do not inflate: the page is damaged');
      });
    }));
    // A chunk may end inside a character; the decoder carries it over.
    const decoder = new TextDecoder(encoding);
    let text = '';
    for (let k = 0; k < parts.length; k++) text += decoder.decode(parts[k], { stream: k + 1 < parts.length });
    return text;
  }

  function splitLines(text) {
    if (text === '') return [];
    const lines = text.split('\n');
    if (lines[lines.length - 1] !== '') throw new Error('the last line of the page\'s data is not whole');
    lines.pop();
    return lines;
  }

  // ---- the rows ---------------------------------------------------------

  const data = {
    run: null,
    opLines: [],  // the JSON text of each operation
    ops: [],      // the operations parsed
    lines: [],    // the report lines
    runs: [],     // equal runs: {op, oi, ni, count, line, open}
    rows: [],
    diffStarts: [],  // the rows that start a run of differences
    current: -1,
  };

  const DIFF_KINDS = new Set(['change', 'delete', 'insert', 'repeat', 'repeat-head']);

  // The rows of the operations, equal runs folded but for the records of
  // context beside a difference, or opened.
  function buildRows() {
    const rows = [];
    const context = data.run.context;
    const push = (row) => { rows.push(row); };
    for (const item of data.items) {
      if (item.kind === 'equal-run') {
        const run = item;
        const head = run.atStart ? 0 : Math.min(context, run.count);
        const tail = run.atEnd ? 0 : Math.min(context, run.count - head);
        const hidden = run.count - head - tail;
        const eq = (j) => push({ kind: 'equal', oi: run.oi + j, ni: run.ni + j, o: run.line + 2 * j, n: run.line + 2 * j + 1 });
        if (run.open || hidden <= 1) {
          for (let j = 0; j < run.count; j++) eq(j);
          continue;
        }
        for (let j = 0; j < head; j++) eq(j);
        push({ kind: 'fold', run, oi: run.oi + head, ni: run.ni + head, count: hidden });
        for (let j = run.count - tail; j < run.count; j++) eq(j);
      } else {
        for (const row of item.rows) push(row);
      }
    }
    data.rows = rows;
    data.diffStarts = [];
    data.rowOfOld = new Map();  // deleted records' OLD index -> row
    data.rowOfNew = new Map();  // inserted records' NEW index -> row
    for (let r = 0; r < rows.length; r++) {
      const row = rows[r];
      if (DIFF_KINDS.has(row.kind) && (r === 0 || !DIFF_KINDS.has(rows[r - 1].kind))) data.diffStarts.push(r);
      if (row.kind === 'delete') data.rowOfOld.set(row.oi, r);
      if (row.kind === 'insert') data.rowOfNew.set(row.ni, r);
    }
  }

  // Reads the operations against the lines they cover, into items: equal
  // runs, and each other operation's rows.
  function readOps() {
    const items = [];
    let line = 0;
    let oi = 0, ni = 0;
    const take = (count) => {
      const at = line;
      line += count;
      if (line > data.lines.length) throw new Error('the page holds fewer record lines than its operations cover');
      return at;
    };
    for (let k = 0; k < data.ops.length; k++) {
      const op = data.ops[k];
      oi = op.old_index;
      ni = op.new_index;
      const moved = op.moved_to !== undefined || op.moved_from !== undefined;
      switch (op.op) {
        case 'equal':
          items.push({ kind: 'equal-run', op: k, oi, ni, count: op.count, line: take(2 * op.count), open: false, atStart: oi === 0 && ni === 0, atEnd: false });
          break;
        case 'change': {
          const at = take(2);
          items.push({ rows: [{ kind: 'change', op: k, oi, ni, o: at, n: at + 1 }] });
          break;
        }
        case 'delete':
          items.push({ rows: [{ kind: 'delete', op: k, oi, ni, o: take(1), moved, to: op.moved_to }] });
          break;
        case 'insert':
          items.push({ rows: [{ kind: 'insert', op: k, oi, ni, n: take(1), moved, from: op.moved_from }] });
          break;
        case 'repeat': {
          const length = op.length;
          const oldAt = op.old_times > 0 ? take(length) : -1;
          const newAt = op.new_times > 0 ? take(length) : -1;
          const rows = [{ kind: 'repeat-head', op: k, oi, ni, text: repeatText(op) }];
          for (let j = 0; j < length; j++) {
            rows.push({ kind: 'repeat', op: k, oi: oi + j, ni: ni + j, o: oldAt < 0 ? -1 : oldAt + j, n: newAt < 0 ? -1 : newAt + j, hasOld: oldAt >= 0, hasNew: newAt >= 0 });
          }
          items.push({ rows });
          break;
        }
        default:
          throw new Error('the page holds an operation "' + String(op.op) + '" it does not know');
      }
      if (op.window_cut) {
        items[items.length - 1].rows?.unshift({ kind: 'note', text: 'The records below could not be aligned within the window of ' + num(data.run.windowRecords) + ' records; they are shown as deleted and inserted up to where the logs are back in step.' });
      }
    }
    // Logs that agree have no operations written; records equal past the
    // last one written are a run of their own.
    if (line < data.lines.length) {
      const rest = data.lines.length - line;
      if (rest % 2 !== 0) throw new Error('the page\'s record lines do not pair up');
      const last = data.ops.length ? lastEnds() : [0, 0];
      items.push({ kind: 'equal-run', op: -1, oi: last[0], ni: last[1], count: rest / 2, line, open: false, atStart: last[0] === 0 && last[1] === 0, atEnd: false });
    }
    for (let i = items.length - 1; i >= 0; i--) {
      if (items[i].kind === 'equal-run') { items[i].atEnd = true; }
      break;
    }
    data.items = items;
  }

  // Where the last operation ends on each side.
  function lastEnds() {
    const op = data.ops[data.ops.length - 1];
    switch (op.op) {
      case 'equal': return [op.old_index + op.count, op.new_index + op.count];
      case 'change': return [op.old_index + 1, op.new_index + 1];
      case 'delete': return [op.old_index + 1, op.new_index];
      case 'insert': return [op.old_index, op.new_index + 1];
      default: return [op.old_index + op.length * op.old_times, op.new_index + op.length * op.new_times];
    }
  }

  function repeatText(op) {
    const block = plural(op.length, 'record', 'records');
    return 'a block of ' + block + ' repeated ' + num(op.old_times) + '× in OLD, ' + num(op.new_times) + '× in NEW' + (op.old_times === op.new_times ? '' : ' (' + (op.new_times > op.old_times ? '+' : '−') + num(Math.abs(op.new_times - op.old_times)) + ')');
  }

  // ---- drawing ------------------------------------------------------------

  const ROW = 18;
  let viewRows = 0;

  // A line with its marked arguments as highlighted spans, all text.
  function putLine(cell, text) {
    if (text.indexOf(MARK_OPEN) < 0) {
      cell.appendChild(document.createTextNode(text));
      return;
    }
    let at = 0;
    while (at < text.length) {
      const open = text.indexOf(MARK_OPEN, at);
      if (open < 0) { cell.appendChild(document.createTextNode(text.slice(at))); break; }
      if (open > at) cell.appendChild(document.createTextNode(text.slice(at, open)));
      let close = text.indexOf(MARK_CLOSE, open + 1);
      if (close < 0) close = text.length;
      cell.appendChild(el('span', 'hl', text.slice(open + 1, close)));
      at = close + 1;
    }
  }

  function sideCells(div, row, side) {
    const old = side === 'old';
    let lineAt = old ? row.o : row.n;
    // NEW's line of an equal record is left empty when it is OLD's.
    if (!old && row.kind === 'equal' && data.lines[lineAt] === '') lineAt = row.o;
    const has = lineAt !== undefined && lineAt >= 0;
    div.appendChild(el('span', 'rn', has ? num((old ? row.oi : row.ni) + 1) : ''));
    const cell = el('span', 'cell ' + side + (has ? '' : ' empty'));
    if (has) {
      if (row.moved) {
        const link = el('button', 'link', old ? 'moved to NEW ' + num(row.to + 1) : 'moved from OLD ' + num(row.from + 1));
        link.type = 'button';
        link.dataset.jump = old ? 'new:' + row.to : 'old:' + row.from;
        cell.appendChild(link);
        cell.appendChild(document.createTextNode(' '));
      }
      putLine(cell, data.lines[lineAt]);
      cell.title = data.lines[lineAt].replace(/[\x01\x02]/g, '');
    }
    div.appendChild(cell);
  }

  function rowElement(r) {
    const row = data.rows[r];
    const div = el('div', 'row ' + row.kind + (row.moved ? ' moved' : '') + (r === data.current ? ' current' : ''));
    div.dataset.row = r;
    div.dataset.kind = row.moved ? 'moved' : row.kind;
    if (row.kind === 'fold') {
      div.appendChild(el('span', 'wide', '⋯ ' + plural(row.count, 'equal record', 'equal records') + ' (OLD ' + num(row.oi + 1) + '–' + num(row.oi + row.count) + ', NEW ' + num(row.ni + 1) + '–' + num(row.ni + row.count) + '): click to show'));
      div.setAttribute('role', 'button');
      div.title = 'Show these records';
      return div;
    }
    if (row.kind === 'note' || row.kind === 'repeat-head') {
      div.appendChild(el('span', 'wide', row.text));
      return div;
    }
    sideCells(div, row, 'old');
    sideCells(div, row, 'new');
    return div;
  }

  function scale() {
    const total = data.rows.length * ROW;
    return total > MOST_HEIGHT ? MOST_HEIGHT / total : 1;
  }

  function firstShown() {
    const scroll = $('rows-scroll');
    const s = scale();
    if (s === 1) return Math.floor(scroll.scrollTop / ROW);
    const most = Math.max(1, scroll.scrollHeight - scroll.clientHeight);
    return Math.round(scroll.scrollTop / most * Math.max(0, data.rows.length - viewRows));
  }

  function draw() {
    const scroll = $('rows-scroll');
    viewRows = Math.ceil(scroll.clientHeight / ROW) + 1;
    $('rows-spacer').style.height = Math.round(data.rows.length * ROW * scale()) + 'px';
    const first = Math.min(firstShown(), Math.max(0, data.rows.length - viewRows + 1));
    const box = $('rows');
    box.style.top = (scale() === 1 ? first * ROW : scroll.scrollTop) + 'px';
    box.replaceChildren();
    const end = Math.min(data.rows.length, first + viewRows + 2);
    for (let r = first; r < end; r++) box.appendChild(rowElement(r));
    drawRuler();
  }

  const RULER_COLORS = { change: '#e0a419', delete: '#d6454f', insert: '#2f9e48', moved: '#8a5cc7', repeat: '#3f78cf', 'repeat-head': '#3f78cf' };

  function drawRuler() {
    const canvas = $('ruler');
    const height = canvas.clientHeight;
    if (canvas.height !== height) canvas.height = height;
    const ctx = canvas.getContext('2d');
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    const n = data.rows.length;
    if (n === 0) return;
    // A mark for each run of differences, at least two pixels high.
    for (const start of data.diffStarts) {
      let end = start;
      while (end < n && DIFF_KINDS.has(data.rows[end].kind)) end++;
      const row = data.rows[start];
      ctx.fillStyle = RULER_COLORS[row.moved ? 'moved' : row.kind];
      const y = Math.floor(start / n * height);
      ctx.fillRect(2, y, canvas.width - 4, Math.max(2, Math.ceil((end - start) / n * height)));
    }
    const first = firstShown();
    ctx.strokeStyle = 'rgba(31,95,191,0.8)';
    ctx.strokeRect(0.5, Math.floor(first / n * height) + 0.5, canvas.width - 1, Math.max(3, Math.round(viewRows / n * height)));
  }

  function updateCaption() {
    const held = data.diffStarts.length;
    $('diff-count').textContent = data.run.firstDifference === null ? 'the logs agree' : plural(held, 'difference', 'differences') + ' shown';
    $('rows-caption').textContent = plural(data.rows.length, 'row', 'rows');
  }

  // Shows row k near the top third of the rows, marked as the current one.
  function goTo(k) {
    if (!Number.isInteger(k) || k < 0 || k >= data.rows.length) return false;
    data.current = k;
    const scroll = $('rows-scroll');
    const s = scale();
    const lead = Math.floor(viewRows / 3);
    if (s === 1) {
      scroll.scrollTop = Math.max(0, (k - lead) * ROW);
    } else {
      const most = Math.max(1, scroll.scrollHeight - scroll.clientHeight);
      scroll.scrollTop = Math.max(0, (k - lead) / Math.max(1, data.rows.length - viewRows)) * most;
    }
    draw();
    return true;
  }

  function step(forward) {
    const starts = data.diffStarts;
    if (!starts.length) return false;
    const at = data.current;
    let target = -1;
    if (forward) {
      target = starts.find((r) => r > at);
    } else {
      for (let i = starts.length - 1; i >= 0; i--) if (starts[i] < at) { target = starts[i]; break; }
    }
    if (target === undefined || target < 0) return false;
    // The rows come into the window when they are out of it.
    const pane = $('rows-scroll').getBoundingClientRect();
    if (pane.top < 0 || pane.bottom > window.innerHeight) $('records').scrollIntoView({ block: 'start' });
    return goTo(target);
  }

  function openFold(run) {
    run.open = true;
    const firstRow = data.rows.findIndex((row) => row.kind === 'fold' && row.run === run);
    buildRows();
    updateCaption();
    if (data.current > firstRow && firstRow >= 0) data.current += run.count - 1;
    draw();
  }

  function onRowsClick(e) {
    const link = e.target.closest('button.link');
    if (link) {
      const [side, index] = link.dataset.jump.split(':');
      const r = (side === 'new' ? data.rowOfNew : data.rowOfOld).get(Number(index));
      if (r !== undefined) goTo(r);
      return;
    }
    const rowEl = e.target.closest('.row');
    if (!rowEl) return;
    const row = data.rows[Number(rowEl.dataset.row)];
    if (row && row.kind === 'fold') openFold(row.run);
  }

  function onRulerClick(e) {
    const canvas = $('ruler');
    const y = e.clientY - canvas.getBoundingClientRect().top;
    const k = Math.max(0, Math.floor((y / canvas.clientHeight) * data.rows.length));
    // The difference nearest the place clicked, else the row there.
    let best = -1;
    for (const r of data.diffStarts) if (best < 0 || Math.abs(r - k) < Math.abs(best - k)) best = r;
    goTo(best >= 0 && Math.abs(best - k) <= Math.max(3, data.rows.length / canvas.clientHeight * 4) ? best : Math.min(k, data.rows.length - 1));
  }

  function onKey(e) {
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    const tag = e.target && e.target.tagName;
    if (tag === 'INPUT' || tag === 'TEXTAREA') return;
    if (e.key === 'n') { step(true); e.preventDefault(); }
    if (e.key === 'p') { step(false); e.preventDefault(); }
  }

  // ---- the header ---------------------------------------------------------

  function sizeText(bytes) {
    if (bytes === null || bytes === undefined) return 'size unknown (read from a pipe)';
    return plural(bytes, 'byte', 'bytes');
  }

  function renderHeader() {
    const run = data.run;
    const name = (n) => (n === '-' ? '(standard input)' : n);
    $('old-name').textContent = name(run.old.name);
    $('new-name').textContent = name(run.new.name);
    $('old-facts').textContent = sizeText(run.old.size) + ', ' + plural(run.old.records, 'record', 'records') + ' compared';
    $('new-facts').textContent = sizeText(run.new.size) + ', ' + plural(run.new.records, 'record', 'records') + ' compared';
    $('first-difference').textContent = run.firstDifference === null ? 'the logs agree' : run.firstDifference;
    $('version').textContent = 'callsift-diff ' + run.version;
    const opts = $('options');
    for (const o of run.options) opts.appendChild(el('code', null, o));
    document.title = 'callsift-diff ' + name(run.old.name) + ' ' + name(run.new.name);
    const left = run.leftOut;
    if (left.old > 0 || left.new > 0) {
      const box = $('left-out');
      box.textContent = 'The rows hold the lines of the first ' + plural(run.lines, 'record', 'records') + ' of both logs together (--html-records=' + run.linesBound + '); left out: ' + plural(left.old, 'record', 'records') + ' of OLD and ' + plural(left.new, 'record', 'records') + ' of NEW, with ' + plural(left.differences, 'more difference', 'more differences') + '. A larger --html-records, or 0, holds more.';
      box.hidden = false;
    }
    if (run.stat !== '') {
      $('stat').textContent = run.stat;
      $('stat-section').hidden = false;
    }
  }

  // ---- start --------------------------------------------------------------

  function publish() {
    const api = {
      ops: () => data.opLines.map((t) => JSON.parse(t)),
      firstDifference: data.run.firstDifference,
      get rowCount() { return data.rows.length; },
      // The row that goTo, n, p or the ruler went to last; -1 for none.
      get current() { return data.current; },
      goTo,
      next: () => step(true),
      previous: () => step(false),
      // What row k shows: its kind and, for a record, its index on each side.
      row: (k) => {
        const row = data.rows[k];
        if (!row) return null;
        return Object.freeze({ kind: row.kind, moved: !!row.moved, oldIndex: row.o >= 0 ? row.oi : null, newIndex: row.n >= 0 ? row.ni : null });
      },
      openAll: () => { for (const item of data.items) if (item.kind === 'equal-run') item.open = true; buildRows(); updateCaption(); draw(); return data.rows.length; },
    };
    Object.defineProperty(window, 'callsiftDiff', { value: Object.freeze(api), writable: false, configurable: false, enumerable: true });
  }

  async function start() {
    if (typeof DecompressionStream !== 'function') throw new Error('this browser has no DecompressionStream; open the page in a current browser');
    const runEl = $('callsift-diff-run');
    if (!runEl) throw new Error('the page holds no comparison');
    data.run = JSON.parse(runEl.textContent);
    renderHeader();
    const [opsText, linesText] = await Promise.all([streamText('ops', 'utf-8'), streamText('lines', 'latin1')]);
    performance.mark('callsift-diff-inflated');
    data.opLines = splitLines(opsText);
    data.ops = data.opLines.map((t) => JSON.parse(t));
    data.lines = splitLines(linesText);
    readOps();
    buildRows();
    performance.mark('callsift-diff-rows');
    updateCaption();
    publish();
    const scroll = $('rows-scroll');
    let queued = false;
    scroll.addEventListener('scroll', () => {
      if (queued) return;
      queued = true;
      requestAnimationFrame(() => { queued = false; draw(); });
    });
    window.addEventListener('resize', draw);
    $('rows').addEventListener('click', onRowsClick);
    $('ruler').addEventListener('click', onRulerClick);
    $('next').addEventListener('click', () => step(true));
    $('prev').addEventListener('click', () => step(false));
    document.addEventListener('keydown', onKey);
    draw();
    if (data.diffStarts.length) goTo(data.diffStarts[0]);
    root.setAttribute('data-state', 'ready');
  }

  start().catch((err) => fail(err && err.message ? err.message : String(err)));
})();
