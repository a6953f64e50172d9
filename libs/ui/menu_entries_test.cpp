// The menu entry helpers: the main-menu rows the actions palette offers,
// the texts of the "Select layer" submenu and the true/false popup.

#include "ui/menu_entries.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/default_document.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/menu_table.hpp"
#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;

TEST(PaletteMenuCommands, ExactlyTheThirteenDesktopActionsInTableOrder) {
  std::vector<std::string> offered;
  for (const engine::MenuEntry& row : engine::main_menu_entries()) {
    if (is_palette_menu_command(row)) offered.emplace_back(row.command);
  }
  // The order comes from walking the real menu table, so this fails when a row is missing, moved
  // or offered twice. It also fails if the table renames one of these commands.
  EXPECT_EQ(offered, (std::vector<std::string>{"file.open", "file.import", "file.placeImage", "file.save",
                                               "file.saveAs", "file.export", "file.exportSvg", "edit.copyAsText",
                                               "edit.copyAsCss", "edit.copyAsSvg", "edit.copyAsPng",
                                               "edit.copyLink", "plugin.import"}));
  // Near misses matter most here: another case, a missing last letter, a trailing blank, and
  // longer ids that begin like an offered one. They show that the whole id is compared, not a
  // prefix.
  const struct {
    const char* command;
    bool offered;
  } cases[] = {
      {"", false},  // a separator
      {"file.new", false},         {"edit.copy", false},       {"file.openRecent", false},
      {"file.saveVersion", false}, {"file.exportFramesPdf", false},
      {"File.open", false},        {"file.ope", false},        {"file.open ", false},
      {"edit.copyAsText", true},   {"plugin.import", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_palette_menu_command({"File", "Some label", c.command}), c.offered) << '"' << c.command << '"';
  }
  // A separator's label plays no part; its empty command is what keeps it out.
  EXPECT_FALSE(is_palette_menu_command({"File", "-", ""}));
}

// A document with one layer of each kind a user makes without a name.
class LayerEntries : public ::testing::Test {
 protected:
  // A failing command is reported with its id and error, but the test goes on with a null value,
  // so later checks may fail as a consequence.
  json::Value run(std::string_view id, json::Object args) {
    auto r = engine::execute_command(engine_, id, json::Value(std::move(args)));
    EXPECT_TRUE(r) << id << ": " << (r ? "" : r.error().to_string());
    return r ? *r : json::Value();
  }
  static json::Value ids(std::initializer_list<doc::NodeId> list) {
    json::Array out;
    for (doc::NodeId id : list) out.emplace_back(id);
    return json::Value(std::move(out));
  }
  // Creating a layer selects it, which is how its id is found. The name is then set in each case,
  // the empty one too, so it does not depend on what the creation gave it.
  doc::NodeId make(std::string_view type, std::string_view name) {
    run("node.create", {{"type", json::Value(type)}, {"width", json::Value(std::int64_t{10})}, {"height", json::Value(std::int64_t{10})}});
    const doc::NodeId id = engine::current_selection(engine_).at(0);
    run("node.set", {{"ids", ids({id})}, {"props", json::Value(json::Object{{"name", json::Value(name)}})}});
    return id;
  }
  // Looked up again on each call, so a check made after a command reads the tab's current
  // document.
  const doc::Document& document() { return *engine_.active_tab()->document; }
  engine::Engine engine_ = engine::Engine::from_document(engine::default_document("Plan"));
};

TEST_F(LayerEntries, NamesAsStoredOrTheKindInLowerCase) {
  const struct {
    const char* type;
    const char* name;
    const char* text;
  } cases[] = {
      {"rectangle", "", "rectangle"},
      {"text", "", "text"},
      {"frame", "", "frame"},
      {"ellipse", "", "ellipse"},
      {"star", "", "star"},
      {"rectangle", "Hero Card", "Hero Card"},
      {"rectangle", "   ", "   "},  // blanks are a name
      {"rectangle", " Édition  ", " Édition  "},
  };
  for (const auto& c : cases) {
    const doc::NodeId id = make(c.type, c.name);
    // The depth of 3 is arbitrary: it only has to come back unchanged in the entry.
    const auto entry = layer_menu_entry(document(), {id, 3});
    ASSERT_TRUE(entry) << c.type;
    EXPECT_EQ(*entry, (LayerMenuEntry{id, 3, c.text})) << c.type;
  }
}

TEST_F(LayerEntries, KindsWithUnderscoresAndRemovedLayers) {
  const doc::NodeId a = make("rectangle", "");
  const doc::NodeId b = make("rectangle", "");
  // The union works on the selection, so both rectangles are selected first. Afterwards the
  // selection holds the new boolean layer.
  run("select.set", {{"ids", ids({a, b})}});
  run("bool.union", {});
  const doc::NodeId boolean = engine::current_selection(engine_).at(0);
  // Its name is emptied so that the entry has to fall back to the kind, whose name has an
  // underscore.
  run("node.set", {{"ids", ids({boolean})}, {"props", json::Value(json::Object{{"name", json::Value("")}})}});
  EXPECT_EQ(layer_menu_entry(document(), {boolean, 0})->text, "boolean_operation");

  const doc::NodeId kept = make("ellipse", "Kept");
  const doc::NodeId gone = make("ellipse", "Gone");
  run("edit.delete", {{"ids", ids({gone})}});
  std::vector<LayerMenuEntry> entries;
  // The removed layer sits between two present ones, so the check shows that only its entry drops
  // out and that the others keep their order and depths. The depths need not match the tree, as
  // they are copied from the hit.
  for (const LayerHit hit : {LayerHit{kept, 2}, LayerHit{gone, 1}, LayerHit{boolean, 7}}) {
    if (auto e = layer_menu_entry(document(), hit)) entries.push_back(*e);
  }
  EXPECT_EQ(entries, (std::vector<LayerMenuEntry>{{kept, 2, "Kept"}, {boolean, 7, "boolean_operation"}}));
}

// The popup at (100, 100), 200 points wide: "true" is the first row (28
// points high below the popup's 8-point margin), "false" the next.
TEST(BooleanValuePopup, ChoosingTheOtherValueSetsItAndEitherChoiceCloses) {
  // The y of 122 is the middle of the first row: 100 + 8 + 14. That row ends at 136, so 156 falls
  // in the second.
  const struct {
    bool current;
    float row_y;
    std::optional<bool> outcome;
  } cases[] = {
      {true, 122, std::nullopt},  // the value it has: no change
      {true, 156, false},
      {false, 122, true},
      {false, 156, std::nullopt},
  };
  for (const auto& c : cases) {
    testing::KitFrames kit;
    // Starting from the other value tells an emptied outcome apart from one never touched. With
    // current true it starts as false, and a click on "true" must empty it.
    std::optional<bool> outcome = !c.current;  // stale: replaced by the choice
    bool open = false;
    const auto body = [&] {
      // Opened in the first frame only. Opening it on each frame would bring it back after the
      // click and hide that it had closed.
      if (ImGui::GetFrameCount() == 1) ImGui::OpenPopup("bool");
      ImGui::SetNextWindowPos(ImVec2(100, 100));
      // Equal least and greatest widths fix it at 200, while the height follows the rows up to
      // 400.
      ImGui::SetNextWindowSizeConstraints(ImVec2(200, 0), ImVec2(200, 400));
      open = ImGui::BeginPopup("bool");
      // The popup may be ended only when it began, so a closed one leaves here with `open` already
      // false.
      if (!open) return;
      boolean_value_popup(c.current, outcome);
      ImGui::EndPopup();
    };
    // The pointer rests on the row for three frames before the click, so the check below also
    // shows that hovering alone chooses nothing.
    kit.move_to(130, c.row_y);
    kit.frames(3, body);
    ASSERT_TRUE(open);
    EXPECT_EQ(outcome, std::optional<bool>(!c.current)) << "nothing chosen yet";
    kit.click(130, c.row_y, body);
    // The close takes effect for a later BeginPopup, so further frames are drawn before `open` is
    // read.
    kit.frames(2, body);
    EXPECT_EQ(outcome, c.outcome) << c.current << " " << c.row_y;
    EXPECT_FALSE(open) << "the popup closes";
  }
}

}  // namespace
}  // namespace sketvane::ui
