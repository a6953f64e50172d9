#include "perf.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/default_document.hpp"
#include "engine/core/engine.hpp"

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
    std::rewind(file);
    std::string out;
    for (int c; (c = std::fgetc(file)) != EOF;) out += static_cast<char>(c);
    return out;
  }
};

TEST(PerfReport, RecordKeepsFirstOrderPadsGapsAndReplaces) {
  Report r;
  record(r, 1, "b", 2);
  record(r, 0, "a", 1);
  record(r, 0, "b", 3);
  record(r, 0, "a", 4);  // the later value wins
  ASSERT_EQ(labels(r), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(r[0].values, (std::vector<double>{3, 2}));
  EXPECT_EQ(r[1].values, (std::vector<double>{4}));
  Report gap;
  record(gap, 2, "late", 1);
  ASSERT_EQ(gap[0].values.size(), 3u);
  EXPECT_TRUE(std::isnan(gap[0].values[0]) && std::isnan(gap[0].values[1]));
}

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
  run_measured(m, engine, "select.none", base::json::Value(base::json::Object{}));
  EXPECT_FALSE(m.failed);
  ASSERT_TRUE(finished_text(m, {}, {}).has_value());
  run_measured(m, engine, "node.set", base::json::Value(base::json::Object{{"ids", base::json::Value(
                                                                                        base::json::Array{base::json::Value(999)})}}));
  EXPECT_TRUE(m.failed);
  EXPECT_TRUE(err.text().starts_with("node.set: ")) << err.text();
  EXPECT_EQ(finished_text(m, {}, {}), std::unexpected(std::string("a measured command failed")));
}

TEST(PerfRun, AskingForInstancesIsRefusedBeforeAnythingIsMeasured) {
  Captured out, err;
  const std::uint64_t layers[] = {10};
  const std::uint64_t instances[] = {20};
  auto done = run(layers, instances, false, out.file, err.file);
  ASSERT_FALSE(done.has_value());
  EXPECT_TRUE(done.error().starts_with("the component benchmark is not available in this build yet"));
  EXPECT_EQ(out.text(), "");
  EXPECT_EQ(err.text(), "");
}

// Files of 10 to 24 layers hold no rectangle to edit: the benchmark ends
// there, after every row before the editing steps was recorded.
TEST(PerfDocument, SmallFilesEndWithNoRectAfterTheRowsBeforeIt) {
  Measuring m;
  Report r;
  auto done = bench_document(m, r, 0, 24);
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error(), "no rect");
  EXPECT_EQ(labels(r), (std::vector<std::string>{"build + normalize (like open)", "save .sketvane", "load .sketvane",
                                                 "render 1440×900 @100%", "render 1440×900 zoomed to fit",
                                                 "render 1440×900 zoomed to fit, exact (no LOD)",
                                                 "render 1440×900 zoomed out (2× fit)", "pan 40 px @100% (retained)",
                                                 "pan 40 px zoomed out (retained)",
                                                 "move one layer, re-render @100% (retained)",
                                                 "move one layer, re-render zoomed out (retained)",
                                                 "hit test (µs each)", "boolean of 24: drag frame, top operand",
                                                 "boolean of 24: drag frame, bottom operand"}));
  for (const ReportRow& row : r) {
    ASSERT_EQ(row.values.size(), 1u) << row.label;
    EXPECT_GE(row.values[0], 0) << row.label;
  }
  EXPECT_FALSE(m.failed);
}

}  // namespace
}  // namespace sketvane::cli::perf
