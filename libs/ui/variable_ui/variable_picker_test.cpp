// The variable picker popup in a toolkit context of its own: opened by
// storing its state, a row clicked runs one command and closes it, Escape
// and a press outside close it without one.

#include "ui/variable_ui/variable_picker.hpp"

#include <gtest/gtest.h>

#include "base/json/writer.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/editor_app.hpp"
#include "ui/variable_ui/variable_ui_test_support.hpp"
#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui {
namespace {

using namespace testing;
namespace json = base::json;
using Type = doc::VariableType;

struct PickerFixture {
  doc::NodeId rect = 0;
  std::unique_ptr<EditorApp> app;
  KitFrames ui;
  explicit PickerFixture(Point anchor = {100, 100}) {
    doc::Document d;
    rect = add_rectangle(d);
    d.variables.collections = {collection("C:1", "Space")};
    d.variables.variables = {variable("V:1", "space/md", "C:1", Type::Number, number(48)),
                             variable("V:2", "space/lg", "C:1", Type::Number, number(64)),
                             variable("V:3", "ink", "C:1", Type::Color, colour(0, 0, 0))};
    app = std::make_unique<EditorApp>(engine::Engine::from_document(std::move(d)), HostHooks{});
    open(anchor);
  }
  void open(Point anchor, std::vector<doc::NodeId> ids = {}) {
    if (ids.empty()) ids = {rect};
    open_binding_picker(ui.memory(), ids, "width", PickerType::Float, anchor);
  }
  std::function<void()> draw() {
    return [this] {
      a11y_begin_frame(ui.memory(), false);
      variable_picker_popup(*app);
    };
  }
  const doc::Document& document() { return *app->engine.active_tab()->document; }
  std::size_t undo_steps() { return app->engine.active_tab()->undo.size(); }
  bool open_now() { return variable_picker_state(ui.memory()).has_value(); }
  std::optional<Rect> row(std::string_view label) {
    for (const A11yNode& n : a11y_nodes(ui.memory()))
      if (n.role == A11yRole::MenuItem && n.label == label) return n.bounds;
    return std::nullopt;
  }
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (const A11yNode& n : a11y_nodes(ui.memory()))
      if (n.role == A11yRole::MenuItem) out.push_back(n.label);
    return out;
  }
  void click(const Rect& r) { ui.click((r.min_x + r.max_x) / 2, (r.min_y + r.max_y) / 2, draw()); }
};

TEST(VariablePickerPopup, APickBindsTheFieldInOneStepAndCloses) {
  PickerFixture f;
  f.ui.frames(3, f.draw());
  // Only the number variables: the colour does not fit a width.
  EXPECT_EQ(f.rows(), (std::vector<std::string>{"space/md", "space/lg"}));
  const std::optional<Rect> md = f.row("space/md");
  ASSERT_TRUE(md);
  // The popup hangs 4 points below the anchor, inside its 8-point margin.
  EXPECT_GE(md->min_y, 104.0f + 8.0f);
  EXPECT_EQ(md->min_x, 108.0f);
  const std::size_t before = f.undo_steps();
  f.click(*md);
  EXPECT_FALSE(f.open_now());
  EXPECT_EQ(f.undo_steps(), before + 1);
  const doc::Node* node = f.document().node(f.rect);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->rare().bound.at("width"), "V:1");
  EXPECT_FALSE(f.ui.memory().get<std::string>(widget_id(kVariablePickerQueryId)));
}

TEST(VariablePickerPopup, EscapeAndAPressOutsideCloseWithoutACommand) {
  for (const bool escape : {true, false}) {
    PickerFixture f;
    f.ui.frames(3, f.draw());
    f.ui.type("md", f.draw());
    f.ui.frame(f.draw());
    EXPECT_EQ(f.rows(), (std::vector<std::string>{"space/md"})) << escape;
    EXPECT_EQ(variable_picker_query(f.ui.memory()), "md");
    const std::shared_ptr<const doc::Document> before = f.app->engine.active_tab()->document.shared();
    if (escape) {
      f.ui.press_key(ImGuiKey_Escape, f.draw());
    } else {
      f.ui.click(700, 500, f.draw());
    }
    EXPECT_FALSE(f.open_now()) << escape;
    EXPECT_EQ(variable_picker_query(f.ui.memory()), "") << escape;
    EXPECT_EQ(f.app->engine.active_tab()->document.shared(), before) << escape;
  }
}

TEST(VariablePickerPopup, APressInsideKeepsItOpen) {
  PickerFixture f;
  f.ui.frames(3, f.draw());
  const std::optional<Rect> md = f.row("space/md");
  ASSERT_TRUE(md);
  // The title, the search field and the margin under the last row.
  for (const float y : {md->min_y - 40.0f, md->min_y - 16.0f}) {
    f.ui.click(md->min_x + 20.0f, y, f.draw());
    EXPECT_TRUE(f.open_now()) << y;
  }
}

TEST(VariablePickerPopup, AFailedCommandStillCloses) {
  PickerFixture f;
  f.open({100, 100}, {987654});
  f.ui.frames(3, f.draw());
  const std::optional<Rect> md = f.row("space/md");
  ASSERT_TRUE(md);
  f.click(*md);
  EXPECT_FALSE(f.open_now());
  // The runner reported the handler's refusal.
  EXPECT_TRUE(f.app->last_error) << "no notice of the failed bind";
}

TEST(VariablePickerPopup, StaysInsideTheWindowNearItsEdges) {
  // An anchor near the bottom-right corner of the 800 × 600 display.
  PickerFixture f({760, 590});
  f.ui.frames(4, f.draw());
  const std::optional<Rect> lg = f.row("space/lg");
  ASSERT_TRUE(lg);
  EXPECT_LE(lg->max_x, 800.0f);
  EXPECT_LE(lg->max_y, 600.0f);
  f.click(*lg);
  EXPECT_EQ(f.document().node(f.rect)->rare().bound.at("width"), "V:2");
}

// The popup stands beside the field that opened it (24 points high, its
// bottom-left corner the anchor) and inside the window, 4 points from its
// edges: below the field, else above it, else against the bottom edge.
TEST(PickerOrigin, BelowTheFieldElseAboveItAlwaysInsideTheWindow) {
  const Rect window{0, 0, 800, 600};
  const struct {
    Point anchor, size, origin;
  } cases[] = {
      {{100, 100}, {256, 300}, {100, 104}},
      {{700, 100}, {256, 300}, {540, 104}},
      // No room below: it ends 4 points above the field's top (476).
      {{100, 500}, {256, 300}, {100, 172}},
      {{700, 500}, {256, 300}, {540, 172}},
      // Room on neither side: against the bottom edge.
      {{100, 330}, {256, 400}, {100, 196}},
      // Taller than the window: its top stays in view.
      {{100, 500}, {256, 700}, {100, 4}},
  };
  for (const auto& c : cases) {
    const Point at = picker_origin(c.anchor, 24.0f, c.size, window);
    EXPECT_EQ(at, c.origin) << c.anchor.x << "," << c.anchor.y;
  }
}

TEST(PickCommand, EachTargetRunsItsOneCommand) {
  const PickedVariable local{"V:1", std::nullopt}, library{"LV:1", "kit"};
  const struct {
    PickerTarget target;
    PickedVariable picked;
    const char* command;
    const char* args;
  } cases[] = {
      {{PickerTarget::Layers{{4, 5}, "width"}}, local, "variable.bind",
       R"({"field":"width","ids":[4,5],"variable":"V:1"})"},
      {{PickerTarget::Layers{{4}, "fills/0/color"}}, library, "library.bindVariable",
       R"({"field":"fills/0/color","ids":[4],"library":"kit","variable":"LV:1"})"},
      {{PickerTarget::Alias{"V:9", "m1"}}, local, "variable.set",
       R"({"mode":"m1","value":{"alias":"V:1"},"variable":"V:9"})"},
      {{PickerTarget::Alias{"V:9", "m1"}}, library, "library.aliasVariable",
       R"({"alias":"LV:1","library":"kit","mode":"m1","variable":"V:9"})"},
      {{PickerTarget::StyleField{"S:1", "fills/0/color"}}, local, "style.bind",
       R"({"field":"fills/0/color","style":"S:1","variable":"V:1"})"},
  };
  for (const auto& c : cases) {
    const std::optional<PickCommand> command = pick_command(c.target, c.picked);
    ASSERT_TRUE(command) << c.command;
    EXPECT_EQ(command->command, c.command);
    EXPECT_EQ(json::to_string(command->args), c.args);
  }
  EXPECT_FALSE(pick_command({PickerTarget::Prototype{}}, local));
}

TEST(VariablePickerJson, ReportsTheTargetOrNull) {
  WidgetMemory memory;
  EXPECT_EQ(json::to_string(variable_picker_json(memory)), "null");
  open_binding_picker(memory, {7}, "width", PickerType::Float, {10, 34});
  memory.store<std::string>(widget_id(kVariablePickerQueryId), "md");
  EXPECT_EQ(json::to_string(variable_picker_json(memory)),
            R"({"anchor":[10.0,34.0],"expectedType":1,"query":"md","target":{"field":"width","ids":[7],"kind":"layers"}})");
  close_variable_picker(memory);
  EXPECT_EQ(json::to_string(variable_picker_json(memory)), "null");
}

}  // namespace
}  // namespace sketvane::ui
