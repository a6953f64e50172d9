#include "format/fig/map/fig_context.hpp"

#include <algorithm>

namespace sketvane::format {

void add_warning(FigContext& context, std::string_view text) {
  if (std::find(context.warnings.begin(), context.warnings.end(), text) != context.warnings.end()) return;
  context.warnings.emplace_back(text);
}

void add_warning(FigContext& context, std::string&& text) {
  if (std::find(context.warnings.begin(), context.warnings.end(), text) != context.warnings.end()) return;
  context.warnings.push_back(std::move(text));
}

}  // namespace sketvane::format
