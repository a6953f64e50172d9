// Two agents in one live session through the real client library: two
// `sketvane-cli mcp` processes (headless), one hosting on 127.0.0.1 and
// one joining. What one of them makes reaches the other's reads alone:
// `inspect_document`, `get_node` and both resources show the other's new
// layer while the reader runs no command at all. Run from the folder that
// holds node_modules:
//   node live_reads.mjs <sketvane-cli>
// Exits non-zero on the first broken expectation.

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { waitFor as waitUntil } from "./wait_for.mjs";

const [cli] = process.argv.slice(2);

// Generous for a loaded machine; a healthy run sees every change within a
// fraction of a second.
const DEADLINE_MS = 120000;
const POLL_MS = 50;

function check(ok, what) {
  if (!ok) {
    console.error(`live reads: ${what}`);
    process.exit(1);
  }
}

async function start(name) {
  const transport = new StdioClientTransport({ command: cli, args: ["mcp"], env: { ...process.env }, stderr: "inherit" });
  const client = new Client({ name: `sketvane-tests-${name}`, version: "1.0.0" });
  await client.connect(transport);
  return client;
}

const text = (result) => result.content?.[result.content.length - 1]?.text ?? "";

async function json(client, name, args) {
  const result = await client.callTool({ name, arguments: args });
  check(!result.isError, `${name} ${JSON.stringify(args)}: ${text(result)}`);
  return JSON.parse(text(result));
}

const command = (client, id, params = {}) => json(client, "run_command", { command: id, params });

// Polls `read` until `done` holds of what it gave; false when it never did
// before the deadline. `read` must only read: no command runs between the
// polls.
const waitFor = (read, done) => waitUntil(read, done, { deadlineMs: DEADLINE_MS, pollMs: POLL_MS });

// The names of the layers in an inspect_document answer (or a node answer),
// at any depth.
function names(value, out = []) {
  if (Array.isArray(value)) for (const v of value) names(v, out);
  else if (value && typeof value === "object") {
    if (typeof value.name === "string" && value.type !== "PAGE") out.push(value.name);
    for (const v of Object.values(value)) names(v, out);
  }
  return out;
}

const host = await start("host");
const guest = await start("guest");

const hosted = await command(host, "collab.host", { port: 0, bind: "local" });
check(typeof hosted.link === "string" && hosted.status === "live", `collab.host ${JSON.stringify(hosted)}`);
const joined = await command(guest, "collab.join", { link: hosted.link });
check(joined.status === "connecting", `collab.join ${JSON.stringify(joined)}`);
const live = await waitFor(() => command(guest, "collab.peers"), (s) => s.status === "live" && s.syncing === true);
check(live.ok, `the guest never got live: ${JSON.stringify(live.last)}`);

// Each read on its own, each with a layer of its own that the other side
// makes while this side only reads.
const make = async (client, name) => {
  const made = await json(client, "create_node", { type: "rectangle", name, width: 10, height: 10 });
  check(Number.isInteger(made.id), `create_node ${name}: ${JSON.stringify(made)}`);
  return made.id;
};
const readNode = async (client, id) => {
  const result = await client.callTool({ name: "get_node", arguments: { id, depth: 0 } });
  return result.isError ? null : JSON.parse(text(result));
};
const readResource = async (client, uri) => {
  try {
    return JSON.parse((await client.readResource({ uri })).contents[0].text);
  } catch {
    return null;  // a layer not there yet: "resource not found"
  }
};

{
  await make(host, "ByInspect");
  const seen = await waitFor(() => json(guest, "inspect_document", { depth: 8 }), (d) => names(d).includes("ByInspect"));
  check(seen.ok, `inspect_document never showed the host's layer: ${JSON.stringify(names(seen.last))}`);
}
{
  const id = await make(host, "ByGetNode");
  const seen = await waitFor(() => readNode(guest, id), (n) => n?.name === "ByGetNode");
  check(seen.ok, `get_node never showed the host's layer ${id}: ${JSON.stringify(seen.last)}`);
}
{
  const id = await make(host, "ByNodeResource");
  const seen = await waitFor(() => readResource(guest, `sketvane://node/${id}`), (n) => n?.name === "ByNodeResource");
  check(seen.ok, `sketvane://node/${id} never showed the host's layer: ${JSON.stringify(seen.last)}`);
}
{
  await make(host, "ByDocumentResource");
  const seen = await waitFor(() => readResource(guest, "sketvane://document"),
                             (d) => names(d).includes("ByDocumentResource"));
  check(seen.ok, `sketvane://document never showed the host's layer: ${JSON.stringify(names(seen.last))}`);
}
// And the other way: the host takes in a guest's layer on a read as well.
{
  const id = await make(guest, "FromTheGuest");
  const seen = await waitFor(() => readNode(host, id), (n) => n?.name === "FromTheGuest");
  check(seen.ok, `the host's get_node never showed the guest's layer ${id}: ${JSON.stringify(seen.last)}`);
}

await guest.close();
await host.close();
console.log("live reads: ok");
