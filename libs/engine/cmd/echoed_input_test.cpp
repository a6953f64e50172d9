// What a caller passes comes back in a command's error quoted, under the
// rule of every message that echoes outside input (base/quote_input.hpp):
// control characters escaped and at most kQuotedInputMax bytes of it. A name
// with terminal escapes and 3,000 bytes must never reach a terminal as it
// came, whichever command it was given to.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "base/quote_input.hpp"
#include "engine/cmd/styles_test_fixture.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/params_help_test_support.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine {
namespace {

using base::json::Object;
using base::json::Value;
using testing::help_keys;

const std::string kEscape = "\x1b[2J";
const std::string kLong = kEscape + std::string(3000, 'n');

// True when the text holds the input, or a part of it, as it came: its
// escape byte, or more of its letters than a quoted input keeps.
bool echoes_raw(std::string_view text) {
  return text.find('\x1b') != std::string_view::npos ||
         text.find(std::string(base::kQuotedInputMax + 1, 'n')) != std::string_view::npos;
}

TEST(EchoedInputHelp, KeysAreTheBraceFormsNames) {
  EXPECT_EQ(help_keys("{ids?, from, to} (indices in the fill list)"),
            (std::vector<std::string>{"ids", "from", "to"}));
  EXPECT_EQ(help_keys("{data (base64) | path, x?, y?}"),
            (std::vector<std::string>{"data", "path", "x", "y"}));
  EXPECT_EQ(help_keys("{field, variable? {a, b}} → {ok}"), (std::vector<std::string>{"field", "variable"}));
  EXPECT_TRUE(help_keys("{}").empty());
  // Every form before the result, and none of the braces of a description.
  EXPECT_EQ(help_keys("{segment, t?} | {vertex} | {from: [x, y], to: [x, y]} (page: cuts {a} lines) → {path}"),
            (std::vector<std::string>{"segment", "t", "vertex", "from", "to"}));
  EXPECT_EQ(help_keys("{id?}  links it. Placeholders: {property} and {p ? \"a\" : \"b\"}"),
            (std::vector<std::string>{"id"}));
  const auto args = testing::help_args("{path? (write it (as a PNG) there), scale?, dir: (a folder)}");
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[0].note, "write it (as a PNG) there");
  EXPECT_EQ(args[1].note, "");
  EXPECT_EQ(args[2].note, "a folder");
}

// Commands are probed in a scratch folder, with the user's folders pointed
// into it, so that nothing a command writes or reads lands elsewhere.
class EchoedInput : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::filesystem::temp_directory_path() / ("sketvane-echo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(scratch_);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
      ::setenv(name, scratch_.c_str(), 1);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(scratch_);
  }
  std::filesystem::path scratch_, previous_;
};

struct Probe {
  std::string command;
  Value args;
};

// Runs the probe on a fresh copy of the fixture and fails when its error
// echoes the input raw. True when it failed at all.
bool run_probe(const Probe& p, const std::vector<Probe>& setup = {}) {
  Engine e = testing::styles_engine();
  for (const Probe& s : setup) {
    auto r = execute_command(e, s.command, s.args);
    EXPECT_TRUE(r.has_value()) << s.command << ": " << (r ? "" : r.error().to_string());
  }
  auto r = execute_command(e, p.command, p.args);
  if (r) return false;
  const std::string text = r.error().to_string();
  EXPECT_FALSE(echoes_raw(text)) << p.command << " " << base::json::to_string(p.args).substr(0, 120) << "…\n"
                                 << base::quote_input(text.substr(0, 120)) << " … "
                                 << base::quote_input(text.substr(text.size() > 120 ? text.size() - 120 : 0));
  return true;
}

Value parse(std::string_view text) { return *base::json::parse(text); }

// Every command of the registry, each argument its help names given the
// long input as a text, as the key of an object and inside an array, and the
// long input as an argument name of its own: nothing a command answers with
// may hold it raw. A command added later is walked the same way.
TEST_F(EchoedInput, NoCommandEchoesItsArgumentsRaw) {
  std::size_t probed = 0;
  for (const CommandEntry& entry : command_registry().entries()) {
    SCOPED_TRACE(std::string(entry.id));
    std::vector<Value> args = {Value(Object{{kLong, Value(kLong)}})};
    for (const std::string& key : help_keys(entry.params_help)) {
      for (Value value :
           {Value(kLong), Value(Object{{kLong, Value(kLong)}}), Value(base::json::Array{Value(kLong)})}) {
        args.push_back(Value(Object{{key, std::move(value)}}));
      }
    }
    for (const Value& a : args) {
      (void)run_probe({std::string(entry.id), a});
      ++probed;
    }
  }
  EXPECT_GT(probed, command_registry().entries().size());
}

// The style and variable commands look names up only past their other
// arguments: these reach each check that quotes a name, path or mode, and
// must fail there (a probe that succeeds no longer tests its check).
TEST_F(EchoedInput, StyleAndVariableNamesAreQuotedWhereTheyAreLookedUp) {
  const Value kStr(kLong);
  const auto with = [](std::string_view json, std::string_view key, const Value& v) {
    Value args = parse(json);
    args.mut_object().insert(key, v);
    return args;
  };
  const Object values{{kLong, Value("#ff0000")}};
  const std::vector<Probe> cases = {
      // Styles.
      {"style.apply", with(R"({"ids": [3]})", "style", kStr)},
      {"style.detach", with(R"({"ids": [3]})", "style", kStr)},
      {"style.update", with(R"({})", "style", kStr)},
      {"style.bind", with(R"({"style": "S:1", "variable": "VariableID:1"})", "field", kStr)},
      {"style.duplicate", with(R"({})", "style", kStr)},
      {"style.move", with(R"({"folder": "A"})", "styles", Value(base::json::Array{kStr}))},
      {"style.renameFolder", with(R"({"name": "B"})", "folder", kStr)},
      {"style.delete", with(R"({})", "style", kStr)},
      // Variables: collections, modes, names, field paths, scopes.
      {"variable.addMode", with(R"({"name": "Dim"})", "collection", kStr)},
      {"variable.addMode", with(R"({"collection": "Theme", "name": "Dim"})", "from", kStr)},
      {"variable.create", with(R"({"name": "x", "type": "color"})", "collection", kStr)},
      {"variable.create",
       with(R"({"name": "x", "type": "color", "collection": "Theme"})", "values", Value(values))},
      {"variable.set", with(R"({"id": "VariableID:1"})", "values", Value(values))},
      {"variable.set",
       with(R"({"id": "VariableID:1", "mode": "Light"})", "value", Value(Object{{"alias", kStr}}))},
      {"variable.set", with(R"({"id": "VariableID:1", "value": "#ff0000"})", "mode", kStr)},
      {"variable.bind",
       with(R"({"ids": [10], "variable": "VariableID:3"})", "field", Value("componentProperties/" + kLong))},
      {"variable.setMode", with(R"({"ids": [2], "mode": "Dark"})", "collection", kStr)},
      {"variable.setMode", with(R"({"ids": [2], "collection": "Theme"})", "mode", kStr)},
      {"variable.update", with(R"({"id": "VariableID:1"})", "scopes", Value(base::json::Array{kStr}))},
      {"variable.update",
       with(R"({"id": "VariableID:1"})", "codeSyntax", Value(Object{{kLong, Value("x")}}))},
      {"variable.renameMode", with(R"({"collection": "Theme", "name": "Dim"})", "mode", kStr)},
      {"variable.removeMode", with(R"({"collection": "Theme"})", "mode", kStr)},
      {"variable.moveMode", with(R"({"collection": "Theme", "index": 0})", "mode", kStr)},
      {"variable.renameCollection", with(R"({"name": "Other"})", "collection", kStr)},
      {"variable.deleteCollection", with(R"({})", "collection", kStr)},
      {"variable.export", with(R"({})", "collections", Value(base::json::Array{kStr}))},
      // Image presets sit with the styles.
      {"image.adjust", with(R"({"ids": [3]})", "preset", kStr)},
      {"image.adjust", with(R"({"ids": [3]})", "filters", Value(Object{{kLong, Value::f64_or_null(0.5)}}))},
      {"image.deletePreset", with(R"({})", "name", kStr)},
  };
  for (const Probe& p : cases) EXPECT_TRUE(run_probe(p)) << p.command << " succeeded";

  // A name taken already is quoted as well.
  EXPECT_TRUE(
      run_probe({"variable.update", with(R"({"id": "VariableID:1"})", "name", kStr)},
                {{"variable.create", with(R"({"collection": "Theme", "type": "color"})", "name", kStr)}}));
}

}  // namespace
}  // namespace sketvane::engine
