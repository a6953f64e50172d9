#pragma once

// The decoded "Message" of canvas.fig as one JSON tree in the REST API file
// form, with the loss warnings of the mapping. The REST importer builds the
// document from that tree.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "format/fig/fig_value.hpp"
#include "format/fig/map/fig_context.hpp"

namespace sketvane::format {

struct FigMapped {
  base::json::Value tree;
  std::vector<std::string> warnings;
  // The paints and transforms the tree names by place (FigValueForm::Given),
  // a list for each part of the mapping that kept its own, the mapping's
  // own first: a place names the list above kFigGivenPartShift.
  std::vector<std::vector<doc::Paint>> paints;
  std::vector<std::vector<geom::Transform>> transforms;

  // The paint or transform at a place the tree names; none past the lists.
  const doc::Paint* paint_at(std::uint64_t place) const { return given_at(paints, place); }
  const geom::Transform* transform_at(std::uint64_t place) const { return given_at(transforms, place); }

 private:
  template <class T>
  static const T* given_at(const std::vector<std::vector<T>>& lists, std::uint64_t place) {
    const std::uint64_t part = place >> kFigGivenPartShift;
    const std::uint64_t at = place & ((std::uint64_t{1} << kFigGivenPartShift) - 1);
    if (part >= lists.size() || at >= lists[part].size()) return nullptr;
    return &lists[part][at];
  }
};

// Whether the pages' layers are mapped side by side on the task scheduler,
// in parts of a page's top-level layers, and a large top-level layer's
// children in runs of parts of their own below it, each part with its own
// warnings, counts and tables, taken into the mapping's own in the walk's
// order so that the tree and its warnings are those of the walk one layer
// after another. A part is mapped again in turn where a limit or budget
// that the parts before it took from stops it, and a file whose layers may
// sit under two parents is walked in turn. Auto does so for a file of many
// layers; Parallel whatever its size, each top-level layer a part of its
// own and each child of a layer with children below it a run of its own.
enum class FigPageTasks { Auto, Serial, Parallel };

// The context's indexes of the message: nodes, children, blobs and
// component properties. The message must outlive the context.
FigContext index_fig_message(const FigValue& message);

// A shared style's node change, with the text its definitions are sorted by.
struct FigStyleRecord {
  std::string_view sort_key;
  std::string_view guid;
  const FigValue* node = nullptr;
};

// The shared styles' node changes in the order of their definitions. It
// reads the context's indexes alone, so it may run beside the mapping.
std::vector<FigStyleRecord> fig_style_records(const FigContext& context);

// The definitions of those styles, each with its node mapped as a layer.
base::json::Array map_fig_style_definitions(FigContext& context, std::span<const FigStyleRecord> records);
base::json::Array map_fig_style_definitions(FigContext& context);

// Never fails; the message must outlive the call. Tests lower the budget
// of bytes that instances copy.
FigMapped map_fig_document(const FigValue& message, std::string_view name,
                           std::uint64_t instance_copy_budget = kFigInstanceCopyBudget,
                           FigPathForm path_form = FigPathForm::Text,
                           FigValueForm value_form = FigValueForm::Json,
                           FigPageTasks tasks = FigPageTasks::Auto);
// The same mapping of a message whose node changes are decoded while its
// blobs may still be coming from the feed: what map_fig_document gives for
// the message they come from. The node changes and the blobs' bytes must
// outlive the call.
FigMapped map_fig_document(std::span<const FigValue> node_changes, std::shared_ptr<FigBlobFeed> blobs,
                           std::string_view name, std::uint64_t instance_copy_budget, FigPathForm path_form,
                           FigValueForm value_form, FigPageTasks tasks = FigPageTasks::Auto);

}  // namespace sketvane::format
