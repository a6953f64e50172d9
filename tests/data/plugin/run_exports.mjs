// Runs every exported function of a module (none takes parameters) in
// export order on one instance with the WebAssembly engine of Node.js, and
// prints one line per call: the results, or the trap's message. Numbers are
// printed as the bits of the double they are (NaN as "nan"), 64-bit
// integers as signed decimals.
import { readFileSync } from 'node:fs';

const module = new WebAssembly.Module(readFileSync(process.argv[2]));
const instance = new WebAssembly.Instance(module, {});
const view = new DataView(new ArrayBuffer(8));
function show(v) {
  if (typeof v === 'bigint') return `b:${v}`;
  if (Number.isNaN(v)) return 'nan';
  view.setFloat64(0, v);
  return `d:${view.getBigUint64(0).toString(16)}`;
}
for (const e of WebAssembly.Module.exports(module)) {
  if (e.kind !== 'function') continue;
  let line;
  try {
    const r = instance.exports[e.name]();
    line = r === undefined ? '' : (Array.isArray(r) ? r : [r]).map(show).join(',');
  } catch (err) {
    line = `trap: ${err.message}`;
  }
  console.log(`${e.name} => ${line}`);
}
