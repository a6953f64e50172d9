/*
 * Checks the field lists built for the effect kinds, both names and order, and then a few of the
 * values. The first test runs a table of effects without bindings, and the second adds bindings
 * for several effect indexes. Each test makes its own document and export state, so loss notes
 * from one cannot reach the other.
 */
#include "format/fig/export/fig_effects.hpp"

#include <gtest/gtest.h>

#include "format/fig/export/fig_export_test_support.hpp"

namespace sketvane::format {
namespace {

using namespace testing;

TEST(FigEffects, FieldsByKindInOrder) {
  // The progressive blur needs the four extra fields, while the default layer blur in the table
  // stops after radius.
  doc::Blur progressive;
  progressive.blur_type = doc::BlurType::Progressive;
  doc::Noise noise;
  noise.size = 3;
  struct Row {
    doc::Effect effect;
    std::vector<std::string> want;
  } rows[] = {
      {doc::Effect{doc::DropShadow{}, false},
       {"visible", "type", "color", "offset", "radius", "spread", "blendMode", "showShadowBehindNode"}},
      {doc::Effect{doc::LayerBlur{}}, {"visible", "type", "radius"}},
      {doc::Effect{doc::BackgroundBlur{progressive}},
       {"visible", "type", "radius", "blurOpType", "startRadius", "startOffset", "endOffset"}},
      {doc::Effect{noise},
       {"visible", "type", "noiseType", "noiseSize", "density", "color", "secondaryColor", "opacity", "blendMode"}},
      {doc::Effect{doc::Texture{}}, {"visible", "type", "noiseSize", "radius", "clipToShape"}},
      {doc::Effect{doc::Glass{}}, {"visible", "type", "radius"}},
  };
  doc::Document d("Doc");
  FigExportState state(d);
  for (const Row& r : rows) {
    const FigValue v = fig_effect_message(state, r.effect, 0, {});
    EXPECT_EQ(field_names(*v.as_object()), r.want) << fig_debug_text(v);
  }
  // The rows are reused by position from here on, so reordering the table changes what these
  // checks look at.
  const FigValue hidden = fig_effect_message(state, rows[0].effect, 0, {});
  EXPECT_EQ(*field(hidden, "visible"), FigValue::boolean(false));
  EXPECT_EQ(enum_of(field(hidden, "type")), "DROP_SHADOW");
  // Noise without a vertical size uses its size on both axes.
  const FigValue n = fig_effect_message(state, rows[3].effect, 0, {});
  EXPECT_EQ(fig_debug_text(*field(n, "noiseSize")), "Object((x, Float(3)), (y, Float(3)))");
  const FigValue glass = fig_effect_message(state, rows[5].effect, 0, {});
  // A default glass has frost 4, which comes out as the radius.
  EXPECT_EQ(float_of(field(glass, "radius")), 4.0f);
  // This is the third glass effect sent through the same state, after the table loop and the call
  // above, yet a single note is expected.
  fig_effect_message(state, rows[5].effect, 1, {});
  EXPECT_EQ(state.notes, (std::vector<std::string>{std::string(kFigGlassNote)}));
}

TEST(FigEffects, BoundFieldsFollowVisibleInTheirOrder) {
  doc::Document d("Doc");
  FigExportState state(d);
  FigFieldBindings bound;
  // Radius is bound before color, but colorVar must come out first. The spread binding belongs to
  // effect 1, so effect 2 must not show it.
  bound[{2, "radius"}] = FigValue::text("r");
  bound[{2, "color"}] = FigValue::text("c");
  bound[{1, "spread"}] = FigValue::text("other effect");
  const FigValue v = fig_effect_message(state, doc::Effect{doc::InnerShadow{}}, 2, bound);
  const auto names = field_names(*v.as_object());
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
            (std::vector<std::string>{"visible", "colorVar", "radiusVar", "type"}));
  EXPECT_EQ(*field(v, "colorVar"), FigValue::text("c"));
}

}  // namespace
}  // namespace sketvane::format
