#pragma once

// The `run` subcommand: a script of engine commands executed in a headless
// session, one compact JSON result line per step on standard output.
//
// A script is one JSON document (an array of steps, an object whose
// "commands" member is that array, or a single step object) or, when the
// whole text is not one JSON document, JSON lines: one step per line, blank
// lines and lines beginning with "//" skipped. A step is {"command": id,
// "params": {...}}; "params" may be absent or null.

#include <cstddef>
#include <cstdio>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "cli_args.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::cli::files {

struct ScriptStep {
  std::string command;
  base::json::Value params;  // always an object
};

// The values of a script text, or the message that says why it is not one.
[[nodiscard]] std::expected<std::vector<base::json::Value>, std::string> script_values(std::string_view text);

// One step; `index` counts from 0.
[[nodiscard]] std::expected<ScriptStep, std::string> parse_step(const base::json::Value& value, std::size_t index);

// Every step, or the message of the first bad one.
[[nodiscard]] std::expected<std::vector<ScriptStep>, std::string> parse_steps(
    std::span<const base::json::Value> values);

// The compact result line of one step, without its line break.
std::string result_line(std::size_t index, std::string_view command, const engine::CommandResult& result);

// Runs the script at `script` in a session on `in` (or a new document) and
// writes the resulting document to `out` when given.
CliOutcome run_script(const std::string& script, const std::optional<std::string>& in,
                      const std::optional<std::string>& out, std::FILE* out_stream, std::FILE* err_stream);

}  // namespace sketvane::cli::files
