/*
 * Keeps the state that the mappers share through one FigContext: blob lookup, the path command
 * budget, the holes left for runs mapped by other parts, and the loss warnings. The warning
 * functions change the texts and their flags together, so a place in one list is valid in the
 * other. Budget answers depend on call order, since each accepted path leaves less for the next.
 */
#include "format/fig/map/fig_context.hpp"

#include <algorithm>

#include "format/fig/map/fig_blob_feed.hpp"
#include "format/fig/map/fig_blobs.hpp"
#include "format/rest/rest_readers.hpp"

namespace sketvane::format {

std::optional<std::span<const std::uint8_t>> fig_blob(const FigContext& context, std::uint64_t index) {
  if (context.tables->blob_feed) return context.tables->blob_feed->at(index);
  // Compared at 64 bits before the cast, so an index such as the maximum that blob_index gives for
  // 1e30 cannot wrap into range.
  if (index >= context.blobs.size()) return std::nullopt;
  return context.blobs[static_cast<std::size_t>(index)];
}

bool fit_path_commands(FigContext& context, std::uint64_t commands) {
  // Subtracting what is spent, rather than adding the request to it, keeps a huge count from
  // overflowing. With 10 commands left, 10 fits and 11 does not.
  bool fits = commands <= kFigPathCommandBudget - context.path_commands;
  if (context.planned_fits != nullptr) {
    const std::size_t at = context.planned_next++;
    // The planned answer replaces the one worked out above; a request off the plan keeps its own
    // and marks the part.
    if (at < context.planned_fits->size() && (*context.planned_requests)[at] == commands)
      fits = (*context.planned_fits)[at];
    else
      context.left_plan = true;
  } else if (context.lists_path_requests) {
    // Refused paths are listed too, since with more or less room their answer may change.
    context.path_requests.push_back(commands);
  }
  if (fits) context.path_commands += commands;
  return fits;
}

std::size_t leave_delegated_run(FigContext& context, std::string_view child, base::json::Array& children) {
  if (context.delegated == nullptr) return 0;
  const auto run = context.delegated->find(child);
  if (run == context.delegated->end()) return 0;
  // With two layers given and five open, the path holds the last three.
  const auto open = context.open_outside_instances.begin() + static_cast<std::ptrdiff_t>(context.given_open);
  context.holes.push_back(FigHole{.part = run->second.part,
                                  .warnings = context.warnings.size(),
                                  .styles = context.styles.size(),
                                  .components = context.components.size(),
                                  .component_sets = context.component_sets.size(),
                                  .path_requests = context.path_requests.size(),
                                  .path = {open, context.open_outside_instances.end()}});
  children.push_back(base::json::Value(run->second.part));
  return run->second.length;
}

bool has_warning(const FigContext& context, std::string_view text) {
  return std::find(context.warnings.begin(), context.warnings.end(), text) != context.warnings.end();
}

void remove_warning(FigContext& context, std::string_view text) {
  const auto at = std::find(context.warnings.begin(), context.warnings.end(), text);
  if (at == context.warnings.end()) return;
  // Taken before the erase, which invalidates the iterator.
  const auto place = at - context.warnings.begin();
  context.warnings.erase(at);
  context.named_warning_flags.erase(context.named_warning_flags.begin() + place);
}

void add_warning(FigContext& context, std::string_view text) {
  if (has_warning(context, text)) return;
  context.warnings.emplace_back(text);
  context.named_warning_flags.push_back(false);
}

void add_warning(FigContext& context, std::string&& text) {
  if (has_warning(context, text)) return;
  context.warnings.push_back(std::move(text));
  context.named_warning_flags.push_back(false);
}

void add_named_warning(FigContext& context, std::string_view name, std::string_view ending) {
  std::string text = quoted_in_warning(name);
  text += ending;
  if (has_warning(context, text)) return;
  if (context.named_warnings >= kFigNamedWarningLimit) return;
  ++context.named_warnings;
  context.warnings.push_back(std::move(text));
  context.named_warning_flags.push_back(true);
}

}  // namespace sketvane::format
