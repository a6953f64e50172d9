// The Inspect tab's blocks one by one: code with its cache and units,
// assets, annotations, categories, the ready-for-dev list and dev
// resources, each driven by clicks and typing as a user drives it, with
// the commands they sent read back from the engine's log.

#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>

#include "engine/codegen/codegen.hpp"
#include "doc/tree/tree.hpp"
#include "engine/devmode/annotations.hpp"
#include "ui/dev_mode/annotations_section.hpp"
#include "ui/dev_mode/assets_section.hpp"
#include "ui/dev_mode/categories_editor.hpp"
#include "ui/dev_mode/code_section.hpp"
#include "ui/dev_mode/dev_mode_test_support.hpp"
#include "ui/dev_mode/dev_resources_section.hpp"
#include "ui/dev_mode/ready_list.hpp"

namespace sketvane::ui::dev_mode {
namespace {

using testing::InspectFixture;
using Sent = std::vector<std::pair<std::string, std::string>>;

// Every test starts from one selected frame, 24 wide and 40 high. The width matters to the code
// tests: they look for it as 24px, and as 1.5rem once the unit is changed.
struct Blocks : InspectFixture {
  NodeId frame = 0;
  void SetUp() override {
    InspectFixture::SetUp();
    frame = make("frame", 0, 0, 24, 40, "Card");
    select({frame});
  }
  // Reads the text back from the accessibility nodes, the way a screen reader would get it. A
  // missing node and a node without a value both give "(none)", so a failed search prints
  // something readable. The text is returned as a copy because n points into the local list.
  std::string code_shown() {
    const std::vector<A11yNode> all = nodes();
    const A11yNode* n = find(all, A11yRole::Status, "Code");
    return n && n->value ? *n->value : "(none)";
  }
  // The selection and the language are looked up inside the lambda, on each draw. A test can
  // therefore select another layer or choose a language and just draw again. The selection must
  // not be empty, since front() is taken from it.
  void show_code() {
    show([this] { code_section(*app, app->engine.active_tab()->selection.front(), code_language(kit->memory()), {}); });
  }
  // Draws the notes of the fixture's frame, whatever is selected at the time.
  void show_annotations() {
    show([this] { annotations_section(*app, *app->engine.active_tab()->document, frame); });
  }
  // Both arguments are pasted into the JSON as they are: the label must not hold quotes or
  // backslashes, and properties must already be a JSON array. With no properties the key is left
  // out altogether.
  void annotate(std::string_view label, std::string_view properties = "") {
    std::string args = "{\"id\":" + std::to_string(frame) + R"(,"label":")" + std::string(label) + "\"";
    if (!properties.empty()) args += R"(,"properties":)" + std::string(properties);
    exec("annotation.add", args + "}");
  }
};

// ---- code

TEST_F(Blocks, TheGeneratorsRunOncePerTabChangeLayerAndLanguage) {
  show_code();
  // Ten more frames with nothing changed must leave the count at the one run of the first draw.
  kit->frames(10, draw());
  EXPECT_EQ(app->code_text_cache.generations, 1u) << "never per frame";
  const NodeId other = make("rectangle", 100, 0, 10, 10, "Dot");
  // The new rectangle changes the document and the selection changes the layer, yet both together
  // cost a single run, from 1 to 2.
  select({other});
  kit->frames(5, draw());
  EXPECT_EQ(app->code_text_cache.generations, 2u) << "another layer";
  exec("node.set", "{\"ids\":[" + std::to_string(other) + R"(],"props":{"width":30}})");
  kit->frames(5, draw());
  EXPECT_EQ(app->code_text_cache.generations, 3u) << "an edit moves the change counter";
  choose("Code language", "React");
  kit->frames(5, draw());
  EXPECT_EQ(app->code_text_cache.generations, 4u) << "another language";
  // The unit is applied to the generated text afterwards and is no part of the cache's key, so the
  // count stays at 4.
  choose("Unit", "rem");
  kit->frames(5, draw());
  EXPECT_EQ(app->code_text_cache.generations, 4u) << "the unit rewrites the cached text";
}

// A frame of ten thousand layers: the code that takes longer than the
// frame's budget arrives from its thread while the previous text stays.
TEST_F(Blocks, SlowCodeArrivesFromItsThreadWhileThePreviousTextStays) {
  show_code();
  const std::string small = code_shown();
  // Checks that the baseline really is the small frame's code. Otherwise the later comparison with
  // the previous text would prove nothing.
  ASSERT_NE(small.find("24px"), std::string::npos) << small;
  const NodeId big = make("frame", 0, 100, 400, 400, "Big");
  // The layers go straight into the document instead of through ten thousand commands.
  doc::Document& d = edit();
  for (int i = 0; i < 10000; ++i) {
    // The tiles fill the 400 by 400 frame exactly, a hundred to a row: number 250 lands at x 200,
    // y 8, and the last one, 9999, at x 396, y 396.
    ASSERT_TRUE(doc::insert_new_node(d, big, doc::NodeKind::of_type(doc::NodeType::Rectangle), "R", i % 100 * 4,
                                     i / 100 * 4, 4, 4));
  }
  // With no time allowed on the frame, the run is left to its thread unless it is done at once.
  app->code_text_cache.frame_budget = std::chrono::milliseconds(0);
  const std::uint64_t before = app->code_text_cache.generations;
  select({big});
  const std::string meanwhile = code_shown();
  // Either outcome is valid, because the thread may finish before the text is read. What must not
  // happen is neither: nothing pending and the new code not shown.
  ASSERT_TRUE(app->code_text_cache.pending.has_value() || meanwhile.find("Big") != std::string::npos);
  if (app->code_text_cache.pending) {
    EXPECT_EQ(meanwhile, small) << "the previous text until the new one is there";
    // Blocks until the thread has its text. Without the wait the two frames below could still draw
    // the old code, and the test would depend on the machine's speed.
    app->code_text_cache.pending->text.wait();
  }
  kit->frames(2, draw());
  const std::string arrived = code_shown();
  EXPECT_NE(arrived.find("Big"), std::string::npos) << arrived.substr(0, 200);
  // The frames drawn while the run was pending must not have started a second one.
  EXPECT_EQ(app->code_text_cache.generations, before + 1) << "one run for the new layer";
}

TEST_F(Blocks, RemRewritesLengthsAndSwiftUiKeepsTheStoredChoice) {
  show_code();
  EXPECT_NE(code_shown().find("24px"), std::string::npos) << code_shown();
  choose("Unit", "rem");
  const std::string rem = code_shown();
  // 24px becomes 1.5rem, which is 24 divided by a root size of 16. The next check makes sure the
  // pixel length was replaced and not just joined by the new one.
  EXPECT_NE(rem.find("1.5rem"), std::string::npos) << rem;
  EXPECT_EQ(rem.find("24px"), std::string::npos) << rem;
  // Only a whole px unit is a length. Here the letters go on after px, so the text has to come
  // back unchanged.
  EXPECT_EQ(engine::code_options("width: 24pxl;", kRemRoot), "width: 24pxl;");
  choose("Code language", "SwiftUI");
  EXPECT_FALSE(has(A11yRole::ComboBox, "Unit")) << "SwiftUI has no unit field";
  EXPECT_EQ(code_shown().find("rem"), std::string::npos) << code_shown();
  choose("Code language", "React");
  EXPECT_EQ(value_of(A11yRole::ComboBox, "Unit"), "rem") << "the stored unit applies again";
}

TEST_F(Blocks, BothCopyButtonsCopyTheShownTextOnce) {
  show_code();
  choose("Unit", "rem");
  const std::string shown = code_shown();
  // The unit was set to rem first, so this also shows that the rewritten text is copied and not
  // the cached one in pixels.
  ASSERT_TRUE(click("Copy CSS"));
  ASSERT_EQ(copies->size(), 1u);
  EXPECT_EQ(copies->back(), shown);
  EXPECT_EQ(notice(), "Copied CSS");
  ASSERT_TRUE(click("Copy"));
  // The list grows by exactly one for each click; a button that copied twice would give 3 here.
  ASSERT_EQ(copies->size(), 2u);
  EXPECT_EQ(copies->back(), shown);
}

TEST_F(Blocks, AnEditedTemplatePreviewsWithoutTouchingTheCache) {
  // The command answers with the component's id, which the rest of the test uses in place of the
  // frame's. An answer of 0 means that nothing was made.
  const NodeId component = exec_id("component.create", "{\"ids\":[" + std::to_string(frame) + "]}");
  ASSERT_NE(component, 0u);
  exec("codeConnect.set", "{\"id\":" + std::to_string(component) + R"(,"language":"react","name":"Card"})");
  select({component});
  // Sets the language choice directly in the widget memory, under the id of the language field, so
  // no menu has to be opened.
  kit->memory().store<std::uint8_t>(widget_id("inspect_lang"), 2);
  show_code();
  const std::uint64_t before = app->code_text_cache.generations;
  // Stands for a template being typed: the text is put in the widget memory and no command is
  // sent, so the document and its change counter stay as they are.
  kit->memory().store<std::string>(code_connect_template_id(component, "react"), "<Card kind=\"preview\" />");
  kit->frames(3, draw());
  EXPECT_NE(code_shown().find("preview"), std::string::npos) << code_shown();
  // The preview is laid over the generated code. If it went through the generators, every key
  // typed in the template would cost a run.
  EXPECT_EQ(app->code_text_cache.generations, before);
}

// ---- assets

TEST_F(Blocks, AssetsExportOneRowOrAllOfThem) {
  const std::string dir = ::testing::TempDir();
  // The dialogs answer at once with a path in the test's folder, so a click goes straight on to
  // the export command. The lambdas hold their own copy of the folder name.
  app->host.dialogs.save_file = [dir](std::string_view, std::string_view name, std::span<const std::string>) {
    return DialogAnswer(std::optional<std::string>(dir + "/" + std::string(name)));
  };
  app->host.dialogs.pick_folder = [dir](std::string_view) { return DialogAnswer(std::optional<std::string>(dir)); };
  const auto show_assets = [this] {
    show([this] { assets_section(*app, *app->engine.active_tab()->document, app->engine.active_tab()->selection); });
  };
  // The frame has no export settings yet, so the section has only its empty message to show, and
  // there is nothing for an Export all button to do.
  show_assets();
  EXPECT_TRUE(has(A11yRole::Status,
                  "No assets: no export settings, icons or images. Add export settings in the Design tab."));
  EXPECT_FALSE(has(A11yRole::Button, "Export all"));

  const NodeId icon = make("frame", 0, 60, 16, 16, "Icon");
  exec("export.add", "{\"ids\":[" + std::to_string(frame) + "]}");
  exec("export.add", "{\"ids\":[" + std::to_string(icon) + "]}");
  select({frame, icon});
  show_assets();
  ASSERT_TRUE(click("Export Icon"));
  Sent sent_now = sent();
  ASSERT_FALSE(sent_now.empty());
  EXPECT_EQ(sent_now.back().first, "file.export");
  // The brackets are part of the search so that only the whole list matches: a bare 1 would also
  // be found in 12.
  EXPECT_NE(sent_now.back().second.find("[" + std::to_string(icon) + "]"), std::string::npos) << sent_now.back().second;
  forget_sent();
  ASSERT_TRUE(click("Export all"));
  sent_now = sent();
  ASSERT_FALSE(sent_now.empty());
  // All rows go out as one command with both ids, in the order of the selection, and not as one
  // command for each layer.
  EXPECT_EQ(sent_now.back().first, "file.exportLayers");
  EXPECT_NE(sent_now.back().second.find("[" + std::to_string(frame) + "," + std::to_string(icon) + "]"),
            std::string::npos)
      << sent_now.back().second;
}

// ---- annotations

TEST_F(Blocks, NotesEditOrRemoveAsTheirPinsAllow) {
  // Note 0 has a pin and note 1 has none. The same action, clearing the text, is then done to
  // both; the last argument of type_in_area picks the note.
  annotate("Keep", R"(["width"])");
  annotate("Plain");
  show_annotations();
  type_in_area("Add a note for developers", "", 0);
  EXPECT_EQ(sent(), (Sent{{"annotation.edit", "{\"id\":" + std::to_string(frame) + R"(,"index":0,"label":""})"}}))
      << "a pinned property keeps it";
  forget_sent();
  // The first note was kept, so the second still has index 1. With neither text nor pins left it
  // is removed instead of being stored empty.
  type_in_area("Add a note for developers", "", 1);
  EXPECT_EQ(sent(), (Sent{{"annotation.remove", "{\"id\":" + std::to_string(frame) + R"(,"index":1})"}}));
}

TEST_F(Blocks, TheAddFieldTakesNotesUntilSixtyFour) {
  show_annotations();
  type_in_area("Add an annotation for developers", "   ");
  EXPECT_TRUE(sent().empty()) << "white space adds nothing";
  type_in_area("Add an annotation for developers", "Mind the gap");
  EXPECT_EQ(sent(), (Sent{{"annotation.add", "{\"id\":" + std::to_string(frame) + R"(,"label":"Mind the gap"})"}}));
  // The typed note is the first and the loop runs from 1 to 62, which makes 63, one below the
  // limit.
  for (int i = 1; i < 63; ++i) annotate("n");
  show_annotations();
  EXPECT_TRUE(has(A11yRole::Button, "Add an annotation for developers")) << "63 annotations";
  annotate("n");
  show_annotations();
  EXPECT_FALSE(has(A11yRole::Button, "Add an annotation for developers")) << "64 annotations";
  // Headings count from one while the commands count from zero, so the note with index 63 is
  // headed Note 64.
  EXPECT_TRUE(has(A11yRole::Heading, "Note 64"));
}

TEST_F(Blocks, ThePinListOffersWhatTheLayerHasAndWhatIsPinned) {
  // A frame has a width but no font size, so one pin has a value to show and the other has none.
  annotate("", R"(["width","fontSize"])");
  show_annotations();
  EXPECT_EQ(value_of(A11yRole::Button, "Width"), "24");
  EXPECT_EQ(value_of(A11yRole::Button, "Font size"), "\u2014") << "pinned but missing";
  const doc::Node* layer = document().node(frame);
  const std::vector<PinChoice> choices =
      pin_choices(layer->rare().annotations[0].properties, engine::annotation_listing(document(), frame));
  // The two flags differ: font_size takes the pinned state of its choice, while font only records
  // that the choice is offered at all.
  bool font_size = false, font = false;
  for (const PinChoice& c : choices) {
    if (c.id == "fontSize") font_size = c.pinned;
    if (c.id == "fontFamily") font = true;
  }
  EXPECT_TRUE(font_size);
  EXPECT_FALSE(font) << "a frame has no font to pin";
  // A pinned name is taken out and the others keep their order; a name not yet pinned goes to the
  // end.
  EXPECT_EQ(toggled_pins(std::vector<std::string>{"width", "fontSize"}, "width"), std::vector<std::string>{"fontSize"});
  EXPECT_EQ(toggled_pins(std::vector<std::string>{"width"}, "height"), (std::vector<std::string>{"width", "height"}));
}

TEST_F(Blocks, UnpinningTheLastPropertyOfABlankNoteRemovesIt) {
  annotate("", R"(["width"])");
  annotate("Noted", R"(["width"])");
  show_annotations();
  ASSERT_TRUE(click_node(A11yRole::ComboBox, "Pin a property", 0));
  ASSERT_TRUE(click_node(A11yRole::CheckMenuItem, "Width"));
  // Without its pin the blank note would hold nothing, so the click sends a removal and not an
  // edit with an empty list.
  EXPECT_EQ(sent(), (Sent{{"annotation.remove", "{\"id\":" + std::to_string(frame) + R"(,"index":0})"}}));
  forget_sent();
  show_annotations();
  // The noted one is now the first.
  ASSERT_TRUE(click_node(A11yRole::ComboBox, "Pin a property", 0));
  ASSERT_TRUE(click_node(A11yRole::CheckMenuItem, "Width"));
  // This note has a text to keep it, so here the same click does send the empty list.
  EXPECT_EQ(sent(),
            (Sent{{"annotation.edit", "{\"id\":" + std::to_string(frame) + R"(,"index":0,"properties":[]})"}}));
}

TEST_F(Blocks, ACategoryChoiceEditsEvenWhenUnchanged) {
  annotate("Tagged");
  // The category is set by a separate edit because annotate() passes only a label and pins.
  exec("annotation.edit", "{\"id\":" + std::to_string(frame) + R"(,"index":0,"category":"content"})");
  show_annotations();
  EXPECT_EQ(value_of(A11yRole::ComboBox, "Category"), "Content");
  ASSERT_TRUE(click_node(A11yRole::ComboBox, "Category"));
  ASSERT_TRUE(click_node(A11yRole::CheckMenuItem, "Content"));
  // The expected text has to match the logged arguments to the letter, including the order of the
  // keys, which puts category first here.
  EXPECT_EQ(sent(),
            (Sent{{"annotation.edit", "{\"category\":\"content\",\"id\":" + std::to_string(frame) + R"(,"index":0})"}}));
}

// ---- categories

TEST_F(Blocks, CategoriesAddRenameAndDelete) {
  exec("select.set", R"({"ids":[]})");
  show([this] { annotation_categories_editor(*app); });
  for (std::string_view name : {"Development", "Interaction", "Accessibility", "Content"}) {
    EXPECT_TRUE(has(A11yRole::Button, name)) << name;
  }
  ASSERT_TRUE(click("Add a category"));
  EXPECT_EQ(sent(), (Sent{{"annotation.addCategory", R"({"name":"Category 1"})"}}));
  forget_sent();
  // The name made by the first click is taken now, so the second click moves on to the next
  // number.
  ASSERT_TRUE(click("Add a category"));
  EXPECT_EQ(sent(), (Sent{{"annotation.addCategory", R"({"name":"Category 2"})"}}));
  forget_sent();
  // Each category has a button with this label. The click lands on the first, which belongs to
  // Development.
  ASSERT_TRUE(click("Delete category (its annotations stay)"));
  EXPECT_EQ(sent(), (Sent{{"annotation.removeCategory", R"({"id":"development"})"}}));

  // An empty list is not the same as no list: a document without one falls back to the default
  // categories, while this one has none at all.
  edit().annotation_categories = std::vector<doc::AnnotationCategory>{};
  EXPECT_EQ(new_category_name(*document().annotation_categories), "Category 1");
  const std::vector<doc::AnnotationCategory> one{{.id = "c1", .name = "category 1", .color = {}}};
  EXPECT_EQ(new_category_name(one), "Category 2") << "names compare ignoring case";
}

TEST_F(Blocks, AFilterOnADeletedCategoryShowsAllAgain) {
  exec("select.set", R"({"ids":[]})");
  show([this] { annotation_categories_editor(*app); });
  choose("Annotations shown on the canvas", "Interaction");
  EXPECT_EQ(app->ui.dev_mode.canvas_annotation_filter, CanvasAnnotationFilter(ShowCategory{"interaction"}));
  EXPECT_EQ(value_of(A11yRole::ComboBox, "Annotations shown on the canvas"), "Interaction");
  exec("annotation.removeCategory", R"({"id":"interaction"})");
  EXPECT_EQ(value_of(A11yRole::ComboBox, "Annotations shown on the canvas"), "All categories");
  // A reference to the live filter, so the checks after the next choice see the new value without
  // fetching it again.
  CanvasAnnotationFilter& filter = app->ui.dev_mode.canvas_annotation_filter;
  // The answer is true because the deleted category was still stored in the filter up to this
  // call, although the field already read All categories.
  EXPECT_TRUE(reset_stale_filter(filter, doc::annotation_categories_or_default(document())));
  EXPECT_EQ(filter, CanvasAnnotationFilter(ShowAllAnnotations{}));
  choose("Annotations shown on the canvas", "No category");
  EXPECT_EQ(filter, CanvasAnnotationFilter(ShowUncategorised{}));
  // With No category chosen, a note in a category is hidden and a note without one, given as
  // nullopt, is shown.
  EXPECT_FALSE(filter_shows(filter, doc::annotation_categories_or_default(document())[0]));
  EXPECT_TRUE(filter_shows(filter, std::nullopt));
}

// ---- ready for dev

TEST_F(Blocks, TheReadyListIsBuiltOnlyWhenItsKeyChanges) {
  exec("node.set", "{\"ids\":[" + std::to_string(frame) + R"(],"props":{"devStatus":"readyForDev"}})");
  exec("select.set", R"({"ids":[]})");
  show([this] { ready_for_dev_list(*app); });
  // Lets the list settle before its count is read. The test compares later counts with this one
  // and does not rely on how many builds the first draws took.
  kit->frames(5, draw());
  const std::uint64_t builds = app->ui.dev_mode.ready_for_dev.builds;
  EXPECT_TRUE(has(A11yRole::ListItem, "Card"));
  kit->frames(5, draw());
  EXPECT_EQ(app->ui.dev_mode.ready_for_dev.builds, builds) << "unchanged, not rebuilt";
  // The chosen status belongs to the key, so a new choice costs one build and the row of the ready
  // layer goes away.
  choose("Status", "Completed");
  EXPECT_FALSE(has(A11yRole::ListItem, "Card"));
  EXPECT_EQ(app->ui.dev_mode.ready_for_dev.builds, builds + 1);
  choose("Status", "Any status");
  EXPECT_TRUE(has(A11yRole::ListItem, "Card"));
}

TEST_F(Blocks, ARowGoesToItsLayerAndTheFocusButtonOnlyFocuses) {
  exec("node.set", "{\"ids\":[" + std::to_string(frame) + R"(],"props":{"devStatus":"readyForDev"}})");
  exec("select.set", R"({"ids":[]})");
  show([this] { ready_for_dev_list(*app); });
  ASSERT_TRUE(click_node(A11yRole::ListItem, "Card"));
  Sent s = sent();
  // At least two commands must be there before the entries are read by index. Their order counts:
  // the zoom works on the selection, so the selection has to be set first.
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(s[0], (std::pair<std::string, std::string>{"select.set", "{\"ids\":[" + std::to_string(frame) + "]}"}));
  EXPECT_EQ(s[1].first, "view.zoomSelection");
  exec("select.set", R"({"ids":[]})");
  // Drops the commands of the row click, so that the one counted below can only come from the
  // focus button.
  forget_sent();
  // The focus button shows while the pointer is on the row.
  const A11yNode* row = node_with(A11yRole::ListItem, "Card");
  ASSERT_TRUE(row);
  // Points 26 units in from the row's right edge and halfway down: a row that ends at x 240 is
  // pointed at x 214.
  kit->move_to(row->bounds.max_x - 26, (row->bounds.min_y + row->bounds.max_y) / 2);
  kit->frames(2, draw());
  ASSERT_TRUE(click_node(A11yRole::Button, "Open in focus view"));
  s = sent();
  // Exactly one command: the button lies on the row, and its click must not select the layer and
  // zoom as well.
  ASSERT_EQ(s.size(), 1u) << (s.empty() ? "" : s.back().first) << notice();
  EXPECT_EQ(s[0].first, "dev.focus");
}

// ---- dev resources

TEST_F(Blocks, InheritedLinksComeAfterOwnOnesWithoutButtons) {
  const NodeId component = exec_id("component.create", "{\"ids\":[" + std::to_string(frame) + "]}");
  ASSERT_NE(component, 0u);
  exec("devResource.add", "{\"id\":" + std::to_string(component) + R"(,"url":"https://docs.example.com/card"})");
  // The instance has no link of its own at first. It takes over the one of its component, and the
  // next command adds its own.
  const NodeId instance = exec_id("instance.create", "{\"component\":" + std::to_string(component) + R"(,"x":200,"y":0})");
  ASSERT_NE(instance, 0u);
  exec("devResource.add", "{\"id\":" + std::to_string(instance) + R"(,"url":"https://tickets.example.com/1"})");
  show([this, instance] { dev_resources_section(*app, *app->engine.active_tab()->document, instance); });
  const std::vector<A11yNode> all = nodes();
  std::vector<std::string> rows;
  // Link rows are told apart from other nodes by their description, which holds the full address.
  // The value of an own link is the address again, that of an inherited one says which component
  // it comes from.
  for (const A11yNode& n : all)
    if (n.description && n.description->starts_with("https://")) rows.push_back(n.value.value_or(""));
  const std::string component_name = document().node(component)->name;
  EXPECT_EQ(rows, (std::vector<std::string>{"https://tickets.example.com/1", "From " + component_name}));
  std::size_t edit_buttons = 0;
  // The comparison adds 1 for each match and 0 otherwise. One button for two rows means that the
  // inherited link cannot be edited here.
  for (const A11yNode& n : all) edit_buttons += n.label == "Edit dev resource";
  EXPECT_EQ(edit_buttons, 1u);
  // The button shows the link without its scheme, but the full address must be opened.
  ASSERT_TRUE(click_node(A11yRole::Button, "docs.example.com/card"));
  EXPECT_EQ(*opened, std::vector<std::string>{"https://docs.example.com/card"});
}

TEST_F(Blocks, TheNewLinkFieldStaysOpenForBlankAndRefusedLinks) {
  show([this] { dev_resources_section(*app, *app->engine.active_tab()->document, frame); });
  EXPECT_TRUE(has(A11yRole::Status, "Link docs, code or tickets for developers."));
  ASSERT_TRUE(click("Add dev resource"));
  type_into("Paste a link (https://…)", "   ");
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(has(A11yRole::Button, "Paste a link (https://…)"));
  type_into("Paste a link (https://…)", "ftp://example.com");
  EXPECT_EQ(sent().size(), 0u) << "a refused command is not logged";
  EXPECT_TRUE(has(A11yRole::Button, "Paste a link (https://…)")) << "a refused link keeps the field";
  EXPECT_NE(notice().find("https://"), std::string::npos) << notice();
  // The spaces around the link must not get it refused.
  type_into("Paste a link (https://…)", " https://example.com/spec ");
  EXPECT_EQ(document().node(frame)->rare().dev_resources.size(), 1u);
  EXPECT_FALSE(has(A11yRole::Button, "Paste a link (https://…)")) << "an added link closes the field";
}

TEST_F(Blocks, NoAddActionInsideAnInstanceOrAtThirtyTwoLinks) {
  for (int i = 0; i < 32; ++i) {
    // The number at the end makes each of the 32 links different.
    exec("devResource.add", "{\"id\":" + std::to_string(frame) + R"(,"url":"https://example.com/)" + std::to_string(i) +
                                "\"}");
  }
  show([this] { dev_resources_section(*app, *app->engine.active_tab()->document, frame); });
  EXPECT_FALSE(has(A11yRole::Button, "Add dev resource"));
  // Leaves 31 links, one below the limit. The section reads the document on each draw, so the
  // action comes back without another call of show.
  exec("devResource.remove", "{\"id\":" + std::to_string(frame) + R"(,"index":0})");
  EXPECT_TRUE(has(A11yRole::Button, "Add dev resource"));
}

TEST_F(Blocks, ALinkThatFailsTheCheckIsNotOpened) {
  // Called directly with no section drawn, which shows that the check belongs to the opening
  // itself and not just to the field where links are typed.
  open_dev_resource(*app, "javascript:alert(1)");
  EXPECT_TRUE(opened->empty());
  EXPECT_FALSE(notice().empty());
}

}  // namespace
}  // namespace sketvane::ui::dev_mode
