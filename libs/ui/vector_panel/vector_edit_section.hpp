#pragma once

// The Design tab's section in vector edit mode: with the width tool the
// selected width point of the edited layer's stroke, with any other tool
// the touched points (the selected vertices and both ends of every
// selected segment) with their position, box, corner radius, mirroring,
// end cap and join. It reads the document and a copy of the session; every
// change is a "vector.edit.*" command.

#include <cstdint>
#include <optional>
#include <span>

#include "doc/tree/document.hpp"
#include "engine/core/tab_state.hpp"

namespace sketvane::ui {

class EditorApp;

// The touched points' shared settings; none (or the mixed byte) when they
// differ or a vertex index is past the end of the list.
struct TouchedPointValues {
  std::size_t count = 0;
  std::optional<double> radius;
  std::optional<doc::HandleMirror> mirroring;
  std::uint8_t cap = 0;   // a `StrokeCap`, the layer's or mixed
  std::uint8_t join = 0;  // a `StrokeJoin`, the layer's or mixed
};
TouchedPointValues touched_point_values(const doc::VectorNetwork& network, std::span<const std::uint64_t> touched);

void vector_edit_section(EditorApp& app, const doc::Document& document, const engine::VectorEditSession& session);

}  // namespace sketvane::ui
