#pragma once

// The console program's front end: picks the subcommand, checks its
// arguments, runs it and turns its outcome into output and an exit status.

#include <cstdint>
#include <cstdio>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli_args.hpp"

namespace sketvane::cli {

// Printed by `help` and after every command-line error (30 lines, no final
// line break of its own).
extern const std::string_view USAGE;

// "sketvane-cli <version>" and a line break.
std::string version_line();

struct ExportOptions {
  double scale = 1;
  std::optional<std::string> page;
  std::optional<std::string> node;
  CliPrintOptions print;
  bool operator==(const ExportOptions&) const = default;
};

struct InfoArgs {
  std::string file;
  bool json = false;
  bool operator==(const InfoArgs&) const = default;
};

struct ExportArgs {
  std::string file;
  std::string output;
  std::optional<std::string> format;
  ExportOptions options;
  bool operator==(const ExportArgs&) const = default;
};

struct ConvertArgs {
  std::string input;
  std::string output;
  bool operator==(const ConvertArgs&) const = default;
};

struct RenderArgs {
  std::string file;
  std::string output;
  double scale = 1;
  std::optional<std::string> page;
  bool operator==(const RenderArgs&) const = default;
};

struct RunArgs {
  std::string script;
  std::optional<std::string> in;
  std::optional<std::string> out;
  bool operator==(const RunArgs&) const = default;
};

struct CommandsArgs {
  bool json = false;
  std::optional<std::string> filter;
  bool operator==(const CommandsArgs&) const = default;
};

struct McpArgs {
  std::optional<std::string> attach;
  bool operator==(const McpArgs&) const = default;
};

struct PluginPublishArgs {
  std::string folder;
  std::string server;
  bool operator==(const PluginPublishArgs&) const = default;
};

// Layer and instance counts after their limits.
struct PerfArgs {
  std::vector<std::uint64_t> layers;
  std::vector<std::uint64_t> instances;
  bool operator==(const PerfArgs&) const = default;
};

struct HelpArgs {
  bool operator==(const HelpArgs&) const = default;
};

struct VersionArgs {
  bool operator==(const VersionArgs&) const = default;
};

// One checked subcommand with the values its handler receives.
using Subcommand =
    std::variant<InfoArgs, ExportArgs, ConvertArgs, RenderArgs, RunArgs,
                 CommandsArgs, McpArgs, PluginPublishArgs, PerfArgs, HelpArgs,
                 VersionArgs>;

struct CommandLine {
  // False when "--no-system-fonts" appeared anywhere: text then uses only
  // the built-in fonts.
  bool system_fonts = true;
  Subcommand subcommand;
};

// False when some argument equals "--no-system-fonts".
bool wants_system_fonts(std::span<const std::string> arguments);

// The arguments without every one that equals "--no-system-fonts".
std::vector<std::string> strip_font_switch(
    std::span<const std::string> arguments);

// Reads the process arguments (without the program name). Every failure is a
// command-line error.
[[nodiscard]] std::expected<CommandLine, Usage> parse_command_line(
    std::span<const std::string> arguments);

// Runs a checked subcommand; results go to `out`, notes and progress to
// `err`.
CliOutcome run_subcommand(const CommandLine& command_line, std::FILE* out,
                          std::FILE* err);

// Reports an outcome on `err` and gives the process exit status.
std::uint32_t report_outcome(const CliOutcome& outcome, std::FILE* err);

// The whole front end: turns the process-wide system-font switch on unless
// "--no-system-fonts" was given (it is never turned off here), then parses,
// runs and reports.
std::uint32_t cli_main(std::span<const std::string> arguments, std::FILE* out,
                       std::FILE* err);

}  // namespace sketvane::cli
