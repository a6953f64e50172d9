// The section and hand-off commands through the dispatcher.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/json/reader.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "engine/cmd/proto_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"

namespace sketvane::engine {
namespace {

namespace json = base::json;
using json::Value;

Value parse(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : Value();
}

std::string answer(Engine& e, std::string_view id, std::string_view args) {
  const CommandResult r = execute_command(e, id, parse(args));
  return r ? json::to_string(*r) : r.error().to_string();
}

TEST(SectionCommands, Table) {
  const auto cases = testing::load_command_cases("engine/dev_sections.cases");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) testing::run_command_case(c, testing::proto_engine());
}

TEST(SectionCommands, AReasonKeepsItsFirst500Characters) {
  Engine e = testing::proto_engine();
  ASSERT_EQ(answer(e, "node.set", R"({"ids": [2], "devStatus": "readyForDev"})"), R"({"ok":true})");
  ASSERT_EQ(answer(e, "node.set", R"({"ids": [4], "name": "Primary"})"), R"({"ok":true})");
  std::string reason;
  for (int i = 0; i < 600; ++i) reason += "é";
  json::Object args;
  args.insert("ids", parse("[2]"));
  args.insert("reason", Value(reason));
  ASSERT_TRUE(execute_command(e, "dev.resolveChange", Value(std::move(args))).has_value());
  const std::string& note = e.active_tab()->document->node(2)->rare().dev_note;
  EXPECT_EQ(note, reason.substr(0, 1000)) << "500 two-byte characters";
}

// The ready-for-dev list of the fixture once frames 2 and 3 are marked,
// and a section 8 with a frame 9 in it, marked too.
Engine ready_engine() {
  Engine e = testing::proto_engine();
  EXPECT_EQ(answer(e, "node.create", R"({"type": "section", "x": 0, "y": 500, "width": 400, "height": 300})"),
            R"({"id":8})");
  EXPECT_EQ(answer(e, "node.create", R"({"type": "frame", "parent": 8, "x": 10, "y": 10, "width": 50, "height": 50})"),
            R"({"id":9})");
  EXPECT_EQ(answer(e, "node.set", R"({"ids": [2, 3, 9], "devStatus": "readyForDev"})"), R"({"ok":true})");
  return e;
}

TEST(DevFocus, StepsThroughTheReadyListAndWraps) {
  Engine e = ready_engine();
  const std::size_t undo = e.active_tab()->undo.size();
  EXPECT_EQ(answer(e, "dev.focus", R"({"direction": "NEXT"})"),
            R"({"count":3,"id":2,"index":0,"name":"Home","page":1})");
  EXPECT_EQ(e.active_tab()->edit.dev_focus, 2u);
  EXPECT_EQ(e.active_tab()->selection, std::vector<NodeId>{2});
  EXPECT_EQ(answer(e, "dev.focus", R"({"direction": "next"})"), R"({"count":3,"id":3,"index":1,"name":"Detail","page":1})");
  EXPECT_EQ(answer(e, "dev.focus", R"({"direction": "next"})"), R"({"count":3,"id":9,"index":2,"name":"Frame 1","page":1})");
  EXPECT_EQ(answer(e, "dev.focus", R"({"direction": "next", "id": 3})"),
            R"({"count":3,"id":2,"index":0,"name":"Home","page":1})")
      << "the last wraps to the first; ids are ignored with a direction";
  EXPECT_EQ(answer(e, "dev.focus", R"({"direction": "prev"})"), R"({"count":3,"id":9,"index":2,"name":"Frame 1","page":1})");
  EXPECT_EQ(answer(e, "dev.unfocus", "{}"), R"({"focused":false})");
  EXPECT_FALSE(e.active_tab()->edit.dev_focus);
  EXPECT_EQ(answer(e, "dev.focus", R"({"direction": "previous"})"), R"({"count":3,"id":9,"index":2,"name":"Frame 1","page":1})")
      << "without a focus, previous starts at the last";
  EXPECT_EQ(e.active_tab()->undo.size(), undo) << "the focus is the tab's, not the document's";
}

TEST(DevFocus, FitsTheLayerBelowTheFocusBar) {
  Engine e = ready_engine();
  ViewState& view = e.active_tab()->view;
  view.view_width = 1000;
  view.view_height = 656;
  // Frame 3 is 100 by 100 at (500, 0): fitted into 1000 by 600 with a
  // margin of 64, at most zoom 2.
  ASSERT_EQ(answer(e, "dev.focus", R"({"id": 3})"), R"({"count":3,"id":3,"index":1,"name":"Detail","page":1})");
  EXPECT_DOUBLE_EQ(view.zoom, 2);
  EXPECT_DOUBLE_EQ(view.view_height, 656) << "put back";
  EXPECT_DOUBLE_EQ(view.center_x, 550);
  EXPECT_DOUBLE_EQ(view.center_y, 50 - 28.0 / 2);
}

TEST(DevFocus, RefusesWhatItCannotFocus) {
  struct Case {
    std::string_view args;
    std::string_view answer;
  };
  const Case cases[] = {
      {R"({"id": 2})", R"({"count":0,"id":2,"index":null,"name":"Home","page":1})"},
      {R"({"id": 4})", "invalid parameters for `dev.focus`: focus on a frame at the top of a page or section, or a section"},
      {R"({"id": 404})", "invalid parameters for `dev.focus`: focus on a frame at the top of a page or section, or a section"},
      {R"({})", "invalid parameters for `dev.focus`: select a frame or section or pass `id`"},
      {R"({"direction": "up"})", "invalid parameters for `dev.focus`: direction: next|previous"},
      {R"({"direction": "next"})", "invalid parameters for `dev.focus`: nothing is ready for dev"},
  };
  for (const Case& c : cases) {
    Engine e = testing::proto_engine();
    EXPECT_EQ(answer(e, "dev.focus", c.args), c.answer) << c.args;
    if (c.answer.front() != '{') EXPECT_FALSE(e.active_tab()->edit.dev_focus) << c.args;
  }
  Engine e = testing::proto_engine();
  ASSERT_EQ(answer(e, "object.group", R"({"ids": [3]})"), R"({"id":8})");
  EXPECT_EQ(answer(e, "dev.focus", R"({"id": 3})"),
            "invalid parameters for `dev.focus`: focus on a frame at the top of a page or section, or a section")
      << "a frame inside a group";
  Engine none;
  EXPECT_EQ(answer(none, "dev.focus", R"({"id": 2})"), "no open document");
  EXPECT_EQ(answer(none, "dev.unfocus", "{}"), "no open document");
  EXPECT_EQ(answer(none, "section.toggleContents", R"({"ids": [2]})"), "no open document");
}

}  // namespace
}  // namespace sketvane::engine
