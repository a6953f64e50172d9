#pragma once

// The frames and sections marked for handoff, page by page: dev mode's
// "ready for dev" list, the steps of its focus view and the answer of
// "inspect.readyForDev".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/json/review_json.hpp"

namespace sketvane::engine {

// One listed layer: its name, id, page and status (never none).
using DevStatusItem = ReadyForDevItem;

// Which statuses a list takes; `Any` takes every status but none.
enum class DevStatusFilter : std::uint8_t { ReadyForDev, Completed, Any };

// The most items one list holds, and the most layers it visits in all.
inline constexpr std::size_t kDevStatusItemLimit = 500;
inline constexpr std::size_t kDevStatusLayerLimit = 200'000;

// The layers whose status the filter takes, the pages in document order
// (only `page` when given; a page the document lacks gives nothing), each
// walked depth first in layer order from the page itself, hidden layers
// included. The walk stops with what it has at kDevStatusItemLimit items or
// kDevStatusLayerLimit layers visited.
std::vector<DevStatusItem> nodes_by_dev_status(const doc::Document& document, DevStatusFilter filter,
                                               std::optional<NodeId> page = std::nullopt);

}  // namespace sketvane::engine
