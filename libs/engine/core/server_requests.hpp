#pragma once

// Commands that wait for team servers. Such a command asks for an answer
// with `start_server_request`; while the answer is out, the request runs on
// a background thread and the command fails with `WaitingForServer`. When
// the answer arrives the whole command runs again from the start, with every
// answer so far at hand. Handlers therefore make their requests before any
// side effect outside the document.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/server_request.hpp"

namespace sketvane::engine {

// The server's answer, `WaitingForServer` while it is out, or `Failed`:
// without network services (with the message of the request's kind) or
// when the request itself failed.
[[nodiscard]] std::expected<ServerAnswer, CommandError> start_server_request(Engine& engine,
                                                                             ServerRequest request);

// Runs a command as a waiting command: its outcome when it finished, none
// while it waits for a server. An earlier waiting run of the same command is
// dropped.
std::optional<CommandResult> start_waiting_command(Engine& engine, std::string_view command,
                                                   base::json::Value params);

// Runs the job once against its own tab; same result as above. A job that
// waits again is queued in `waiting_commands`.
std::optional<CommandResult> run_waiting_command(Engine& engine, WaitingCommand job);

bool is_command_waiting(const Engine& engine, std::string_view command);

// Forgets every request in flight for exactly this command id (compared
// byte for byte), keeping the order of the others; a late answer for one of
// them then finds no command to resume and changes nothing.
void clear_background_results(std::vector<WaitingCommand>& list, std::string_view command);

// Hands a finished request to the command waiting for it and runs it again;
// none when no command waits for the job or it waits again.
std::optional<CommandResult> resume_waiting_command(Engine& engine, std::uint64_t job_id, ServerReply reply);

// A command run that the background results finished.
struct FinishedCommand {
  std::string command;
  CommandResult outcome;
};

// Drains the network services' result queue: finished requests resume their
// commands, fetched libraries go to the library cache. Returns the outcomes
// of the commands that finished, for the user interface to report.
std::vector<FinishedCommand> apply_background_results(Engine& engine);

// Why a request cannot run without network services, by kind.
inline constexpr std::string_view kNoPluginDirectories =
    "plugin directories on a server need the desktop app, sketvane-cli or the MCP server";
inline constexpr std::string_view kNoTeamLibraries = "team libraries on a server need the desktop app or the MCP server";
inline constexpr std::string_view kNoPublishing = "publishing to a server needs the desktop app or the MCP server";

}  // namespace sketvane::engine
