#pragma once

// What the overlay tests share: a fixed text measure, the shapes of one kind
// that a painter added, and a document opened in an engine on a 1000 × 800
// canvas whose top-left corner shows the page's (0, 0) at zoom 1.

#include <optional>
#include <string>
#include <vector>

#include "doc/tree/document_test_fixture.hpp"
#include "ui/overlays/canvas_context.hpp"

namespace sketvane::ui::testing {

// 6 points per character at 11 points, scaled with the size; as tall as the
// size.
inline Vec2 fixed_measure(std::string_view text, float size, FontFace) {
  std::size_t chars = 0;
  for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
  return {static_cast<float>(chars) * 6.0f * size / 11.0f, size};
}

template <class T>
std::vector<T> all(const ShapeList& list) {
  std::vector<T> out;
  for (const Shape& s : list.shapes()) {
    if (const T* t = std::get_if<T>(&s)) out.push_back(*t);
  }
  return out;
}

inline std::vector<std::string> texts(const ShapeList& list) {
  std::vector<std::string> out;
  for (const TextShape& t : all<TextShape>(list)) out.push_back(t.text);
  return out;
}

struct OverlayScene {
  doc::testing::TestDoc t;
  std::optional<engine::Engine> engine;
  CanvasContext ctx;

  // A fresh engine over a copy of `t.doc`; the view keeps the page's (0, 0)
  // at the canvas's top-left corner at any zoom.
  void open(double zoom = 1) {
    engine.emplace(engine::Engine::from_document(t.doc));
    engine::OpenDoc& tab = *engine->active_tab();
    tab.page = t.page;
    tab.view.zoom = zoom;
    tab.view.view_width = 1000;
    tab.view.view_height = 800;
    tab.view.center_x = 500 / zoom;
    tab.view.center_y = 400 / zoom;
    ctx.engine = &*engine;
    ctx.canvas = {0, 0, 1000, 800};
    ctx.measure = fixed_measure;
  }
  engine::OpenDoc& tab() { return *engine->active_tab(); }
  // The open document for writing.
  doc::Document& document() { return engine->active_tab()->document.make_mut(); }
};

}  // namespace sketvane::ui::testing
