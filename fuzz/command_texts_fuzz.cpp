// Texts and values that commands take from scripts, plugins and agents and
// turn into rules or names: rename patterns (compiled as regular
// expressions), colour and paint arguments, layer names made into export
// file names, and the small keyword parsers. None may crash or run away,
// and each keeps its own promises on any input.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/json/reader.hpp"
#include "base/utf8.hpp"
#include "engine/core/cmd_args.hpp"
#include "engine/core/vector_session.hpp"
#include "engine/export/export_names.hpp"
#include "engine/support/command_helpers.hpp"
#include "engine/support/labels.hpp"
#include "engine/support/rename_rule.hpp"
#include "fuzz_check.hpp"

namespace engine = sketvane::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool regex : {false, true}) {
    auto rule = engine::rename_rule(text, regex, text, text, static_cast<double>(size) - 3.5);
    if (!rule) {
      SKETVANE_FUZZ_CHECK(rule.error().starts_with("the match is longer than ") ||
                          rule.error().starts_with("invalid regular expression: "));
    } else {
      SKETVANE_FUZZ_CHECK(rule->start <= 1'000'000'000'000ull);
    }
  }
  const std::string base = engine::export_base_name(text);
  SKETVANE_FUZZ_CHECK(!base.empty() && base.front() != '/' && base.back() != '/');
  SKETVANE_FUZZ_CHECK(base.find("//") == std::string::npos);
  (void)engine::vector_edit_tool_by_name(text);
  (void)engine::parse_dev_status(text);
  (void)engine::is_auto_keyword(text);
  auto v = sketvane::base::json::parse(text);
  if (!v) return 0;
  if (auto color = engine::value_as_color(*v); color && !v->is_string()) {
    for (float c : {color->r, color->g, color->b, color->a}) SKETVANE_FUZZ_CHECK(c >= 0 && c <= 1);
  }
  if (auto paint = engine::value_as_paint(*v)) SKETVANE_FUZZ_CHECK(paint->opacity >= 0 && paint->opacity <= 1);
  (void)engine::value_as_paints(*v);
  return 0;
}
