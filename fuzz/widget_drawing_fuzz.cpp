// A widget drawing from a plugin, as the host's widget call reads it from
// the plugin's memory. The check either refuses it with a text or returns a
// drawing whose root is a frame and which is a fixed point: written back
// and checked again it comes back equal (names stay trimmed, colours stay
// canonical).

#include <cstddef>
#include <cstdint>
#include <string>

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
  return 0;
}
