// The "Local variables" window over one collection of 5,000 variables in 4
// modes (colours, numbers, strings and booleans in groups of 50): the time
// of one interface frame with the window at rest at the top of its table,
// and while its table scrolls, a new scroll position every frame.
#include <benchmark/benchmark.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "doc/tree/document.hpp"
#include "headless_toolkit.hpp"
#include "ui/editor_app.hpp"
#include "ui/theme.hpp"
#include "ui/variables_panel/variables_window.hpp"

namespace {

using namespace sketvane;

constexpr int kVariables = 5000;
constexpr int kModes = 4;

// Variable i lands in group i / 50 with type i % 4, so 5,000 variables make 100 groups and the
// types alternate row by row: i = 51 is "group1/token51" with type value 3. Each variable refers
// to the collection by its id, "C:1", and its values are keyed by the mode ids "m0" to "m3", so
// these strings must stay in step.
doc::Document variables_document() {
  doc::Document d;
  doc::Collection c{.id = "C:1", .name = "Tokens"};
  for (int m = 0; m < kModes; ++m) c.modes.push_back({"m" + std::to_string(m), "Mode " + std::to_string(m + 1)});
  d.variables.collections.mut().push_back(c);
  for (int i = 0; i < kVariables; ++i) {
    doc::Variable v{.id = "V:" + std::to_string(i),
                    .name = "group" + std::to_string(i / 50) + "/token" + std::to_string(i),
                    .collection = "C:1",
                    .resolved_type = static_cast<doc::VariableType>(i % 4)};
    for (int m = 0; m < kModes; ++m) {
      // Runs from 0 to 1 and wraps: i = 254 in mode 3 gives 257 % 256 = 1, so t = 1/255.
      const float t = static_cast<float>((i + m) % 256) / 255.0f;
      switch (v.resolved_type) {
        case doc::VariableType::Color:
          v.values["m" + std::to_string(m)] = {doc::VariableValue::Color{{t, 0.5f, 1.0f - t, 1.0f}}};
          break;
        case doc::VariableType::Number:
          v.values["m" + std::to_string(m)] = {doc::VariableValue::Number{double(i + m)}};
          break;
        case doc::VariableType::String:
          v.values["m" + std::to_string(m)] = {doc::VariableValue::String{"text " + std::to_string(i)}};
          break;
        case doc::VariableType::Boolean:
          v.values["m" + std::to_string(m)] = {doc::VariableValue::Boolean{(i + m) % 2 == 0}};
          break;
      }
    }
    d.variables.variables.push_back(std::move(v));
  }
  return d;
}

// Matches on part of the name because ImGui builds a child window's name from its parent's name
// and an id. Null until the table has been submitted once.
ImGuiWindow* table_window() {
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (std::string_view(w->Name).find("vars_table") != std::string_view::npos) return w;
  return nullptr;
}

void BM_VariablesWindowFrame(benchmark::State& state) {
  const bool scrolling = state.range(0) != 0;
  bench::HeadlessToolkit toolkit(1440, 900, true);
  ui::store_tokens(ui::widget_memory(toolkit.context), ui::light_tokens());
  ui::EditorApp app(engine::Engine::from_document(variables_document()), ui::HostHooks{});
  app.ui.variables_window = ui::VariablesWindowState{};
  const auto frame = [&] {
    ImGui::NewFrame();
    ui::variables_window(app);
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  };
  // The first frames lay the window and its table out.
  for (int i = 0; i < 3; ++i) frame();
  // Looked up after the warm-up frames, since ImGui creates a window at its first Begin.
  ImGuiWindow* table = table_window();
  float y = 0;
  for (auto _ : state) {
    if (scrolling && table) {
      y += 97.0f;
      // With a ScrollMax.y of 1000, the tenth step reaches 970 and the eleventh, 1067, goes back
      // to 0.
      if (y > table->ScrollMax.y) y = 0;
      // ImGui applies this scroll target when the table next begins, so it is set before the
      // frame.
      ImGui::SetScrollY(table, y);
    }
    frame();
  }
  state.SetLabel(scrolling ? "scrolling" : "at rest");
  // At 0, the "scrolling" run never scrolled, and its time is that of a window at rest.
  state.counters["found_table"] = table ? 1 : 0;
}
BENCHMARK(BM_VariablesWindowFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
