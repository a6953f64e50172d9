#pragma once

// The last steps of one layer's mapping: export settings, the section
// flag, scrolling, overlay settings and the bound variables.

#include "base/json/value.hpp"
#include "format/fig/map/fig_context.hpp"
#include "format/fig/map/fig_readers.hpp"

namespace sketvane::format {

// One export setting as {"format", "suffix", "constraint": {"type",
// "value"}}; every input gives one.
base::json::Value map_fig_export_setting(const FigValue& setting);

void map_fig_node_end(FigContext& context, base::json::Object& layer, FigStack stack);

}  // namespace sketvane::format
