// The right panel's Inspect tab in the real editor, driven as a developer
// drives it: widgets are found by role and label in the accessibility tree
// that "ui.inspect" reports and clicked and typed into through "ui.input";
// what was copied is read off the X clipboard with xclip, as a user pastes
// it, and the document through the control protocol.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class InspectTabWindowTest : public PanelWindowTest {
 protected:
  void SetUp() override {
    PanelWindowTest::SetUp();
    if (std::system("command -v xclip >/dev/null 2>&1") != 0) GTEST_SKIP() << "xclip is not installed";
  }

  // The widget where two frames running agree (a panel that grew a
  // scroll bar moves its widgets in the frame after), the right panel
  // scrolled by the wheel until it lies inside the window and below the
  // panel's tab bar (a widget scrolled under the bar still reports where it
  // would be).
  Widget settled(std::string_view role, std::string_view label, int n) {
    Widget w = wait_for(role, label, n);
    for (int i = 0; i < 20; ++i) {
      const Widget again = wait_for(role, label, n);
      if (again.bounds == w.bounds) return again;
      w = again;
    }
    return w;
  }
  Widget shown(std::string_view role, std::string_view label, int n = 0) {
    Widget w = settled(role, label, n);
    for (int turn = 0; turn < 60 && w.bounds[3] > kScreenHeight - 40; ++turn) {
      input(R"({"move":[1300,600]},{"scroll":[0,-120]})");
      frames(3);
      w = settled(role, label, n);
    }
    for (int turn = 0; turn < 60 && w.bounds[1] < 140; ++turn) {
      input(R"({"move":[1300,600]},{"scroll":[0,120]})");
      frames(3);
      w = settled(role, label, n);
    }
    return w;
  }
  // The right panel scrolled by the wheel back to its top, then down only
  // as far as the widget needs: where the picture is taken then depends on
  // the panel's settled layout alone, not on how far earlier steps happened
  // to scroll while parts of it were still arriving.
  Widget shown_from_top(std::string_view role, std::string_view label) {
    Widget w = settled(role, label, 0);
    for (int turn = 0; turn < 60; ++turn) {
      input(R"({"move":[1300,600]},{"scroll":[0,120]})");
      frames(3);
      const Widget again = settled(role, label, 0);
      if (again.bounds == w.bounds) break;
      w = again;
    }
    return shown(role, label);
  }
  void choose(std::string_view combo, std::string_view role, std::string_view entry) {
    click(shown("comboBox", combo).centre());
    click(wait_for(role, entry).centre());
  }
  std::string value(std::string_view role, std::string_view label) {
    const json::Value v = member(wait_for(role, label).node, "value");
    return v.is_string() ? std::string(v.as_string()) : std::string();
  }
  std::string json_of(const json::Value& v) { return json::to_string(v); }
  // The pixels of the playground's preview box as the window shows them.
  std::vector<std::uint8_t> preview_pixels() {
    const Widget box = shown("status", "Playground preview");
    const Image picture = screenshot("playground_preview");
    std::vector<std::uint8_t> out;
    const int x0 = std::max(0, static_cast<int>(box.bounds[0])), y0 = std::max(0, static_cast<int>(box.bounds[1]));
    const int x1 = std::min(static_cast<int>(picture.width), static_cast<int>(box.bounds[2]));
    const int y1 = std::min(static_cast<int>(picture.height), static_cast<int>(box.bounds[3]));
    for (int y = y0; y < y1; ++y) {
      const auto row = picture.rgb.begin() + (static_cast<std::ptrdiff_t>(y) * picture.width + x0) * 3;
      out.insert(out.end(), row, row + std::max(0, x1 - x0) * 3);
    }
    return out;
  }
  // The id a command answers with.
  std::string run_id(const std::string& command, const std::string& params) {
    return std::to_string(member(exec(command, params), "id").as_u64());
  }
  // Waits, a frame per question, until `read` gives a text holding all of
  // `parts`; that text.
  template <class Read>
  std::string wait_holding(Read read, std::initializer_list<std::string_view> parts) {
    std::string have;
    for (int i = 0; i < kPanelFrames; ++i) {
      have = read();
      bool all = true;
      for (std::string_view p : parts) all = all && have.find(p) != std::string::npos;
      if (all) return have;
    }
    ADD_FAILURE() << "waited for a text holding " << *parts.begin() << ", have " << have;
    return have;
  }
};

TEST_F(InspectTabWindowTest, ADeveloperCopiesValuesAndCodeAnnotatesFiltersAndLinks) {
  exec("file.new");
  const std::string frame = make("frame", 40, 40, 200, 120, R"(,"name":"Card")");
  set_props(frame, R"({"fills":["#3366FF"]})");
  exec("node.create", R"({"type":"text","text":"Hello","x":60,"y":60,"parent":)" + frame + "}");
  select({frame});
  ASSERT_EQ(json_of(member(editor_->result("ui.set", R"({"rightTab":"inspect"})"), "rightTab")), R"("Inspect")");
  rest_pointer();

  // The colour format, then a value copied with a click.
  choose("Color format", "menuItem", "CSS");
  EXPECT_EQ(wait_text([&] { return value("comboBox", "Color format"); }, "CSS"), "CSS");
  EXPECT_NE(value("button", "Solid").find("rgb("), std::string::npos) << value("button", "Solid");
  click(shown("button", "Width").centre());
  EXPECT_EQ(wait_clipboard([](const std::string& s) { return s == "200"; }), "200");
  expect_notice("Copied Width");

  // React code in rem, copied with its button.
  choose("Code language", "menuItem", "React");
  choose("Unit", "menuItem", "rem");
  click(shown("button", "Copy React").centre());
  const std::string code = wait_clipboard([](const std::string& s) { return s.find("rem") != std::string::npos; });
  EXPECT_NE(code.find("12.5rem"), std::string::npos) << code;
  EXPECT_EQ(code.find("200px"), std::string::npos) << code;
  expect_notice("Copied React");

  // An annotation typed into the add field and the width pinned to it.
  const Widget add = shown("button", "Add an annotation for developers");
  click(add.centre());
  frames(3);
  input(R"({"text":"Mind the width"})");
  frames(3);
  click(shown("heading", "Annotations").centre());
  const auto annotations = [&] { return json_of(prop(frame, "annotations")); };
  (void)wait_holding(annotations, {R"("label":"Mind the width")"});
  choose("Pin a property", "checkMenuItem", "Width");
  (void)wait_holding(annotations, {R"("label":"Mind the width")", R"("properties":["width"])"});
  const auto cards = [&] { return json_of(member(inspect(), "annotationCards")); };
  EXPECT_EQ(wait_text(cards, R"([{"category":null,"id":)" + frame + R"(,"index":0,"values":["200"]}])"),
            R"([{"category":null,"id":)" + frame + R"(,"index":0,"values":["200"]}])");

  // A category for the annotation, then that category as the canvas filter.
  choose("Category", "checkMenuItem", "Interaction");
  (void)wait_holding(annotations, {R"("category":"interaction")"});
  exec("select.set", R"({"ids":[]})");
  choose("Annotations shown on the canvas", "checkMenuItem", "Content");
  EXPECT_EQ(wait_text([&] { return json_of(member(inspect(), "annotationFilter")); }, R"("content")"), R"("content")");
  exec("select.set", "{\"ids\":[" + frame + "]}");
  EXPECT_EQ(wait_text(cards, "[]"), "[]") << "the Interaction card is filtered out";
  exec("select.set", R"({"ids":[]})");
  choose("Annotations shown on the canvas", "checkMenuItem", "Interaction");
  EXPECT_EQ(wait_text([&] { return json_of(member(inspect(), "annotationFilter")); }, R"("interaction")"),
            R"("interaction")");
  EXPECT_EQ(wait_text(cards, R"([{"category":"interaction","id":)" + frame + R"(,"index":0,"values":["200"]}])"),
            R"([{"category":"interaction","id":)" + frame + R"(,"index":0,"values":["200"]}])");

  // A dev resource pasted and confirmed with Enter.
  select({frame});
  click(shown("button", "Add dev resource").centre());
  type_into(shown("button", "Paste a link (https://…)"), "https://docs.example.com/card");
  const auto links = [&] { return json_of(prop(frame, "devResources")); };
  (void)wait_holding(links, {R"("url":"https://docs.example.com/card")"});

  // With nothing selected, the frame marked ready for dev is one click away.
  set_props(frame, R"({"devStatus":"readyForDev"})");
  exec("select.set", R"({"ids":[]})");
  click(shown("listItem", "Card").centre());
  EXPECT_EQ(wait_text([&] { return selection(); }, "[" + frame + "]"), "[" + frame + "]");
}

// The handoff as a designer and a developer share it: the section's
// status rows in the design tab, a frame marked ready for dev from the
// Inspect tab and changed, the compare window side by side and overlaid,
// the change resolved, and the focus view stepped through and left with
// Escape.
TEST_F(InspectTabWindowTest, ADesignerMarksReadyAndADeveloperComparesAndFocuses) {
  exec("file.new");
  const std::string section = make("section", 40, 40, 300, 200, R"(,"name":"Checkout")");
  select({section});
  click(shown("button", "Blue").centre());
  (void)wait_holding([&] { return json_of(prop(section, "fills")); }, {"#DCEBFF"});
  rest_pointer();
  expect_reference("dev_section_rows");

  // Marked ready from the Inspect tab, then changed by a collaborator.
  const std::string card = make("frame", 400, 40, 200, 120, R"(,"name":"Card")");
  const std::string price =
      make("rectangle", 20, 20, 60, 30, R"(,"name":"Price","parent":)" + card);
  select({card});
  ASSERT_EQ(json_of(member(editor_->result("ui.set", R"({"rightTab":"inspect"})"), "rightTab")), R"("Inspect")");
  choose("Status", "menuItem", "Ready for dev");
  (void)wait_holding([&] { return json_of(prop(card, "devStatus")); }, {"readyForDev"});
  exec("node.set", R"({"ids":[)" + price + R"(],"props":{"width":90,"fills":["#FF6633"]}})");
  select({card});
  EXPECT_EQ(wait_text([&] { return value("comboBox", "Status"); }, "Changed"), "Changed");

  // The compare window, side by side and then overlaid with its divider moved.
  click(shown("button", "Compare changes").centre());
  const auto compare = [&] { return member(inspect(), "devCompare"); };
  EXPECT_EQ(wait_text([&] { return json_of(member(compare(), "id")); }, card), card);
  (void)wait_for("listItem", "Changed Price");
  rest_pointer();
  expect_reference("dev_compare_side_by_side");
  click(wait_for("button", "Overlay").centre());
  EXPECT_EQ(wait_text([&] { return json_of(member(compare(), "mode")); }, R"("overlay")"), R"("overlay")");
  const Widget pictures = wait_for("canvas", "Before and now");
  const float y = (pictures.bounds[1] + pictures.bounds[3]) / 2;
  const float x = pictures.bounds[0] + (pictures.bounds[2] - pictures.bounds[0]) / 4;
  drag({(pictures.bounds[0] + pictures.bounds[2]) / 2, y}, {x, y}, 6);
  // The divider follows the pointer to about a quarter of the picture.
  double split = 0.5;
  for (int i = 0; i < kPanelFrames && split > 0.3; ++i) split = member(compare(), "split").number_as_f64().value_or(0.5);
  EXPECT_NEAR(split, 0.25, 0.02);
  rest_pointer();
  expect_reference("dev_compare_overlay");
  click(wait_for("button", "Close", 1).centre());
  EXPECT_EQ(wait_text([&] { return json_of(compare()); }, "null"), "null");

  // The focus view: its bar steps to the section and Escape leaves it.
  set_props(section, R"({"devStatus":"readyForDev"})");
  select({card});
  click(shown("button", "Focus view").centre());
  const auto focus = [&] { return json_of(member(inspect(), "devFocus")); };
  EXPECT_EQ(wait_text(focus, card), card);
  (void)wait_for("status", "2 of 2");
  (void)wait_for("status", "Changed");
  rest_pointer();
  expect_reference("dev_focus_bar");
  click(wait_for("button", "Next ready for dev").centre());
  EXPECT_EQ(wait_text(focus, section), section);
  // A click on the canvas makes Escape the canvas's. With another layer
  // selected the first Escape only clears that selection; the next one,
  // with nothing selected, ends the view.
  click({320.0f, 820.0f});
  select({card});
  input(R"({"key":"Escape"})");
  EXPECT_EQ(wait_text([&] { return selection(); }, "[]"), "[]");
  frames(3);
  EXPECT_EQ(focus(), section) << "the first Escape kept the focus view";
  input(R"({"key":"Escape"})");
  EXPECT_EQ(wait_text(focus, "null"), "null");

  // The change resolved from the compare window, which closes.
  select({card});
  click(shown("button", "Compare changes").centre());
  EXPECT_EQ(wait_text([&] { return json_of(member(compare(), "id")); }, card), card);
  click(wait_for("button", "Resolve change").centre());
  EXPECT_EQ(wait_text([&] { return json_of(compare()); }, "null"), "null");
  expect_notice("Change resolved");
  EXPECT_EQ(json_of(prop(card, "devChanged")), "null") << "resolved";
}

// A component connected to code and a variant tried in the playground, in
// a file of their own.
TEST_F(InspectTabWindowTest, ADeveloperConnectsAComponentAndTriesAVariant) {
  exec("file.new");
  ASSERT_EQ(json_of(member(editor_->result("ui.set", R"({"rightTab":"inspect"})"), "rightTab")), R"("Inspect")");
  // A component connected for React.
  const std::string button_frame = make("frame", 40, 400, 120, 40, R"(,"name":"Button")");
  const std::string component = run_id("component.create", R"({"ids":[)" + button_frame + "]}");
  select({component});
  choose("Code language", "menuItem", "React");
  // The header's action is drawn only once the header is in view.
  (void)shown("heading", "Connect to code");
  click(shown("button", "Connect to code").centre());
  (void)wait_for("status", "Connected");
  EXPECT_NE(json_of(prop(component, "codeLinks")).find(R"("language":"react")"), std::string::npos)
      << json_of(prop(component, "codeLinks"));
  rest_pointer();
  expect_reference("dev_code_connect");

  // The playground: a variant tried, the code follows, the file does not.
  const std::string small = make("frame", 400, 400, 40, 20, R"(,"name":"Size=Small")");
  const std::string large = make("frame", 500, 400, 120, 20, R"(,"name":"Size=Large")");
  const std::string a = run_id("component.create", R"({"ids":[)" + small + "]}");
  const std::string b = run_id("component.create", R"({"ids":[)" + large + "]}");
  const std::string set =
      run_id("component.combineVariants", R"({"ids":[)" + a + "," + b + "]}");
  select({set});
  const std::vector<std::string> titles = undo_titles();
  const std::string dirty = json_of(member(editor_->result("document.inspect"), "dirty"));
  const std::string code_before = value("status", "Code");
  rest_pointer();
  const std::vector<std::uint8_t> picture_before = preview_pixels();
  choose("Size", "menuItem", "Large");
  (void)wait_for("button", "Reset");
  const std::string code_after = wait_holding([&] { return value("status", "Code"); }, {"Size"});
  EXPECT_NE(code_after, code_before);
  // The preview shows the large variant instead of the small one.
  rest_pointer();
  std::vector<std::uint8_t> picture_after = preview_pixels();
  for (int i = 0; i < kPanelFrames && picture_after == picture_before; ++i) picture_after = preview_pixels();
  EXPECT_NE(picture_after, picture_before) << "the playground's picture follows the variant";
  EXPECT_EQ(undo_titles(), titles);
  EXPECT_EQ(json_of(member(editor_->result("document.inspect"), "dirty")), dirty);
  (void)shown_from_top("status", "Playground preview");
  rest_pointer();
  expect_reference("dev_playground");

  // Back on the component: a template naming a placeholder that is no
  // property, typed with the keyboard and committed by clicking away, is
  // kept as written and says so.
  select({component});
  const Widget area = shown("button", "<Button size={size}>{label}</Button>");
  type_into(area, "<Button>{caption}</Button>");
  click({area.centre()[0], area.bounds[1] - 60});
  expect_notice("Not properties, kept as written: caption");
  EXPECT_NE(json_of(prop(component, "codeLinks")).find("{caption}"), std::string::npos)
      << json_of(prop(component, "codeLinks"));
}

// A card's pinned fill shows the name of the colour style that gives it,
// beside the colour's swatch, in place of the colour's own text; a value
// too long for the card shows whole as far as the card goes.
TEST_F(InspectTabWindowTest, AnAnnotationCardShowsThePinnedStylesName) {
  exec("file.new");
  const std::string card = make("rectangle", 40, 40, 200, 120, R"(,"name":"Card")");
  set_props(card, R"({"fills":["#FF0000"]})");
  const std::string style = "Brand/Red for every primary action button";
  exec("style.create", R"({"type":"fill","name":")" + style + R"(","from":)" + card + "}");
  exec("annotation.add", R"({"id":)" + card + R"(,"text":"Use the brand red","properties":["fill","width"]})");
  select({card});
  ASSERT_EQ(json_of(member(editor_->result("ui.set", R"({"rightTab":"inspect"})"), "rightTab")), R"("Inspect")");
  rest_pointer();
  const auto cards = [&] { return json_of(member(inspect(), "annotationCards")); };
  const std::string want =
      R"([{"category":null,"id":)" + card + R"(,"index":0,"values":[")" + style + R"(","200"]}])";
  EXPECT_EQ(wait_text(cards, want), want);
}

}  // namespace
}  // namespace sketvane::app
