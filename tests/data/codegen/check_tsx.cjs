#!/usr/bin/env node
// Reads generated React files with Debian's TypeScript (node-typescript):
//   node check_tsx.cjs FOLDER
// Every *.tsx file must parse as TSX without a syntactic diagnostic; every
// *.check.tsx file is also type-checked, strictly, as `tsc --noEmit --jsx
// react-jsx` would, against the JSX runtime stub beside this script. Prints
// one line per problem and "N files read"; exits 1 on any problem.

"use strict";
const fs = require("fs");
const path = require("path");
const ts = require("/usr/share/nodejs/typescript");

const folder = process.argv[2];
const stub = path.join(__dirname, "tsx_stub");
const problems = [];
const checked = [];
let count = 0;

function where(file, start) {
  const { line, character } = file.getLineAndCharacterOfPosition(start);
  return `${path.basename(file.fileName)}:${line + 1}:${character + 1}`;
}

for (const name of fs.readdirSync(folder).sort()) {
  if (!name.endsWith(".tsx")) continue;
  const full = path.join(folder, name);
  const source = ts.createSourceFile(full, fs.readFileSync(full, "utf8"), ts.ScriptTarget.ES2020, true, ts.ScriptKind.TSX);
  for (const d of source.parseDiagnostics) problems.push(`${where(source, d.start)}: ${ts.flattenDiagnosticMessageText(d.messageText, " ")}`);
  if (name.endsWith(".check.tsx")) checked.push(full);
  ++count;
}

if (checked.length) {
  const options = {
    noEmit: true,
    strict: true,
    jsx: ts.JsxEmit.ReactJSX,
    target: ts.ScriptTarget.ES2020,
    module: ts.ModuleKind.ESNext,
    moduleResolution: ts.ModuleResolutionKind.NodeJs,
    baseUrl: folder,
    paths: { "react/jsx-runtime": [path.join(stub, "jsx-runtime.d.ts")] },
    types: [],
    noLib: false,
    skipLibCheck: true,
  };
  const program = ts.createProgram([...checked, path.join(stub, "globals.d.ts")], options);
  for (const d of ts.getPreEmitDiagnostics(program)) {
    const at = d.file ? where(d.file, d.start) : "(program)";
    problems.push(`${at}: TS${d.code} ${ts.flattenDiagnosticMessageText(d.messageText, " ")}`);
  }
}

for (const p of problems) console.log(p);
console.log(`${count} files read, ${checked.length} type-checked`);
process.exit(problems.length || count === 0 ? 1 : 0);
