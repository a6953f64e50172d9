#pragma once
// Private to render: the edit rasterize_node makes to its copy of a layer.
#include "doc/tree/node.hpp"

namespace sketvane::render::node_render_detail {

// The layer is no longer a mask. With content_only it loses every effect
// and is drawn at opacity 1 with blend normal; otherwise it loses only its
// background blurs and glass, which read what lies behind it.
void prepare_for_raster(doc::Node& node, bool content_only);

}  // namespace sketvane::render::node_render_detail
