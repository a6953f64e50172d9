// SVG files through the real program: a drawing with markers converts to a
// document whose layers hold the markers, and a drawing styled by a sheet
// renders to a PNG in the colours the sheet gives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_test_program.hpp"
#include "format/container.hpp"
#include "render/image/decode.hpp"

namespace sketvane::cli {
namespace {

std::string fixture(std::string_view name) { return std::string(SKETVANE_TEST_DATA_DIR) + "/svg/" + std::string(name); }

class SvgProgram : public testing::ScratchTest {};

TEST_F(SvgProgram, MarkersBecomeLayersOfTheConvertedDocument) {
  const auto converted = run({"convert", fixture("marker_basic.svg"), "markers.sketvane"});
  ASSERT_EQ(converted.status, 0) << converted.err;
  const std::string text = testing::read_file(path("markers.sketvane"));
  auto opened = format::read_document_file(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  ASSERT_TRUE(opened.has_value()) << opened.error().text();
  const doc::Document& d = opened->document;
  const doc::Node& page = *d.node(d.pages.front());
  ASSERT_EQ(page.children.size(), 1u);
  const doc::Node& frame = *d.node(page.children.front());
  EXPECT_EQ(frame.name, "marker_basic");
  ASSERT_EQ(frame.children.size(), 1u);
  // The path and its markers: a dot at the start and at the two middle
  // vertices, an arrow at the end.
  const doc::Node& path = *d.node(frame.children.front());
  std::vector<std::string> names;
  for (doc::NodeId id : path.children) names.push_back(d.node(id)->name);
  EXPECT_EQ(names, (std::vector<std::string>{"Vector", "dot", "dot", "dot", "arrow"}));
}

TEST_F(SvgProgram, StyleSheetColoursReachTheRenderedPicture) {
  // Every shape of the fixture is green only when its selector matched.
  const auto exported = run({"export", fixture("css_selectors.svg"), "-o", "css.png"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::string bytes = testing::read_file(path("css.png"));
  auto png = render::decode_straight_rgba(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                                          4096, 64ull << 20);
  ASSERT_TRUE(png.has_value());
  ASSERT_EQ(png->width, 160u);
  ASSERT_EQ(png->height, 100u);
  const std::pair<int, int> centres[] = {{15, 15}, {40, 15}, {65, 15}, {90, 15}, {110, 15}, {140, 15},
                                         {15, 50}, {40, 50}, {65, 50}, {90, 50}, {115, 50}};
  for (const auto& [x, y] : centres) {
    const std::uint8_t* p = &png->rgba[(static_cast<std::size_t>(y) * png->width + x) * 4];
    EXPECT_EQ(p[0], 0) << x << "," << y;
    EXPECT_EQ(p[1], 128) << x << "," << y;
    EXPECT_EQ(p[2], 0) << x << "," << y;
    EXPECT_EQ(p[3], 255) << x << "," << y;
  }
}

}  // namespace
}  // namespace sketvane::cli
