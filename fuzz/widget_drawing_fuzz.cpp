// A widget drawing from a plugin, as the host's widget call reads it from
// the plugin's memory. The check either refuses it with a text or returns a
// drawing whose root is a frame and which is a fixed point: written back
// and checked again it comes back equal (names stay trimmed, colours stay
// canonical). A drawing that passes is then built into a widget frame's
// layers as a widget run builds it: the build may refuse it (a picture
// that is no picture, one too large) but never crashes, and a built widget
// lists each target once.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <string>
#include <vector>

#include "doc/tree/tree.hpp"
#include "engine/plugins/plugin_host.hpp"

#include "engine/plugins/plugins.hpp"
#include "engine/plugins/records_json_p.hpp"
#include "fuzz_check.hpp"

namespace engine = sketvane::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto render = engine::check_widget(text);
  if (!render) {
    SKETVANE_FUZZ_CHECK(!render.error().empty());
    return 0;
  }
  SKETVANE_FUZZ_CHECK(render->root.type == engine::WidgetNodeType::Frame);
  SKETVANE_FUZZ_CHECK(!render->state || render->state->is_object());
  auto again = engine::check_widget(engine::plugin_checks::widget_render_to_json(*render));
  SKETVANE_FUZZ_CHECK(again && *again == *render);

  sketvane::doc::Document document;
  auto frame = sketvane::doc::insert_new_node(document, 1, sketvane::doc::NodeKind::of_type(sketvane::doc::NodeType::Frame),
                                              "Widget", 0, 0, 100, 100);
  SKETVANE_FUZZ_CHECK(frame.has_value());
  document.get_node_mut(*frame)->rare_mut().plugin_data[std::string(engine::kWidgetDataKey)] = "p";
  if (!engine::render_widget_layers(document, *frame, "p", *render, {})) return 0;
  std::vector<std::string> targets = engine::widget_targets(document, *frame);
  std::sort(targets.begin(), targets.end());
  SKETVANE_FUZZ_CHECK(std::adjacent_find(targets.begin(), targets.end()) == targets.end());
  return 0;
}
