#include "ui/right/effects_section.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "ui/a11y/a11y_state.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/theme.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;

doc::Effect of_kind(std::string_view name) { return *doc::default_effect_named(name); }

// The section drawn frame by frame in a panel 248 points wide, driven by
// pointer clicks at the widgets it describes.
struct EffectsFrames : testing::AppFixture {
  std::unique_ptr<testing::ToolkitFrames> toolkit;
  std::vector<doc::NodeId> ids;

  void SetUp() override {
    AppFixture::SetUp();
    toolkit = std::make_unique<testing::ToolkitFrames>(1200, 2000);
  }
  void TearDown() override {
    toolkit.reset();
    AppFixture::TearDown();
  }

  doc::NodeId rectangle(const std::vector<doc::Effect>& effects) {
    auto made = app->run_command("node.create", json::Value(json::Object{{"type", json::Value("rectangle")}}));
    EXPECT_TRUE(made) << notice_text();
    const doc::NodeId id = made ? made->find("id")->as_u64() : 0;
    for (std::size_t i = 0; i < effects.size(); ++i) {
      const doc::NodeId one[] = {id};
      EXPECT_TRUE(app->run_command("effect.add", effect_add_args(one))) << notice_text();
      EXPECT_TRUE(app->run_command("effect.set", effect_set_args(one, i, effects[i]))) << notice_text();
    }
    return id;
  }
  const doc::Document& document() const { return *app->engine.active_tab()->document; }
  const std::vector<doc::Effect>& effects(doc::NodeId id) const {
    return document().node(id)->cold().effects;
  }
  std::size_t undo_count() const { return app->engine.active_tab()->undo.size(); }
  WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

  std::function<void()> draw() {
    return [this] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(248, 2000));
      ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration);
      WidgetMemory& m = widget_memory(ImGui::GetCurrentContext());
      store_tokens(m, light_tokens());
      a11y_begin_frame(m, false);
      ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8.0f, 0.0f});
      effects_section(*app, app->engine.active_tab()->document, ids);
      ImGui::PopStyleVar();
      ImGui::End();
      end_field_edits(*app);
    };
  }
  std::vector<A11yNode> nodes() {
    toolkit->frame(draw());
    return a11y_nodes(widget_memory(ImGui::GetCurrentContext()));
  }
  // The n-th widget with the label (and role), top to bottom.
  std::optional<A11yNode> find(std::string_view label, std::optional<A11yRole> role = std::nullopt, int n = 0) {
    for (const A11yNode& node : nodes()) {
      if (node.label == label && (!role || node.role == *role) && n-- == 0) return node;
    }
    return std::nullopt;
  }
  std::vector<std::string> labels(A11yRole role) {
    std::vector<std::string> out;
    for (const A11yNode& n : nodes()) {
      if (n.role == role) out.push_back(n.label);
    }
    return out;
  }
  void click(std::string_view label, std::optional<A11yRole> role = std::nullopt, int n = 0) {
    const std::optional<A11yNode> node = find(label, role, n);
    ASSERT_TRUE(node) << "no widget " << label;
    toolkit->click((node->bounds.min_x + node->bounds.max_x) / 2, (node->bounds.min_y + node->bounds.max_y) / 2,
                   draw());
  }
  // Opens the row's kind menu and picks `entry`.
  void choose_kind(std::string_view shown, std::string_view entry, int row = 0) {
    click(shown, A11yRole::ComboBox, row);
    toolkit->frame(draw());
    click(entry, A11yRole::MenuItem);
  }
};

// The effect drawn on top (the last) is the first row; equal lists show
// rows, a single differing setting leaves only the header.
TEST_F(EffectsFrames, RowsTopFirstAndMixedLists) {
  const doc::NodeId a = rectangle({of_kind("dropShadow"), of_kind("layerBlur")});
  ids = {a};
  EXPECT_EQ(labels(A11yRole::ComboBox), (std::vector<std::string>{"Layer blur", "Drop shadow"}));

  const doc::NodeId b = rectangle({of_kind("dropShadow"), of_kind("layerBlur")});
  ids = {a, b};
  EXPECT_EQ(labels(A11yRole::ComboBox).size(), 2u);

  doc::Effect moved = of_kind("dropShadow");
  std::get<doc::DropShadow>(moved.kind).offset.y = 9;
  const doc::NodeId one[] = {b};
  ASSERT_TRUE(app->run_command("effect.set", effect_set_args(one, 0, moved)));
  EXPECT_TRUE(labels(A11yRole::ComboBox).empty());
  EXPECT_TRUE(find("Add effect"));
  EXPECT_TRUE(find("Styles"));
  EXPECT_FALSE(find("Remove"));

  // Adding to a mixed selection gives each layer one more drop shadow.
  click("Add effect");
  EXPECT_EQ(effects(a).size(), 3u);
  EXPECT_EQ(effects(b).size(), 3u);
  EXPECT_EQ(effects(b).back(), of_kind("dropShadow"));
}

// Hiding sends the whole effect with only "visible" flipped, as one step.
TEST_F(EffectsFrames, ToggleFlipsOnlyVisibility) {
  doc::Effect shadow = of_kind("innerShadow");
  std::get<doc::InnerShadow>(shadow.kind).spread = -3;
  std::get<doc::InnerShadow>(shadow.kind).color = {0.1f, 0.2f, 0.3f, 0.4f};
  const doc::NodeId a = rectangle({shadow});
  ids = {a};
  const std::size_t steps = undo_count();
  click("Toggle");
  doc::Effect hidden = shadow;
  hidden.visible = false;
  EXPECT_EQ(effects(a), (std::vector<doc::Effect>{hidden}));
  EXPECT_EQ(undo_count(), steps + 1);
}

// A kind chosen in the menu replaces the effect by that kind's defaults:
// the same kind still resets it, a hidden effect comes back visible.
TEST_F(EffectsFrames, KindMenuSetsFreshDefaults) {
  doc::Effect shadow = of_kind("dropShadow");
  std::get<doc::DropShadow>(shadow.kind).radius = 30;
  shadow.visible = false;
  const doc::NodeId a = rectangle({shadow});
  const doc::NodeId b = rectangle({shadow});
  ids = {a, b};
  const std::size_t steps = undo_count();
  choose_kind("Drop shadow", "Drop shadow");
  EXPECT_EQ(effects(a), (std::vector<doc::Effect>{of_kind("dropShadow")}));
  EXPECT_EQ(effects(b), effects(a));
  EXPECT_EQ(undo_count(), steps + 1);
  choose_kind("Drop shadow", "Glass");
  EXPECT_EQ(effects(a), (std::vector<doc::Effect>{of_kind("glass")}));
  choose_kind("Glass", "Layer blur");
  const auto& blur = std::get<doc::LayerBlur>(effects(b).front().kind);
  EXPECT_EQ(blur.start, (geom::Point{0.5, 0}));
  EXPECT_EQ(blur.end, (geom::Point{0.5, 1}));
  EXPECT_EQ(undo_count(), steps + 3);
}

// Open settings follow their effect: a removed row's state goes, the
// rows after it keep theirs one place down, and no other row opens.
TEST_F(EffectsFrames, OpenStatesFollowRemoval) {
  const doc::NodeId a = rectangle({of_kind("dropShadow"), of_kind("layerBlur"), of_kind("glass")});
  ids = {a};
  click("Effect settings", std::nullopt, 0);  // the glass row, effect 2
  EXPECT_TRUE(effect_open(memory(), 2));
  EXPECT_TRUE(find("Refraction"));
  click("Remove", std::nullopt, 1);  // the layer blur, effect 1
  ASSERT_EQ(effects(a).size(), 2u);
  EXPECT_TRUE(effect_open(memory(), 1)) << "the glass is effect 1 now and stays open";
  EXPECT_FALSE(effect_open(memory(), 2));
  EXPECT_TRUE(find("Refraction"));
  EXPECT_FALSE(find("Blur", std::nullopt)) << "the drop shadow did not open";
}

// Two open effects keep separate field states; the drop shadow alone has
// "Show behind transparent areas", and its check is one step.
TEST_F(EffectsFrames, ShadowSettings) {
  const doc::NodeId a = rectangle({of_kind("innerShadow"), of_kind("dropShadow")});
  ids = {a};
  click("Effect settings", std::nullopt, 0);
  click("Effect settings", std::nullopt, 1);
  EXPECT_TRUE(find("Spread", std::nullopt, 1)) << "both rows open";
  EXPECT_TRUE(find("Show behind transparent areas"));
  EXPECT_FALSE(find("Show behind transparent areas", std::nullopt, 1));
  const std::size_t steps = undo_count();
  click("Show behind transparent areas");
  EXPECT_TRUE(std::get<doc::DropShadow>(effects(a)[1].kind).show_behind);
  EXPECT_EQ(undo_count(), steps + 1);
}

// A drag is one gesture titled "Effect" however many steps it ran; a
// single change is one step of its own.
TEST_F(EffectsFrames, DragStepsAreOneUndoStep) {
  const doc::NodeId a = rectangle({of_kind("layerBlur")});
  ids = {a};
  const std::size_t steps = undo_count();
  toolkit->frame([&] {
    for (int i = 0; i < 9; ++i) {
      doc::Effect e = of_kind("layerBlur");
      std::get<doc::LayerBlur>(e.kind).radius = 5 + i;
      set_effect(ids, 0, *app, e, EffectChange::DragStep);
    }
    doc::Effect last = of_kind("layerBlur");
    std::get<doc::LayerBlur>(last.kind).radius = 20;
    set_effect(ids, 0, *app, last, EffectChange::LastDragStep);
  });
  EXPECT_EQ(std::get<doc::LayerBlur>(effects(a)[0].kind).radius, 20);
  ASSERT_EQ(undo_count(), steps + 1);
  EXPECT_EQ(app->engine.active_tab()->undo.back().title, "Effect");
  set_effect(ids, 0, *app, of_kind("layerBlur"), EffectChange::Single);
  EXPECT_EQ(undo_count(), steps + 2);
}

// A duo noise shows a row per colour, each with fields of its own; an
// alpha stored out of range shows as it is.
TEST_F(EffectsFrames, ColourRows) {
  doc::Effect noise = of_kind("noise");
  std::get<doc::Noise>(noise.kind).mode = doc::NoiseMode::Duo;
  std::get<doc::Noise>(noise.kind).secondary = {1, 0, 0, 0.5f};
  doc::Effect shadow = of_kind("dropShadow");
  std::get<doc::DropShadow>(shadow.kind).color = {0, 1, 0, 1};
  const doc::NodeId a = rectangle({shadow, noise});
  ids = {a};
  // The commands keep alphas in range; a file may not.
  std::get<doc::DropShadow>(
      app->engine.tabs[0].document.make_mut().node_mut(a).value()->cold_mut().effects[0].kind)
      .color.a = 1.5f;
  click("Effect settings", std::nullopt, 0);
  click("Effect settings", std::nullopt, 1);
  std::vector<std::string> colours, alphas;
  std::vector<WidgetId> field_ids;
  std::vector<A11yNode> swatches;
  for (const A11yNode& n : nodes()) {
    // The swatch before each hex field shares its label.
    if (n.label == "Color" && n.bounds.max_x - n.bounds.min_x <= 16) {
      swatches.push_back(n);
    } else if (n.label == "Color") {
      colours.push_back(n.value.value_or("?"));
      field_ids.push_back(n.id);
    }
    if (n.label == "Opacity") alphas.push_back(n.value.value_or("?"));
  }
  EXPECT_EQ(colours, (std::vector<std::string>{"000000", "FF0000", "00FF00"}));
  // A swatch opens the colour picker on its colour of the effect.
  ASSERT_EQ(swatches.size(), 3u);
  toolkit->click((swatches[1].bounds.min_x + swatches[1].bounds.max_x) / 2,
                 (swatches[1].bounds.min_y + swatches[1].bounds.max_y) / 2, draw());
  ASSERT_TRUE(app->ui.color_target);
  EXPECT_EQ(*app->ui.color_target, (ColorTarget{ColorTarget::LayerEffect{{a}, 1, true}})) << "the noise's second colour";
  app->ui.color_target.reset();
  EXPECT_EQ(alphas, (std::vector<std::string>{"25%", "50%", "150%"}));
  ASSERT_EQ(field_ids.size(), 3u);
  EXPECT_NE(field_ids[0], field_ids[1]) << "the two colours of one noise keep separate state";
  const std::optional<A11yNode> mode = find("Noise mode", A11yRole::ComboBox);
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->value, "Duo");
}

TEST(EffectOpenStates, MoveAndDrop) {
  WidgetMemory memory;
  auto states = [&](std::size_t n) {
    std::string out;
    for (std::size_t k = 0; k < n; ++k) out += effect_open(memory, k) ? '1' : '0';
    return out;
  };
  set_effect_open(memory, 0, true);
  move_open_states(memory, 3, 0, 2);
  EXPECT_EQ(states(3), "001");
  move_open_states(memory, 3, 2, 1);
  EXPECT_EQ(states(3), "010");
  set_effect_open(memory, 2, true);
  drop_open_state(memory, 3, 0);
  EXPECT_EQ(states(3), "110");
  drop_open_state(memory, 2, 1);
  EXPECT_EQ(states(3), "100");
}

}  // namespace
}  // namespace sketvane::ui
