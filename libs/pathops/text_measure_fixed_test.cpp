#include "pathops/text_measure_fixed.hpp"

#include <gtest/gtest.h>

#include "pathops/auto_layout_test_fixture.hpp"

namespace sketvane::pathops {
namespace {

using testing::LayoutDoc;
using testing::NodeId;

TEST(FixedAdvanceMeasure, AnswersOnlyForTextLayers) {
  LayoutDoc t;
  const TextMeasure m = fixed_advance_measure(10, 20);
  const NodeId r = t.rect(t.page, 10, 10);
  for (NodeId id : {r, NodeId{999}}) {
    EXPECT_EQ(measure_height_for_width(m, t.doc, id, 100), std::nullopt);
    EXPECT_EQ(measure_auto_size(m, t.doc, id), std::nullopt);
    EXPECT_EQ(measure_first_baseline(m, t.doc, id), std::nullopt);
  }
  EXPECT_EQ(measure_auto_size(TextMeasure{}, t.doc, r), std::nullopt);  // empty operations answer nothing
  // So it may say so, and a commit then asks it of texts only.
  EXPECT_TRUE(m.text_layers_only);
}

TEST(FixedAdvanceMeasure, SizesLikeTheRealMeasurerInShape) {
  LayoutDoc t;
  const TextMeasure m = fixed_advance_measure(10.2, 20);
  const NodeId grows = t.text(t.page, "a", doc::TextAutoResize::Height);
  EXPECT_EQ(measure_auto_size(m, t.doc, grows), (TextSize{11, 20}));  // rounded up
  const NodeId empty = t.text(t.page, "", doc::TextAutoResize::WidthAndHeight);
  EXPECT_EQ(measure_auto_size(m, t.doc, empty), (TextSize{1, 20}));  // never below 1
  const NodeId two = t.text(t.page, "abcd\nef", doc::TextAutoResize::Height);
  EXPECT_EQ(measure_height_for_width(m, t.doc, two, 25), 60);  // "ab" "cd" "ef"

  // A fixed box 100 high with one 20-high line centred: 40 above the line.
  const NodeId boxed = t.text(t.page, "a", doc::TextAutoResize::None);
  t.edit(boxed).width = 100;
  t.edit(boxed).height = 100;
  t.edit(boxed).as<doc::NodeKind::Text>()->align_v = doc::TextAlignV::Middle;
  EXPECT_EQ(measure_first_baseline(m, t.doc, boxed), 40 + 16);
}

}  // namespace
}  // namespace sketvane::pathops
