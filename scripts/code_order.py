#!/usr/bin/env python3
"""Writes cmake/open_code_order.txt: the functions of the ordered modules
(SKETVANE_ORDERED_MODULES in CMakeLists.txt) that starting the console
program's MCP server and opening a document run, which the optimised link
lays out next to each other.

  scripts/code_order.py BUILD_DIR DOCUMENT

BUILD_DIR is an optimised build tree with sketvane-cli built in it; DOCUMENT
a document file to open (bench/open_memory_bench writes a generated one:
SKETVANE_OPEN_BENCH_WRITE=10000:/path/doc.sketvane open_memory_bench). The
program runs under valgrind's callgrind, which lists every function that ran.
Names the list holds that a later change removes are skipped by the linker;
run the script again after large changes to the reading code.
"""

import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MODULES = ("base", "doc", "format")


def defined_functions(build):
    """Mangled names of the functions the ordered modules' archives define."""
    names = set()
    for module in MODULES:
        archive = os.path.join(build, "libs", module, f"libsketvane_{module}.a")
        out = subprocess.run(["nm", "--defined-only", archive], capture_output=True, text=True, check=True).stdout
        for line in out.splitlines():
            fields = line.split()
            if len(fields) == 3 and fields[1] in "tTwW":
                names.add(fields[2])
    return names


def functions_run(program, document):
    """Mangled names of the program's functions that ran."""
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "callgrind.out")
        proc = subprocess.Popen(
            ["valgrind", "--tool=callgrind", "--demangle=no", "--compress-strings=no", "--callgrind-out-file=" + out,
             program, "mcp"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)

        def call(message):
            proc.stdin.write((json.dumps(message) + "\n").encode())
            proc.stdin.flush()
            return proc.stdout.readline()

        call({"jsonrpc": "2.0", "id": 1, "method": "initialize",
              "params": {"protocolVersion": "2025-06-18", "capabilities": {},
                         "clientInfo": {"name": "code_order", "version": "1"}}})
        answer = call({"jsonrpc": "2.0", "id": 2, "method": "tools/call",
                       "params": {"name": "run_command",
                                  "arguments": {"command": "file.open", "params": {"path": document}}}})
        if b'"isError":false' not in answer:
            sys.exit(f"the document did not open: {answer[:200]!r}")
        proc.stdin.close()
        proc.wait()
        names = []
        seen = set()
        program_object = os.path.realpath(program)
        current = None
        with open(out, errors="replace") as f:
            for line in f:
                if line.startswith("ob="):
                    current = os.path.realpath(line[3:].strip())
                elif line.startswith("fn=") and current == program_object:
                    name = line[3:].strip()
                    if name not in seen:
                        seen.add(name)
                        names.append(name)
        return names


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    build, document = sys.argv[1], os.path.abspath(sys.argv[2])
    program = os.path.join(build, "apps", "sketvane-cli", "sketvane-cli")
    ordered = defined_functions(build)
    # Sorted, so that the list changes only where the code does.
    names = sorted(n for n in functions_run(program, document) if n in ordered)
    target = os.path.join(ROOT, "cmake", "open_code_order.txt")
    with open(target, "w") as f:
        f.write("".join(n + "\n" for n in names))
    print(f"{len(names)} functions written to {target}")


if __name__ == "__main__":
    main()
