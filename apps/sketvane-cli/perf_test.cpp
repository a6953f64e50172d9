/*
 * Pins the text and the failure behaviour of the benchmark rather than its speeds. The report
 * tests fill a Report by hand and compare whole tables, while the benchmark tests run real steps
 * on small files and look only at labels, row counts and the sign of the values, since timings
 * differ from run to run. Failures travel two ways: a failed command sets `failed` in the shared
 * Measuring, and a benchmark that can't go on returns an error text. A Measuring that reports to a
 * Captured stream holds its bare pointer, so the stream is declared first.
 */
#include "perf.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/default_document.hpp"
#include "engine/core/engine.hpp"
#include "engine/generate/synthetic_document.hpp"
#include "format/archive.hpp"
#include "format/container.hpp"

namespace sketvane::cli::perf {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<std::string> labels(const Report& report) {
  std::vector<std::string> out;
  for (const ReportRow& row : report) out.push_back(row.label);
  return out;
}

// A stream of its own that a test can read back.
struct Captured {
  std::FILE* file = std::tmpfile();
  ~Captured() { std::fclose(file); }
  std::string text() const {
    // Rewinding is the repositioning C asks for between writing and reading one stream; reading
    // then stops at the end, so text() can be called again.
    std::rewind(file);
    std::string out;
    // `c` is an int so that EOF stays distinct from a 0xFF byte.
    for (int c; (c = std::fgetc(file)) != EOF;) out += static_cast<char>(c);
    return out;
  }
};

TEST(PerfReport, RecordKeepsFirstOrderPadsGapsAndReplaces) {
  Report r;
  // Column 1 comes first, so `b` starts as {NaN, 2}; the later 3 for column 0 fills the gap and
  // gives {3, 2} without moving the row.
  record(r, 1, "b", 2);
  record(r, 0, "a", 1);
  record(r, 0, "b", 3);
  record(r, 0, "a", 4);  // the later value wins
  ASSERT_EQ(labels(r), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(r[0].values, (std::vector<double>{3, 2}));
  EXPECT_EQ(r[1].values, (std::vector<double>{4}));
  Report gap;
  record(gap, 2, "late", 1);
  // NaN never equals itself, so comparing the whole vector would fail even when the padding is
  // right.
  ASSERT_EQ(gap[0].values.size(), 3u);
  EXPECT_TRUE(std::isnan(gap[0].values[0]) && std::isnan(gap[0].values[1]));
}

// The separator shows the width the table settled on: the widest label plus two, so 47 dashes for
// the 45-character label and 6 for `redo`. A value column is 10 wide, which 1234567.89 fills
// exactly, while a longer name such as `1000 layers` is kept whole.
TEST(PerfReport, TablesPadByCharactersAndShowMissingValuesAsDashes) {
  const std::vector<std::string> two{"1000 layers", "10000 layers"};
  const struct {
    std::string what;
    Report report;
    std::vector<std::string> columns;
    std::string table;
  } cases[] = {
      {"no rows: the label column is 10 wide", {}, two,
       "| operation  | 1000 layers | 10000 layers |\n|------------|-----------:|-----------:|\n"},
      {"a 45-character label of 46 bytes",
       {{"render 1440×900 zoomed to fit, exact (no LOD)", {3.14159, 0}}},
       two,
       "| operation                                     | 1000 layers | 10000 layers |\n"
       "|-----------------------------------------------|-----------:|-----------:|\n"
       "| render 1440×900 zoomed to fit, exact (no LOD) |       3.14 |       0.00 |\n"},
      {"NaN and infinity as dashes; a row ends where its values end",
       {{"hit test (µs each)", {kNaN, kInf}}, {"undo", {12.345}}, {"x", {}}},
       two,
       "| operation          | 1000 layers | 10000 layers |\n"
       "|--------------------|-----------:|-----------:|\n"
       "| hit test (µs each) |          - |          - |\n"
       "| undo               |      12.35 |\n"
       "| x                  |\n"},
      {"labels shorter than the heading word; short column names right-aligned in 10",
       {{"redo", {1234567.891}}},
       {"10 layers"},
       "| operation |  10 layers |\n|------|-----------:|\n| redo | 1234567.89 |\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(table_text(c.report, c.columns), c.table) << c.what;
}

TEST(PerfRun, AFailedCommandIsReportedAndFailsTheRunAtItsEnd) {
  Captured err;
  Measuring m{.err = err.file};
  engine::Engine engine = engine::Engine::from_document(engine::default_document("D"));
  // The passing command runs first on the same Measuring, to show that the bad one alone sets
  // `failed`.
  run_measured(m, engine, "select.none", base::json::Value(base::json::Object{}));
  EXPECT_FALSE(m.failed);
  ASSERT_TRUE(finished_text(m, {}, {}, {}, {}).has_value());
  run_measured(m, engine, "node.set", base::json::Value(base::json::Object{{"ids", base::json::Value(
                                                                                        base::json::Array{base::json::Value(999)})}}));
  EXPECT_TRUE(m.failed);
  EXPECT_TRUE(err.text().starts_with("node.set: ")) << err.text();
  EXPECT_EQ(finished_text(m, {}, {}, {}, {}), std::unexpected(std::string("a measured command failed")));
}

// Without instance counts the output ends after the document table; with
// them an empty line and the components table follow.
TEST(PerfRun, TheComponentsTableOnlyWithInstances) {
  Report documents, components;
  record(documents, 0, "undo", 1);
  record(components, 0, "redo", 2);
  const std::vector<std::string> layers{"10 layers"}, instances{"20 inst."};
  const Measuring m;
  // The instance columns, not the components report, decide whether the second table appears: both
  // calls get the same filled report, and `one` still ends after the document table.
  auto one = finished_text(m, documents, layers, components, {});
  ASSERT_TRUE(one.has_value());
  EXPECT_TRUE(one->starts_with("sketvane perf (linux ")) << *one;
  EXPECT_TRUE(one->ends_with("| operation |  10 layers |\n|------|-----------:|\n| undo |       1.00 |\n")) << *one;
  auto two = finished_text(m, documents, layers, components, instances);
  ASSERT_TRUE(two.has_value());
  // Building on `*one` also requires the banner to be identical in both calls, without spelling
  // out its varying part.
  EXPECT_EQ(*two, *one + "\n| operation |   20 inst. |\n|------|-----------:|\n| redo |       2.00 |\n");
}

// Steps timed in one run are named after their table, in report order,
// whatever column marked them; a table without any has no note.
TEST(PerfRun, StepsTimedOnceAreNamedBelowTheirTable) {
  Report documents, components;
  record_once(documents, 0, "build", 9);
  record(documents, 0, "undo", 1);
  // `save` is marked at column 1 only, so its first value prints as a dash, yet the note lists it;
  // `undo`, recorded between the two, stays out.
  record_once(documents, 1, "save", 3);
  record(components, 0, "redo", 2);
  const std::vector<std::string> layers{"10 layers", "20 layers"}, instances{"20 inst."};
  const Measuring m;
  auto text = finished_text(m, documents, layers, components, instances);
  ASSERT_TRUE(text.has_value());
  EXPECT_TRUE(text->starts_with("sketvane perf (linux ")) << *text;
  // The banner is cut off after its newline so that everything below it can be compared exactly.
  const std::string banner = text->substr(0, text->find('\n') + 1);
  EXPECT_TRUE(banner.ends_with("; ms unless noted; mean of several runs unless listed as timed once)\n")) << banner;
  EXPECT_EQ(text->substr(banner.size()),
            "| operation |  10 layers |  20 layers |\n|-------|-----------:|-----------:|\n"
            "| build |       9.00 |\n| undo  |       1.00 |\n| save  |          - |       3.00 |\n"
            "\ntimed once: build; save\n"
            "\n| operation |   20 inst. |\n|------|-----------:|\n| redo |       2.00 |\n");
}

// The most layers a run takes give a file whose document.json reads back
// under the reader's limit: the generated text grows with the layer count,
// so a smaller file's bytes per layer, with room for longer ids, bound it.
TEST(PerfDocument, TheLargestFileItMeasuresStaysUnderTheReadLimit) {
  constexpr std::uint64_t kLayers = 20'000;
  auto made = engine::synthetic_document(kLayers);
  ASSERT_TRUE(made.has_value()) << made.error();
  auto bytes = format::write_document_file(made->document, std::nullopt, {}, {});
  ASSERT_TRUE(bytes.has_value()) << bytes.error().text();
  auto archive = format::ArchiveReader::open(*bytes);
  ASSERT_TRUE(archive.has_value()) << archive.error().text();
  const std::optional<std::uint64_t> size = archive->declared_size(format::kDocumentEntry);
  ASSERT_TRUE(size.has_value());
  // If 20,000 layers took 4,000,000 bytes, say, that would be 200 bytes a layer; the tenth added
  // for longer ids makes it 220, which is then multiplied by kMaxSyntheticLayers.
  const double per_layer = static_cast<double>(*size) / kLayers;
  EXPECT_LT(per_layer * 1.1 * static_cast<double>(engine::kMaxSyntheticLayers),
            static_cast<double>(format::kArchiveDocumentLimit))
      << per_layer << " bytes a layer";
}

// Too few instances for a card (up to 5) or a nav (6 and 7): the benchmark
// ends with that after the rows before the step that needs it.
TEST(PerfComponents, FewInstancesEndAtTheFirstMissingKind) {
  // These labels must match those of bench_components word for word and in order; rows recorded
  // before the error stay in the report, which is how the test sees where the run ended.
  const std::vector<std::string> before_card = {
      "build design system + instances (like open)", "layers in the file",
      "instances of the edited icon main (nested included)", "layers following the edited glyph (all depths)",
      "edit deep main: icon colour (all copies follow)", "edit deep main: icon glyph size",
      "edit deep main: add a layer to the icon", "layers following the 72 button labels (all depths)",
      "edit 72 button mains: label size (all copies follow)"};
  std::vector<std::string> before_nav = before_card;
  before_nav.push_back("switch a card's variant (nested overrides kept)");
  const struct {
    std::uint64_t instances;
    std::string error;
    std::vector<std::string> rows;
  } cases[] = {{1, "no card", before_card}, {5, "no card", before_card}, {7, "no nav", before_nav}};
  for (const auto& c : cases) {
    Captured err;
    Measuring m{.err = err.file};
    Report r;
    auto done = bench_components(m, r, 0, c.instances);
    ASSERT_FALSE(done.has_value()) << c.instances;
    EXPECT_EQ(done.error(), c.error) << c.instances;
    EXPECT_EQ(labels(r), c.rows) << c.instances;
    // Ending early shows in the returned error alone; `failed` is for commands that went wrong.
    EXPECT_FALSE(m.failed) << err.text();
  }
}

// Files of 10 to 24 layers hold no rectangle; their editing steps change
// the last layer of the first screen instead, so every step runs.
TEST(PerfDocument, SmallFilesRunEveryStep) {
  for (std::uint64_t layers : {10u, 11u, 24u}) {
    Captured err;
    Measuring m{.err = err.file};
    Report r;
    auto done = bench_document(m, r, 0, layers);
    ASSERT_TRUE(done.has_value()) << layers << ": " << done.error();
    // The count catches a step that silently drops out, so adding or removing a row of the
    // document table changes it.
    EXPECT_EQ(r.size(), 25u) << layers;
    for (const ReportRow& row : r) {
      ASSERT_EQ(row.values.size(), 1u) << row.label;
      // NaN fails this comparison too, so a row without a real value is caught.
      EXPECT_GE(row.values[0], 0) << row.label;
    }
    EXPECT_FALSE(m.failed) << layers << ": " << err.text();
  }
}

}  // namespace
}  // namespace sketvane::cli::perf
