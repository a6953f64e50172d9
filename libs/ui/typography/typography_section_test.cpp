// The Typography section drawn frame by frame over a real engine and used
// through the widgets it describes: common values and "Mixed", typed
// entries, the segmented controls, text on a path, the font menus and the
// font picker, and edits of only the selected characters.

#include "ui/typography/typography_section.hpp"

#include <gtest/gtest.h>

#include "engine/cmd/text_session.hpp"
#include "ui/right/section_frames_test_support.hpp"
#include "ui/typography/applied_style.hpp"
#include "ui/variable_ui/picker_state.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;

// Fixture whose frames draw the section over the current `ids`. Tests change `ids` between frames
// and the next draw picks the new selection up, because the body reads the member and holds no
// copy. Edits go in through widgets or commands, and the results are read back from the document,
// not from what was typed.
class TypographySectionTest : public testing::SectionFrames {
 protected:
  void SetUp() override {
    // The base set-up runs first, so nothing it does can replace the body set below.
    SectionFrames::SetUp();
    // The snapshot the Design tab hands over: the one kept aside while a
    // preview runs.
    body = [this] {
      // The tab is looked up in every frame, so a command run between two frames shows in the next
      // one. With no preview running, the tab's own document is drawn.
      const engine::OpenDoc* tab = app->engine.active_tab();
      typography_section(*app, *tab->preview.text_preview_base.value_or(tab->document), ids);
    };
  }
  // Makes a text layer through the real command. A failed command records a test failure but does
  // not stop the test; the id is then 0.
  doc::NodeId text(std::string_view characters = "Hello world") {
    auto made = app->run_command(
        "node.create", json::Value(json::Object{{"type", json::Value("text")}, {"text", json::Value(characters)}}));
    EXPECT_TRUE(made) << notice_text();
    return made ? made->find("id")->as_u64() : 0;
  }
  // The id must belong to a text layer, since the result of `as` is dereferenced unchecked. Call
  // it again after each command instead of keeping the reference.
  const doc::kinds::Text& text_of(doc::NodeId id) { return *node(id).as<doc::kinds::Text>(); }
  // None means either that no widget has this label or that the widget reports no value; use `has`
  // to tell the two apart.
  std::optional<std::string> value_of(std::string_view label) {
    const auto n = find(label);
    return n ? n->value : std::nullopt;
  }
  // Clicks the field, clears what it holds, types and presses Enter.
  void retype(std::string_view label, std::string_view typed) {
    click(label);
    // Gives the field a few frames to settle into editing after the click, before any key arrives.
    for (int i = 0; i < 3; ++i) toolkit->frame(draw());
    // A frame without the key between presses, so each counts as one.
    for (int i = 0; i < 8; ++i) {
      // Eight presses are enough for the short values used here. A test that starts from a longer
      // text may need more.
      toolkit->key(ImGuiKey_Backspace, draw());
      toolkit->frame(draw());
    }
    // The characters are only queued here and the next frame consumes them, so that frame has to
    // come before Enter. The copy into a string supplies the terminating zero that a string_view
    // does not promise.
    ImGui::GetIO().AddInputCharactersUTF8(std::string(typed).c_str());
    toolkit->frame(draw());
    toolkit->key(ImGuiKey_Enter, draw());
    // One more frame after Enter, so that the section is drawn again with the committed value.
    toolkit->frame(draw());
  }
  // Rests the pointer on the middle of the widget without clicking. A failed ASSERT leaves this
  // helper but not the calling test, which goes on.
  void hover(std::string_view label) {
    const auto n = find(label);
    ASSERT_TRUE(n) << "no widget " << label;
    toolkit->hover((n->bounds.min_x + n->bounds.max_x) / 2, (n->bounds.min_y + n->bounds.max_y) / 2, draw());
  }
};

TEST_F(TypographySectionTest, NothingWithoutATextLayer) {
  ids = {make("rectangle")};
  EXPECT_FALSE(has("Typography"));
  // The rectangle stays selected: one text layer among other layers is enough for the section to
  // appear.
  ids.push_back(text());
  EXPECT_TRUE(has("Typography"));
  EXPECT_TRUE(has("Paragraph spacing"));
}

TEST_F(TypographySectionTest, ParagraphSpacingOverMixedLayers) {
  const doc::NodeId a = text(), b = text();
  set(a, R"({"paragraphSpacing":8})");
  set(b, R"({"paragraphSpacing":12})");
  ids = {a, b};
  EXPECT_EQ(value_of("Paragraph spacing"), "Mixed");
  // The undo count is taken before typing, so that an ignored entry and a single combined step can
  // both be told from it.
  const std::size_t steps = undo_count();
  retype("Paragraph spacing", "*2");
  EXPECT_EQ(text_of(a).paragraph_spacing, 8) << "*N on Mixed does nothing";
  EXPECT_EQ(undo_count(), steps);
  // A sum on Mixed sets the operand itself: both layers become 4, not 12 and 16. The two layers
  // change in one undo step.
  retype("Paragraph spacing", "+4");
  EXPECT_EQ(text_of(a).paragraph_spacing, 4);
  EXPECT_EQ(text_of(b).paragraph_spacing, 4);
  EXPECT_EQ(undo_count(), steps + 1);
  // Both layers now share 4, so there is a value to multiply: 4 * 1.5 = 6.
  retype("Paragraph spacing", "*1.5");
  EXPECT_EQ(text_of(b).paragraph_spacing, 6);
  // Values above the range are clamped to 10000, not refused.
  retype("Paragraph spacing", "20000");
  EXPECT_EQ(text_of(a).paragraph_spacing, 10000);
}

TEST_F(TypographySectionTest, FontSizeTypedOnMixedAndCommonSizes) {
  const doc::NodeId a = text(), b = text();
  set(a, R"({"fontSize":12})");
  set(b, R"({"fontSize":16})");
  ids = {a, b};
  // The sizes 12 and 16 have no common value to double, so the entry is dropped and both stay.
  retype("Font size", "*2");
  EXPECT_EQ(text_of(a).style.font_size, 12);
  // As with paragraph spacing, a sum on differing sizes sets the operand, here 2 for both layers.
  retype("Font size", "+2");
  EXPECT_EQ(text_of(a).style.font_size, 2);
  EXPECT_EQ(text_of(b).style.font_size, 2);
  // With one layer selected its size 2 is the common value again, so the same "*2" now works and
  // gives 4.
  ids = {a};
  retype("Font size", "*2");
  EXPECT_EQ(text_of(a).style.font_size, 4);
  retype("Font size", "9000");
  EXPECT_EQ(text_of(a).style.font_size, 5000);
  // Zero is clamped up to the smallest size, 1.
  retype("Font size", "0");
  EXPECT_EQ(text_of(a).style.font_size, 1);
}

TEST_F(TypographySectionTest, LineHeightAndLetterSpacingEntries) {
  const doc::NodeId a = text();
  ids = {a};
  EXPECT_EQ(value_of("Line height"), "Auto");
  retype("Line height", "150%");
  // The unit is stored with the number: 150 percent is a different value from 150 pixels.
  EXPECT_EQ(text_of(a).style.line_height, (doc::LineHeight{doc::LineHeight::Percent{150}}));
  retype("Line height", "auto");
  EXPECT_EQ(text_of(a).style.line_height, (doc::LineHeight{doc::LineHeight::Auto{}}));
  retype("Letter spacing", "-0.5px");
  EXPECT_EQ(text_of(a).style.letter_spacing, (doc::LetterSpacing{doc::LetterSpacing::Pixels{-0.5}}));
  // Pixels are shown without a unit, so the typed "px" does not come back in the field.
  EXPECT_EQ(value_of("Letter spacing"), "-0.5");
}

TEST_F(TypographySectionTest, AlignmentIsCommonOnlyAsAPair) {
  const doc::NodeId a = text(), b = text();
  set(b, R"({"textAlignVertical":"bottom"})");
  ids = {a, b};
  const auto left = find("Align left");
  ASSERT_TRUE(left);
  // The vertical alignments differ, so there is no common pair, yet a click on a horizontal button
  // must still work. It sets the horizontal half on both layers and leaves each layer its own
  // vertical one, top and bottom.
  click("Align center");
  EXPECT_EQ(text_of(a).align_h, doc::TextAlignH::Center);
  EXPECT_EQ(text_of(b).align_h, doc::TextAlignH::Center);
  EXPECT_EQ(text_of(a).align_v, doc::TextAlignV::Top);
  EXPECT_EQ(text_of(b).align_v, doc::TextAlignV::Bottom);
  click("Fixed size");
  EXPECT_EQ(text_of(a).auto_resize, doc::TextAutoResize::None);
}

TEST_F(TypographySectionTest, TextOnAPathIsOfferedForATextAndAShape) {
  const doc::NodeId t = text(), e = make("ellipse"), t2 = text();
  // The order of the two layers does not matter. Two texts are refused because neither can serve
  // as the path, and a third layer is refused even when a valid pair is among the three.
  const struct {
    std::vector<doc::NodeId> selection;
    bool offered;
  } cases[] = {{{t, e}, true}, {{e, t}, true}, {{t, t2}, false}, {{t, e, t2}, false}};
  for (const auto& c : cases) {
    ids = c.selection;
    EXPECT_EQ(has("Put text on path"), c.offered);
  }
  ids = {e, t};
  // Marks the end of the command log, so that `commands_since` returns just what the click ran.
  const std::size_t from = logged();
  click("Put text on path");
  const std::vector<std::string> ran = commands_since(from);
  ASSERT_FALSE(ran.empty());
  // The ids go out in selection order, ellipse first, so the command itself has to work out which
  // one is the text.
  EXPECT_EQ(ran.back(), "text.onPath {\"ids\":[" + std::to_string(e) + "," + std::to_string(t) + "]}");
  // The controls for text already on a path are looked for with the text alone selected.
  ids = {t};
  ASSERT_TRUE(text_of(t).path) << notice_text();
  EXPECT_TRUE(has("Start on path"));
  click("Flip text to the other side");
  EXPECT_TRUE(text_of(t).path->flip);
  click("Remove text from path");
  EXPECT_FALSE(text_of(t).path);
}

TEST_F(TypographySectionTest, FamilyPickedBySearchAndEnterAndRememberedAsRecent) {
  const doc::NodeId a = text();
  ids = {a};
  // The role narrows the search to the combo box, and the extra frame afterwards lets its popup
  // appear.
  click("Font family", A11yRole::ComboBox);
  toolkit->frame(draw());
  EXPECT_TRUE(has("Search fonts"));
  // Typed without clicking the search box first: opening the popup must already have given it the
  // keyboard. The lower-case query still finds "Caladea".
  ImGui::GetIO().AddInputCharactersUTF8("caladea");
  toolkit->frame(draw());
  toolkit->key(ImGuiKey_Enter, draw());
  toolkit->frame(draw());
  EXPECT_EQ(text_of(a).style.font_family, "Caladea");
  EXPECT_EQ(recent_fonts(widget_memory(ImGui::GetCurrentContext())), std::vector<std::string>{"Caladea"});
  EXPECT_FALSE(has("Search fonts")) << "the popup closes after a pick";

  click("Font family", A11yRole::ComboBox);
  toolkit->frame(draw());
  const auto search = find("Search fonts");
  ASSERT_TRUE(search);
  // A missing value turns into "?" and fails, so it cannot pass for an empty search text.
  EXPECT_EQ(search->value.value_or("?"), "") << "every opening starts with an empty search";
  EXPECT_TRUE(has("Recent"));
}

TEST_F(TypographySectionTest, HoveringAFacePreviewsAndAClickApplies) {
  const doc::NodeId a = text();
  ids = {a};
  click("Font style", A11yRole::ComboBox);
  toolkit->frame(draw());
  const std::size_t steps = undo_count();
  // The three leading spaces belong to the label: they fill the place of the check mark on rows
  // that are not the current face.
  hover("   Bold");
  EXPECT_TRUE(app->ui.text_preview_requested);
  EXPECT_EQ(undo_count(), steps) << "a preview is no undo step";
  click("   Bold");
  app->ui.text_preview_requested = false;
  EXPECT_EQ(text_of(a).style.font_style, "Bold");
  EXPECT_EQ(undo_count(), steps + 1);
}

TEST_F(TypographySectionTest, StyleMenuNeedsOneFamily) {
  const doc::NodeId a = text(), b = text();
  set(b, R"({"fontFamily":"Lato"})");
  ids = {a, b};
  // The families differ, so there is no one list of faces to offer, even though the menu still
  // opens.
  click("Font style", A11yRole::ComboBox);
  toolkit->frame(draw());
  EXPECT_TRUE(labels(A11yRole::MenuItem).empty()) << "no faces are offered, only the note";
}

TEST_F(TypographySectionTest, SelectedCharactersOnlyWhileEditing) {
  const doc::NodeId a = text("Hello world"), b = text("Other");
  ASSERT_TRUE(engine::begin_text_edit(app->engine, a, std::nullopt, false));
  // Selects the range 0 to 3, the "Hel" of "Hello world".
  ASSERT_TRUE(engine::set_text_selection(app->engine, 0, 3));
  ids = {a, b};
  const std::size_t from = logged();
  retype("Font size", "30");
  const std::vector<std::string> ran = commands_since(from);
  ASSERT_FALSE(ran.empty());
  // The character edit goes through its own command, which shows that the selected range and not
  // the layer was the target.
  EXPECT_TRUE(ran.back().starts_with("text.style ")) << ran.back();
  EXPECT_EQ(text_of(b).style.font_size, 12) << "the other layer stays";
  // The new size lives in a run over exactly the selected range, while the layer's base style
  // keeps 12 for the remaining characters.
  ASSERT_FALSE(text_of(a).runs.empty());
  EXPECT_EQ(text_of(a).runs.front().start, 0u);
  EXPECT_EQ(text_of(a).runs.front().end, 3u);
  EXPECT_EQ(text_of(a).runs.front().style.font_size, 30);
  EXPECT_EQ(text_of(a).style.font_size, 12);
}

TEST_F(TypographySectionTest, OneTextStyleHidesTheFontFields) {
  const doc::NodeId a = text();
  ids = {a};
  EXPECT_TRUE(has("Font family"));
  run("style.create", R"({"type":"text","name":"Body"})");
  run("style.apply", R"({"ids":[)" + std::to_string(a) + R"(],"style":"Body"})");
  // Checks first that the layer really counts as having one shared style, since the hidden fields
  // below depend on it.
  ASSERT_TRUE(std::holds_alternative<SharedStyle::Id>(applied_style_id(document(), ids, StyleSlot::Text).value));
  EXPECT_TRUE(has("Body")) << "the style row stands for the font fields";
  EXPECT_FALSE(has("Font family"));
  // Spacing and alignment belong to the layer, not to the text style, so they stay editable.
  EXPECT_TRUE(has("Paragraph spacing"));
  EXPECT_TRUE(has("Align left"));
}


// A line height bound to a number variable shows the variable's chip in
// place of the field (nothing to type); unbound, the field's "Apply
// variable" opens the picker for number variables of "lineHeight". The
// text bound to a string variable gets its own row, whose detach unbinds.
TEST_F(TypographySectionTest, BoundMetricsAndTextContent) {
  run("variable.createCollection", R"({"name":"Theme"})");
  run("variable.create", R"({"collection":"Theme","name":"leading","type":"number","value":20})");
  run("variable.create", R"({"collection":"Theme","name":"greeting","type":"string","value":"Hi"})");
  const doc::NodeId a = text();
  ids = {a};
  EXPECT_FALSE(has("greeting"));
  // Buttons counted while the field is still unbound, for comparison once the chip has replaced
  // it.
  const std::size_t before = labels(A11yRole::Button).size();
  // The line height field's own "Apply variable", on its row.
  const auto field = find("Line height");
  ASSERT_TRUE(field);
  std::optional<A11yNode> bind;
  for (const A11yNode& n : nodes()) {
    // Several fields may offer a button with this label, so the right one is told by its place:
    // inside the line height field's box, with 30 units of room on the left and 2 on the other
    // sides.
    if (n.label == "Apply variable" && n.bounds.min_x >= field->bounds.min_x - 30 &&
        n.bounds.max_x <= field->bounds.max_x + 2 && n.bounds.min_y >= field->bounds.min_y - 2 &&
        n.bounds.max_y <= field->bounds.max_y + 2) {
      bind = n;
    }
  }
  ASSERT_TRUE(bind);
  // Clicked by position, because a click by label could land on another field's button.
  toolkit->click((bind->bounds.min_x + bind->bounds.max_x) / 2, (bind->bounds.min_y + bind->bounds.max_y) / 2,
                 draw());
  const auto picker = variable_picker_state(widget_memory(ImGui::GetCurrentContext()));
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->expected_type, PickerType::Float);
  const auto* layers = std::get_if<PickerTarget::Layers>(&picker->target.value);
  ASSERT_TRUE(layers);
  // The picker must remember which field it was opened for, or the chosen variable would be bound
  // to the wrong property.
  EXPECT_EQ(layers->field, "lineHeight");
  // Closes the picker so that its popup does not take part in the frames that follow.
  close_variable_picker(widget_memory(ImGui::GetCurrentContext()));

  run("variable.bind", R"({"ids":[)" + std::to_string(a) + R"(],"field":"lineHeight","variable":"leading"})");
  EXPECT_TRUE(has("leading")) << "the chip takes the field's place";
  EXPECT_FALSE(has("Line height"));
  EXPECT_LE(labels(A11yRole::Button).size(), before + 1);

  run("variable.bind", R"({"ids":[)" + std::to_string(a) + R"(],"field":"characters","variable":"greeting"})");
  ASSERT_TRUE(has("Text")) << "the bound text's row";
  const std::size_t from = logged();
  click("Detach variable");
  const std::vector<std::string> ran = commands_since(from);
  // Detaching is one command, the same `variable.bind` that made the binding, and the row
  // disappears with it.
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_TRUE(ran.front().starts_with("variable.bind ")) << ran.front();
  EXPECT_FALSE(has("greeting"));
}

}  // namespace
}  // namespace sketvane::ui
