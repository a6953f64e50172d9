#pragma once

#include <array>
#include <cstdint>

#include "base/cow.hpp"
#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/errors.hpp"
#include "doc/tree/node_id.hpp"
#include "geom/point.hpp"

namespace sketvane::engine {

// The drag handles of an ellipse's arc.
enum class ArcHandle : std::uint8_t { Sweep, Start, Ratio };

using doc::CommandError;
using doc::NodeId;
namespace json = base::json;

// A shared document: copies share it, and writing through `make_mut` copies
// it first when anyone else still holds it. Whether a command changed a
// document is told by the identity of its handle (`same_record`).
using DocHandle = base::Cow<doc::Document>;

using TabId = std::uint64_t;
using SessionId = std::uint64_t;

class Engine;

// A frame's name label as the canvas drew it in its last frame: the layer
// it names and its four corners on the page, in drawing order around it.
struct NameLabel {
  NodeId id = 0;
  std::array<geom::Point, 4> corners{};
};

}  // namespace sketvane::engine
