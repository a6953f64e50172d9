#pragma once

// The editor's command line: files to open (paths or "file://" URLs), an
// invite link and the control server's port; the version and help queries;
// the port from SKETVANE_CONTROL_PORT.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sketvane::app {

struct CommandLine {
  std::vector<std::string> paths;
  std::optional<std::string> invite_link;
  std::optional<std::uint16_t> control_port;
};

// Reads the arguments after the program name. Never fails: what is not
// understood becomes a path, or is ignored when it begins with "--".
CommandLine parse_command_line(std::span<const std::string> args);

// An unsigned 16-bit decimal number: an optional leading "+", then digits
// only; none for anything else (empty, a sign alone, "-1", 65536, "80x").
std::optional<std::uint16_t> parse_port_number(std::string_view text);

// "-V" or "--version" anywhere among the arguments.
bool wants_version(std::span<const std::string> args);

// "-h" or "--help" anywhere among the arguments.
bool wants_help(std::span<const std::string> args);

// What the editor takes on its command line, for "--help": several lines,
// the last one ended.
std::string_view usage_text();

// "tallowbay UI 0.6.3 (<revision>)", the revision fixed at build time.
std::string version_line(std::string_view revision);

// The command line's port, else SKETVANE_CONTROL_PORT's when it is a valid
// number; none otherwise.
std::optional<std::uint16_t> effective_control_port(const CommandLine& line,
                                                    const std::optional<std::string>& env_value);

}  // namespace sketvane::app
