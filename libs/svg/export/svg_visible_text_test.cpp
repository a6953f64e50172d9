// A long text wrapped in a frame that clips it is written only as far as it
// can show: the lines and glyphs written are the first ones of the whole
// text's export, as many as the frame shows, more where a shadow, a stroke
// or a turn of the frame can bring more into view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "svg/export/svg_export_test_support.hpp"

namespace sketvane::svg {
namespace {

using doc::NodeType;
using testing::export_ok;

// The tspan elements of the output, in order.
std::vector<std::string> tspans(const std::string& svg) {
  std::vector<std::string> out;
  for (std::size_t at = svg.find("<tspan"); at != std::string::npos; at = svg.find("<tspan", at + 1))
    out.push_back(svg.substr(at, svg.find("</tspan>", at) - at));
  return out;
}

// The path data of the text's outline: the path filled black.
std::string text_path(const std::string& svg) {
  const std::size_t end = svg.find("\" fill=\"#000000\"");
  if (end == std::string::npos) return {};
  const std::size_t start = svg.rfind(" d=\"", end) + 4;
  return svg.substr(start, end - start);
}

// The sub-paths of path data, each from its move.
std::vector<std::string> subpaths(const std::string& d) {
  std::vector<std::string> out;
  for (std::size_t at = d.find('M'); at != std::string::npos;) {
    const std::size_t next = d.find('M', at + 1);
    out.push_back(d.substr(at, next - at));
    at = next;
  }
  return out;
}

TEST(SvgVisibleText, WrappedLinesAreWrittenAsFarAsTheyCanShow) {
  struct Case {
    const char* name;
    double shadow_up = 0;  // a drop shadow's offset upwards, on the text
    double stroke = 0;     // a stroke's weight on the text
    double turn = 0;       // the frame's rotation, in degrees
    std::size_t fewest = 0;
    std::size_t most = 0;
  };
  // Lines are some 15 units apart: a 100-unit frame shows seven of them.
  const Case cases[] = {
      {.name = "plain", .fewest = 7, .most = 8},
      // Lines up to 300 units below the frame cast their shadows into it.
      {.name = "shadow", .shadow_up = 300, .fewest = 26, .most = 28},
      // The stroke reaches 10 × 4 (the miter limit) past the glyphs.
      {.name = "stroke", .stroke = 10, .fewest = 9, .most = 11},
      // Turned, the frame's box is found through boxes: more, never fewer.
      {.name = "turned", .turn = 30, .fewest = 7, .most = 20},
  };
  std::string words;
  while (words.size() < 3000) words += "lorem ipsum dolor sit amet ";
  for (const Case& c : cases) {
    for (const bool outline : {false, true}) {
      doc::testing::TestDoc t;
      const doc::NodeId frame = t.add(NodeType::Frame, t.page, 0, 0, 100, 100);
      const doc::NodeId id = t.add(NodeType::Text, frame, 0, 0, 100, 4000);
      auto* text = t.edit(id).as<doc::NodeKind::Text>();
      text->characters = words;
      text->auto_resize = doc::TextAutoResize::Height;
      if (c.shadow_up > 0) {
        doc::DropShadow shadow;
        shadow.radius = 0;
        shadow.spread = 0;
        shadow.offset = {0, -c.shadow_up};
        t.edit(id).cold_mut().effects = {doc::Effect{shadow, true}};
      }
      if (c.stroke > 0) {
        t.edit(id).strokes = std::vector<doc::Paint>{doc::solid_paint(testing::rgb(1, 0, 0))};
        t.edit(id).stroke.mut().weight = c.stroke;
      }
      if (c.turn != 0) t.edit(frame).transform = geom::rotate_about(t.get(frame).transform, 50, 50, c.turn);
      SvgExportOptions options;
      options.outline_text = outline;
      const std::string seen = export_ok(t.doc, {frame}, options);
      // The whole text: the frame does not clip, the area holds it all.
      t.edit(frame).clip = false;
      options.region = geom::Bounds{-5000, -5000, 5000, 5000};
      const std::string whole = export_ok(t.doc, {frame}, options);
      if (!outline) {
        const std::vector<std::string> kept = tspans(seen);
        const std::vector<std::string> all = tspans(whole);
        EXPECT_GT(all.size(), 150u) << c.name;
        EXPECT_GE(kept.size(), c.fewest) << c.name;
        EXPECT_LE(kept.size(), c.most) << c.name;
        ASSERT_LE(kept.size(), all.size()) << c.name;
        EXPECT_EQ(kept, std::vector<std::string>(all.begin(), all.begin() + kept.size())) << c.name;
        continue;
      }
      // Glyph after glyph, line after line: what is written is the whole
      // outline with glyphs left out (the last line may keep only its tall
      // glyphs), and a small part of it.
      const std::vector<std::string> kept = subpaths(text_path(seen));
      const std::vector<std::string> all = subpaths(text_path(whole));
      std::size_t at = 0;
      for (const std::string& piece : kept) {
        while (at < all.size() && all[at] != piece) ++at;
        ASSERT_LT(at, all.size()) << c.name << ": " << piece;
        ++at;
      }
      EXPECT_GE(kept.size(), c.fewest * 15) << c.name;
      EXPECT_LT(kept.size() * 5, all.size()) << c.name;
    }
  }
}

// A long text that masks a rectangle by its outline: the clip path it
// becomes holds the glyphs that show in the frame, the first ones of the
// whole outline.
TEST(SvgVisibleText, ATextMaskKeepsWhatShows) {
  std::string words;
  while (words.size() < 3000) words += "lorem ipsum dolor sit amet ";
  std::vector<std::string> clips;
  for (const bool clip : {true, false}) {
    doc::testing::TestDoc t;
    const doc::NodeId frame = t.add(NodeType::Frame, t.page, 0, 0, 100, 100);
    t.edit(frame).clip = clip;
    const doc::NodeId mask = t.add(NodeType::Text, frame, 0, 0, 100, 4000);
    auto* text = t.edit(mask).as<doc::NodeKind::Text>();
    text->characters = words;
    text->auto_resize = doc::TextAutoResize::Height;
    t.edit(mask).is_mask = true;
    t.edit(mask).mask_type = doc::MaskType::Vector;
    testing::add_filled(t, NodeType::Rectangle, frame, 0, 0, 100, 4000, testing::rgb(1, 0, 0));
    SvgExportOptions options;
    if (!clip) options.region = geom::Bounds{-5000, -5000, 5000, 5000};
    const std::string svg = export_ok(t.doc, {frame}, options);
    // The mask's clip path: the longest (the frame's own is its box).
    std::string longest;
    for (std::size_t at = svg.find("<clipPath"); at != std::string::npos; at = svg.find("<clipPath", at + 1)) {
      const std::size_t d = svg.find(" d=\"", at) + 4;
      const std::string path = svg.substr(d, svg.find('"', d) - d);
      if (path.size() > longest.size()) longest = path;
    }
    clips.push_back(longest);
  }
  EXPECT_GT(clips[0].size(), 1000u);
  EXPECT_LT(clips[0].size() * 5, clips[1].size());
  EXPECT_TRUE(clips[1].starts_with(clips[0].substr(0, 1000)));
}

}  // namespace
}  // namespace sketvane::svg
