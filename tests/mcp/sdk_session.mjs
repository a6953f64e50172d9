// An MCP session through the real client library: starts
// `sketvane-cli mcp` (headless, or attached with --attach PORT) over its
// standard input and output and checks what an agent relies on. Run from
// the folder that holds node_modules (ES modules do not read NODE_PATH):
//   node sdk_session.mjs <sketvane-cli> <scratch folder> [--attach PORT]
// Prints the round trip of ping and tools/list; exits non-zero on the first
// broken expectation.

import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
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

// The server's exit status, written by the shell that starts it.
const statusFile = join(scratch, "mcp-status");
const args = ["mcp", ...(attach ? ["--attach", attach] : [])];
const transport = new StdioClientTransport({
  command: "/bin/sh",
  args: ["-c", '"$0" "$@"; echo $? > "$SKETVANE_MCP_STATUS"', cli, ...args],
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
const ui = await client.callTool({ name: "inspect_ui", arguments: {} });
check(!ui.isError, `inspect_ui: ${JSON.stringify(ui)}`);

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
