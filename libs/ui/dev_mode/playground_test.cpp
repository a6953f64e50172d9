// The component playground as a developer tries it: which layers get it,
// a variant picked and reset, values cleared for another component and
// kept through edits, values the component refuses, long texts, the rows
// offered, the cache and the open document left alone.

#include <gtest/gtest.h>
#include <imgui.h>

#include "base/utf8.hpp"
#include "engine/codegen/codegen.hpp"
#include "engine/codegen/playground.hpp"
#include "ui/dev_mode/dev_mode_test_support.hpp"
#include "ui/dev_mode/playground.hpp"

namespace sketvane::ui::dev_mode {
namespace {

using testing::InspectFixture;
namespace json = base::json;

// A set of two variants, 40 and 120 points wide so that they differ in the preview, with a text
// and a boolean property added on top. `frame` is a plain layer that gets no playground, and
// `other` is a component outside the set, used to switch away from it.
struct Playground : InspectFixture {
  NodeId set = 0, small = 0, large = 0, frame = 0, other = 0;
  // What the section returned when it was last drawn: the code for the tried values, or nothing
  // while no value is tried.
  std::optional<std::string> returned;
  // Has to select the same language `code_with` generates, React, or comparing the two codes
  // fails.
  std::uint8_t language = 2;
  void SetUp() override {
    InspectFixture::SetUp();
    // The layer names spell the variant property and its option, so the combined set offers Size
    // with Small and Large.
    const NodeId a = make("frame", 0, 0, 40, 20, "Size=Small");
    const NodeId b = make("frame", 100, 0, 120, 20, "Size=Large");
    small = exec_id("component.create", "{\"ids\":[" + std::to_string(a) + "]}");
    large = exec_id("component.create", "{\"ids\":[" + std::to_string(b) + "]}");
    set = exec_id("component.combineVariants", "{\"ids\":[" + std::to_string(small) + "," + std::to_string(large) + "]}");
    exec("component.addProperty", "{\"id\":" + std::to_string(set) + R"(,"name":"Label","type":"text","default":"Go"})");
    exec("component.addProperty", "{\"id\":" + std::to_string(set) + R"(,"name":"Shown","type":"boolean","default":true})");
    frame = make("frame", 0, 300, 50, 50, "Plain");
    other = exec_id("component.create", "{\"ids\":[" + std::to_string(make("frame", 400, 300, 30, 30, "Other")) + "]}");
  }
  // Draws the section for one layer and keeps its result in `returned`. The style push and pop
  // stay inside the callback, around the section, so that they balance within the frame.
  void show_playground(NodeId id) {
    show([this, id] {
      ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8.0f, 0.0f});
      returned = playground_section(*app, app->engine.active_tab()->document, id, language);
      ImGui::PopStyleVar();
    });
  }
  const PlaygroundState& state() const { return app->ui.dev_mode.playground; }
  // The tried values as JSON text, so that one comparison checks names, values and the absence of
  // others; nothing tried reads as "{}".
  std::string values() const {
    json::Object o;
    for (const auto& [k, v] : state().values) o.insert(k, v);
    return json::to_string(json::Value(std::move(o)));
  }
  // The code of a fresh instance with the values, as the playground makes it.
  std::string code_with(std::string_view values_json) {
    // Built straight from the engine, without the UI, so it serves as an independent expectation.
    // A refused preview is recorded as a failure and gives empty code instead of dereferencing
    // nothing.
    auto preview = engine::playground_preview(document(), set, json::parse(values_json).value());
    EXPECT_TRUE(preview.has_value());
    return preview ? engine::generate_code(preview->document, preview->instance, engine::CodeLanguage::React) : "";
  }
};

TEST_F(Playground, OnlyComponentsSetsAndInstancesAndOnlyTheirTextVariantAndBooleanRows) {
  const NodeId instance = exec_id("instance.create", "{\"component\":" + std::to_string(small) + ",\"x\":800}");
  struct Case {
    const char* what;
    NodeId id;
    bool shown;
  };
  for (const Case& c : {Case{"a frame", frame, false}, Case{"a set", set, true}, Case{"a variant", small, true},
                        Case{"an instance", instance, true}}) {
    show_playground(c.id);
    EXPECT_EQ(has(A11yRole::Heading, "Playground"), c.shown) << c.what;
    EXPECT_EQ(returned, std::nullopt) << c.what << ": nothing tried yet";
  }
  // The loop ended on the instance, so the set is drawn again before its rows are checked.
  show_playground(set);
  EXPECT_TRUE(has(A11yRole::Status, "What you try here changes this preview and the code below, not the file"));
  EXPECT_EQ(value_of(A11yRole::ComboBox, "Size"), "Small");
  EXPECT_TRUE(has(A11yRole::Button, "Shown"));
  EXPECT_FALSE(has(A11yRole::Button, "Reset"));
  EXPECT_EQ(textures->live->size(), 1u) << "one preview picture";
  // Neither side of the newest picture may exceed 416, hence the larger of the two is compared.
  EXPECT_LE(std::max(textures->sizes->back().first, textures->sizes->back().second), 416u);
}

TEST_F(Playground, PickingAVariantChangesThePreviewAndTheCodeButNotTheFile) {
  const engine::OpenDoc& tab = *app->engine.active_tab();
  // `tab` is a reference and follows later changes, so the counter, the undo depth and the
  // document handle are copied before anything is picked.
  const std::uint64_t counter = tab.change_counter;
  const std::size_t undo = tab.undo.size();
  const engine::DocHandle before = tab.document;
  show_playground(set);
  choose("Size", "Large");
  // Drawn again after the pick, so that the combo box, the Reset button and `returned` are read
  // from a frame that starts with the new value.
  show_playground(set);
  EXPECT_EQ(values(), R"({"Size":"Large"})");
  EXPECT_EQ(value_of(A11yRole::ComboBox, "Size"), "Large") << "read back from the instance";
  EXPECT_TRUE(has(A11yRole::Button, "Reset"));
  ASSERT_TRUE(returned);
  EXPECT_EQ(*returned, code_with(R"({"Size":"Large"})"));
  // Without this the check above could pass even if the variant made no difference to the code.
  EXPECT_NE(*returned, code_with("{}"));
  EXPECT_EQ(tab.change_counter, counter);
  EXPECT_EQ(tab.undo.size(), undo);
  EXPECT_TRUE(tab.document.same_record(before)) << "the open document is the very same";
  EXPECT_EQ(textures->live->size(), 1u) << "the earlier picture was released";

  // After the reset the section must look untouched: no Reset button, no returned code and the
  // default variant.
  ASSERT_TRUE(click("Reset"));
  show_playground(set);
  EXPECT_EQ(values(), "{}");
  EXPECT_FALSE(has(A11yRole::Button, "Reset"));
  EXPECT_EQ(returned, std::nullopt);
  EXPECT_EQ(value_of(A11yRole::ComboBox, "Size"), "Small");
}

TEST_F(Playground, ResetAndAChangeInOneFrameKeepTheChange) {
  // Works on a bare state without drawing, since a reset and an edit in the same frame are hard to
  // produce through the widgets.
  PlaygroundState s;
  s.values.insert_or_assign("Label", json::Value("Old"));
  s.values.insert_or_assign("Size", json::Value("Large"));
  // The reset has to be applied before the change: Label and Size go, then Shown is stored,
  // leaving one value. In the other order Shown would be wiped too.
  apply_playground_frame(s, true, std::pair{std::string("Shown"), json::Value(false)});
  ASSERT_EQ(s.values.size(), 1u);
  EXPECT_EQ(json::to_string(s.values.at("Shown")), "false");
  apply_playground_frame(s, false, std::pair{std::string("Shown"), json::Value(true)});
  EXPECT_EQ(json::to_string(s.values.at("Shown")), "true") << "the value of a name is replaced";
}

TEST_F(Playground, ValuesGoWithAnotherComponentStayThroughEditsAndFallBackSilently) {
  show_playground(set);
  choose("Size", "Large");
  show_playground(set);
  // The counter is compared relative to this point, so the builds needed for the first frames do
  // not matter.
  const std::uint64_t builds = state().cache.builds;
  show_playground(set);
  EXPECT_EQ(state().cache.builds, builds) << "an unchanged frame reuses the preview";
  // Widens the picked variant from 120 to 140 but sends its name unchanged, so the option Large
  // still exists and the tried value stays valid.
  exec("node.set", "{\"ids\":[" + std::to_string(large) + "],\"props\":{\"name\":\"Size=Large\",\"width\":140}}");
  show_playground(set);
  EXPECT_EQ(state().cache.builds, builds + 1) << "the edit made a new preview";
  EXPECT_EQ(values(), R"({"Size":"Large"})") << "kept through the edit";

  show_playground(other);
  EXPECT_EQ(values(), "{}") << "another component inspected";
  // Coming back does not restore Large: values are dropped on the switch, not stored per
  // component.
  show_playground(set);
  EXPECT_EQ(values(), "{}");

  // Planted directly in the state, because the set only has Small and Large. The last frame drew
  // this same set, so the value goes because the option is missing and not because the component
  // changed.
  app->ui.dev_mode.playground.values.insert_or_assign("Size", json::Value("Huge"));
  show_playground(set);
  EXPECT_EQ(values(), "{}") << "an option the component lacks falls back to the defaults";
  EXPECT_TRUE(has(A11yRole::Heading, "Playground"));
  EXPECT_EQ(notice(), "");
}

TEST_F(Playground, ALongTextIsTriedAsItsFirstTenThousandCharacters) {
  show_playground(set);
  std::string typed;
  // One-byte and two-byte characters alternate, which makes a cut by bytes differ from a cut by
  // characters: the whole text is 15,000 characters in 22,500 bytes, and its first 10,000
  // characters take 15,000 bytes.
  for (int i = 0; i < 15'000; ++i) typed += i % 2 ? "é" : "a";
  type_into("Label", typed);
  ASSERT_TRUE(state().values.contains("Label"));
  const std::string_view tried = state().values.at("Label").as_string();
  EXPECT_EQ(base::utf8::char_count(tried), 10'000u);
  // 5,000 one-byte and 5,000 two-byte characters.
  EXPECT_EQ(tried, std::string_view(typed).substr(0, 15'000));
}

}  // namespace
}  // namespace sketvane::ui::dev_mode
