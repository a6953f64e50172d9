/*
 * Checks the list logic and the command arguments on small documents built in memory, with no
 * window or drawing. Most tests walk a table of cases and attach the input to the failure message
 * where the values alone wouldn't identify the case. PickerFixture supplies one document with a
 * linked library for the tests on sections, messages, labels and choices. Arguments are compared
 * as JSON text, so a renamed, added or dropped member fails a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/tree.hpp"
#include "ui/style_picker/style_args.hpp"
#include "ui/style_picker/style_lists.hpp"
#include "ui/variable_ui/variable_ui_test_support.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;
using namespace testing;

// The paint is left empty, since the functions tested look only at which kind a style holds.
doc::Style paint_style(std::string id, std::string name) {
  return {.id = std::move(id), .name = std::move(name), .description = {}, .kind = {doc::StyleKind::Paint{{}}}};
}
// The size matters only to the size label test; elsewhere the default will do.
doc::Style text_style(std::string id, std::string name, double size = 12) {
  doc::TextStyle t;
  t.font_size = size;
  return {.id = std::move(id), .name = std::move(name), .description = {}, .kind = {doc::StyleKind::Text{t}}};
}
doc::Style effect_style(std::string id, std::string name) {
  return {.id = std::move(id), .name = std::move(name), .description = {}, .kind = {doc::StyleKind::Effect{{}}}};
}

// Turns pointers into names, so that comparisons check content and order and a failure prints
// readable text.
std::vector<std::string> names(const std::vector<const doc::Style*>& styles) {
  std::vector<std::string> out;
  for (const doc::Style* s : styles) out.push_back(s->name);
  return out;
}

TEST(StyleLists, FoldersAndShortNamesComeFromTheLastSlash) {
  struct Case {
    std::string name, folder, shown, label;
  };
  // " Grey " shows trimming without a slash, "Brand /Primary" trimming before one, and the last
  // two that only the final slash splits the name while earlier ones stay in the folder.
  const Case cases[] = {
      {"Blue", "", "Blue", ""},
      {" Grey ", "", "Grey", ""},
      {"Brand /Primary", "Brand", "Primary", "Brand"},
      {"Brand/Blue/500", "Brand/Blue", "500", "Brand / Blue"},
      {"Brand/Blog/Title", "Brand/Blog", "Title", "Brand / Blog"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(style_folder(c.name), c.folder) << c.name;
    EXPECT_EQ(style_display_name(c.name), c.shown) << c.name;
    EXPECT_EQ(folder_label(style_folder(c.name)), c.label) << c.name;
  }
  // The library id keeps a library's "Brand" folded separately from this file's "Brand".
  EXPECT_EQ(style_folder_key(std::string("lib1"), "Brand"), "lib1/Brand");
  EXPECT_EQ(style_folder_key(std::nullopt, "Brand"), "Brand");
}

TEST(StyleLists, TheGroupWithoutAFolderComesFirst) {
  // "Neutral" comes third, so its group can be first only by being moved there. The space in
  // "Brand /Third" checks that grouping uses the trimmed folder.
  const std::vector<doc::Style> styles = {paint_style("1", "Brand/Primary"), paint_style("2", "Brand/Secondary"),
                                          paint_style("3", "Neutral"), paint_style("4", "Other/A"),
                                          paint_style("5", "Brand /Third")};
  // These pointers refer to the elements of styles, which is const and so can't reallocate beneath
  // them.
  std::vector<const doc::Style*> ptrs;
  for (const doc::Style& s : styles) ptrs.push_back(&s);
  const std::vector<StyleGroup> groups = group_styles(ptrs);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].folder, "");
  EXPECT_EQ(names(groups[0].styles), (std::vector<std::string>{"Neutral"}));
  EXPECT_EQ(groups[1].folder, "Brand");
  // Within a group the styles keep the order of the input, although "Brand /Third" came after two
  // other folders.
  EXPECT_EQ(names(groups[1].styles), (std::vector<std::string>{"Brand/Primary", "Brand/Secondary", "Brand /Third"}));
  EXPECT_EQ(groups[2].folder, "Other");
}

// This file: a fill picker over paint styles, a library's copy left out; a
// loaded library: its published paint styles only.
struct PickerFixture {
  doc::Document document;
  // Created before the constructor body runs, which then fills in the manifest and document
  // through this pointer.
  std::shared_ptr<doc::PublishedLibrary> library = std::make_shared<doc::PublishedLibrary>();
  std::vector<UsableLibrary> libraries;

  PickerFixture() {
    // "S:9" is a paint style like "S:1" and "S:3", so only the import record below can keep it out
    // of the fill list.
    document.styles = {paint_style("S:1", "brand/blue"), text_style("S:2", "Body"), paint_style("S:3", "Grey"),
                       paint_style("S:9", "Lib/Copy")};
    doc::Libraries links;
    // Ties the local "S:9" to "L:1" of "lib1"; is_library_copy and current_choice both rely on
    // this record.
    links.styles = {{"lib1", "L:1", "S:9", 1}};
    links.enabled = {{.id = "lib1", .name = "Kit", .path = "/kit"}};
    document.libraries = std::move(links);
    doc::Document lib;
    // One style for each outcome in a fill picker: "L:1" is listed, "L:2" fails because it isn't
    // published, and "L:3" is published but of the wrong kind.
    lib.styles = {paint_style("L:1", "Brand/Red"), paint_style("L:2", "Brand/Secret"), effect_style("L:3", "Blur")};
    library->manifest.id = "lib1";
    library->manifest.styles = {{.id = "L:1", .published = true}, {.id = "L:2", .published = false},
                                {.id = "L:3", .published = true}};
    library->document = std::make_shared<const doc::Document>(std::move(lib));
    // The link is read back from the document because links has been moved from by now.
    libraries = {{document.libraries->enabled[0], library}};
  }
};

TEST(StyleLists, SectionsHoldThisFilesOwnAndTheLibrariesPublishedStyles) {
  const PickerFixture f;
  // An empty query matches every name, so only kind, copies and publishing filter here.
  std::vector<StyleSection> sections = picker_sections(f.document, f.libraries, StyleSlot::Fill, "");
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_FALSE(sections[0].library);
  EXPECT_EQ(names(sections[0].styles), (std::vector<std::string>{"brand/blue", "Grey"}));
  EXPECT_EQ(sections[1].library->id, "lib1");
  EXPECT_EQ(names(sections[1].styles), (std::vector<std::string>{"Brand/Red"}));

  // A trimmed, lower-cased search; a library without a match adds nothing.
  sections = picker_sections(f.document, f.libraries, StyleSlot::Stroke, style_query("  BRAND/B "));
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(names(sections[0].styles), (std::vector<std::string>{"brand/blue"}));
  // Only text styles fit the text slot; the effect slot reaches the library's effect.
  EXPECT_EQ(names(picker_sections(f.document, f.libraries, StyleSlot::Text, "")[0].styles),
            (std::vector<std::string>{"Body"}));
  // The file has no effect style, yet there are two sections: its own stays, empty, beside the
  // library's.
  EXPECT_EQ(picker_sections(f.document, f.libraries, StyleSlot::Effect, "").size(), 2u);
}

TEST(StyleLists, EmptyListMessages) {
  doc::Document document;
  // With no styles at all, the text slot gets its own wording and the other slots share one.
  EXPECT_EQ(empty_styles_message(document, StyleSlot::Effect), "No styles yet. Click + to create one from the selection.");
  EXPECT_EQ(empty_styles_message(document, StyleSlot::Text),
            "No text styles yet. Click + to create one from the selected text.");
  // One own effect style is enough to change the message, because the function is never told the
  // query.
  document.styles = {effect_style("S:1", "Soft")};
  EXPECT_EQ(empty_styles_message(document, StyleSlot::Effect), "No matching styles");
  // A file whose only style is a library's copy has none of its own.
  const PickerFixture f;
  // Copying the fixture's document keeps its import records, so "S:9" still counts as a library
  // copy once it is the only style left.
  doc::Document copies = f.document;
  copies.styles = {paint_style("S:9", "Lib/Copy")};
  EXPECT_EQ(empty_styles_message(copies, StyleSlot::Fill), "No styles yet. Click + to create one from the selection.");
}

TEST(StyleLists, SharedStyleOfTheSelection) {
  doc::Document d;
  const doc::NodeId a = add_rectangle(d, "a"), b = add_rectangle(d, "b"), c = add_rectangle(d, "c");
  // Only a and b get a fill style, and c stays without one, so a and c together make a styled and
  // an unstyled layer.
  d.get_node_mut(a)->rare_mut().styles.fill = "S:1";
  d.get_node_mut(b)->rare_mut().styles.fill = "S:1";
  // The document has no layers 900 and 901. Putting 900 first in with_missing checks that a
  // missing layer doesn't become the value the others are compared with.
  const std::vector<doc::NodeId> ab{a, b}, ac{a, c}, missing{900, 901}, with_missing{900, a};
  EXPECT_EQ(shared_style_of_layers(d, ab, StyleSlot::Fill), (SharedStyle{SharedStyle::Id{"S:1"}}));
  EXPECT_EQ(shared_style_of_layers(d, with_missing, StyleSlot::Fill), (SharedStyle{SharedStyle::Id{"S:1"}}));
  EXPECT_EQ(shared_style_of_layers(d, ac, StyleSlot::Fill), (SharedStyle{SharedStyle::Mixed{}}));
  // Both layers exist and neither has a stroke style. That agreement is None, unlike the case of
  // no layers at all.
  EXPECT_EQ(shared_style_of_layers(d, ab, StyleSlot::Stroke), (SharedStyle{SharedStyle::None{}}));
  // Layers that are gone: Mixed for the fill, nothing to compare for text.
  EXPECT_EQ(shared_style_of_layers(d, missing, StyleSlot::Fill), (SharedStyle{SharedStyle::Mixed{}}));
  EXPECT_EQ(shared_style_of_selection(d, missing, StyleSlot::Text, {}), (SharedStyle{SharedStyle::None{}}));
}

TEST(StyleLists, TheRowLabelAndTheCurrentChoice) {
  const PickerFixture f;
  struct Case {
    SharedStyle shared;
    StyleSlot slot;
    std::optional<std::string> text;
  };
  // None never has a label, while Mixed has one only in the text slot. "S:77" matches no id or
  // name, so it is reported as missing.
  const Case cases[] = {
      {{SharedStyle::None{}}, StyleSlot::Text, std::nullopt},
      {{SharedStyle::Mixed{}}, StyleSlot::Fill, std::nullopt},
      {{SharedStyle::Mixed{}}, StyleSlot::Text, "Mixed"},
      {{SharedStyle::Id{"S:3"}}, StyleSlot::Fill, "Grey"},
      {{SharedStyle::Id{"Grey"}}, StyleSlot::Fill, "Grey"},  // a reference by name
      {{SharedStyle::Id{"S:77"}}, StyleSlot::Text, "Missing style"},
  };
  for (const Case& c : cases) {
    const std::optional<StyleLabel> label = style_row_label(f.document, c.shared, c.slot);
    // Only the text is compared, with an absent label mapped to an absent string.
    EXPECT_EQ(label ? std::optional(label->text) : std::nullopt, c.text);
  }
  // A layer on the library's copy shows its check on the library's row.
  EXPECT_EQ(current_choice(f.document, {SharedStyle::Id{"S:9"}}), (StyleChoice{"L:1", std::string("lib1")}));
  // "S:1" has no import record, so it stays its own choice without a library.
  EXPECT_EQ(current_choice(f.document, {SharedStyle::Id{"S:1"}}), (StyleChoice{"S:1", std::nullopt}));
  EXPECT_EQ(current_choice(f.document, {SharedStyle::Mixed{}}), std::nullopt);
}

TEST(StyleLists, SizeLabelsAndGridRows) {
  // 12.3456 is rounded to 12.35, while 16 and 12.5 show no padding zeros. The styles leave the
  // line height at its default, which is shown as "Auto".
  for (const auto& [size, shown] : std::vector<std::pair<double, std::string>>{{16.0, "16/Auto"}, {12.5, "12.5/Auto"}, {12.3456, "12.35/Auto"}})
    EXPECT_EQ(text_style_size_label(std::get<doc::StyleKind::Text>(text_style("1", "a", size).kind.value).style), shown);
  EXPECT_EQ(grid_columns(paint_style("1", "a")), 7u);
  EXPECT_EQ(grid_columns(text_style("1", "a")), 3u);
}

TEST(StyleLists, ColourVariableGroups) {
  doc::Document d;
  d.variables.collections = {collection("C:1", "Theme")};
  // Both names contain "brand", so the search accepts both and only the type can exclude "V:2".
  d.variables.variables = {variable("V:1", "brand/primary", "C:1", doc::VariableType::Color, colour(1, 0, 0)),
                           variable("V:2", "brand/space", "C:1", doc::VariableType::Number, number(4))};
  const std::vector<VariableGroup> all = color_variable_groups(d, {}, "brand");
  ASSERT_EQ(all.size(), 1u);
  ASSERT_EQ(all[0].variables.size(), 1u);  // the number variable is never offered
  EXPECT_EQ(all[0].variables[0]->id, "V:1");
  // No hit leaves no group at all, unlike picker_sections, which keeps an empty section for the
  // file.
  EXPECT_TRUE(color_variable_groups(d, {}, "zzz").empty());
}

// The expected strings list members alphabetically whatever order they were inserted in:
// apply_style_args adds "style" before "ids", yet "ids" comes first.
std::string text(const json::Value& v) { return json::to_string(v); }

TEST(StyleLists, ThePopupStandsLeftOfTheRightPanelAndInsideTheScreen) {
  struct Case {
    Rect screen;
    bool color_picker;
    float top;
    Point want;
  };
  // With a panel of 240 the left edge is 1440 - 240 - 272 = 928. A top of 10 is raised to 48 and
  // one of 900 lowered to 1000 - 460 = 540. The last screen doesn't start at zero, which shows
  // that both coordinates follow its edges: 1540 - 240 - 272 = 1028 and 20 + 48 = 68.
  const Case cases[] = {
      {{0, 0, 1440, 1000}, false, 488, {1440 - 240 - 272, 488}},
      {{0, 0, 1440, 1000}, true, 488, {1440 - 240 - 272 - 260, 488}},
      {{0, 0, 1440, 1000}, false, 10, {928, 48}},
      {{0, 0, 1440, 1000}, false, 900, {928, 540}},
      {{0, 0, 1440, 300}, false, 200, {928, 48}},  // a short screen keeps the top at 48
      {{100, 20, 1540, 1020}, false, 0, {1028, 68}},
  };
  for (const Case& c : cases) {
    const Point p = style_picker_origin(c.screen, 240, c.color_picker, c.top);
    EXPECT_EQ(p.x, c.want.x) << c.top;
    EXPECT_EQ(p.y, c.want.y) << c.top;
  }
}

TEST(StyleArgs, ApplyingAStyle) {
  const std::vector<doc::NodeId> ids{4, 5};
  // The same ids go through three cases: a library's style, the file's own style on a stroke, and
  // a text style, which must have no "target".
  const StyleCommand library = apply_style_args({"L:1", std::string("lib1")}, ids, StyleSlot::Fill);
  EXPECT_EQ(library.id, "library.applyStyle");
  EXPECT_EQ(text(library.args), R"({"ids":[4,5],"library":"lib1","style":"L:1","target":"fill"})");
  const StyleCommand stroke = apply_style_args({"S:1", std::nullopt}, ids, StyleSlot::Stroke);
  EXPECT_EQ(stroke.id, "style.apply");
  EXPECT_EQ(text(stroke.args), R"({"ids":[4,5],"style":"S:1","target":"stroke"})");
  EXPECT_EQ(text(apply_style_args({"S:2", std::nullopt}, ids, StyleSlot::Text).args), R"({"ids":[4,5],"style":"S:2"})");
}

TEST(StyleArgs, NewNamesCountOverEveryStyle) {
  doc::Document d;
  // Counting starts at 1 even when nothing is taken.
  EXPECT_EQ(new_style_name("Color", d), "Color 1");
  // The free number between 1 and 3 is used, so the result isn't simply one above the highest.
  d.styles = {paint_style("1", "Color 1"), paint_style("2", "Color 3")};
  EXPECT_EQ(new_style_name("Color", d), "Color 2");
  // An effect style blocks the name for a paint style too, because names are compared across all
  // kinds.
  d.styles = {effect_style("1", "Color 1")};
  EXPECT_EQ(new_style_name("Color", d), "Color 2");
  EXPECT_EQ(created_style_id(json::Value(json::Object{{"id", json::Value("S:3")}})), std::optional<std::string>("S:3"));
  // A number isn't converted to text, and a bare string isn't taken for the id: both give none.
  EXPECT_EQ(created_style_id(json::Value(json::Object{{"id", json::Value(5)}})), std::nullopt);
  EXPECT_EQ(created_style_id(json::Value("S:3")), std::nullopt);
  // Without ids, "from" is written as null and not left out.
  EXPECT_EQ(text(create_style_args(StyleSlot::Fill, "Color 1", {})), R"({"from":null,"name":"Color 1","type":"paint"})");
}

TEST(StyleArgs, EditorEditsAreWrittenOnlyWhenTheyChange) {
  std::vector<doc::Style> styles = {paint_style("S:1", "Blue")};
  // Given a text so that the cases can tell an unchanged description from a cleared one.
  styles[0].description = "main";
  struct Case {
    std::string name, description;
    std::optional<std::string> args;
  };
  // A name of spaces changes nothing, and "  Brand/Blue " is trimmed before it is written. The
  // description is kept as typed: "" clears it and " two " keeps its spaces. Only members that
  // differ appear beside "style".
  const Case cases[] = {
      {"Blue", "main", std::nullopt},
      {"   ", "main", std::nullopt},
      {"  Brand/Blue ", "main", R"({"name":"Brand/Blue","style":"S:1"})"},
      {"Blue", "", R"({"description":"","style":"S:1"})"},
      {"Red", " two ", R"({"description":" two ","name":"Red","style":"S:1"})"},
  };
  for (const Case& c : cases) {
    const std::optional<json::Value> args = style_edit_args(styles, {"S:1", c.name, c.description, false});
    EXPECT_EQ(args ? std::optional(text(*args)) : std::nullopt, c.args) << c.name;
  }
  // A style that is gone gives no arguments, even though the name would be an edit.
  EXPECT_EQ(style_edit_args(styles, {"S:404", "X", "", false}), std::nullopt);
  EXPECT_TRUE(style_edit_args(styles, {"Blue", "Red", "main", false}).has_value()) << "found by name";
}

TEST(StyleArgs, DropsInTheLocalStylesList) {
  // Blue, Grey (no folder), then Brand: Red.
  const std::vector<LocalStyleRow> rows = {{"S:1", ""}, {"S:3", ""}, {"S:2", "Brand"}};
  struct Case {
    std::size_t from, gap;
    std::string args;
  };
  // In order: "S:3" goes to the top and takes the first row's folder; "S:1" goes below the last
  // row, into "Brand" and without "before"; "S:2" lands between the two rows without a folder and
  // so leaves "Brand"; "S:1" goes just above "S:2" but takes the empty folder of the row above the
  // gap.
  const Case cases[] = {
      {1, 0, R"({"before":"S:1","folder":"","styles":["S:3"]})"},
      {0, 3, R"({"folder":"Brand","styles":["S:1"]})"},
      {2, 1, R"({"before":"S:3","folder":"","styles":["S:2"]})"},
      {0, 2, R"({"before":"S:2","folder":"","styles":["S:1"]})"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(local_style_move_args(rows, c.from, c.gap)), c.args) << c.from << c.gap;
}

TEST(StyleArgs, OpeningThePicker) {
  doc::Document d;
  d.styles = {paint_style("S:1", "Brand/Primary")};
  d.styles.mut()[0].description = "Main colour";
  const std::vector<doc::NodeId> ids{3};
  const StylePickerState at = new_style_picker(ids, StyleSlot::Fill, 500.0f);
  // 500 less the offset of 12.
  EXPECT_EQ(at.top, 488.0f);
  EXPECT_EQ(new_style_picker(ids, StyleSlot::Fill, std::nullopt).top, 140.0f);
  // The request names the style by its name, and the editor comes back holding the id "S:1".
  const StylePickerState request = style_picker_for_request(&d, ids, StyleSlot::Stroke, "Brand/Primary");
  EXPECT_EQ(request.editor, (StyleEditorState{"S:1", "Brand/Primary", "Main colour", false}));
  EXPECT_EQ(request.slot, StyleSlot::Stroke);
  EXPECT_EQ(request.top, 140.0f);
  EXPECT_EQ(request.query, "");
  EXPECT_EQ(request.ids, ids);
  // An unknown style or a null document still opens a picker, only without the editor.
  EXPECT_FALSE(style_picker_for_request(&d, ids, StyleSlot::Fill, "Nothing").editor);
  EXPECT_FALSE(style_picker_for_request(nullptr, ids, StyleSlot::Fill, "S:1").editor);
  // Every slot word must lead back to its own slot, so two slots sharing a word would fail here.
  for (const StyleSlot slot : kStyleSlots) EXPECT_EQ(parse_style_slot(style_slot_field(slot)), slot);
  EXPECT_EQ(parse_style_slot("Fill"), std::nullopt);
  EXPECT_EQ(style_slot_create_type(StyleSlot::Fill), "paint");
  EXPECT_EQ(style_slot_create_type(StyleSlot::Stroke), "stroke");
}

}  // namespace
}  // namespace sketvane::ui
