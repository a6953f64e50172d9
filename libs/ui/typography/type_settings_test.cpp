// The type settings popup's content drawn frame by frame over a real
// engine and used through the widgets it describes: the tabs, the rows
// shown for the common decoration, the commands each row sends, the
// OpenType features, and the variable axes and named instances of the
// built-in Roboto, whose drags only preview until they are released.

#include "ui/typography/type_settings.hpp"

#include <gtest/gtest.h>

#include "engine/cmd/text_session.hpp"
#include "ui/a11y/focus_imgui.hpp"
#include "ui/command_runner.hpp"
#include "ui/right/section_frames_test_support.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;

// The fixture keeps no popup state of its own. The body reads `ids`, the document and the edited
// range afresh on each run, so a test retargets the popup by assigning `ids` and sees the result
// in the next drawn frame.
class TypeSettingsTest : public testing::SectionFrames {
 protected:
  void SetUp() override {
    SectionFrames::SetUp();
    body = [this] {
      const engine::OpenDoc* tab = app->engine.active_tab();
      // The snapshot the Design tab hands over: the one kept aside while a
      // preview runs.
      const doc::Document& shown = *tab->preview.text_preview_base.value_or(tab->document);
      // The range comes from the engine, so a test that opens a text edit or moves the selection
      // changes the target without touching `ids`.
      const EditedTextRange range = edited_text_range(app->engine);
      const std::vector<doc::TextStyle> styles = distinct_text_styles(shown, ids, range);
      // The styles are taken from `shown`, not from the live document. During a drag the rows
      // therefore keep comparing against the committed values and not against their own preview.
      type_settings(*app, shown, TextTarget{ids, range}, styles);
      // As the editor's frame does: a preview nothing asked for ends.
      if (app->ui.text_preview_requested) {
        // The request counts for one frame. Clearing it here means the popup must ask again on the
        // next run, so a drag that stops asking loses its preview one frame later.
        app->ui.text_preview_requested = false;
      } else {
        end_preview(*app, {});
      }
    };
  }
  doc::NodeId text(std::string_view characters = "Hello world") {
    // Tests read undo_count() after their layers exist and compare differences, so the steps made
    // here don't matter to them.
    auto made = app->run_command(
        "node.create", json::Value(json::Object{{"type", json::Value("text")}, {"text", json::Value(characters)}}));
    // EXPECT and not ASSERT, because gtest's ASSERT macros need a function returning void. A
    // failed create gives id 0.
    EXPECT_TRUE(made) << notice_text();
    return made ? made->find("id")->as_u64() : 0;
  }
  // The pointer is dereferenced unchecked, so `id` must name a text layer.
  const doc::kinds::Text& text_of(doc::NodeId id) { return *node(id).as<doc::kinds::Text>(); }
  // A style without a look reads as the default look, so a check against a default value doesn't
  // tell the two apart.
  doc::DecorationLook look(doc::NodeId id) {
    return text_of(id).style.decoration_look.value_or(doc::DecorationLook{});
  }
  // Empty both when no widget has the label and when the widget carries no value. Comparing with a
  // string fails in either case.
  std::optional<std::string> value_of(std::string_view label) {
    const auto n = find(label);
    return n ? n->value : std::nullopt;
  }
  // Clicks the field, clears it, types and presses Enter.
  void retype(std::string_view label, std::string_view typed) {
    // Two more frames follow the click, so the field is being edited before the first key arrives.
    click(label);
    for (int i = 0; i < 2; ++i) toolkit->frame(draw());
    // Ten Backspaces clear up to ten characters. The longest value retyped over in these tests is
    // a colour such as "#FF0000", seven characters; a longer one would leave a remainder next to
    // the typed text.
    for (int i = 0; i < 10; ++i) {
      toolkit->key(ImGuiKey_Backspace, draw());
      toolkit->frame(draw());
    }
    // The characters are queued for the next frame. Enter follows only after that frame, so the
    // field holds the whole text when it commits.
    ImGui::GetIO().AddInputCharactersUTF8(std::string(typed).c_str());
    toolkit->frame(draw());
    toolkit->key(ImGuiKey_Enter, draw());
    toolkit->frame(draw());
  }
  // `from` is a logged() mark taken before the action. The "(none)" text makes a comparison fail
  // with a readable message instead of calling back() on an empty vector.
  std::string last_command(std::size_t from) {
    const std::vector<std::string> ran = commands_since(from);
    return ran.empty() ? std::string("(none)") : ran.back();
  }
  // Only buttons are searched, and one more frame is drawn so that the next lookup finds the rows
  // of the chosen tab.
  void tab(std::string_view label) {
    click(label, A11yRole::Button);
    toolkit->frame(draw());
  }
  // Presses at the point, moves in steps to `to_x` and leaves the button
  // down.
  void press_and_move(float x, float y, float to_x, int steps) {
    // The pointer rests on the start point for a frame before the button goes down, so the widget
    // is already hovered when the press arrives.
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = {x, y};
    toolkit->frame(draw());
    io.MouseDown[0] = true;
    toolkit->frame(draw());
    // Evenly spaced stops, the last exactly on `to_x`: from 100 to 200 in 5 steps the pointer
    // visits 120, 140, 160, 180 and 200, one frame each.
    for (int i = 1; i <= steps; ++i) {
      io.MousePos = {x + (to_x - x) * static_cast<float>(i) / static_cast<float>(steps), y};
      toolkit->frame(draw());
    }
  }
  // The first frame delivers the release. The second draws with the button already up, so the
  // checks see the settled state.
  void release() {
    ImGui::GetIO().MouseDown[0] = false;
    toolkit->frame(draw());
    toolkit->frame(draw());
  }
  // Joined without spaces, as the command log prints arrays: ids 1 and 2 give "[1,2]".
  std::string ids_text(std::initializer_list<doc::NodeId> list) {
    std::string out;
    for (const doc::NodeId id : list) out += (out.empty() ? "" : ",") + std::to_string(id);
    return "[" + out + "]";
  }
};

TEST_F(TypeSettingsTest, TabsFollowTheFont) {
  // `a` keeps the default family while `b` gets Roboto, so together they have no common family and
  // variable_face_of() gives no face.
  const doc::NodeId a = text(), b = text();
  set(b, R"({"fontFamily":"Roboto"})");
  ids = {a, b};
  EXPECT_FALSE(has("Variable")) << "two families: no variable face";
  // Index 2 is the Variable tab, which this target lacks. The index lives in widget memory and
  // outlasts a change of target, so the popup has to cope with one that is out of range.
  widget_memory(ImGui::GetCurrentContext()).store(widget_id("ty_settings_tab"), std::size_t{2});
  EXPECT_TRUE(has("Underline")) << "a stored index past the tabs shows Basics";

  ids = {b};
  ASSERT_TRUE(has("Variable"));
  tab("Details");
  EXPECT_TRUE(has("Tabular numbers"));
  EXPECT_FALSE(has("Underline"));
  // Details is the second tab. Reading the index back shows that a click stores the choice under
  // the same id the test wrote above.
  EXPECT_EQ(widget_memory(ImGui::GetCurrentContext()).get<std::size_t>(widget_id("ty_settings_tab")), 1u);
  tab("Variable");
  EXPECT_TRUE(has("Named instance"));
}

// None hides the look rows; Strikethrough shows style, thickness and
// colour but not offset or skip ink; Underline shows them all.
TEST_F(TypeSettingsTest, DecorationRowsFollowTheCommonDecoration) {
  // A single layer goes through the three decorations in turn, each set replacing the last.
  const doc::NodeId a = text();
  ids = {a};
  const struct {
    const char* decoration;
    bool style, thickness, offset, skip_ink, colour;
  } cases[] = {
      {"none", false, false, false, false, false},
      {"strikethrough", true, true, false, false, true},
      {"underline", true, true, true, true, true},
  };
  for (const auto& c : cases) {
    set(a, std::string(R"({"textDecoration":")") + c.decoration + R"("})");
    // "Wavy" is one choice of the style row and stands here for the whole row.
    EXPECT_EQ(has("Wavy"), c.style) << c.decoration;
    EXPECT_EQ(has("Thickness"), c.thickness) << c.decoration;
    EXPECT_EQ(has("Offset"), c.offset) << c.decoration;
    EXPECT_EQ(has("Skip ink"), c.skip_ink) << c.decoration;
    EXPECT_EQ(has("Colour"), c.colour) << c.decoration;
  }
  const doc::NodeId b = text();
  set(b, R"({"textDecoration":"strikethrough"})");
  // `a` still has underline from the last case, so the pair shares no decoration although each of
  // them alone would show a thickness row.
  ids = {a, b};
  EXPECT_FALSE(has("Thickness")) << "mixed decorations hide the look rows";
}

TEST_F(TypeSettingsTest, DecorationLookEntries) {
  const doc::NodeId a = text();
  ids = {a};
  // `steps` is raised inside the checks below, so each of those entries must add exactly one undo
  // step.
  std::size_t steps = undo_count();
  click("Underline");
  EXPECT_EQ(text_of(a).style.decoration, doc::TextDecoration::Underline);
  EXPECT_EQ(undo_count(), ++steps);
  EXPECT_EQ(value_of("Thickness"), "Auto");
  // The reset link is labelled with the row's name and ": Auto". It shows only for a set value,
  // which is why the offset's link can be clicked further down.
  EXPECT_FALSE(has("Thickness: Auto")) << "no reset link while auto";

  retype("Thickness", "2");
  EXPECT_EQ(look(a).thickness, (doc::LineHeight{doc::LineHeight::Pixels{2}}));
  EXPECT_EQ(undo_count(), ++steps);
  // The limits match decoration_metric_value(): 5000 stops at 1000, and -3 turns a thickness into
  // auto, while an offset may be negative and stops at -1000.
  retype("Thickness", "5000");
  EXPECT_EQ(look(a).thickness, (doc::LineHeight{doc::LineHeight::Pixels{1000}}));
  retype("Thickness", "-3");
  EXPECT_EQ(look(a).thickness, doc::LineHeight{}) << "≤ 0 is auto";
  retype("Offset", "-5000");
  EXPECT_EQ(look(a).offset, (doc::LineHeight{doc::LineHeight::Pixels{-1000}}));
  click("Offset: Auto");
  EXPECT_EQ(look(a).offset, doc::LineHeight{});

  set(a, R"({"textDecorationThickness":"12.5%"})");
  // A percentage keeps its unit on display, but a plain number typed over it is stored in pixels:
  // "12.5%" becomes 3 pixels.
  EXPECT_EQ(value_of("Thickness"), "12.5%");
  retype("Thickness", "3");
  EXPECT_EQ(look(a).thickness, (doc::LineHeight{doc::LineHeight::Pixels{3}}));

  // "#00ff0080" loses its last two digits because the sent colour has only red, green and blue.
  // "AUTO" checks that the keyword is matched without regard to case.
  const struct {
    const char* typed;
    const char* hex;  // empty: auto
  } colours[] = {{"red", "#FF0000"}, {"#00ff0080", "#00FF00"}, {"AUTO", ""}};
  for (const auto& c : colours) {
    retype("Colour", c.typed);
    const auto colour = look(a).color;
    EXPECT_EQ(colour ? colour->to_hex() : "", c.hex) << c.typed << ": " << notice_text();
  }
  // The table ends on auto, so a colour is set again first; otherwise the check that a refused
  // entry keeps the colour would have nothing to keep.
  retype("Colour", "red");
  ASSERT_TRUE(look(a).color);
  EXPECT_EQ(look(a).color->to_hex(), "#FF0000");
  steps = undo_count();
  retype("Colour", "banana");
  EXPECT_EQ(notice_text(), "banana isn't a colour");
  EXPECT_EQ(look(a).color->to_hex(), "#FF0000") << "the colour stays";
  EXPECT_EQ(undo_count(), steps);
}

// Mixed skip ink shows an empty box and a click sends true.
TEST_F(TypeSettingsTest, SkipInkAndHangingFlagsOverMixedLayers) {
  const doc::NodeId a = text(), b = text();
  for (const doc::NodeId id : {a, b}) set(id, R"({"textDecoration":"underline"})");
  set(a, R"({"textDecorationSkipInk":true})");
  set(b, R"({"hangingPunctuation":true})");
  ids = {a, b};
  // A mixed checkbox reports false here, not an empty state. The feature rows differ: they report
  // no toggled value when mixed.
  const auto skip = find("Skip ink");
  ASSERT_TRUE(skip);
  EXPECT_EQ(skip->toggled, false);
  click("Skip ink");
  EXPECT_TRUE(look(a).skip_ink);
  EXPECT_TRUE(look(b).skip_ink);
  EXPECT_EQ(find("Skip ink")->toggled, true);

  // Only `b` has the flag so far, so the box is empty and the click sends true for both layers in
  // one command.
  EXPECT_EQ(find("Hanging punctuation")->toggled, false) << "ticked only when every layer has it";
  const std::size_t from = logged();
  click("Hanging punctuation");
  EXPECT_EQ(last_command(from), "node.set {\"ids\":" + ids_text({a, b}) + ",\"props\":{\"hangingPunctuation\":true}}");
  click("Hanging list");
  EXPECT_TRUE(text_of(a).hanging_list && text_of(b).hanging_list);
}

// Case goes through the setter: the selected characters while a text is
// edited. List style and the paragraph rows always send whole layers.
TEST_F(TypeSettingsTest, CaseOnTheRangeListsOnWholeLayers) {
  // Character offsets: "One" is 0 to 3, its line break is at 3 and "Two" starts at 4. The
  // selection 0 to 3 covers the first word, and the caret at 5 stands in the second paragraph.
  const doc::NodeId a = text("One\nTwo\nThree");
  ids = {a};
  ASSERT_TRUE(engine::begin_text_edit(app->engine, a, std::nullopt, false));
  ASSERT_TRUE(engine::set_text_selection(app->engine, 0, 3));
  std::size_t from = logged();
  click("Uppercase");
  EXPECT_TRUE(last_command(from).starts_with("text.style ")) << last_command(from);
  // The change lands in a run over the selected characters, while the layer's own style keeps the
  // original case. The ASSERT guards front() on an empty list.
  ASSERT_FALSE(text_of(a).runs.empty());
  EXPECT_EQ(text_of(a).runs.front().style.text_case, doc::TextCase::Upper);
  EXPECT_EQ(text_of(a).style.text_case, doc::TextCase::Original);

  // A caret in the second paragraph: that paragraph's list is shown.
  ASSERT_TRUE(engine::set_text_selection(app->engine, 5, 5));
  from = logged();
  click("Bulleted list");
  // The command names only the layer, yet just the paragraph with the caret changes, as the two
  // paragraph checks below show.
  EXPECT_EQ(last_command(from), "text.listStyle {\"ids\":[" + std::to_string(a) + "],\"style\":\"bulleted\"}");
  ASSERT_GE(text_of(a).paragraphs.size(), 2u);
  EXPECT_EQ(text_of(a).paragraphs[1].list, doc::ListStyle::Bulleted);
  EXPECT_EQ(text_of(a).paragraphs[0].list, doc::ListStyle::None);
  EXPECT_EQ(find("Bulleted list")->toggled, std::nullopt) << "segments are buttons";
  // Moving the caret back to the start makes the next list click act on the first paragraph.
  ASSERT_TRUE(engine::set_text_selection(app->engine, 0, 0));
  from = logged();
  click("Numbered list");
  EXPECT_EQ(text_of(a).paragraphs[0].list, doc::ListStyle::Numbered);
  from = logged();
  retype("List spacing", "12");
  EXPECT_EQ(last_command(from), "node.set {\"ids\":[" + std::to_string(a) + "],\"props\":{\"listSpacing\":12.0}}");
  EXPECT_TRUE(engine::end_text_edit(app->engine).has_value());
}

TEST_F(TypeSettingsTest, ParagraphRowsClampAndFollowAlignment) {
  const doc::NodeId a = text(), b = text();
  set(a, R"({"listSpacing":4})");
  ids = {a, b};
  // Only `a` has its spacing set to 4, so the two layers differ and the row has no single value to
  // calculate with.
  EXPECT_EQ(value_of("List spacing"), "Mixed");
  std::size_t steps = undo_count();
  retype("List spacing", "*2");
  EXPECT_EQ(text_of(a).list_spacing, 4) << "*N on Mixed does nothing";
  EXPECT_EQ(undo_count(), steps);
  retype("List spacing", "+4");
  EXPECT_EQ(text_of(b).list_spacing, 4);
  // List spacing stops at 10000 and the indent at 0, so entries outside the range are clamped and
  // not refused.
  retype("List spacing", "20000");
  EXPECT_EQ(text_of(a).list_spacing, 10000);
  retype("Paragraph indent", "-5");
  EXPECT_EQ(text_of(a).paragraph_indent, 0);
  retype("Paragraph indent", "24");
  EXPECT_EQ(text_of(b).paragraph_indent, 24);

  // Centred text: the indent row is inert.
  set(a, R"({"textAlign":"center"})");
  set(b, R"({"textAlign":"center"})");
  steps = undo_count();
  // With both layers centred, indent_applies is false. The typed 8 is dropped: the indent stays 24
  // and no undo step is added.
  retype("Paragraph indent", "8");
  EXPECT_EQ(text_of(a).paragraph_indent, 24);
  EXPECT_EQ(undo_count(), steps);
  // Layers that disagree count as applying.
  set(b, R"({"textAlign":"left"})");
  // One layer is centred and one is left-aligned, so indent_applies has no common value and the
  // row works again. The entry reaches `a` too, although it is still centred.
  retype("Paragraph indent", "8");
  EXPECT_EQ(text_of(a).paragraph_indent, 8);
}

TEST_F(TypeSettingsTest, TruncationAndMaxLines) {
  const doc::NodeId a = text(), b = text();
  ids = {a};
  set(a, R"({"textAutoResize":"height"})");
  // An auto height layer already doesn't truncate, so truncate_off_sends() is false and the click
  // must log nothing; sending "none" would turn off its automatic height.
  std::size_t from = logged();
  click("Don't truncate");
  EXPECT_EQ(commands_since(from).size(), 0u) << "auto height stays";
  set(a, R"({"textAutoResize":"none"})");
  from = logged();
  // With a fixed size the click does send, even though the value is "none" already.
  click("Don't truncate");
  EXPECT_EQ(last_command(from), "node.set {\"ids\":[" + std::to_string(a) + "],\"props\":{\"textAutoResize\":\"none\"}}");
  EXPECT_FALSE(has("Max lines"));
  click("Truncate with an ellipsis");
  EXPECT_EQ(text_of(a).auto_resize, doc::TextAutoResize::Truncate);
  EXPECT_EQ(value_of("Max lines"), "Auto");
  from = logged();
  // A line count is a whole number: 2.6 rounds to 3 and is logged as 3, unlike the list spacing,
  // which is logged as 12.0. Entries below zero are stored as 0, which shows as Auto.
  retype("Max lines", "2.6");
  EXPECT_EQ(last_command(from), "text.maxLines {\"ids\":[" + std::to_string(a) + "],\"lines\":3}");
  EXPECT_EQ(text_of(a).max_lines, 3u);
  retype("Max lines", "-1");
  EXPECT_EQ(text_of(a).max_lines, 0u);
  EXPECT_EQ(value_of("Max lines"), "Auto");

  set(b, R"({"textAutoResize":"truncate"})");
  set(a, R"({"maxLines":2})");
  set(b, R"({"maxLines":3})");
  // Both layers truncate, so the row is shown, but 2 and 3 lines share no value.
  ids = {a, b};
  EXPECT_EQ(value_of("Max lines"), "Mixed");
  set(b, R"({"textAutoResize":"height"})");
  // `a` truncates and `b` has auto height. With no common mode the click sends "none" to both, so
  // `b` gives up its auto height as well.
  from = logged();
  click("Don't truncate");
  EXPECT_EQ(last_command(from), "node.set {\"ids\":" + ids_text({a, b}) + ",\"props\":{\"textAutoResize\":\"none\"}}")
      << "mixed sizes";
}

TEST_F(TypeSettingsTest, FeatureRowsSendOneCommandEach) {
  const doc::NodeId a = text(), b = text();
  ids = {a};
  tab("Details");
  EXPECT_EQ(find("Standard ligatures")->toggled, true);
  EXPECT_EQ(find("Tabular numbers")->toggled, false);
  const std::string id = std::to_string(a);
  // The order matters, since each click starts from the state the one before it left. Turning a
  // feature back to its default sends null, which removes the entry, so after the four clicks the
  // feature map is empty again.
  const struct {
    const char* row;
    const char* sent;
  } clicks[] = {
      {"Tabular numbers", R"({"tnum":true})"},
      {"Tabular numbers", R"({"tnum":null})"},
      {"Standard ligatures", R"({"liga":false})"},
      {"Standard ligatures", R"({"liga":null})"},
  };
  for (const auto& c : clicks) {
    const std::size_t from = logged();
    click(c.row);
    EXPECT_EQ(last_command(from), "text.setFeatures {\"features\":" + std::string(c.sent) + ",\"ids\":[" + id + "]}");
  }
  EXPECT_TRUE(text_of(a).features.empty());

  run("text.setFeatures", R"({"ids":[)" + id + R"(],"features":{"liga":true}})");
  ids = {a, b};
  // Ligatures are on by default, so both layers would draw them. The row is mixed all the same,
  // because an entry set to true and a missing entry count as different.
  EXPECT_EQ(find("Standard ligatures")->toggled, std::nullopt) << "set on and unset are mixed";
  const std::size_t from = logged();
  // A click on a mixed row turns the feature on. On is the default here, so null is sent and the
  // entry of `a` is removed.
  click("Standard ligatures");
  EXPECT_EQ(last_command(from), "text.setFeatures {\"features\":{\"liga\":null},\"ids\":" + ids_text({a, b}) + "}");

  set(b, R"({"fontFamily":"Roboto"})");
  // Two fonts: no face, so no feature is marked missing.
  for (const A11yNode& n : nodes()) EXPECT_FALSE(n.description == "Not in this font") << n.label;
}

// Starts each test on the Variable tab with one Roboto layer. The base SetUp has to run first, and
// `ids` must be set before the tab is clicked, because that tab exists only for a variable font.
class TypeSettingsAxesTest : public TypeSettingsTest {
 protected:
  void SetUp() override {
    TypeSettingsTest::SetUp();
    layer = text();
    set(layer, R"({"fontFamily":"Roboto"})");
    ids = {layer};
    tab("Variable");
  }
  // The track is the button named after the axis, while the typed entry is labelled "Weight
  // value". Each call searches the current nodes, so value and bounds are never stale.
  std::optional<A11yNode> slider() {
    for (const A11yNode& n : nodes()) {
      if (n.label == "Weight" && n.role == A11yRole::Button) return n;
    }
    return std::nullopt;
  }
  // Returns a copy of the live document's values, which may hold previewed ones while a drag runs.
  std::map<std::string, double, std::less<>> variations() { return text_of(layer).style.variations; }
  doc::NodeId layer = 0;
};

TEST_F(TypeSettingsAxesTest, DragPreviewsAndCommitsOnce) {
  const auto s = slider();
  ASSERT_TRUE(s) << "a Weight axis";
  EXPECT_EQ(s->value, "400");
  const float y = (s->bounds.min_y + s->bounds.max_y) / 2;
  const std::size_t steps = undo_count();
  // The drag ends 8 short of the right edge, close to the maximum of 900 but not surely on it, so
  // the test asks for more than 800 and not for an exact weight.
  press_and_move(s->bounds.min_x + 20, y, s->bounds.max_x - 8, 5);
  EXPECT_TRUE(app->last_preview.has_value()) << "the drag previews";
  // The live document may already carry the dragged value, provided the committed one is kept
  // aside in text_preview_base.
  EXPECT_TRUE(variations().empty() || app->engine.active_tab()->preview.text_preview_base)
      << "the document is only previewed";
  EXPECT_EQ(undo_count(), steps);
  release();
  EXPECT_FALSE(app->last_preview.has_value());
  EXPECT_EQ(undo_count(), steps + 1) << "one step for the drag";
  ASSERT_TRUE(variations().contains("wght"));
  EXPECT_GT(variations().at("wght"), 800);
  // The weight axis spans more than 20, so axis_round() rounds it to whole numbers.
  EXPECT_EQ(variations().at("wght"), std::round(variations().at("wght"))) << "a coarse axis: whole numbers";
}

TEST_F(TypeSettingsAxesTest, EscapeDuringADragLeavesTheDocument) {
  const auto s = slider();
  ASSERT_TRUE(s);
  const float y = (s->bounds.min_y + s->bounds.max_y) / 2;
  const std::size_t steps = undo_count();
  press_and_move(s->bounds.min_x + 20, y, s->bounds.max_x - 30, 4);
  ASSERT_TRUE(app->last_preview.has_value());
  // The button is still down at this point, so the same drag goes on after Escape.
  toolkit->key(ImGuiKey_Escape, draw());
  EXPECT_FALSE(app->last_preview.has_value()) << "Escape ends the preview";
  // The rest of the drag is ignored until the button comes up.
  ImGuiIO& io = ImGui::GetIO();
  // Moving on with the button held would start a new preview if the slider still followed the
  // drag.
  io.MousePos.x = s->bounds.max_x - 6;
  toolkit->frame(draw());
  EXPECT_FALSE(app->last_preview.has_value());
  release();
  EXPECT_EQ(undo_count(), steps);
  EXPECT_TRUE(variations().empty());
  EXPECT_EQ(slider()->value, "400");
}

TEST_F(TypeSettingsAxesTest, TypedValuesDoubleClickAndReset) {
  // The entries build on each other: 950 is clamped to 900, 123.4 rounds to 123, and "+10" adds to
  // that 123 and gives 133.
  const struct {
    const char* typed;
    double want;
  } entries[] = {{"950", 900}, {"123.4", 123}, {"+10", 133}};
  for (const auto& e : entries) {
    retype("Weight value", e.typed);
    ASSERT_TRUE(variations().contains("wght")) << e.typed << ": " << notice_text();
    EXPECT_EQ(variations().at("wght"), e.want) << e.typed;
  }
  EXPECT_TRUE(has("Reset to style"));
  // A double click goes back to the style's value.
  const auto s = slider();
  ASSERT_TRUE(s);
  const float x = (s->bounds.min_x + s->bounds.max_x) / 2, y = (s->bounds.min_y + s->bounds.max_y) / 2;
  // The first click of the pair may send a value of its own, so only the last command is checked.
  // Its null removes the axis entry.
  const std::size_t from = logged();
  toolkit->click(x, y, draw());
  toolkit->click(x, y, draw());
  const std::vector<std::string> ran = commands_since(from);
  ASSERT_FALSE(ran.empty());
  EXPECT_EQ(ran.back(), "text.setVariations {\"ids\":[" + std::to_string(layer) + "],\"variations\":{\"wght\":null}}");
  EXPECT_FALSE(variations().contains("wght"));

  retype("Weight value", "300");
  click("Reset to style");
  EXPECT_TRUE(variations().empty());
  EXPECT_FALSE(has("Reset to style"));
}

TEST_F(TypeSettingsAxesTest, NamedInstancesPreviewOnHoverAndApplyOnClick) {
  // A weight of the layer's own makes the box read "Custom", whatever its font style is.
  run("text.setVariations", R"({"ids":[)" + std::to_string(layer) + R"(],"variations":{"wght":550}})");
  click("Named instance", A11yRole::ComboBox);
  EXPECT_EQ(find("Named instance", A11yRole::ComboBox)->value, "Custom");
  // Unticked entries start with three spaces, where the chosen one has a tick.
  ASSERT_TRUE(has("   Bold")) << "the list is open";
  const std::size_t steps = undo_count();
  const auto bold = find("   Bold");
  toolkit->hover((bold->bounds.min_x + bold->bounds.max_x) / 2, (bold->bounds.min_y + bold->bounds.max_y) / 2, draw());
  EXPECT_TRUE(app->last_preview.has_value()) << "hovering previews";
  EXPECT_EQ(undo_count(), steps);
  const std::size_t from = logged();
  click("   Bold");
  // The style and the cleared axis values travel in one command, so a pick is a single undo step
  // and no leftover weight of 550 overrides Bold.
  EXPECT_EQ(last_command(from), "node.set {\"ids\":[" + std::to_string(layer) +
                                    "],\"props\":{\"fontStyle\":\"Bold\",\"fontVariations\":null}}");
  EXPECT_EQ(undo_count(), steps + 1);
  EXPECT_EQ(text_of(layer).style.font_style, "Bold");
  EXPECT_TRUE(variations().empty());
  EXPECT_FALSE(has("   Regular")) << "a pick closes the list";
  // The list is opened again to see the tick move to the picked instance.
  click("Named instance", A11yRole::ComboBox);
  EXPECT_TRUE(has("\u2713 Bold"));
}

}  // namespace
}  // namespace sketvane::ui
