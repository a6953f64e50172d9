// The Design tab's effects list, page settings and variable modes in the
// real editor, driven as a user drives them: every widget is found in the
// accessibility tree and used through synthetic input, and every change
// is read back from the document.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/test_paths.hpp"
#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class DesignEffectsWindowTest : public PanelWindowTest {
 protected:
  json::Value effects(const std::string& id) { return member(node(id), "effects"); }
  json::Value effect(const std::string& id, std::size_t index) {
    const json::Value list = effects(id);
    return list.is_array() && index < list.as_array().size() ? list.as_array()[index] : json::Value();
  }
  // The kinds of the layer's effects, in list order.
  std::string kinds(const std::string& id) {
    std::string out;
    const json::Value list = effects(id);
    if (!list.is_array()) return out;
    for (const json::Value& e : list.as_array()) out += (out.empty() ? "" : " ") + std::string(member(e, "type").as_string());
    return out;
  }
  std::string effect_key(const std::string& id, std::size_t index, std::string_view key) {
    return json::to_string(member(effect(id, index), key));
  }
};

// A drop shadow added, hidden, turned into a layer blur, its blur typed
// and scrubbed, a second effect dragged below it, and one removed: each a
// single undo step.
TEST_F(DesignEffectsWindowTest, EffectsListAndSettings) {
  const std::string rect = selected_in_new_file("rectangle", 100, 100, 200, 150);
  std::size_t steps = undo_titles().size();
  click(wait_for("button", "Add effect").centre());
  wait_text([&] { return kinds(rect); }, "dropShadow");
  EXPECT_EQ(undo_titles().size(), ++steps);

  const json::Value shown = effect(rect, 0);
  click(wait_for("button", "Toggle").centre());
  wait_text([&] { return effect_key(rect, 0, "visible"); }, "false");
  // Everything but the flag is as it was.
  json::Object expected;
  for (const auto& m : shown.as_object()) expected.insert(m.key, m.key == "visible" ? json::Value(false) : m.value);
  EXPECT_EQ(json::to_string(effect(rect, 0)), json::to_string(json::Value(std::move(expected))));
  EXPECT_EQ(undo_titles().size(), ++steps);

  click(wait_for("comboBox", "Drop shadow").centre());
  click(wait_for("menuItem", "Layer blur").centre());
  wait_text([&] { return kinds(rect); }, "layerBlur");
  EXPECT_EQ(effect_key(rect, 0, "visible"), "true") << "a new kind is visible";
  EXPECT_EQ(undo_titles().size(), ++steps);

  click(wait_for("button", "Effect settings").centre());
  const Widget blur = wait_for("button", "Blur");
  type_into(blur, "20000");
  wait_text([&] { return effect_key(rect, 0, "radius"); }, "10000.0");
  EXPECT_EQ(undo_titles().size(), ++steps);

  // A scrub over several frames is one step titled "Effect".
  const Widget field = wait_for("button", "Blur");
  const std::array<float, 2> lead{field.bounds[0] - 12, field.centre()[1]};
  drag(lead, {lead[0] - 40, lead[1]}, 4);
  wait_text([&] { return effect_key(rect, 0, "radius") == "10000.0" ? "unchanged" : "changed"; }, "changed");
  std::vector<std::string> titles = undo_titles();
  ASSERT_EQ(titles.size(), ++steps);
  EXPECT_EQ(titles.front(), "Effect");

  // A second effect comes on top; its grip dragged below the blur's row
  // puts it under the blur.
  click(wait_for("button", "Add effect").centre());
  wait_text([&] { return kinds(rect); }, "layerBlur dropShadow");
  ++steps;
  const Widget top = wait_for("button", "Effect settings", 0);
  const Widget below = wait_for("button", "Effect settings", 1);
  drag({top.bounds[0] - 8, top.centre()[1]}, {below.bounds[0] - 8, below.centre()[1] + 12}, 6);
  wait_text([&] { return kinds(rect); }, "dropShadow layerBlur");
  EXPECT_EQ(undo_titles().size(), ++steps);

  // The top row is the blur again; removing it leaves the shadow.
  EXPECT_TRUE(find_in(a11y(), "comboBox", "Layer blur").has_value());
  // The fill's row above has a Remove of its own: the blur's is the first
  // below the Effects header.
  const float effects_top = wait_for("heading", "Effects").bounds[1];
  int first_effect = 0;
  while (wait_for("button", "Remove", first_effect).bounds[1] < effects_top) ++first_effect;
  click(wait_for("button", "Remove", first_effect).centre());
  wait_text([&] { return kinds(rect); }, "dropShadow");
  EXPECT_EQ(undo_titles().size(), ++steps);
}

// The settings of each kind worked by hand, one undo step each: a drop
// shadow shown behind transparent areas, a progressive blur's start and
// end limited to 10000, a duo noise with its second colour and a grain
// size raised to its least, and a glass depth and light angle brought into
// their ranges.
TEST_F(DesignEffectsWindowTest, EachKindsSettingsByHand) {
  const std::string rect = selected_in_new_file("rectangle", 100, 100, 200, 150);
  click(wait_for("button", "Add effect").centre());
  wait_text([&] { return kinds(rect); }, "dropShadow");
  click(wait_for("button", "Effect settings").centre());
  std::size_t steps = undo_titles().size();
  click(wait_for("button", "Show behind transparent areas").centre());
  wait_text([&] { return effect_key(rect, 0, "showBehind"); }, "true");
  EXPECT_EQ(undo_titles().size(), ++steps);

  const auto to_kind = [&](std::string_view from, std::string_view to, std::string_view kind) {
    click(wait_for("comboBox", from).centre());
    click(wait_for("menuItem", to).centre());
    wait_text([&] { return kinds(rect); }, std::string(kind));
    ++steps;
  };
  to_kind("Drop shadow", "Layer blur", "layerBlur");
  click(wait_for("comboBox", "Blur type").centre());
  click(wait_for("menuItem", "Progressive").centre());
  wait_text([&] { return effect_key(rect, 0, "blurType"); }, R"("progressive")");
  EXPECT_EQ(undo_titles().size(), ++steps);
  type_into(wait_for("button", "Start"), "20000");
  wait_text([&] { return effect_key(rect, 0, "startRadius"); }, "10000.0");
  type_into(wait_for("button", "End"), "-5");
  wait_text([&] { return effect_key(rect, 0, "radius"); }, "0.0");
  EXPECT_EQ(undo_titles().size(), steps += 2);

  to_kind("Layer blur", "Noise", "noise");
  click(wait_for("comboBox", "Noise mode").centre());
  click(wait_for("menuItem", "Duo").centre());
  wait_text([&] { return effect_key(rect, 0, "mode"); }, R"("duo")");
  EXPECT_EQ(undo_titles().size(), ++steps);
  // The second colour's hex is the last "Color" text of the panel, after
  // the fill's and the first colour's (the swatches are colour wells).
  (void)wait_for("button", "Color", 2);
  const json::Value nodes = a11y();
  std::optional<Widget> last;
  for (int n = 0; const std::optional<Widget> w = find_in(nodes, "button", "Color", n); ++n) last = w;
  ASSERT_TRUE(last);
  type_into(*last, "00FF00");
  wait_text([&] { return json::to_string(member(member(effect(rect, 0), "secondary"), "g")); }, "1.0");
  EXPECT_EQ(json::to_string(member(member(effect(rect, 0), "secondary"), "a")), "0.25") << "the alpha stays";
  type_into(wait_for("button", "Size"), "0");
  wait_text([&] { return effect_key(rect, 0, "size"); }, "0.01");
  EXPECT_EQ(undo_titles().size(), steps += 2);

  to_kind("Noise", "Glass", "glass");
  type_into(wait_for("button", "Depth"), "0");
  wait_text([&] { return effect_key(rect, 0, "depth"); }, "1.0");
  type_into(wait_for("button", "Light"), "270");
  wait_text([&] { return effect_key(rect, 0, "lightAngle"); }, "180.0");
  EXPECT_EQ(undo_titles().size(), steps += 2);
}

// With nothing selected the page settings show; a typed background is
// one step on the current page.
TEST_F(DesignEffectsWindowTest, PageBackgroundWithNothingSelected) {
  exec("file.new");
  exec("select.set", R"({"ids":[]})");
  const Widget field = wait_for("button", "Page background");
  EXPECT_EQ(json::to_string(member(field.node, "value")), R"("F5F5F5")") << json::to_string(field.node);
  const std::size_t steps = undo_titles().size();
  type_into(field, "abc");
  auto background = [&] {
    const json::Value pages = member(editor_->result("document.inspect"), "pages");
    return pages.is_array() && !pages.as_array().empty()
               ? json::to_string(member(pages.as_array()[0], "background"))
               : std::string("no page");
  };
  wait_text(background, R"("#AABBCC")");
  EXPECT_EQ(undo_titles().size(), steps + 1);
  // Text that is no colour changes nothing.
  type_into(wait_for("button", "Page background"), "zz");
  frames(5);
  EXPECT_EQ(background(), R"("#AABBCC")");
  EXPECT_EQ(undo_titles().size(), steps + 1);
}

// The page settings' Colour profile menu: the profile the file has changes
// nothing; the other one asks through the colour profile dialog, whose
// "Keep values" switches the file and leaves its colour values as they are.
TEST_F(DesignEffectsWindowTest, ColourProfileFromThePageSettings) {
  exec("file.new");
  const std::string rect = make("rectangle", 100, 100, 60, 60);
  set_props(rect, R"({"fills":["#3366FF"]})");
  exec("select.set", R"({"ids":[]})");
  auto profile = [&] { return json::to_string(member(editor_->result("document.inspect"), "colorProfile")); };
  auto dialog = [&] { return json::to_string(member(inspect(), "colorProfileDialog")); };
  const Widget field = wait_for("comboBox", "Color profile");
  EXPECT_NE(json::to_string(member(field.node, "disabled")), "true") << json::to_string(field.node);
  EXPECT_EQ(json::to_string(member(field.node, "value")), R"("sRGB")");
  const std::size_t steps = undo_titles().size();

  click(field.centre());
  click(wait_for("menuItem", "sRGB").centre());
  frames(5);
  EXPECT_EQ(dialog(), "null") << "the profile the file already has";
  EXPECT_FALSE(find("menuItem", "Display P3")) << "a choice closes the menu";

  click(wait_for("comboBox", "Color profile").centre());
  click(wait_for("menuItem", "Display P3").centre());
  wait_text(dialog, R"("displayP3")");
  EXPECT_EQ(profile(), R"("srgb")") << "nothing changes before the dialog's answer";
  click(wait_for("button", "Keep values").centre());
  wait_text(profile, R"("displayP3")");
  EXPECT_EQ(dialog(), "null");
  const json::Value fills = member(node(rect), "fills");
  ASSERT_TRUE(fills.is_array() && !fills.as_array().empty()) << json::to_string(fills);
  EXPECT_EQ(json::to_string(member(fills.as_array()[0], "color")), R"("#3366FF")") << "the values are kept";
  EXPECT_EQ(undo_titles().size(), steps + 1);
  wait_text([&] { return json::to_string(member(wait_for("comboBox", "Color profile").node, "value")); },
            R"("Display P3")");
}

// A frame in a file with a two-mode collection: "Dark" chosen in its
// Variable modes row resolves the bound fill inside it in one step.
TEST_F(DesignEffectsWindowTest, VariableModeOnAFrame) {
  exec("file.new");
  exec("variable.createCollection", R"({"name":"Theme","modes":["Light","Dark"]})");
  exec("variable.create",
       R"({"collection":"Theme","name":"brand","type":"color","values":{"Light":"#FF0000","Dark":"#0000FF"}})");
  const std::string frame = make("frame", 100, 100, 200, 200);
  const std::string rect = make("rectangle", 10, 10, 50, 50, R"(,"parent":)" + frame + R"(,"select":false)");
  exec("variable.bind", R"({"ids":[)" + rect + R"(],"field":"fill","variable":"brand"})");
  auto fill = [&] {
    const json::Value fills = member(node(rect), "fills");
    return fills.is_array() && !fills.as_array().empty() ? json::to_string(member(fills.as_array()[0], "color"))
                                                         : std::string("none");
  };
  EXPECT_EQ(fill(), R"("#FF0000")");
  select({frame});
  const Widget row = wait_for("comboBox", "Theme");
  EXPECT_EQ(json::to_string(member(row.node, "value")), R"x("Auto (Light)")x") << json::to_string(row.node);
  const std::size_t steps = undo_titles().size();
  click(row.centre());
  click(wait_for("checkMenuItem", "Dark").centre());
  wait_text(fill, R"("#0000FF")");
  EXPECT_EQ(undo_titles().size(), steps + 1);
  EXPECT_EQ(json::to_string(member(wait_for("comboBox", "Theme").node, "value")), R"("Dark")");

  // Auto again: the frame follows the page's mode once more, one more step.
  click(wait_for("comboBox", "Theme").centre());
  click(wait_for("checkMenuItem", "Auto (Light)").centre());
  wait_text(fill, R"("#FF0000")");
  EXPECT_EQ(undo_titles().size(), steps + 2);
  EXPECT_EQ(json::to_string(member(wait_for("comboBox", "Theme").node, "value")), R"x("Auto (Light)")x");
}

// How the sections look, light and dark: an open drop shadow, open glass
// settings, the page settings and variable mode rows with a library's
// caption.
TEST_F(DesignEffectsWindowTest, Screenshots) {
  for (const std::string theme : {"Light", "Dark"}) {
    const std::string lower = new_file_in_theme(theme);
    const std::string rect = make("rectangle", 100, 100, 200, 150);
    exec("effect.add", R"({"ids":[)" + rect + R"(],"type":"dropShadow"})");
    select({rect});
    // Open rows are kept by position in the window, so the second pass
    // finds the row open already.
    (void)wait_for("button", "Effect settings");
    if (!find_in(a11y(), "button", "Spread")) click(wait_for("button", "Effect settings").centre());
    (void)wait_for("button", "Spread");
    rest_pointer();
    ASSERT_NO_FATAL_FAILURE(expect_scene("design_effects_shadow_" + lower));

    // The kind menu would open past the bottom of the screen below the
    // sections above; the menu itself is driven by the effects list test.
    exec("effect.remove", R"({"ids":[)" + rect + R"(],"index":0})");
    exec("effect.add", R"({"ids":[)" + rect + R"(],"type":"glass"})");
    (void)wait_for("button", "Effect settings");
    if (!find_in(a11y(), "button", "Refraction")) click(wait_for("button", "Effect settings").centre());
    (void)wait_for("button", "Refraction");
    rest_pointer();
    ASSERT_NO_FATAL_FAILURE(expect_scene("design_effects_glass_" + lower));

    exec("select.set", R"({"ids":[]})");
    (void)wait_for("button", "Page background");
    ASSERT_NO_FATAL_FAILURE(expect_scene("design_page_settings_" + lower));

    exec("file.close", R"({"force":true})");
    // A document's own collection, then two copies from a library that is
    // linked but not loaded, under one caption; the long name is cut.
    exec("file.open", R"({"path":")" + std::string(SKETVANE_TEST_DATA_DIR) + R"(/ui/library_modes.json"})");
    select({"2"});
    (void)wait_for("comboBox", "Palette");
    rest_pointer();
    ASSERT_NO_FATAL_FAILURE(expect_scene("design_variable_modes_" + lower));
    exec("file.close", R"({"force":true})");
  }
}

}  // namespace
}  // namespace sketvane::app
