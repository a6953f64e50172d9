#pragma once

// The `info` subcommand: describes a design file (its name and counts, each
// page with its layer counts and the frame-like layers at its top), as text
// for people or as JSON for tools. It is the one subcommand that shows the
// reader's notes.

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "cli_args.hpp"
#include "doc/tree/document.hpp"

namespace sketvane::cli::files {

// The report as one JSON object: "file", "images", "name", "nodes", "notes",
// "pages" (each with "frames", "id", "name", "nodes", "topLevel"), "styles",
// "variables".
base::json::Value info_report(std::string_view file, const doc::Document& document,
                              std::span<const std::string> notes);

// The text form of a report for standard output: the header line, then one
// line per page followed by its frames. With `for_terminal` the names and
// the path lose their control characters.
std::string info_text(const base::json::Value& report, bool for_terminal);

// Reads the file and prints its report: JSON on `out` with `json`, else the
// notes on `err` and the text form on `out`.
CliOutcome info(const std::string& file, bool json, std::FILE* out, std::FILE* err);

}  // namespace sketvane::cli::files
