#pragma once

// The decoded "Message" of canvas.fig as one JSON tree in the REST API file
// form, with the loss warnings of the mapping. The REST importer builds the
// document from that tree.

#include <cstdint>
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
  // The paints and transforms the tree names by place (FigValueForm::Given).
  std::vector<doc::Paint> paints;
  std::vector<geom::Transform> transforms;
};

// The context's indexes of the message: nodes, children, blobs and
// component properties. The message must outlive the context.
FigContext index_fig_message(const FigValue& message);

// The shared styles' node changes, each with its node mapped as a layer.
base::json::Array map_fig_style_definitions(FigContext& context);

// Never fails; the message must outlive the call. Tests lower the budget
// of bytes that instances copy.
FigMapped map_fig_document(const FigValue& message, std::string_view name,
                           std::uint64_t instance_copy_budget = kFigInstanceCopyBudget,
                           FigPathForm path_form = FigPathForm::Text,
                           FigValueForm value_form = FigValueForm::Json);

}  // namespace sketvane::format
