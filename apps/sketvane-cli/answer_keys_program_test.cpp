// Every command whose answer has a fixed set of keys answers exactly those
// keys through the real program: the table tests/data/answer_keys.jsonl
// gives, per row, the steps that make the command succeed and the keys its
// answer holds. A key more or a key less fails the row.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/test_paths.hpp"
#include "cli_test_program.hpp"

namespace sketvane::cli {
namespace {

using base::json::Value;

struct AnswerRow {
  std::size_t line = 0;  // in the table, for the failure message
  std::string command;
  std::string script;    // the JSON lines that `run` executes
  std::string fixture;   // empty: no file is opened
  std::set<std::string> keys;
  std::set<std::string> optional;
};

// gtest names a failing case by its table line and command, not its bytes.
void PrintTo(const AnswerRow& row, std::ostream* out) { *out << row.command << " (line " << row.line << ")"; }

std::string table_path() { return std::string(test_paths::data_dir()) + "/answer_keys.jsonl"; }

std::set<std::string> string_set(const Value& row, std::string_view key) {
  std::set<std::string> out;
  if (const Value* list = row.find(key); list && list->is_array())
    for (const Value& item : list->as_array())
      if (auto text = item.if_string()) out.emplace(*text);
  return out;
}

std::string step_line(const Value& command, const Value* params) {
  base::json::Object step{{"command", command}};
  if (params) step.insert("params", *params);
  return base::json::to_string(Value(std::move(step))) + "\n";
}

// A row that cannot be read still becomes a case, so the table's fault
// shows as a failure rather than as a row quietly left out.
std::vector<AnswerRow> read_table() {
  std::vector<AnswerRow> rows;
  std::ifstream in(table_path());
  std::string text;
  for (std::size_t line = 1; std::getline(in, text); ++line) {
    if (text.empty() || text.starts_with("//")) continue;
    AnswerRow row;
    row.line = line;
    auto parsed = base::json::parse(text);
    const Value* command = parsed ? parsed->find("command") : nullptr;
    if (!command || !command->is_string()) {
      row.command = "unreadable";
      rows.push_back(std::move(row));
      continue;
    }
    row.command = std::string(command->as_string());
    if (const Value* setup = parsed->find("setup"); setup && setup->is_array()) {
      for (const Value& step : setup->as_array()) {
        const auto pair = step.if_array();
        if (!pair || pair->empty()) continue;
        row.script += step_line((*pair)[0], pair->size() > 1 ? &(*pair)[1] : nullptr);
      }
    }
    row.script += step_line(*command, parsed->find("params"));
    if (const Value* fixture = parsed->find("in"); fixture && fixture->is_string())
      row.fixture = std::string(fixture->as_string());
    row.keys = string_set(*parsed, "keys");
    row.optional = string_set(*parsed, "optional");
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string joined(const std::set<std::string>& keys) {
  std::string out;
  for (const std::string& key : keys) out += (out.empty() ? "" : ", ") + key;
  return "{" + out + "}";
}

class AnswerKeys : public testing::ScratchTest, public ::testing::WithParamInterface<AnswerRow> {};

TEST_P(AnswerKeys, AnswerHoldsExactlyTheGivenKeys) {
  const AnswerRow& row = GetParam();
  SCOPED_TRACE(table_path() + ":" + std::to_string(row.line));
  ASSERT_NE(row.command, "unreadable") << "the row is not a JSON object with a \"command\"";
  std::ofstream(path("steps.jsonl")) << row.script;
  std::vector<std::string> args{"run", "steps.jsonl"};
  if (!row.fixture.empty()) {
    std::filesystem::copy_file(std::string(test_paths::data_dir()) + "/../scripts/fixtures/" + row.fixture,
                               path(row.fixture));
    args.insert(args.end(), {"--in", row.fixture});
  }
  const auto ran = run(args);
  ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
  const auto lines = testing::lines_of(ran.out);
  ASSERT_FALSE(lines.empty()) << ran.err;
  auto last = base::json::parse(lines.back());
  ASSERT_TRUE(last) << lines.back();
  const Value* result = last->find("result");
  ASSERT_TRUE(result && result->is_object()) << lines.back();

  std::set<std::string> got;
  for (const auto& member : result->as_object()) got.insert(member.key.str());
  std::set<std::string> missing;
  std::ranges::set_difference(row.keys, got, std::inserter(missing, missing.end()));
  std::set<std::string> extra;
  for (const std::string& key : got)
    if (!row.keys.contains(key) && !row.optional.contains(key)) extra.insert(key);
  EXPECT_TRUE(missing.empty() && extra.empty())
      << row.command << " answered " << joined(got) << ", missing " << joined(missing) << ", beyond "
      << joined(extra) << "\n"
      << lines.back();
}

std::string row_name(const ::testing::TestParamInfo<AnswerRow>& info) {
  std::string name = "Line" + std::to_string(info.param.line) + "_";
  for (char c : info.param.command) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, AnswerKeys, ::testing::ValuesIn(read_table()), row_name);

}  // namespace
}  // namespace sketvane::cli
