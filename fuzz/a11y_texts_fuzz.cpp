// Texts that reach keyboard navigation and the widgets' descriptions from
// outside: region names sent by control clients, button texts with their
// shortcut (labels come from plugins and documents), the option lists of
// component properties, and style names made into drag labels. None may
// crash, and each keeps its promises on any input.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json/reader.hpp"
#include "fuzz_check.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/a11y/focus_regions.hpp"
#include "ui/widgets/reorder.hpp"
#include "ui/widgets/tab_menu.hpp"

namespace ui = sketvane::ui;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto region = ui::parse_region_name(text)) {
    SKETVANE_FUZZ_CHECK(ui::region_name(*region).size() == text.size());
  }

  const ui::LabelShortcut parts = ui::split_label_shortcut(text);
  SKETVANE_FUZZ_CHECK(text.starts_with(parts.label));
  if (parts.shortcut) {
    SKETVANE_FUZZ_CHECK(!parts.shortcut->empty());
    SKETVANE_FUZZ_CHECK(parts.shortcut->front() != ' ' && parts.shortcut->back() != ' ');
    SKETVANE_FUZZ_CHECK(text.find("  ") != std::string_view::npos);
    SKETVANE_FUZZ_CHECK(parts.label.size() <= text.find("  "));
  } else {
    SKETVANE_FUZZ_CHECK(parts.label == text);
  }

  const std::string ghost = ui::style_ghost_label(text);
  SKETVANE_FUZZ_CHECK(ghost.size() <= text.size());
  SKETVANE_FUZZ_CHECK(text.find('/') != std::string_view::npos || ghost == text);

  auto value = sketvane::base::json::parse(text);
  if (!value) return 0;
  std::size_t total = 0;
  for (std::string_view option : ui::variant_options(*value)) total += option.size();
  SKETVANE_FUZZ_CHECK(total <= text.size());
  return 0;
}
