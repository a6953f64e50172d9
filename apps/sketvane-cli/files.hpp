#pragma once

// The steps every file subcommand starts with: reading a design file into a
// document, choosing the page it works on and, for one-layer exports, the
// layer; and the headless engine session that `run` drives. Every failure
// here is `Failed`.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli_args.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/engine.hpp"
#include "format/branches.hpp"
#include "format/versions.hpp"

namespace sketvane::cli::files {

using doc::NodeId;

// What an own file keeps beside its design: what `convert` carries from one
// own file to another, so that no version or branch is lost on the way.
struct FileHistory {
  std::vector<format::Version> versions;
  std::vector<format::Branch> branches;
  std::vector<format::CarriedBranch> carried_branches;
};

// A file as the subcommands see it: the document, the reader's notes (what
// an import left out, repairs it made) in the order they were made, and the
// version history and branches that only the own file holds.
struct LoadedFile {
  doc::Document document;
  std::vector<std::string> notes;
  FileHistory history;
};

// Opens the file at the path (as typed) by its kind.
[[nodiscard]] std::expected<LoadedFile, engine::CommandError> load_file(const std::string& path);

// "can't open {path}: {error}", the path as typed.
Failed cant_open(std::string_view path, const engine::CommandError& error);

// `load_file` without the notes; a failure is `cant_open`.
[[nodiscard]] std::expected<doc::Document, Failed> open_input(const std::string& path);

// The page named `name` (an exact name first, then one that differs only in
// the case of ASCII letters), or the first page without a name.
[[nodiscard]] std::expected<NodeId, Failed> resolve_page(const doc::Document& document,
                                                         const std::optional<std::string>& name);

// A copy of the page's children in their stored order; empty when the page
// has no record.
std::vector<NodeId> page_children(const doc::Document& document, NodeId page);

// The layer an id or name names: an existing node id anywhere, else an exact
// name on the page, else an exact name on any page, else the first partial
// (case-blind) match on the page.
[[nodiscard]] std::expected<NodeId, Failed> find_layer(const doc::Document& document, NodeId page,
                                                       std::string_view text);

// An engine with the preference defaults, the shipped programs' network
// services and library readers, and one new unsaved document, "Untitled"
// with "Page 1", as its only, active tab. SKETVANE_CLOCK, when set to whole
// seconds since 1970, pins the engine clock (see start_session).
engine::Engine untitled_engine();

// The engine `run` works in: `untitled_engine` without an input path, else an
// engine whose only tab is the input opened by "file.open". The environment
// variable SKETVANE_CLOCK, when set, pins the engine clock to that many
// whole seconds since 1970 (for scripts whose expected output holds times).
// What opening the input repaired or left out is added to `notes` when given.
[[nodiscard]] std::expected<engine::Engine, Failed> start_session(const std::optional<std::string>& input,
                                                                  std::vector<std::string>* notes = nullptr);

}  // namespace sketvane::cli::files
