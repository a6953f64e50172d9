#pragma once

// Selection routines that several commands share: selecting given layers
// (bringing their page forward), stepping to a sibling, and the marquee's
// scope and hits.

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "geom/bounds.hpp"
#include "geom/point.hpp"

namespace sketvane::engine {

class Engine;
class LayerBoxIndex;
struct OpenDoc;

// Selects the layers, in the given order, after switching the tab to the
// page of the first one. Fails, changing nothing, without a tab, when a
// layer is missing, or when the first layer lies on a page outside the
// document's page list (a library component's page).
[[nodiscard]] std::expected<void, CommandError> select_nodes(Engine& engine, std::span<const NodeId> ids);

// Replaces the selection by the sibling of its last layer `step` places
// back in the stacking order (+1: one further back, -1: one to the front),
// wrapping at both ends; with nothing selected, the page's front-most layer.
// Errors name `command`. Answers {"selection": [...]}.
[[nodiscard]] std::expected<base::json::Value, CommandError> select_sibling(Engine& engine,
                                                                            std::string_view command,
                                                                            int step);

// The innermost visible, unlocked frame-like container (frame, section,
// component, component set; never an instance) under a page point in the
// subtree of `id`, front-most children first. A container cuts off what lies
// outside it; layers in `skip` are passed over with their content. Content
// inside an instance is closed: nothing in it is a result. An index of `id`
// that describes the document passes over the children that cannot hold
// the point.
std::optional<NodeId> node_at_point(const doc::Document& document, NodeId id, geom::Point point,
                                    std::span<const NodeId> skip, std::size_t depth, bool inside_instance,
                                    const LayerBoxIndex* index = nullptr);

// The front-most top-level layer of the page under whose subtree
// node_at_point finds a container at the point, with that container. An
// index of the page that describes the document passes over the layers
// that cannot hold the point.
std::optional<std::pair<NodeId, NodeId>> container_under_top(const doc::Document& document, NodeId page,
                                                             geom::Point at,
                                                             const LayerBoxIndex* page_index = nullptr);

// The container a marquee started at `start` works in: the tab's dev-mode
// focus when it lies on the current page; else the top-level layer of the
// current page whose own area holds the point; none means the page. The
// page's index serves as in container_under_top.
[[nodiscard]] std::expected<std::optional<NodeId>, CommandError> marquee_scope_at(
    const Engine& engine, geom::Point start, const LayerBoxIndex* page_index = nullptr);

// The selection a marquee gives: the layers it hits in the scope (or, deep,
// the deepest layers it touches on the page), toggled against `previous`.
// Frame-like layers hit by a plain marquee on the page count only when the
// box holds them wholly. An index of the container searched first (the
// scope, or the page when deep or without a scope) that describes the
// document passes over the children whose boxes miss the marquee.
[[nodiscard]] std::expected<std::vector<NodeId>, CommandError> marquee_select(
    const Engine& engine, const geom::Bounds& box, std::optional<NodeId> scope, bool deep,
    std::span<const NodeId> previous, const LayerBoxIndex* index = nullptr);

// The tab's dev-mode focus when it lies on the tab's current page.
std::optional<NodeId> focus_on_page(const OpenDoc& tab);

// {"selection": [ids]}.
base::json::Value selection_result(std::span<const NodeId> ids);

}  // namespace sketvane::engine
