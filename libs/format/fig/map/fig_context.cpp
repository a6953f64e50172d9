#include "format/fig/map/fig_context.hpp"

#include <algorithm>

#include "format/rest/rest_readers.hpp"

namespace sketvane::format {

void add_warning(FigContext& context, std::string_view text) {
  if (std::find(context.warnings.begin(), context.warnings.end(), text) != context.warnings.end()) return;
  context.warnings.emplace_back(text);
}

void add_warning(FigContext& context, std::string&& text) {
  if (std::find(context.warnings.begin(), context.warnings.end(), text) != context.warnings.end()) return;
  context.warnings.push_back(std::move(text));
}

void add_named_warning(FigContext& context, std::string_view name, std::string_view ending) {
  std::string text = quoted_in_warning(name);
  text += ending;
  if (std::find(context.warnings.begin(), context.warnings.end(), text) != context.warnings.end()) return;
  if (context.named_warnings >= kFigNamedWarningLimit) return;
  ++context.named_warnings;
  context.warnings.push_back(std::move(text));
}

}  // namespace sketvane::format
