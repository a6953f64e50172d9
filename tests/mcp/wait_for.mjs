// Waiting on a condition in the MCP session tests: polls `read` every
// `pollMs` until `done` holds of what it gave, and answers { ok, last };
// ok is false when it never held before `deadlineMs` had passed. The
// deadlines are generous for a loaded machine: no test expects anything of
// time, only of what the reads show.
export async function waitFor(read, done, { deadlineMs, pollMs = 50 }) {
  const end = Date.now() + deadlineMs;
  let last;
  while (true) {
    last = await read();
    if (done(last)) return { ok: true, last };
    if (Date.now() > end) return { ok: false, last };
    await new Promise((r) => setTimeout(r, pollMs));
  }
}
