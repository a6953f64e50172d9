// The variable picker open over a file of 5,000 number variables in 20
// collections: the time of one interface frame with the popup, for a width
// binding (every variable passes the scope test) and for an alias (each
// candidate is checked for loops). The alias check is measured both ways:
// the walk the picker keeps for the document snapshot, and the plain
// filter that walks the aliases again for every candidate.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>
#include <string>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "headless_toolkit.hpp"
#include "ui/editor_app.hpp"
#include "ui/theme.hpp"
#include "ui/variable_ui/variable_candidates.hpp"
#include "ui/variable_ui/variable_picker.hpp"

namespace {

using namespace sketvane;

constexpr int kCollections = 20;
constexpr int kPerCollection = 250;

// Every fourth variable of a collection aliases the one before it, so alias
// chains of a few steps run through each collection.
doc::Document picker_document(doc::NodeId& rect) {
  doc::Document d;
  rect = doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "r", 0, 0, 10, 10).value();
  for (int c = 0; c < kCollections; ++c) {
    const std::string cid = "C:" + std::to_string(c);
    d.variables.collections.mut().push_back({.id = cid, .name = "set " + std::to_string(c), .modes = {{"m", "Default"}}});
    for (int i = 0; i < kPerCollection; ++i) {
      doc::Variable v{.id = "V:" + std::to_string(c) + ":" + std::to_string(i),
                      .name = "space/" + std::to_string(c) + "/" + std::to_string(i),
                      .collection = cid,
                      .resolved_type = doc::VariableType::Number};
      v.values["m"] = i % 4 == 3 ? doc::VariableValue{doc::VariableValue::Alias{"V:" + std::to_string(c) + ":" +
                                                                                 std::to_string(i - 1)}}
                                 : doc::VariableValue{doc::VariableValue::Number{double(i)}};
      d.variables.variables.push_back(std::move(v));
    }
  }
  return d;
}

ui::PickerTarget target_for(bool alias, doc::NodeId rect) {
  if (alias) return {ui::PickerTarget::Alias{"V:7:100", "m"}};
  return {ui::PickerTarget::Layers{{rect}, "width"}};
}

void BM_PickerFrame(benchmark::State& state) {
  const bool alias = state.range(0) != 0;
  bench::HeadlessToolkit toolkit(1440, 900, true);
  ui::store_tokens(ui::widget_memory(toolkit.context), ui::light_tokens());
  doc::NodeId rect = 0;
  ui::EditorApp app(engine::Engine::from_document(picker_document(rect)), ui::HostHooks{});
  ui::WidgetMemory& memory = ui::widget_memory(toolkit.context);
  for (auto _ : state) {
    ui::open_variable_picker(memory, {.target = target_for(alias, rect),
                                      .anchor = {1180, 300},
                                      .expected_type = ui::PickerType::Float});
    ImGui::NewFrame();
    ui::variable_picker_popup(app);
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
  state.SetLabel(alias ? "alias target" : "layers target (width)");
}
BENCHMARK(BM_PickerFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The groups of one frame for the alias target: with the walk found once
// per snapshot (what the picker does), and with the plain filter.
void BM_AliasCandidates(benchmark::State& state) {
  const bool kept_walk = state.range(0) != 0;
  doc::NodeId rect = 0;
  const doc::Document d = picker_document(rect);
  const ui::VariablePickerState picker{.target = target_for(true, rect), .expected_type = ui::PickerType::Float};
  const ui::CandidateFilter filter = ui::picker_filter(d, picker, "");
  const ui::AliasReach reach = ui::alias_reach(d.variables, *filter.alias_source);
  std::size_t listed = 0;
  for (auto _ : state) {
    listed = 0;
    if (kept_walk) {
      for (const ui::VariableGroup& g : ui::variable_groups(d, {}, filter, &reach)) listed += g.variables.size();
    } else {
      for (const doc::Variable& v : d.variables.variables) listed += ui::variable_candidate_filter(filter, false, v);
    }
    benchmark::DoNotOptimize(listed);
  }
  state.counters["listed"] = static_cast<double>(listed);
  state.SetLabel(kept_walk ? "walk kept per snapshot" : "plain filter, a walk per candidate");
}
BENCHMARK(BM_AliasCandidates)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
