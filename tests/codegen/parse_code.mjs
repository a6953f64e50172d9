// Parses generated code with tree-sitter grammars, as an editor would:
//   node parse_code.mjs FOLDER
// *.swift is SwiftUI view code, put in a view's body; *.kt is Compose code,
// put in a composable function; *.react.jsx is element markup, put in a
// TSX fragment; *.leptos.rs is markup, put in a view! macro. Whole files
// of component code end in .def.swift, .def.kt, .def.tsx and .def.rs; a
// component's use (or plain view code) in .use.swift, .use.kt, .use.tsx
// and .use.rs, put where the fragments above go. A file whose
// tree holds an ERROR or MISSING node is reported with the first such
// node. Prints one line per problem and "N files parsed"; exits 1 on any
// problem. The swift grammar keeps the process alive, so it exits itself.

import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const Parser = require("web-tree-sitter");

const wrappers = [
  { suffix: ".def.swift", grammar: "swift", before: "import SwiftUI\n", after: "" },
  { suffix: ".def.kt", grammar: "kotlin", before: "", after: "" },
  { suffix: ".def.tsx", grammar: "tsx", before: "", after: "" },
  { suffix: ".def.rs", grammar: "rust", before: "", after: "" },
  { suffix: ".use.swift", grammar: "swift", before: "import SwiftUI\nstruct V: View {\n    var body: some View {\n", after: "    }\n}\n" },
  { suffix: ".use.kt", grammar: "kotlin", before: "@Composable\nfun V() {\n", after: "}\n" },
  { suffix: ".use.tsx", grammar: "tsx", before: "const v = (\n<>\n", after: "</>\n);\n" },
  { suffix: ".use.rs", grammar: "rust", before: "fn v() -> impl IntoView {\n    view! {\n", after: "    }\n}\n" },
  { suffix: ".swift", grammar: "swift", before: "import SwiftUI\nstruct V: View {\n    var body: some View {\n", after: "    }\n}\n" },
  { suffix: ".kt", grammar: "kotlin", before: "@Composable\nfun V() {\n", after: "}\n" },
  { suffix: ".react.jsx", grammar: "tsx", before: "const v = (\n<>\n", after: "</>\n);\n" },
  { suffix: ".leptos.rs", grammar: "rust", before: "fn v() -> impl IntoView {\n    view! {\n", after: "    }\n}\n" },
];

function firstBad(node) {
  const stack = [node];
  while (stack.length) {
    const n = stack.pop();
    if (n.type === "ERROR" || n.isMissing()) return n;
    if (n.hasError()) for (let i = n.childCount - 1; i >= 0; --i) stack.push(n.child(i));
  }
  return null;
}

async function main() {
  const folder = process.argv[2];
  await Parser.init();
  const wasm = path.join(path.dirname(require.resolve("tree-sitter-wasms/package.json")), "out");
  const languages = {};
  for (const w of wrappers) languages[w.grammar] ??= await Parser.Language.load(path.join(wasm, `tree-sitter-${w.grammar}.wasm`));
  const parser = new Parser();
  const problems = [];
  let count = 0;
  for (const file of fs.readdirSync(folder).sort()) {
    const w = wrappers.find((x) => file.endsWith(x.suffix));
    if (!w) continue;
    parser.setLanguage(languages[w.grammar]);
    const text = w.before + fs.readFileSync(path.join(folder, file), "utf8") + w.after;
    const tree = parser.parse(text);
    const bad = firstBad(tree.rootNode);
    if (bad) {
      const line = bad.startPosition.row - w.before.split("\n").length + 2;
      problems.push(`${file}: ${bad.isMissing() ? "MISSING " + bad.type : "ERROR"} at line ${line}: ${JSON.stringify(text.slice(bad.startIndex, bad.startIndex + 60))}`);
    }
    tree.delete();
    ++count;
  }
  for (const p of problems) console.log(p);
  console.log(`${count} files parsed`);
  process.exit(problems.length || count === 0 ? 1 : 0);
}

main().catch((e) => {
  console.log(String(e && e.stack || e));
  process.exit(2);
});
