#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/errors.hpp"

namespace sketvane::engine {

class Engine;

using CommandResult = std::expected<base::json::Value, doc::CommandError>;
using CommandHandler = CommandResult (*)(Engine&, const base::json::Value& args);

// One command. Its texts are constants that live for the process. Entries
// are written with designated initialisers, so every flag that is set says
// what it means:
//
//   r.add({.id = "fill.move", .label = "Move fill", .params_help = "{ids?, from, to}",
//          .handler = move_fill, .edits_document = true});
//
// The flags tell the dispatcher everything it needs to know about a command;
// the dispatcher itself names no command.
struct CommandEntry {
  std::string_view id = {};
  std::string_view label = {};
  std::string_view params_help = {};
  CommandHandler handler = nullptr;
  // A plain undoable edit: a successful run records an undo step titled with
  // the label and becomes the command that a repeat command repeats.
  bool edits_document = false;
  // Runs the remembered editing command again: the edit rules judge it as
  // that command, and it is never remembered itself.
  bool repeats_last_command = false;
  // Shows or ends the text preview: runs without before-state, rule check,
  // commit, undo step or log entry, and a failure ends the preview.
  bool text_preview = false;
  // Works on the current document: a version preview is left first.
  bool leaves_version_preview = false;
  // May replace the version shown in a version preview.
  bool switches_version_preview = false;
  // Puts back a document of the tab's own history (undo, redo): that
  // document was committed when it was made, so it is not committed again
  // and the very instance comes back (a tab undone to what it saved is
  // clean again). A live tab's history is the session's: its result is
  // committed as any change.
  bool restores_history = false;
  // Refused with this reason while the tab's live session is attached for
  // editing; empty when the command may run in a live session.
  std::string_view refused_while_live = {};
  // A run that leaves the document equal to what it was (values set to what
  // they held) keeps the document it found and records no undo step.
  bool unchanged_is_no_step = false;
  // Reaches outside the open documents whatever its arguments (files, team
  // servers, the clipboard, listeners): plugins may not call it.
  bool reaches_outside = false;
  // The arguments that make a run reach outside (each names a file or a
  // folder): a plugin's call that gives any of them, other than as null, is
  // refused with `outside_arg_refusal`; a run without them stays theirs.
  std::array<std::string_view, 2> outside_args = {};
  std::string_view outside_arg_refusal = {};
  // Writes a file outside the open documents (a save, an export) whenever
  // it runs, or when given one of `file_write_args` other than as null. A
  // command batch refuses it: a batch that fails puts its open documents
  // back, but could not take back a file written.
  bool writes_files = false;
  std::array<std::string_view, 2> file_write_args = {};
};

// Why a command batch refuses a step that writes files.
inline constexpr std::string_view kFileWriteInBatch =
    "files can't be written inside a command batch: save or export after the batch";

// Whether a run of the command with these arguments writes a file.
bool writes_files_with(const CommandEntry& entry, const base::json::Value& args);

// The refusal of a command that writes its answer to `path` when given one
// and hands it back otherwise.
inline constexpr std::string_view kPluginsWriteNoFiles =
    "plugins can't write files: leave out `path` to get the text back";

// Every command in registration order, with an index by exact id.
class CommandRegistry {
 public:
  // Appends an entry; a repeated id keeps both entries, the later one wins
  // lookups, and a warning is logged.
  void add(const CommandEntry& entry);
  // Appends, in table order, the entries of a module's command table whose
  // handlers are in this build; a row without one keeps its place in the
  // table's listing only.
  void add_built(std::span<const CommandEntry> table);

  const CommandEntry* find(std::string_view id) const;
  const std::vector<CommandEntry>& entries() const { return entries_; }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::vector<CommandEntry> entries_;
  std::unordered_map<std::string_view, std::size_t, Hash, std::equal_to<>> index_;
};

// A new registry holding every command module's entries in their fixed order.
CommandRegistry build_command_registry();
// The process-wide registry, built once on first use (thread-safe).
const CommandRegistry& command_registry();
// Lookup in the process-wide registry.
const CommandEntry* find_command(std::string_view id);

}  // namespace sketvane::engine
