// Team libraries as a user makes them with the console program: a file
// publishes its library, is saved and opened again, publishes a change, and
// other files take the library in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "cli_test_program.hpp"

namespace sketvane::cli {
namespace {

using base::json::Value;

class PublishProgram : public testing::ScratchTest {
 protected:
  void write(std::string_view name, std::string_view text) {
    std::ofstream(path(name), std::ios::binary) << text;
  }

  // Runs the script; one parsed result line per step.
  std::vector<Value> steps(const std::vector<std::string>& args, int status = 0) {
    auto ran = run(args);
    EXPECT_EQ(ran.status, status) << ran.err << ran.out;
    std::vector<Value> out;
    for (const std::string& line : testing::lines_of(ran.out)) {
      auto v = base::json::parse(line);
      EXPECT_TRUE(v.has_value()) << line;
      if (v) out.push_back(std::move(*v));
    }
    return out;
  }
  static const Value& result(const Value& step) {
    static const Value none;
    const Value* r = step.find("result");
    return r ? *r : none;
  }
};

// The library file: a component "Button" holding the rectangle "Label", a
// hidden component "_Draft", a paint style and a collection of one colour.
constexpr std::string_view kMakeLibrary =
    R"({"command": "node.create", "params": {"type": "frame", "name": "Button", "x": 0, "y": 0, "width": 100, "height": 40}}
{"command": "node.create", "params": {"type": "rectangle", "name": "Label", "parent": 2, "x": 10, "y": 10, "width": 80, "height": 20}}
{"command": "component.create", "params": {"ids": [2]}}
{"command": "node.create", "params": {"type": "frame", "name": "_Draft", "x": 200, "y": 0, "width": 10, "height": 10}}
{"command": "component.create", "params": {"ids": [4]}}
{"command": "style.create", "params": {"type": "paint", "name": "Brand", "value": "#3366ff"}}
{"command": "variable.createCollection", "params": {"name": "Colours", "modes": ["Light"]}}
{"command": "variable.create", "params": {"collection": "Colours", "name": "Ink", "type": "color", "values": {"Light": "#000000"}}}
{"command": "library.publish", "params": {"description": "  Shared parts  "}}
{"command": "file.save", "params": {"path": "kit.sketvane"}}
{"command": "file.close"}
{"command": "file.open", "params": {"path": "kit.sketvane"}}
{"command": "library.list"}
{"command": "library.publish"}
)";

TEST_F(PublishProgram, APublicationTravelsWithTheSavedFile) {
  write("make.jsonl", kMakeLibrary);
  const std::vector<Value> made = steps({"run", "make.jsonl"}, 1);
  ASSERT_EQ(made.size(), 14u);
  const Value& first = result(made[8]);
  ASSERT_TRUE(made[8].find("ok")->as_bool()) << base::json::to_string(made[8]);
  const std::string id(first.find("id")->as_string());
  EXPECT_EQ(id.size(), 16u);
  EXPECT_EQ(base::json::to_string(first),
            R"({"collections":1,"components":1,"id":")" + id + R"(","styles":1,"variables":1,"version":1})");
  // Opened again, the file still holds version 1, as library.list shows,
  // and nothing has changed since.
  const Value& listed = *result(made[12]).find("published");
  EXPECT_EQ(listed.find("id")->as_string(), id);
  EXPECT_EQ(listed.find("version")->as_u64(), 1u);
  EXPECT_EQ(listed.find("description")->as_string(), "Shared parts");
  EXPECT_EQ(listed.find("components")->as_u64(), 1u);
  EXPECT_EQ(listed.find("variables")->as_u64(), 1u);
  EXPECT_EQ(
      base::json::to_string(*made[13].find("error")),
      "\"command `library.publish` is not available right now: no changes to publish since version 1\"");

  // A change to the component's label makes version 2, under the same id.
  write("change.jsonl",
        R"({"command": "node.set", "params": {"ids": [3], "props": {"name": "Caption"}}}
{"command": "library.publish"}
{"command": "file.save", "params": {"path": "kit.sketvane"}}
{"command": "library.list", "params": {"assets": true}}
)");
  const std::vector<Value> changed = steps({"run", "change.jsonl", "--in", "kit.sketvane"});
  ASSERT_EQ(changed.size(), 4u);
  EXPECT_EQ(base::json::to_string(result(changed[1])),
            R"({"collections":1,"components":1,"id":")" + id + R"(","styles":1,"variables":1,"version":2})");
  // Only the component took the new version.
  const Value& assets = *result(changed[3]).find("published")->find("assets");
  const auto version_of = [&](std::string_view list) {
    return assets.find(list)->as_array()[0].find("version")->as_u64();
  };
  EXPECT_EQ(version_of("components"), 2u);
  EXPECT_EQ(version_of("styles"), 1u);
  EXPECT_EQ(version_of("collections"), 1u);
  EXPECT_EQ(version_of("variables"), 1u);
}

// Two libraries with a component of the same name; a third file uses the
// first one's and swaps it for the second's.
constexpr std::string_view kSwapLibraries =
    R"({"command": "file.rename", "params": {"name": "Kit A"}}
{"command": "node.create", "params": {"type": "frame", "name": "Button", "x": 0, "y": 0, "width": 100, "height": 40}}
{"command": "component.create", "params": {"ids": [2]}}
{"command": "library.publish"}
{"command": "file.save", "params": {"path": "kit-a.sketvane"}}
{"command": "file.new", "params": {"name": "Kit B"}}
{"command": "node.create", "params": {"type": "frame", "name": "Button", "x": 0, "y": 0, "width": 120, "height": 48}}
{"command": "component.create", "params": {"ids": [2]}}
{"command": "library.publish"}
{"command": "file.save", "params": {"path": "kit-b.sketvane"}}
{"command": "file.new", "params": {"name": "Screens"}}
{"command": "library.add", "params": {"path": "kit-a.sketvane"}}
{"command": "library.add", "params": {"path": "kit-b.sketvane"}}
{"command": "library.place", "params": {"library": "Kit A", "component": "Button", "x": 0, "y": 0}}
{"command": "library.swap", "params": {"from": "Kit A", "to": "Kit B"}}
{"command": "library.list"}
{"command": "library.swap", "params": {"from": "Kit A", "to": "Kit B"}}
)";

TEST_F(PublishProgram, AThirdFileSwapsOneLibraryForTheOther) {
  write("swap.jsonl", kSwapLibraries);
  const std::vector<Value> ran = steps({"run", "swap.jsonl"}, 1);
  ASSERT_EQ(ran.size(), 17u);
  for (std::size_t i = 0; i + 1 < ran.size(); ++i)
    ASSERT_TRUE(ran[i].find("ok")->as_bool()) << base::json::to_string(ran[i]);
  const std::string b_id(result(ran[8]).find("id")->as_string());
  EXPECT_EQ(base::json::to_string(result(ran[14])),
            R"({"components":1,"removed":true,"styles":0,"unmatched":[],"variables":0})");
  // Kit A is no longer enabled; Kit B is.
  const auto libraries = result(ran[15]).find("libraries")->as_array();
  ASSERT_EQ(libraries.size(), 1u);
  EXPECT_EQ(libraries[0].find("id")->as_string(), b_id);
  EXPECT_EQ(libraries[0].find("name")->as_string(), "Kit B");
  EXPECT_EQ(base::json::to_string(*ran[16].find("error")),
            "\"invalid parameters for `library.swap`: no enabled library `Kit A`\"");
}

}  // namespace
}  // namespace sketvane::cli
