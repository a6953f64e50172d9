/*
 * Checks the engine's text measurer by comparing its answers with direct calls to the text layout
 * functions, so the expected values follow the fonts in use instead of being fixed numbers. The
 * tests share one builder for a page with a single text layer, and vary its characters, resize
 * mode and vertical alignment. The last test covers how an engine picks its measurer: the built-in
 * one by default, or the one handed in with its services.
 */
#include "engine/core/text_measurer.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "doc/tree/tree.hpp"
#include "engine/core/engine.hpp"
#include "text/layout_text.hpp"
#include "text/shape_paragraphs.hpp"

namespace sketvane::engine {
namespace {

// A document whose page holds one text layer (id 2) 120 by 80.
doc::Document text_document(const std::string& characters, doc::TextAutoResize mode, doc::TextAlignV align) {
  doc::Document d("Doc");
  auto id = doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Text), "T", 0, 0, 120, 80);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns a document.
  EXPECT_TRUE(id.has_value());
  auto* node = d.node_mut(*id).value();
  auto* text = node->as<doc::NodeKind::Text>();
  text->characters = characters;
  text->style.font_size = 16;
  text->auto_resize = mode;
  text->align_v = align;
  return d;
}

TEST(TextMeasurer, AnswersFromTextLayout) {
  auto m = text_measurer();
  // Bottom alignment in a box 80 high pushes the text down, so the offset `laid->second` is above
  // zero and a baseline that left it out would fail below.
  auto d = text_document("measured by the real layout", doc::TextAutoResize::None, doc::TextAlignV::Bottom);
  const doc::Node& node = *d.node(2);
  const auto& text = *node.as<doc::NodeKind::Text>();

  auto at_60 = text::shape_paragraphs(text, 60.0, std::nullopt);
  EXPECT_EQ(m.height_for_width(d, 2, 60), at_60.height);
  // More than one line proves that 60 forces a wrap, so the height compared above is that of
  // wrapped text.
  EXPECT_GT(at_60.lines.size(), 1u);

  auto laid = text::layout_text_node(node);
  EXPECT_EQ(m.first_baseline(d, 2), laid->first->lines[0].baseline + laid->second);
  EXPECT_GT(*m.first_baseline(d, 2), laid->first->lines[0].baseline) << "bottom-aligned in its box";
  EXPECT_TRUE(m.auto_size(d, 2)) << "a fixed box is asked for its natural size too";

  // This mode takes the other path of `auto_size`, which passes on the size from `text_auto_size`
  // without rounding the width.
  auto grow = text_document("grows", doc::TextAutoResize::WidthAndHeight, doc::TextAlignV::Top);
  auto size = m.auto_size(grow, 2);
  ASSERT_TRUE(size);
  auto want = text::text_auto_size(*grow.node(2));
  EXPECT_EQ(size->width, want->width);
  EXPECT_EQ(size->height, want->height);

  EXPECT_FALSE(m.height_for_width(d, 1, 60)) << "a page is not text";
  EXPECT_FALSE(m.auto_size(d, 1)) << "a page is not text";
  EXPECT_FALSE(m.first_baseline(d, 1)) << "a page is not text";
  EXPECT_TRUE(m.text_layers_only) << "it answers nothing of other layers, and says so";
  // Id 99 is in no document here, so this covers a missing node, as opposed to a node of another
  // kind.
  EXPECT_FALSE(m.auto_size(d, 99));
  EXPECT_FALSE(m.first_baseline(d, 99));
}

// Every mode but width-and-height is asked for its natural one-line size,
// whatever width the layer has now, with the width rounded up.
TEST(TextMeasurer, AutoSizeOfOtherModesIsTheNaturalSizeRoundedUp) {
  auto m = text_measurer();
  for (auto mode : {doc::TextAutoResize::Height, doc::TextAutoResize::None, doc::TextAutoResize::Truncate}) {
    auto d = text_document("natural width", mode, doc::TextAlignV::Top);
    doc::TextData natural = *d.node(2)->as<doc::NodeKind::Text>();
    natural.auto_resize = doc::TextAutoResize::WidthAndHeight;
    auto layout = text::layout_text(natural, std::nullopt, std::nullopt);
    // With a whole width the rounding could not be seen: 84 stays 84 with or without it, while
    // 83.4 must become 84.
    ASSERT_NE(layout->width, std::ceil(layout->width)) << "the fixture's width must be fractional";
    auto size = m.auto_size(d, 2);
    ASSERT_TRUE(size) << int(mode);
    EXPECT_EQ(size->width, std::ceil(layout->width)) << int(mode);
    EXPECT_LT(size->width, 120) << "not the layer's own width";
    // The height is compared unrounded, since only the width goes up to whole pixels.
    EXPECT_EQ(size->height, layout->height) << int(mode);
  }
  auto empty = text_document("", doc::TextAutoResize::Height, doc::TextAlignV::Top);
  auto size = m.auto_size(empty, 2);
  ASSERT_TRUE(size);
  EXPECT_GE(size->width, 1) << "never below 1";
  EXPECT_GE(size->height, 1);
}

// A text that sizes its own width is measured for a trial width as one
// that wraps there.
TEST(TextMeasurer, HeightForWidthWrapsAWidthAndHeightText) {
  auto m = text_measurer();
  auto grow = text_document("several words that wrap", doc::TextAutoResize::WidthAndHeight, doc::TextAlignV::Top);
  auto fixed = text_document("several words that wrap", doc::TextAutoResize::Height, doc::TextAlignV::Top);
  auto one_line = m.auto_size(grow, 2);
  ASSERT_TRUE(one_line);
  auto narrow = m.height_for_width(grow, 2, 40);
  ASSERT_TRUE(narrow);
  // Unwrapped text would give a ratio of 1 and two lines about 2, so 1.5 tells them apart without
  // relying on exact line spacing.
  EXPECT_GT(*narrow, one_line->height * 1.5) << "wrapped at 40";
  EXPECT_EQ(narrow, m.height_for_width(fixed, 2, 40));
}

TEST(TextMeasurer, EnginesMeasureWithItUnlessGivenTheirOwn) {
  Engine plain;
  EXPECT_TRUE(plain.services().commit.measure.height_for_width);
  EngineServices own;
  // Only `auto_size` is set, so a `height_for_width` that is still empty afterwards shows that the
  // engine did not fill the gaps.
  own.commit.measure.auto_size = [](const doc::Document&, doc::NodeId) { return std::optional<pathops::TextSize>{}; };
  Engine custom(std::move(own));
  EXPECT_FALSE(custom.services().commit.measure.height_for_width) << "a stand-in is kept as it is";
}

}  // namespace
}  // namespace sketvane::engine
