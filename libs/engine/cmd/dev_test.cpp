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
    if (c.answer.front() != '{') { EXPECT_FALSE(e.active_tab()->edit.dev_focus) << c.args; }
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

TEST(DevCompare, DescribesWhatChangedSinceTheLayerWasMarked) {
  Engine e = testing::proto_engine();
  ASSERT_EQ(answer(e, "node.set", R"({"ids": [2], "devStatus": "readyForDev"})"), R"({"ok":true})");
  EXPECT_EQ(answer(e, "dev.compare", R"({"id": 2})"),
            R"({"added":0,"changed":false,"changes":[],"id":2,"modified":0,"name":"Home","removed":0,)"
            R"("snapshot":false,"truncated":false})");
  ASSERT_EQ(answer(e, "node.set", R"({"ids": [4], "name": "Primary"})"), R"({"ok":true})");
  ASSERT_EQ(answer(e, "node.create", R"({"type": "rectangle", "parent": 2, "x": 1, "y": 1, "width": 5, "height": 5})"),
            R"({"id":8})");
  ASSERT_EQ(answer(e, "node.create", R"({"type": "rectangle", "parent": 2, "x": 9, "y": 1, "width": 5, "height": 5})"),
            R"({"id":9})");
  ASSERT_EQ(answer(e, "object.group", R"({"ids": [8, 9]})"), R"({"id":10})");
  ASSERT_EQ(answer(e, "edit.delete", R"({"ids": [6]})"), R"({"deleted":[6]})");
  e.ui_requests.clear();
  EXPECT_EQ(answer(e, "dev.compare", R"({"id": 2, "show": "maybe"})"),
            R"({"added":1,"changed":true,"changes":[{"change":"added","depth":1,"id":10,"layers":3,"name":"Group 1",)"
            R"("type":"GROUP"},{"change":"changed","depth":1,"id":4,"layers":1,"name":"Primary","properties":[{"after":)"
            R"("Primary","before":"Button","property":"name","section":"Layer","text":"name Button → Primary"}],)"
            R"("type":"RECTANGLE"},{"change":"removed","depth":1,"id":6,"layers":1,"name":"Plain","type":"RECTANGLE"}],)"
            R"("id":2,"modified":1,"name":"Home","removed":1,"snapshot":true,"truncated":false})");
  EXPECT_TRUE(e.ui_requests.empty()) << "a show that is no boolean opens nothing";
  ASSERT_TRUE(execute_command(e, "dev.compare", parse(R"({"show": "yes", "ids": [2]})")).has_value());
  ASSERT_EQ(e.ui_requests.size(), 1u);
  EXPECT_EQ(e.ui_requests[0].name + " " + json::to_string(e.ui_requests[0].arguments), R"(view.devCompare {"id":2})");

  // A file that kept no snapshot knows the layer changed, not how.
  e.active_tab()->document.make_mut().dev_snapshots.clear();
  EXPECT_EQ(answer(e, "dev.compare", R"({"id": 2})"),
            R"({"added":0,"changed":true,"changes":[],"id":2,"modified":0,"name":"Home","removed":0,)"
            R"("snapshot":false,"truncated":false})");
}

TEST(DevCompare, RefusesWhatIsNotAReadyFrameOrSection) {
  Engine e = testing::proto_engine();
  ASSERT_EQ(answer(e, "node.create", R"({"type": "component", "x": 900, "y": 0, "width": 10, "height": 10})"),
            R"({"id":8})");
  ASSERT_EQ(answer(e, "instance.create", R"({"component": 8, "x": 900, "y": 100})"), R"({"id":9})");
  ASSERT_EQ(answer(e, "node.set", R"({"ids": [2, 3, 9], "devStatus": "readyForDev"})"), R"({"ok":true})");
  ASSERT_EQ(answer(e, "object.group", R"({"ids": [3]})"), R"({"id":10})");
  const std::string refused = "invalid parameters for `dev.compare`: compare a frame or section marked ready for dev";
  EXPECT_EQ(answer(e, "dev.compare", R"({"id": 9})"), refused) << "an instance";
  EXPECT_EQ(answer(e, "dev.compare", R"({"id": 3})"), refused) << "a frame inside a group";
  EXPECT_EQ(answer(e, "dev.compare", R"({"id": 4})"), refused);
  EXPECT_EQ(answer(e, "dev.compare", R"({"id": 404})"), "invalid parameters for `dev.compare`: no such layer");
  ASSERT_EQ(answer(e, "select.none", "{}"), R"({"ok":true})");
  EXPECT_EQ(answer(e, "dev.compare", "{}"), "invalid parameters for `dev.compare`: select a frame or section or pass `id`");
  Engine none;
  EXPECT_EQ(answer(none, "dev.compare", R"({"id": 2})"), "no open document");
}

TEST(DevCompare, KeepsTo2000Entries) {
  Engine e = testing::proto_engine();
  json::Array ids;
  for (int i = 0; i < 2100; ++i) {
    const CommandResult r = execute_command(
        e, "node.create", parse(R"({"type": "rectangle", "parent": 3, "x": 1, "y": 1, "width": 5, "height": 5, "select": false})"));
    ASSERT_TRUE(r.has_value());
    ids.push_back(*r->find("id"));
  }
  ASSERT_EQ(answer(e, "node.set", R"({"ids": [3], "devStatus": "readyForDev"})"), R"({"ok":true})");
  json::Object set;
  set.insert("ids", Value(std::move(ids)));
  set.insert("opacity", Value::f64_or_null(0.5));
  ASSERT_TRUE(execute_command(e, "node.set", Value(std::move(set))).has_value());
  const CommandResult r = execute_command(e, "dev.compare", parse(R"({"id": 3})"));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->find("changes")->as_array().size(), 2000u);
  EXPECT_TRUE(r->find("truncated")->as_bool());
  EXPECT_EQ(r->find("modified")->as_u64() + r->find("added")->as_u64() + r->find("removed")->as_u64(), 2000u);
}

}  // namespace
}  // namespace sketvane::engine
