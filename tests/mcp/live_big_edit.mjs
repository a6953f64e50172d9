// A big edit in a live session, through the real client library:
// `sketvane-cli mcp` processes (headless), one hosting on 127.0.0.1 and the
// others joining, and one side duplicating a page of many layers in one
// step. While such an edit travels:
// - the guest's reads and a small command of its own still answer;
// - neither side says "live" about a document the other has left behind
//   for good: both statuses stay "live", each side holds whole edits only,
//   and the two layer counts meet;
// - each process ends, with status 0, when its input ends right after its
//   own big edit, the other side still connected but stopped (SIGSTOP), so
//   that the edit is still on its way.
//   node live_big_edit.mjs <sketvane-cli> [layers]
// Exits non-zero on the first broken expectation. No expectation is about
// time: every wait is on a condition, with deadlines far beyond a healthy
// run's.

import { mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { waitFor as waitUntil } from "./wait_for.mjs";

const [cli, layersArg] = process.argv.slice(2);
// The page holds this many layers before the big duplicate (a power of two:
// the page is made by doubling one rectangle).
const LAYERS = Number(layersArg ?? 8192);

const DEADLINE_MS = 240000;
const POLL_MS = 50;

const trace = (what) => process.env.TRACE && console.error(`[${new Date().toISOString()}] ${what}`);

// Every server started, so that a failed expectation leaves none behind,
// stopped or not.
const children = [];

function check(ok, what) {
  if (!ok) {
    console.error(`live big edit: ${what}`);
    for (const child of children) {
      child.kill("SIGCONT");
      child.kill("SIGKILL");
    }
    process.exit(1);
  }
}

const text = (result) => result.content?.[result.content.length - 1]?.text ?? "";

// One `sketvane-cli mcp` with the client on its standard input and output,
// and a promise of its exit status.
// Each has a runtime folder of its own, where it would keep its pictures.
async function start(name) {
  const runtime = mkdtempSync(join(tmpdir(), `sketvane-big-edit-${name}-`));
  const env = { ...process.env, XDG_RUNTIME_DIR: runtime };
  const transport = new StdioClientTransport({ command: cli, args: ["mcp"], env, stderr: "inherit" });
  const client = new Client({ name: `sketvane-tests-${name}`, version: "1.0.0" });
  await client.connect(transport);
  const child = transport._process;
  check(child && typeof child.pid === "number", `${name}: no server process`);
  children.push(child);
  const exited = new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) resolve({ code: child.exitCode, signal: child.signalCode });
    else child.once("exit", (code, signal) => resolve({ code, signal }));
  });
  return { name, client, child, exited, runtime };
}

async function json(side, name, args) {
  const result = await side.client.callTool({ name, arguments: args });
  check(!result.isError, `${side.name} ${name} ${JSON.stringify(args)}: ${text(result)}`);
  return JSON.parse(text(result));
}

const command = (side, id, params = {}) => {
  trace(`${side.name}: ${id}`);
  return json(side, "run_command", { command: id, params });
};

// Polls `read` until `done` holds of what it gave; false when it never did
// before the deadline.
const waitFor = (read, done) => waitUntil(read, done, { deadlineMs: DEADLINE_MS, pollMs: POLL_MS });

// Ends a server's input, as a client that goes away does, and waits for the
// process to end; fails when it does not within the deadline (it is then
// killed so that the test itself ends).
async function endInput(side) {
  trace(`ending ${side.name}'s input`);
  side.child.stdin.end();
  let timer;
  const late = new Promise((resolve) => {
    timer = setTimeout(() => resolve(null), DEADLINE_MS);
  });
  const exit = await Promise.race([side.exited, late]);
  clearTimeout(timer);
  if (!exit) side.child.kill("SIGKILL");
  check(exit !== null, `${side.name} did not end after its input ended`);
  check(exit.code === 0 && exit.signal === null, `${side.name} ended with ${JSON.stringify(exit)}`);
  const left = readdirSync(side.runtime);
  check(left.length === 0, `${side.name} left ${JSON.stringify(left)} behind`);
  rmSync(side.runtime, { recursive: true, force: true });
}

const host = await start("host");
const guest = await start("guest");

// The page: one rectangle doubled until it holds LAYERS layers.
await json(host, "create_node", { type: "rectangle", name: "Cell", width: 10, height: 10 });
for (let n = 1; n < LAYERS; n *= 2) {
  await command(host, "select.all");
  await command(host, "edit.duplicate");
}

const hosted = await command(host, "collab.host", { port: 0, bind: "local" });
check(typeof hosted.link === "string" && hosted.status === "live", `collab.host ${JSON.stringify(hosted)}`);
const page = hosted.pages?.[0]?.id;
check(Number.isInteger(page), `collab.host gave no page: ${JSON.stringify(hosted.pages)}`);
await command(guest, "collab.join", { link: hosted.link });

// One side's status and the layer count of the shared page as that side
// has it; the count is null while the page is not there (a join under way).
async function state(side) {
  const status = await command(side, "collab.peers");
  const result = await side.client.callTool({ name: "get_node", arguments: { id: page, depth: 0 } });
  const count = result.isError ? null : JSON.parse(text(result)).childCount;
  return { status: status.status, syncing: status.syncing, count };
}

const joined = await waitFor(() => state(guest), (s) => s.status === "live" && s.syncing && s.count === LAYERS);
check(joined.ok, `the guest never got the page of ${LAYERS}: ${JSON.stringify(joined.last)}`);

// The big edit. At once, while the batch is on its way through the host's
// hub, the guest answers a read and makes a layer of its own.
await command(host, "select.all");
await command(host, "edit.duplicate");
{
  const read = await json(guest, "inspect_document", { depth: 0 });
  check(read && typeof read === "object", `the guest's inspect_document: ${JSON.stringify(read)}`);
  const made = await json(guest, "create_node", { type: "ellipse", name: "Dot", width: 4, height: 4 });
  check(Number.isInteger(made.id), `the guest's create_node: ${JSON.stringify(made)}`);
}

// Then both sides are polled until they hold the same page: each edit is
// taken in whole or not at all (a side counts only the layers of edits it
// has), nothing taken in goes away again, neither side leaves "live", and
// the counts meet: the big edit reached the guest and the guest's layer
// the host.
{
  const before = { [host.name]: 2 * LAYERS, [guest.name]: LAYERS };
  const allowed = new Set([LAYERS, LAYERS + 1, 2 * LAYERS, 2 * LAYERS + 1]);
  const seen = { [host.name]: [], [guest.name]: [] };
  const poll = async () => {
    const now = { host: await state(host), guest: await state(guest) };
    for (const side of [host, guest]) {
      const s = now[side.name];
      check(s.status === "live" && s.syncing, `the ${side.name} left the session during the big edit: ${JSON.stringify(s)}`);
      check(allowed.has(s.count), `the ${side.name}'s page holds ${s.count} layers: part of an edit`);
      check(s.count >= before[side.name], `the ${side.name}'s page went back from ${before[side.name]} to ${s.count}`);
      before[side.name] = s.count;
      if (seen[side.name].at(-1) !== s.count) seen[side.name].push(s.count);
    }
    return now;
  };
  const met = await waitFor(poll, (now) => now.host.count === 2 * LAYERS + 1 && now.guest.count === 2 * LAYERS + 1);
  check(met.ok, `the two sides never met: ${JSON.stringify(met.last)} (counts seen ${JSON.stringify(seen)})`);
}

// The guest's input ends right after a big edit of its own, while it can
// not hand that edit on: the host is stopped, so what the guest sends piles
// up. The guest still ends, with status 0.
host.child.kill("SIGSTOP");
try {
  await command(guest, "select.all");
  await command(guest, "edit.duplicate");
  await endInput(guest);
} finally {
  host.child.kill("SIGCONT");
}

// The same for the host, with another guest: its input ends right after a
// big edit, while that guest is connected and stopped, so that the hub is
// still handing the edit on. The host still ends, with status 0.
const other = await start("second guest");
await command(other, "collab.join", { link: hosted.link });
{
  const met = await waitFor(async () => ({ host: await state(host), other: await state(other) }),
                            (now) => now.other.status === "live" && now.other.count === now.host.count);
  check(met.ok, `the second guest never got the host's page: ${JSON.stringify(met.last)}`);
}
other.child.kill("SIGSTOP");
try {
  await command(host, "select.all");
  await command(host, "edit.duplicate");
  await endInput(host);
} finally {
  other.child.kill("SIGCONT");
}

// That guest, left alone, no longer says "live", and ends with its input.
const alone = await waitFor(() => state(other), (s) => s.status !== "live");
check(alone.ok, `the second guest still says live with its host gone: ${JSON.stringify(alone.last)}`);
await endInput(other);
console.log("live big edit: ok");
