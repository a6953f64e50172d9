/*
 * Cuts a vector edit session back to what the document still holds, and maps vector tools to names
 * and back through one table. prune_vector_session first decides whether the session can go on,
 * then has prune_vector_selection trim the active layer, and last trims the other edited layers.
 * Indices are only checked against the network's current sizes, never renumbered.
 */
#include "engine/core/vector_session.hpp"

#include <algorithm>
#include <array>

namespace sketvane::engine {

namespace {

// The position of a name is the value of its VectorTool, cast in both directions below, so the
// order here must follow the enumerators.
constexpr std::array<std::string_view, 8> kVectorToolNames{"move", "pen",    "bend",  "paint",
                                                           "lasso", "cut", "eraser", "width"};

// The page above the layer, walking at most 10,000 parents.
std::optional<NodeId> page_above(const doc::Document& document, NodeId id) {
  const doc::Node* n = document.node(id);
  // The cap also ends the walk if parent links form a loop. Only parents are tested, so a page's
  // own id does not yield that page.
  for (int steps = 0; n && n->parent && steps < 10'000; ++steps) {
    const doc::Node* parent = document.node(*n->parent);
    if (!parent) return std::nullopt;
    if (parent->is(doc::NodeType::Page)) return parent->id;
    n = parent;
  }
  return std::nullopt;
}

bool equal_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// With n = 4, the list {0, 3, 5} becomes {0, 3}.
void keep_below(std::vector<std::uint64_t>& list, std::size_t n) {
  std::erase_if(list, [n](std::uint64_t i) { return i >= n; });
}

}  // namespace

// The pointer leads into the document's own node, so it must not be kept across changes to the
// document.
const doc::VectorNetwork* vector_network_of(const doc::Document& document, NodeId id) {
  const doc::Node* n = document.node(id);
  const auto* v = n ? n->as<doc::NodeKind::Vector>() : nullptr;
  return v ? &v->network : nullptr;
}

std::string_view vector_tool_name(VectorTool tool) { return kVectorToolNames[static_cast<std::size_t>(tool)]; }

std::optional<VectorTool> vector_edit_tool_by_name(std::string_view name) {
  for (std::size_t i = 0; i < kVectorToolNames.size(); ++i)
    if (equal_ascii_nocase(name, kVectorToolNames[i])) return static_cast<VectorTool>(i);
  return std::nullopt;
}

void prune_vector_selection(VectorEditSession& session, const doc::VectorNetwork& network) {
  const std::size_t n = network.vertices.size();
  const std::size_t m = network.segments.size();
  keep_below(session.vertices, n);
  keep_below(session.segments, m);
  std::erase_if(session.handles, [m](const HandleRef& h) { return h.first >= m; });
  if (session.anchor && *session.anchor >= n) {
    session.anchor.reset();
    session.pen_handle.reset();
  }
  // Counts cannot tell whether regions still apply: moving a vertex leaves them equal while the
  // outline changes. The hash is computed only when there is a region or a hover to check.
  if ((session.region_hover || !session.regions.empty()) && network.hash() != session.region_hash) {
    session.regions.clear();
    session.region_vertices.clear();
    session.region_hover.reset();
  }
  if (session.regions.empty()) {
    session.region_vertices.clear();
    return;
  }
  // Relies on the selected vertices having been trimmed above, so points past the end of the
  // network go here too.
  std::erase_if(session.region_vertices, [&](std::uint64_t v) {
    return std::find(session.vertices.begin(), session.vertices.end(), v) == session.vertices.end();
  });
}

bool prune_vector_session(VectorEditSession& session, const doc::Document& document, std::optional<NodeId> page) {
  const doc::VectorNetwork* network = vector_network_of(document, session.id);
  const std::optional<NodeId> on = page_above(document, session.id);
  // `!on` is tested by itself because a layer under no page would otherwise compare equal to a
  // `page` of none. On false the session has not been touched, and the caller has to drop it.
  if (!network || !on || on != page) return false;
  prune_vector_selection(session, *network);
  // These layers are not tested for their page, unlike the active one. A layer left with no
  // indices stays in the list.
  std::erase_if(session.others, [&](EditedLayer& layer) {
    const doc::VectorNetwork* other = vector_network_of(document, layer.id);
    if (!other) return true;
    keep_below(layer.vertices, other->vertices.size());
    keep_below(layer.segments, other->segments.size());
    return false;
  });
  return true;
}

}  // namespace sketvane::engine
