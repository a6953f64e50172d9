// The small readers of text people type: numbers, lengths, export sizes,
// colours, key triggers, device rotations, blend modes, node ids and other
// names. Every reader runs on the whole input; what one reads must be in its
// stated range and read back from the text written for it.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "doc/paint/blend.hpp"
#include "doc/paint/color.hpp"
#include "doc/paint/color_profile.hpp"
#include "doc/paint/effect.hpp"
#include "doc/paint/gradient.hpp"
#include "doc/prototype/device_preset.hpp"
#include "doc/prototype/key_trigger.hpp"
#include "doc/text/text.hpp"
#include "doc/tree/node_id.hpp"
#include "doc/values/char_scan.hpp"
#include "doc/values/value_text.hpp"
#include "doc/vector/width_profile.hpp"
#include "fuzz_check.hpp"

namespace doc = sketvane::doc;

namespace {

bool in_unit_range(float x) { return std::isfinite(x) && x >= 0 && x <= 1; }

void check_numbers(std::string_view text) {
  if (auto x = doc::parse_decimal_number(text)) {
    (void)doc::display_number(*x);
    if (std::isfinite(*x)) {
      // The plain text is exact: it reads back as the same float.
      auto again = doc::parse_decimal_number(doc::plain_number_text(*x));
      SKETVANE_FUZZ_CHECK(again.has_value() && *again == *x);
    }
  }
  if (auto length = doc::parse_length_with_unit(text)) {
    SKETVANE_FUZZ_CHECK(std::isfinite(*length) && *length >= 0);
    (void)doc::format_print_length(*length);
  }
}

bool export_size_in_range(const doc::ExportSize& size) {
  return std::visit(
      [](const auto& s) {
        using S = std::decay_t<decltype(s)>;
        const double limit = std::is_same_v<S, doc::ExportByScale> ? 64 : 16384;
        return std::isfinite(s.value) && s.value > 0 && s.value <= limit;
      },
      size);
}

void check_export_size(std::string_view text) {
  auto size = doc::parse_export_size(text);
  if (!size) return;
  SKETVANE_FUZZ_CHECK(export_size_in_range(*size));
  // What is shown for a size must read back as a size of the same kind,
  // but for a size below 0.005, which is shown rounded to 0 ("0x"), a
  // size no reader takes.
  const double value = std::visit([](const auto& s) { return s.value; }, *size);
  auto again = doc::parse_export_size(doc::format_export_size(*size));
  SKETVANE_FUZZ_CHECK(again.has_value() || value < 0.005);
  SKETVANE_FUZZ_CHECK(!again || again->index() == size->index());
  doc::ExportSetting setting;
  setting.size = *size;
  (void)doc::export_suffix(setting);
  (void)doc::next_export_setting(setting);
}

void check_color(std::string_view text) {
  for (auto color : {doc::Color::parse(text), doc::Color::from_hex(text)}) {
    if (!color) continue;
    SKETVANE_FUZZ_CHECK(in_unit_range(color->r) && in_unit_range(color->g) && in_unit_range(color->b) &&
                        in_unit_range(color->a));
    auto back = doc::Color::from_hex(color->to_hex());
    SKETVANE_FUZZ_CHECK(back.has_value());
    SKETVANE_FUZZ_CHECK(back->packed_rgba8() == color->packed_rgba8());
    (void)color->to_css();
    (void)color->to_hex_rgb();
  }
}

void check_key_trigger(std::string_view text) {
  const doc::KeyCombo combo = doc::parse_key_trigger(text);
  const std::string shown = doc::key_trigger_text(combo);
  // The canonical text reads back as the same trigger.
  SKETVANE_FUZZ_CHECK(doc::parse_key_trigger(shown) == combo);
  (void)doc::key_name(text);
  (void)doc::is_gamepad_key_text(text);
  (void)doc::key_text_matches(text, combo.ctrl, combo.alt, combo.shift, combo.cmd, combo.key);
  (void)doc::key_text_matches(combo.key, false, true, false, true, text);
}

void check_node_id(std::string_view text) {
  auto id = doc::parse_node_id(text);
  if (!id) {
    SKETVANE_FUZZ_CHECK(!doc::parse_node_id_error_text(id.error()).empty());
    return;
  }
  auto again = doc::parse_node_id(doc::node_id_text(*id));
  SKETVANE_FUZZ_CHECK(again.has_value() && *again == *id);
}

void check_names(std::string_view text) {
  (void)doc::parse_handle_mirror(text);
  (void)doc::parse_device_rotation(text);
  (void)doc::parse_blend_mode(text);
  (void)doc::parse_color_profile(text);
  (void)doc::parse_width_preset(text);
  (void)doc::side_from_name(text);
  (void)doc::ImageFilters::preset(text);
  (void)doc::default_effect_named(text);
  (void)doc::font_weight_from_name(text);
  (void)doc::trim_space(text);
  (void)doc::ascii_lower(text);
  (void)doc::ascii_alnum_lower(text);
  (void)doc::unicode_alnum_lower(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_numbers(text);
  check_export_size(text);
  check_color(text);
  check_key_trigger(text);
  check_node_id(text);
  check_names(text);
  return 0;
}
