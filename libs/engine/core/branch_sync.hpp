#pragma once

// What the dispatcher needs of the branch commands: before every command,
// the work of each open branch tab is written back into its branch, so the
// main file shows it as unsaved and saving the main file keeps it.
// Declared here so that the engine can install it without naming a command
// module; it is defined with the branch commands (cmd/file_branches.cpp).

namespace sketvane::engine {

class Engine;
struct OpenDoc;

// For every branch tab whose main file and branch are found: its current
// design becomes the branch's head, and its version history (when it
// changed) the branch's history; the main file's tab then counts as
// changed. Compares document instances only.
void sync_branch_tabs(Engine& engine);

// Whether closing the tab without force asks to save first: it has unsaved
// changes and is no branch tab, whose work the main file keeps.
bool close_asks_to_save(const OpenDoc& tab);

}  // namespace sketvane::engine
