#pragma once

// Everything the engine calls out to, in one object that each engine owns
// from the moment it is built. Left empty, a step is skipped or a service
// reports clearly that it is missing; two engines never share a hook.

#include <expected>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/change_batch.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/server_request.hpp"
#include "pathops/commit.hpp"

namespace sketvane::engine {

// A rule that an edit must keep: the message when (previous, new) breaks it.
using EditRule = std::function<std::optional<std::string>(
    const doc::Document& previous, const doc::Document& now, std::string_view rule_id)>;

// The dispatcher's steps that belong to other layers; an empty one is
// skipped.
struct DispatchSteps {
  // Brings the branch tabs in line before every command.
  std::function<void(Engine&)> sync_branch_heads = {};
  // Checked in this order after a handler changed the document: library
  // contents, instance structure, instance properties.
  EditRule library_rule = {};
  EditRule instance_structure_rule = {};
  EditRule instance_property_rule = {};
};

// Operations of the live-session layer that the core calls. Without them a
// live tab's change is logged as not synced and its undo is refused.
struct LiveHooks {
  std::function<void(Engine&, TabId, std::optional<std::string> title)> sync_edit = {};
  std::function<std::expected<bool, CommandError>(Engine&, bool undo)> undo = {};
};

// Reading published libraries and describing a file's use of one. The
// readers get untrusted input (files and server packs) and bound what they
// unpack.
struct LibraryServices {
  // A document file's published library: none when the file carries none,
  // else the library or the reader's error text.
  using Read = std::expected<std::optional<doc::PublishedLibrary>, std::string>;
  std::function<Read(std::istream& file)> read_file = {};
  std::function<Read(std::span<const std::uint8_t> pack)> read_pack = {};
  // What a file sends with a fetch of the library with this id.
  std::function<LibraryLocalState(const doc::Document&, std::string_view library_id)> local_state = {};
};

struct PluginSandbox;

struct EngineServices {
  // The commit after every edit, with the text measurer that sizes texts
  // and that auto layout measures with.
  pathops::CommitSteps commit = {};
  DispatchSteps dispatch = {};
  LiveHooks live = {};
  // The wire form of one record operation, for measuring change lists.
  RecordOpEncoder encode_record_op = {};
  // Team servers; none in programs that work offline.
  std::shared_ptr<NetServices> net = {};
  LibraryServices library = {};
  // Checks, loads and runs plugin modules (engine/plugins/sandbox.hpp);
  // none in a program without plugins, whose plugin runs then refuse with
  // kNoPluginSandbox.
  std::shared_ptr<const PluginSandbox> plugins = {};
  // The one clock of the times the engine stores (comment messages, file
  // and library versions, branch ids): whole milliseconds since 1970-01-01
  // UTC, 0 for a clock set earlier. Ids made of the time (versions,
  // branches) take its milliseconds, times kept in seconds its whole
  // seconds (`unix_seconds`). Empty, the engine installs the system clock;
  // the console program lets a script pin it.
  std::function<std::uint64_t()> unix_now_ms = {};
};

// The reason given when a plugin is to run in a program built without the
// sandbox.
inline constexpr std::string_view kNoPluginSandbox = "plugins are not available in this program";

// The system clock in whole Unix milliseconds, 0 before 1970.
std::uint64_t system_unix_now_ms();
// The services' clock (the system clock when none is set) in whole Unix
// milliseconds, and in whole seconds.
std::uint64_t unix_millis(const EngineServices& services);
std::uint64_t unix_seconds(const EngineServices& services);

// The reason given when a live tab needs the live-session layer and the
// engine was built without it.
inline constexpr std::string_view kNoLiveSessions = "live sessions are not available in this program";

}  // namespace sketvane::engine
