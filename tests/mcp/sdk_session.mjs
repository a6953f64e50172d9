// An MCP session through the real client library: starts
// `sketvane-cli mcp` (headless, or attached with --attach PORT) over its
// standard input and output and checks what an agent relies on. Run from
// the folder that holds node_modules (ES modules do not read NODE_PATH):
//   node sdk_session.mjs <sketvane-cli> <scratch folder> [--attach PORT]
// Prints the round trip of ping and tools/list; exits non-zero on the first
// broken expectation.

import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, rmSync, symlinkSync, utimesSync, writeFileSync } from "node:fs";
import { dirname, join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { performance } from "node:perf_hooks";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { EmptyResultSchema, ErrorCode, McpError } from "@modelcontextprotocol/sdk/types.js";

const [cli, scratch, ...rest] = process.argv.slice(2);
const attach = rest[0] === "--attach" ? rest[1] : undefined;
mkdirSync(scratch, { recursive: true });
rmSync(join(scratch, "mcp-status"), { force: true });

function check(ok, what) {
  if (!ok) {
    console.error(`sdk session: ${what}`);
    process.exit(1);
  }
}

async function rejects(promise, code, what) {
  try {
    await promise;
  } catch (e) {
    check(e instanceof McpError && e.code === code, `${what}: got ${e}`);
    return;
  }
  check(false, `${what}: no error`);
}

// The server's exit status, written by a subshell of the shell that starts
// it. The transport's close ends the server's input and, when the process it
// started has not ended within two seconds (a busy machine), signals that
// process: the status is written by a process it does not signal, so a
// server that ends slowly still gets its status taken.
const statusFile = join(scratch, "mcp-status");
const args = ["mcp", ...(attach ? ["--attach", attach] : [])];
const transport = new StdioClientTransport({
  command: "/bin/sh",
  args: ["-c", '("$0" "$@"; echo $? > "$SKETVANE_MCP_STATUS"); :', cli, ...args],
  // The transport passes only a few variables unless given them all.
  env: { ...process.env, SKETVANE_MCP_STATUS: statusFile },
  stderr: "inherit",
});
const client = new Client({ name: "sketvane-tests", version: "1.0.0" });
await client.connect(transport);

const version = client.getServerVersion();
check(version?.name === "sketvane" && version?.version === "0.6.3", `server info ${JSON.stringify(version)}`);
const backend = attach ? `attached to the tallowbay UI app at 127.0.0.1:${Number(attach)}` : "headless (in-process engine session; no window)";
check(client.getInstructions()?.endsWith(` Backend: ${backend}.`), `instructions ${client.getInstructions()}`);
check(client.getServerCapabilities()?.tools !== undefined, "tools capability");

const { tools } = await client.listTools();
check(tools.length === 18, `${tools.length} tools`);
check(tools[0].name === "list_commands" && tools[17].name === "inspect_ui", "tool order");
writeFileSync(join(scratch, "schemas.json"), JSON.stringify(tools.map((t) => t.inputSchema)));
const validated = spawnSync("python3", ["-c", `
import json, sys
from jsonschema import Draft202012Validator, Draft7Validator
for schema in json.load(open(sys.argv[1])):
    Draft202012Validator.check_schema(schema)
    Draft7Validator.check_schema(schema)
`, join(scratch, "schemas.json")], { encoding: "utf8" });
check(validated.status === 0, `input schemas against the meta-schemas: ${validated.stderr}`);

check(JSON.stringify(await client.ping()) === "{}", "ping");
await rejects(client.request({ method: "no/such" }, EmptyResultSchema), ErrorCode.MethodNotFound, "unknown method");
await rejects(client.callTool({ name: "no_such_tool", arguments: {} }), ErrorCode.InvalidParams, "unknown tool");

// A call that changes the document: open a file that `run` made, then look
// at it.
writeFileSync(join(scratch, "card.jsonl"),
              '{"command":"node.create","params":{"type":"rectangle","name":"Card","width":40,"height":30}}\n');
const made = spawnSync(cli, ["run", "card.jsonl", "--out", "card.sketvane"], { cwd: scratch, encoding: "utf8" });
check(made.status === 0, `making the file: ${made.stderr}`);
const opened = await client.callTool({ name: "open_file", arguments: { path: join(scratch, "card.sketvane") } });
check(!opened.isError, `open_file: ${JSON.stringify(opened)}`);
const summary = JSON.parse(opened.content[0].text);
check(JSON.stringify(summary.document).includes('"Card"'), "the opened document holds the card");
check(summary.alreadyOpen === undefined, `a fresh open reads as one: ${opened.content[0].text}`);
const ui = await client.callTool({ name: "inspect_ui", arguments: {} });
check(!ui.isError, `inspect_ui: ${JSON.stringify(ui)}`);
// The same file again: its tab is shown, and the answer says that nothing
// was read.
const reopened = await client.callTool({ name: "open_file", arguments: { path: join(scratch, "card.sketvane") } });
const again = JSON.parse(reopened.content[0].text);
check(!reopened.isError && again.alreadyOpen?.unsaved === false && Number.isInteger(again.alreadyOpen?.index),
      `open_file of an open file: ${reopened.content[0].text}`);
// However the path spells it, the same file finds the same tab: through
// "..", through a link and (against the headless server, which shares this
// process's working folder) relative to it.
mkdirSync(join(scratch, "sub"), { recursive: true });
rmSync(join(scratch, "card-link.sketvane"), { force: true });
symlinkSync("card.sketvane", join(scratch, "card-link.sketvane"));
const spellings = [join(scratch, "sub", "..", "card.sketvane"), join(scratch, "card-link.sketvane")];
if (!attach) spellings.push(relative(process.cwd(), join(scratch, "card.sketvane")));
for (const spelling of spellings) {
  const r = await client.callTool({ name: "open_file", arguments: { path: spelling } });
  const answer = JSON.parse(r.content[0].text);
  check(!r.isError && answer.alreadyOpen?.index === again.alreadyOpen.index,
        `open_file of ${spelling} finds the open tab: ${r.content[0].text}`);
}

// Another program and the open tab: a file only touched (same bytes, a new
// time) saves; once another run of the program has written the file, the
// save is refused, says why, and leaves that run's design in the file.
const touchedAt = new Date(Date.now() + 5000);
utimesSync(join(scratch, "card.sketvane"), touchedAt, touchedAt);
const touchedSave = await client.callTool({ name: "save_file", arguments: {} });
check(!touchedSave.isError, `save_file of a touched file: ${JSON.stringify(touchedSave)}`);
writeFileSync(join(scratch, "other.jsonl"),
              '{"command":"node.create","params":{"type":"rectangle","name":"Outside","width":5,"height":5}}\n');
const outside = spawnSync(cli, ["run", "other.jsonl", "--out", "card.sketvane"], { cwd: scratch, encoding: "utf8" });
check(outside.status === 0, `writing the file from outside: ${outside.stderr}`);
const refused = await client.callTool({ name: "save_file", arguments: {} });
check(refused.isError && refused.content[0].text.includes("was changed by another program since it was opened or saved here"),
      `save_file over another program's change: ${JSON.stringify(refused)}`);
const kept = spawnSync(cli, ["convert", "card.sketvane", "kept.json"], { cwd: scratch, encoding: "utf8" });
check(kept.status === 0 && readFileSync(join(scratch, "kept.json"), "utf8").includes('"Outside"'),
      `the other program's design stays in the file: ${kept.stderr}`);

// A screen as an agent builds it: a phone frame with auto layout and a
// button, through the layer and property tools with their shorthands.
const callOk = async (name, args) => {
  const r = await client.callTool({ name, arguments: args });
  check(!r.isError, `${name} ${JSON.stringify(args)}: ${JSON.stringify(r)}`);
  return r;
};
const json = async (name, args) => JSON.parse((await callOk(name, args)).content[0].text);
const phone = await json("create_node", {
  type: "frame", name: "Phone", x: 0, y: 0, width: 393, height: 852,
  props: { fills: [{ type: "solid", color: "#ffffff" }] },
});
check(Number.isInteger(phone.id) && phone.node.name === "Phone", `create_node answer ${JSON.stringify(phone)}`);
const laidOut = await json("set_properties", {
  ids: [phone.id], props: { layout: "vertical", padding: [64, 24, 32, 24], gap: 16 },
});
check(laidOut.ok === true && laidOut.nodes.length === 1, `set_properties answer ${JSON.stringify(laidOut)}`);
const button = await json("create_node", {
  type: "frame", name: "Button", parent: phone.id, width: 200, height: 48,
  props: { fills: [{ type: "linearGradient", stops: ["#3B5BDB", "#7048E8"] }], cornerRadius: 12 },
});
const label = await json("create_node", { type: "text", name: "Label", parent: button.id, text: "Continue" });
check(Number.isInteger(label.id), `text layer ${JSON.stringify(label)}`);
const buttonNode = await json("get_node", { id: button.id, depth: 1 });
check(JSON.stringify(buttonNode).includes('"gradient"'), `the button's fill is a gradient: ${JSON.stringify(buttonNode)}`);
await json("select", { ids: [button.id] });

// Three edits in one batch, undone in one step.
const before = JSON.stringify(await json("get_node", { id: phone.id, depth: 2 }));
const steps = await json("batch", {
  label: "Style the button",
  commands: [
    { command: "node.set", params: { ids: [button.id], props: { opacity: 0.5 } } },
    { command: "node.set", params: { ids: [button.id], props: { name: "Primary" } } },
    { command: "node.set", params: { ids: [phone.id], props: { fills: [{ type: "solid", color: "#eeeeee" }] } } },
  ],
});
check(Array.isArray(steps) && steps.length === 3, `batch answer ${JSON.stringify(steps)}`);
check(JSON.stringify(await json("get_node", { id: phone.id, depth: 2 })) !== before, "the batch changed the frame");
await callOk("undo", {});
check(JSON.stringify(await json("get_node", { id: phone.id, depth: 2 })) === before, "one undo took the batch back");

// A batch whose second step fails: the answer is that step's own error, the
// same text as the step run alone gives, and neither the document nor a
// file written before the batch keeps anything of the first step.
const savedPath = join(scratch, "batch-before.sketvane");
await callOk("save_file", { path: savedPath });
const savedBytes = readFileSync(savedPath);
const documentBefore = (await callOk("inspect_document", {})).content[0].text;
const failingStep = { command: "node.set", params: { ids: [987654], props: { opacity: 0.5 } } };
const alone = await client.callTool({ name: "run_command", arguments: failingStep });
check(alone.isError, `the failing step alone: ${JSON.stringify(alone)}`);
const failed = await client.callTool({
  name: "batch",
  arguments: { commands: [{ command: "node.create", params: { type: "rectangle", name: "Rolled back" } }, failingStep] },
});
check(failed.isError && failed.content[0].text === alone.content[0].text,
      `a failing batch answers its step's own error: ${JSON.stringify(failed)} against ${JSON.stringify(alone)}`);
check((await callOk("inspect_document", {})).content[0].text === documentBefore, "the failing batch left the document as it was");
check(readFileSync(savedPath).equals(savedBytes), "the failing batch left the saved file as it was");

// A screenshot of the frame: a PNG of the frame's size at the scale asked.
const shot = await callOk("screenshot", { ids: [phone.id], scale: 0.5 });
check(shot.content[0].type === "image" && shot.content[0].mimeType === "image/png", "screenshot is an image");
const facts = JSON.parse(shot.content[1].text);
check(facts.width === 197 && facts.height === 426 && facts.source === "layers", `screenshot facts ${shot.content[1].text}`);
const png = Buffer.from(shot.content[0].data, "base64");
check(png.readUInt32BE(16) === 197 && png.readUInt32BE(20) === 426, "the PNG header has the size");
writeFileSync(join(scratch, "shot.png"), png);
const pngcheck = spawnSync("pngcheck", [join(scratch, "shot.png")], { encoding: "utf8" });
check(pngcheck.status === 0, `pngcheck: ${pngcheck.stdout}${pngcheck.stderr}`);

// SVG and PDF exports, checked by the tools users check them with.
const svg = await callOk("export", { ids: [phone.id], format: "SVG" });
writeFileSync(join(scratch, "phone.svg"), svg.content[0].text);
const rsvg = spawnSync("rsvg-convert", ["-o", join(scratch, "phone-svg.png"), join(scratch, "phone.svg")], { encoding: "utf8" });
check(rsvg.status === 0, `rsvg-convert: ${rsvg.stderr}`);
const pdf = await json("export", { ids: [phone.id], format: "pdf" });
check(pdf.format === "pdf" && pdf.bytes > 0, `pdf answer ${pdf.format} ${pdf.bytes}`);
writeFileSync(join(scratch, "phone.pdf"), Buffer.from(pdf.data, "base64"));
const qpdf = spawnSync("qpdf", ["--check", join(scratch, "phone.pdf")], { encoding: "utf8" });
check(qpdf.status === 0, `qpdf --check: ${qpdf.stdout}${qpdf.stderr}`);

// Every resource and every prompt.
const { resources } = await client.listResources();
check(resources.map((r) => r.uri).join() === "sketvane://document,sketvane://commands", "resources/list");
const { resourceTemplates } = await client.listResourceTemplates();
check(resourceTemplates.length === 2, "resources/templates/list");
for (const uri of ["sketvane://document", "sketvane://commands", `sketvane://node/${phone.id}`,
                   "sketvane://command/layout.add"]) {
  const read = await client.readResource({ uri });
  check(read.contents.length === 1 && read.contents[0].uri === uri, `resources/read ${uri}`);
  JSON.parse(read.contents[0].text);
}
const layoutAdd = JSON.parse((await client.readResource({ uri: "sketvane://command/layout.add" })).contents[0].text);
check(layoutAdd.shortcut === "Shift+A", `layout.add ${JSON.stringify(layoutAdd)}`);
await rejects(client.readResource({ uri: "sketvane://node/999999" }), -32002, "a layer that does not exist");
const { prompts } = await client.listPrompts();
check(prompts.map((p) => p.name).join() === "mobile_screen,design_system,landing_page,prototype_flow", "prompts/list");
const prompted = await client.getPrompt({ name: "mobile_screen", arguments: { screen: "login" } });
check(prompted.messages[0].content.text.startsWith("Design a login screen for a mobile app"), "mobile_screen");
for (const [name, args] of [["design_system", {}], ["landing_page", { product: "tea" }], ["prototype_flow", {}]]) {
  const got = await client.getPrompt({ name, arguments: args });
  check(got.messages.length === 1 && got.messages[0].role === "user", `prompts/get ${name}`);
}
await rejects(client.getPrompt({ name: "mobile_screen", arguments: {} }), ErrorCode.InvalidParams, "a missing argument");

// The final layer tree as inspect_document gives it, for comparing the
// headless and the attached runs.
const tree = await json("inspect_document", { depth: 8 });
const layers = (nodes) => (nodes ?? []).map((n) => ({
  id: n.id, name: n.name, type: n.type, width: n.width, height: n.height, fills: n.fills, children: layers(n.children),
}));
const page = (tree.pages ?? []).find((p) => p.id === tree.currentPage) ?? (tree.pages ?? [])[0];
writeFileSync(join(scratch, "final-tree.json"), JSON.stringify(layers(page?.children), null, 2));

// An agent lists a file's shared styles: the same array as a script run
// on that file gets.
writeFileSync(join(scratch, "styles.jsonl"), [
  '{"command":"node.create","params":{"type":"rectangle","name":"Swatch","width":40,"height":40,"props":{"fills":"#3366FF"}}}',
  '{"command":"variable.createCollection","params":{"name":"Theme"}}',
  '{"command":"variable.create","params":{"collection":"Theme","name":"ink","type":"color","value":"#112233"}}',
  '{"command":"style.create","params":{"type":"paint","name":"Brand/Blue","from":2}}',
  '{"command":"style.create","params":{"type":"grid","name":"Columns","value":[{"kind":"columns","count":4}]}}',
  '{"command":"style.bind","params":{"style":"Brand/Blue","field":"fill","variable":"ink"}}',
  "",
].join("\n"));
const styled = spawnSync(cli, ["run", "styles.jsonl", "--out", "styles.sketvane"], { cwd: scratch, encoding: "utf8" });
check(styled.status === 0, `making the styled file: ${styled.stderr}`);
writeFileSync(join(scratch, "list.jsonl"), '{"command":"style.list"}\n');
const scripted = spawnSync(cli, ["run", "list.jsonl", "--in", "styles.sketvane"], { cwd: scratch, encoding: "utf8" });
check(scripted.status === 0, `listing the styles in a script: ${scripted.stderr}`);
const scriptStyles = JSON.parse(scripted.stdout.trim()).result;
check(Array.isArray(scriptStyles) && scriptStyles.length === 2 && "bound" in scriptStyles[0],
      `the script's styles ${scripted.stdout}`);
await callOk("open_file", { path: join(scratch, "styles.sketvane") });
const agentStyles = await json("run_command", { command: "style.list" });
check(JSON.stringify(agentStyles) === JSON.stringify(scriptStyles),
      `run_command style.list ${JSON.stringify(agentStyles)}, the script ${JSON.stringify(scriptStyles)}`);

// A plugin widget as an agent clicks it, in a new file: the counter
// widget (tests/data/plugins/counter_widget.wat, beside this script) stays
// selected once placed, and its 12-point corner puts the frame's
// corner-radius handle where its "+" layer starts. A pointer click there,
// at the layer's top-left as get_node reports it, and one in its middle
// each run the plugin, whose redraw shows the count, and the frame's
// corner stays as it was; a click on the widget's background runs nothing.
{
  const wasm = join(scratch, "counter_widget.wasm");
  const source = join(dirname(fileURLToPath(import.meta.url)), "counter_widget.wat");
  const compiled = spawnSync("wat2wasm", [source, "-o", wasm], { encoding: "utf8" });
  check(compiled.status === 0, `compiling the counter widget: ${compiled.error ?? compiled.stderr}`);
  await callOk("run_command", { command: "file.new" });
  await callOk("run_command", {
    command: "plugin.import",
    params: {
      manifest: { id: "counter", name: "Counter", main: "plugin.wasm", api: 3, widget: true },
      wasm: readFileSync(wasm).toString("base64"),
    },
  });
  const placed = await json("run_command", { command: "widget.insert", params: { plugin: "counter", x: 40, y: 40 } });
  const drawn = async () => {
    const frame = await json("get_node", { id: placed.id, depth: 1 });
    const layer = (name) => (frame.children ?? []).find((c) => c.name === name);
    return { radius: frame.cornerRadius, count: layer("Count")?.characters, plus: layer("Plus")?.absoluteBounds };
  };
  const start = await drawn();
  check(start.count === "0" && start.radius === 12 && start.plus, `the placed widget ${JSON.stringify(start)}`);
  const clicks = [
    { at: [start.plus.x, start.plus.y], count: "1", what: "the corner of the +" },
    { at: [start.plus.x + start.plus.width / 2, start.plus.y + start.plus.height / 2], count: "2", what: "the + itself" },
    { at: [40 + 150, 40 + 8], count: "2", what: "the widget's background" },
  ];
  for (const { at, count, what } of clicks) {
    const clicked = await json("pointer", { x: at[0], y: at[1] });
    check(JSON.stringify(clicked.selection) === JSON.stringify([placed.id]), `${what}: ${JSON.stringify(clicked)}`);
    const now = await drawn();
    check(now.count === count && now.radius === 12, `a click on ${what}: ${JSON.stringify(now)}`);
  }
}

// The pen as a user works it: two clicks draw a path, Escape ends it, and
// the next click begins a new one. (The editor's own Escape is its shortcut
// dispatcher's, tested with the editor.)
if (!attach) {
  const vectors = async () => {
    const all = await json("inspect_document", { depth: 8, allPages: true });
    const count = (nodes) => (nodes ?? []).reduce((n, c) => n + (c.type === "VECTOR" ? 1 : 0) + count(c.children), 0);
    return count(all.pages);
  };
  const toolState = async () => (await json("inspect_ui", {})).tool;
  const drawn = await vectors();
  check((await json("key", { key: "P" })).tool === "pen", "P chooses the pen");
  await callOk("pointer", { x: 1000, y: 100 });
  await callOk("pointer", { x: 1100, y: 100 });
  const drawing = await toolState();
  check(drawing.tool === "pen" && drawing.overlay.pen.length === 2, `inspect_ui while drawing: ${JSON.stringify(drawing)}`);
  const ended = await json("key", { key: "Escape" });
  check(ended.command === "select.none" && ended.tool === "pen", `Escape while drawing: ${JSON.stringify(ended)}`);
  check(await vectors() === drawn + 1, "Escape kept the path");
  check((await toolState()).overlay.pen.length === 0, "Escape ended the path");
  await callOk("pointer", { x: 1000, y: 300 });
  const fresh = await toolState();
  check(fresh.overlay.pen.length === 1, `the next click begins a new path: ${JSON.stringify(fresh)}`);
  await callOk("pointer", { x: 1100, y: 300 });
  await json("key", { key: "Escape" });
  check(await vectors() === drawn + 2, "a second path beside the first");
  check((await json("key", { key: "Escape" })).tool === "move", "Escape with nothing drawn goes back to the Move tool");
}

// Round trips, for the record: the mean of many, not a bound.
const timed = async (n, f) => {
  const start = performance.now();
  for (let i = 0; i < n; ++i) await f();
  return ((performance.now() - start) / n).toFixed(3);
};
const pingMs = await timed(200, () => client.ping());
const listMs = await timed(50, () => client.listTools());
console.log(`round trip (${attach ? "attached" : "headless"}): ping ${pingMs} ms, tools/list ${listMs} ms`);

await client.close();
// The server ends when its input closes; its status comes through the shell.
for (let waited = 0; !existsSync(statusFile) || readFileSync(statusFile, "utf8").trim() === ""; waited += 50) {
  check(waited < 60000, "the server did not end after the client closed");  // a generous bound for a loaded machine
  await new Promise((r) => setTimeout(r, 50));
}
check(readFileSync(statusFile, "utf8").trim() === "0", `exit status ${readFileSync(statusFile, "utf8")}`);
console.log("sdk session: ok");
