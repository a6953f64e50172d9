#pragma once

// `perf`: times the engine on documents it generates itself and prints the
// figures as Markdown tables, one column per count asked for and one row
// per measured step. A report is never an assertion: a step that fails
// says so on standard error and fails the run at its end, and a missing
// value prints "-".

#include <cstdint>
#include <cstdio>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"

namespace sketvane::engine {
class Engine;
}

namespace sketvane::cli::perf {

// One measured step: its label and one value per column, NaN where nothing
// was recorded. A step that is timed once (building a whole file, saving
// it, one large edit) says so under its table, since its figure carries
// the noise of a single run.
struct ReportRow {
  std::string label;
  std::vector<double> values;
  bool timed_once = false;
};
// Rows in the order their labels were first recorded, each label once.
using Report = std::vector<ReportRow>;

// Stores the value in the label's row (appended when new) at the column,
// padding the columns before it with NaN; a value already there is replaced.
void record(Report& report, std::size_t column, std::string_view label, double value);
// The same for a step timed in one run, which marks its row.
void record_once(Report& report, std::size_t column, std::string_view label, double value);

// The report as a Markdown table: the labels padded to the widest (in
// characters, 10 at least when there are no rows), each value right-aligned
// in 10 characters with two decimals, "-" for one that is NaN or infinite.
std::string table_text(const Report& report, std::span<const std::string> column_names);

// What every measurement of a run shares: where failures are reported and
// whether one happened.
struct Measuring {
  std::FILE* err = stderr;
  bool failed = false;
};

// Runs a command on the engine's active document as any caller runs it; a
// failure is reported as "<id>: <error>" and marks the run failed, and the
// caller goes on.
void run_measured(Measuring& m, engine::Engine& engine, std::string_view id, const base::json::Value& args);
// One command, timed alone, then undone untimed when asked; milliseconds
// of that one run.
double time_command(Measuring& m, engine::Engine& engine, std::string_view id, const base::json::Value& args,
                    bool undo_afterwards);

// The document table's rows for one layer count, in column `column`; an
// error text ends the run.
std::expected<void, std::string> bench_document(Measuring& m, Report& report, std::size_t column,
                                                std::uint64_t layers);
// The components table's rows for one instance count: edits that reach
// every copy of a main component in a large file, then a published library
// and the updates of a file that uses it.
std::expected<void, std::string> bench_components(Measuring& m, Report& report, std::size_t column,
                                                  std::uint64_t instances);
// Two rows: one drag frame of the top and of the bottom operand of a union
// of 24 circles, the result outline recomputed each frame.
void bench_booleans(Report& report, std::size_t column);

// What the run prints once everything is measured: the banner, the
// document table and, when there are instance columns, an empty line and
// the components table; under a table that has rows timed once, an empty
// line and "timed once: " with their labels. "a measured command failed"
// instead when one did.
std::expected<std::string, std::string> finished_text(const Measuring& m, const Report& documents,
                                                     std::span<const std::string> layer_columns,
                                                     const Report& components,
                                                     std::span<const std::string> instance_columns);

// The whole run: progress on `err`, then the banner and the tables on
// `out`, printed only once everything is measured.
std::expected<void, std::string> run(std::span<const std::uint64_t> layers, std::span<const std::uint64_t> instances,
                                     bool system_fonts, std::FILE* out, std::FILE* err);

}  // namespace sketvane::cli::perf
