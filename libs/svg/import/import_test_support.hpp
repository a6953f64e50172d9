#pragma once
// Small helpers of the SVG import tests: import a text into a fresh
// document and find the layers it made.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "svg/import/svg_import.hpp"

namespace sketvane::svg::testing {

inline std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

struct Imported {
  doc::Document document{"Test"};
  SvgImportResult result;
  std::string error;

  const doc::Node& frame() const { return *document.node(result.frame); }
  const doc::Node& child(std::size_t i) const { return *document.node(frame().children.at(i)); }
  const doc::Node& node(doc::NodeId id) const { return *document.node(id); }
  // The layers directly in the frame.
  std::size_t count() const { return frame().children.size(); }
};

inline Imported import_text(std::string_view svg) {
  Imported out;
  auto r = import_svg(out.document, bytes_of(svg), out.document.pages.front(), 0, 0, "Drawing");
  if (r) out.result = std::move(*r);
  else out.error = r.error();
  return out;
}

// A document of the given body inside a 100 × 100 svg element.
inline std::string svg_doc(std::string_view body) {
  return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                     "width=\"100\" height=\"100\">") +
         std::string(body) + "</svg>";
}

}  // namespace sketvane::svg::testing
