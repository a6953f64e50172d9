#pragma once
// What the SVG export's tests share: small documents, an export that must
// succeed and parse back as XML, and counting in the output text.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <string>
#include <vector>

#include "doc/paint/paint.hpp"
#include "doc/tree/document_test_fixture.hpp"
#include "doc/tree/node.hpp"
#include "svg/export/svg_export.hpp"

namespace sketvane::svg::testing {

// Built-in fonts only, so that text lays out the same on every machine.
inline const bool kPinnedFonts = [] {
  setenv("SKETVANE_NO_SYSTEM_FONTS", "1", 1);
  return true;
}();

inline doc::Color rgb(float r, float g, float b, float a = 1) { return {r, g, b, a}; }

inline ::testing::AssertionResult well_formed(const std::string& text) {
  // pugixml accepts control characters that XML 1.0 forbids.
  for (char ch : text) {
    if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\n' && ch != '\r') {
      return ::testing::AssertionFailure() << "control character " << int(ch) << " in the output";
    }
  }
  pugi::xml_document xml;
  const pugi::xml_parse_result r = xml.load_buffer(text.data(), text.size(), pugi::parse_default);
  if (!r) return ::testing::AssertionFailure() << r.description() << " at " << r.offset << " in " << text;
  if (std::string(xml.document_element().name()) != "svg") return ::testing::AssertionFailure() << "root is not svg";
  return ::testing::AssertionSuccess();
}

// The export's text; the test fails when it fails or is not well-formed.
inline std::string export_ok(const doc::Document& d, const std::vector<doc::NodeId>& ids,
                             const SvgExportOptions& o = {}) {
  auto r = export_svg(d, ids, o);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().fmt());
  if (!r) return {};
  EXPECT_TRUE(well_formed(*r));
  return *r;
}

inline std::size_t count(const std::string& hay, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

// The text between the root's start tag and its end (or the defs).
inline std::string body_of(const std::string& svg) {
  const std::size_t start = svg.find('>') + 1;
  std::size_t end = svg.find("<defs>");
  if (end == std::string::npos) end = svg.rfind("</svg>");
  return svg.substr(start, end - start);
}

inline std::string defs_of(const std::string& svg) {
  const std::size_t start = svg.find("<defs>");
  if (start == std::string::npos) return {};
  return svg.substr(start + 6, svg.rfind("</defs>") - start - 6);
}

// A layer with a single solid fill and nothing else painted.
inline doc::NodeId add_filled(doc::testing::TestDoc& t, doc::NodeType type, doc::NodeId parent, double x, double y,
                              double w, double h, doc::Color color) {
  const doc::NodeId id = t.add(type, parent, x, y, w, h);
  doc::Node& n = t.edit(id);
  n.fills = std::vector<doc::Paint>{doc::solid_paint(color)};
  n.strokes = std::vector<doc::Paint>{};
  return id;
}

}  // namespace sketvane::svg::testing
