/*
 * Checks the paint messages field by field, along with the loss notes and stored images left in
 * the export state. Small builders make solid, gradient and image paints; the tests pass them to
 * fig_paint_list and read the result through the support helpers. Each document gets a fresh
 * state, because notes and cached hashes are kept from one call to the next.
 */
#include "format/fig/export/fig_paint.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include <memory>

#include "format/fig/export/fig_export_test_support.hpp"
#include "format/fig/export/fig_fields.hpp"
#include "format/image_store.hpp"

namespace sketvane::format {
namespace {

using namespace testing;

doc::Paint solid(doc::Color c, float opacity = 1) { return doc::Paint{doc::SolidPaint{c}, opacity}; }

doc::Paint gradient(doc::GradientKind kind, geom::Point from, geom::Point to, geom::Point width) {
  doc::Gradient g;
  g.kind = kind;
  g.stops = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 0.5f}}};
  g.from = from;
  g.to = to;
  g.width = width;
  return doc::Paint{g};
}

doc::Paint image(std::string key, std::int32_t rotation = 0, double scale = 1) {
  doc::ImagePaint p;
  p.image = std::move(key);
  p.rotation = rotation;
  p.scale = scale;
  return doc::Paint{p};
}

TEST(FigPaint, SolidsPatternsAndTheRunningIndexOfBindings) {
  doc::Document d("Doc");
  FigExportState state(d);
  FigPaintBindings bindings;
  // Index 1 is the solid's place in the input, although it becomes message 0 once the pattern
  // ahead of it is dropped.
  bindings.colors.emplace(std::pair{FigPaintList::Fill, std::size_t{1}}, FigValue::text("bound"));
  const doc::Paint paints[] = {doc::Paint{doc::PatternPaint{}}, solid({0.2f, 0.4f, 0.6f, 0.5f}, 0.8f)};
  const FigValue list = fig_paint_list(state, paints, FigPaintList::Fill, bindings);
  ASSERT_EQ(list.as_array()->size(), 1u);
  const FigValue& p = list.as_array()->front();
  // The order is checked too: the kind fields sit between the blend mode and the opacity.
  EXPECT_EQ(field_names(*p.as_object()),
            (std::vector<std::string>{"visible", "blendMode", "type", "color", "colorVar", "opacity"}));
  EXPECT_EQ(float_of(field(*field(p, "color"), "a")), 1.0f);
  // The colour's alpha of 0.5 has moved into the opacity: 0.8 * 0.5 = 0.4.
  EXPECT_EQ(float_of(field(p, "opacity")), fig_float(0.8f * 0.5));
  EXPECT_EQ(state.notes, std::vector<std::string>{std::string(kFigPatternNote)});
  // The same bindings for strokes find nothing.
  const FigValue strokes = fig_paint_list(state, paints, FigPaintList::Stroke, bindings);
  EXPECT_EQ(field(strokes.as_array()->front(), "colorVar"), nullptr);
}

TEST(FigPaint, GradientTransformsAndTheOneLineNote) {
  struct Row {
    doc::Paint paint;
    geom::Transform want;
    bool note;
  };
  // The handles of the first two rows already match the format's square. In the last row all three
  // points lie on y = x: A = (2, 2) and B = (4, 4) give a determinant of 2 * 4 - 4 * 2 = 0, hence
  // the identity matrix and a note.
  const Row rows[] = {
      {gradient(doc::GradientKind::Linear, {0, 0.5}, {1, 0.5}, {0, 1}), geom::Transform::identity(), false},
      {gradient(doc::GradientKind::Radial, {0.5, 0.5}, {1, 0.5}, {0.5, 1}), geom::Transform::identity(), false},
      // A horizontal gradient over half the box: the square is reached at twice the speed.
      {gradient(doc::GradientKind::Linear, {0, 0.5}, {0.5, 0.5}, {0, 1}), {2, 0, 0, 1, 0, 0}, false},
      {gradient(doc::GradientKind::Angular, {0, 0}, {1, 1}, {2, 2}), geom::Transform::identity(), true},
  };
  for (const Row& row : rows) {
    doc::Document d("Doc");
    FigExportState state(d);
    const FigValue list = fig_paint_list(state, std::span(&row.paint, 1), FigPaintList::Fill, {});
    const FigValue& p = list.as_array()->front();
    // Compared as numbers: -0 is written as 0.
    const FigValue& got = *field(p, "transform");
    const FigValue want = fig_matrix(row.want);
    for (const char* m : {"m00", "m01", "m02", "m10", "m11", "m12"})
      EXPECT_EQ(float_of(field(got, m)), float_of(field(want, m))) << m << " " << fig_debug_text(got);
    EXPECT_EQ(state.notes.size(), row.note ? 1u : 0u);
    EXPECT_EQ(field(p, "stops")->as_array()->size(), 2u);
    EXPECT_EQ(field(p, "stopsVar"), nullptr);
  }
}

TEST(FigPaint, ImagesStoredOncePerContentWithTheirNotes) {
  doc::Document d("Doc");
  const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
  d.images.insert_or_assign("k1", doc::ImageValue{1, 1, bytes});
  // Equal contents in a separate buffer, so that storing one image must come from equal hashes and
  // not from equal pointers.
  d.images.insert_or_assign("k2", doc::ImageValue{1, 1, std::make_shared<const std::vector<std::uint8_t>>(*bytes)});
  // The count of -1 tests the wrap to three quarter turns, and 1e40 is beyond the range of a
  // float.
  doc::Paint filtered = image("k1", -1, 1e40);
  // NaN isn't equal to zero, so it must raise the filters note.
  std::get<doc::ImagePaint>(filtered.kind).filters.exposure = NAN;
  const doc::Paint paints[] = {image("k1", 5), image("k2"), image("missing"), image("missing"), filtered};
  FigExportState state(d);
  const FigArray list = *fig_paint_list(state, paints, FigPaintList::Fill, {}).as_array();
  ASSERT_EQ(list.size(), 5u);
  const std::string hash = image_hash(*bytes).value();
  ASSERT_EQ(state.images.size(), 1u);
  EXPECT_EQ(state.images[0].first, hash);
  EXPECT_EQ(state.images[0].second, bytes);  // shared, not copied
  const FigBytes& h = std::get<FigBytes>(field(*field(list[0], "image"), "hash")->kind);
  EXPECT_EQ(h.size(), 32u);
  // The first two hexadecimal digits form the first byte.
  EXPECT_EQ(h[0], std::stoi(hash.substr(0, 2), nullptr, 16));
  EXPECT_EQ(*field(*field(list[1], "image"), "hash"), FigValue::bytes(h));
  EXPECT_EQ(*field(*field(list[2], "image"), "hash"), FigValue::bytes({}));
  EXPECT_EQ(float_of(field(list[0], "rotation")), 90.0f);
  EXPECT_EQ(float_of(field(list[4], "rotation")), 270.0f);
  // A scale too large for a float is expected to come out as 1e30.
  EXPECT_EQ(float_of(field(list[4], "scale")), 1e30f);
  // Two paints with the missing key give a single note, and the notes stand in the order they were
  // first raised.
  EXPECT_EQ(state.notes, (std::vector<std::string>{std::string(kFigMissingImageNote),
                                                   std::string(kFigImageFiltersNote)}));
}

}  // namespace
}  // namespace sketvane::format
