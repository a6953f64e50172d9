#pragma once
// Which layers of a page a view of it needs: those whose drawn bounds (with
// their effects' reach) meet the view. The page with only those layers (and
// what they cannot be drawn without) draws the same picture of the view, so
// it is the measure a render of a large page is held to, and a check that
// nothing outside the view changes what is drawn.
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "doc/tree/document.hpp"
#include "geom/bounds.hpp"
#include "render/text_services.hpp"

namespace sketvane::render {

struct ViewLayers {
  // Visible layers (under visible ancestors) whose drawn bounds meet the
  // view, in tree order.
  std::vector<doc::NodeId> touching;
  // Those, their ancestors, the masks beside any of them and the pattern
  // sources (with their subtrees and ancestors) their paints name.
  std::unordered_set<doc::NodeId> kept;
};

// The layers of `page` that the view `region` (page coordinates) needs.
ViewLayers view_layers(const doc::Document& document, doc::NodeId page, const geom::Bounds& region,
                       const TextServices* text = nullptr);

// A copy of the document without the page's layers that are not kept.
doc::Document with_only(const doc::Document& document, doc::NodeId page,
                        const std::unordered_set<doc::NodeId>& kept);

}  // namespace sketvane::render
