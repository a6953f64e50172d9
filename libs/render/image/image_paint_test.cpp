// Image paints through the whole drawing path: golden scenes for the scale
// modes and filters (run by the golden runner), and animated frames by time.
#include <gtest/gtest.h>

#include "doc/tree/document_test_fixture.hpp"
#include "render/golden_support.hpp"
#include "render/image/animation.hpp"
#include "render/image/cache.hpp"
#include "render/image/image_test_support.hpp"
#include "render/render.hpp"

namespace sketvane::render {
namespace {

using doc::NodeType;

// 4 × 2: red, green, blue, white over blue, white, red, green.
testing::Bytes quad_png() {
  // No pixel has a side neighbour of its own colour, so a flip, turn or offset changes the
  // picture.
  return testing::encode_png(4, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255,
                                    0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255});
}

// The bytes move into a shared read-only buffer, so copies of the entry need not duplicate them.
doc::ImageValue entry_of(testing::Bytes bytes) {
  doc::ImageValue v;
  v.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  return v;
}

doc::Paint image_paint(doc::ImagePaint image) {
  doc::Paint p;
  p.kind = std::move(image);
  return p;
}

// A page whose store holds one image, "quad", and to which scenes add rectangles. Call add before
// scene, which hands over the document as it stands.
struct ImageScene {
  doc::testing::TestDoc t;
  ImageScene() { t.doc.images.insert_or_assign("quad", entry_of(quad_png())); }
  // The key replaces whatever image the paint names, so callers set only the other fields; a key
  // absent from the store makes a missing image.
  doc::NodeId add(double x, double y, double w, double h, doc::ImagePaint image, const char* key = "quad") {
    image.image = key;
    const doc::NodeId id = t.add(NodeType::Rectangle, t.page, x, y, w, h);
    // Replacing both lists leaves the image paint as the only thing the rectangle draws.
    t.edit(id).fills = {image_paint(std::move(image))};
    t.edit(id).strokes = {};
    return id;
  }
  testing::Scene scene(geom::Bounds region) {
    testing::Scene s;
    s.document = t.doc;
    s.ids = {t.page};
    s.region = region;
    return s;
  }
};

// The image is twice as wide as it is tall and the first three boxes are square, so each mode has
// to deal with the mismatch in its own way.
SKETVANE_RENDER_SCENE(image_scale_modes) {
  ImageScene s;
  doc::ImagePaint fill;
  s.add(0, 0, 16, 16, fill);
  doc::ImagePaint fit;
  fit.scale_mode = doc::ScaleMode::Fit;
  s.add(20, 0, 16, 16, fit);
  doc::ImagePaint crop;
  crop.scale_mode = doc::ScaleMode::Crop;
  crop.crop = geom::Transform{0.5, 0, 0, 1, 0, 0};  // the left half over the whole box
  s.add(40, 0, 16, 16, crop);
  doc::ImagePaint tile;
  tile.scale_mode = doc::ScaleMode::Tile;
  tile.scale = 2;
  s.add(0, 20, 56, 12, tile);
  // Takes in the three upper boxes, which end at x = 56, and the tiled strip from y = 20 to 32.
  return s.scene({0, 0, 56, 32});
}

SKETVANE_RENDER_SCENE(image_filters_and_turns) {
  ImageScene s;
  doc::ImagePaint grey;
  grey.filters.saturation = -1;
  grey.rotation = 1;
  s.add(0, 0, 16, 32, grey);
  doc::ImagePaint bright;
  bright.filters.exposure = 0.4f;
  bright.filters.contrast = -0.5f;
  bright.filters.temperature = 0.6f;
  bright.filters.shadows = 0.5f;
  s.add(20, 0, 32, 16, bright);
  doc::ImagePaint missing;
  // The store has only "quad", so this paint is skipped and the box adds nothing to the picture.
  s.add(20, 20, 8, 8, missing, "gone");
  return s.scene({0, 0, 52, 32});
}

TEST(ImagePaint, PaintsMissingOrBrokenImagesAreSkipped) {
  // Entries left by other tests would upset the count of 0 checked at the end.
  clear_image_caches();
  doc::testing::TestDoc t;
  // Just the six signature bytes of a GIF: recognisable as one, but with no screen size or frames
  // to decode.
  t.doc.images.insert_or_assign("broken", entry_of({'G', 'I', 'F', '8', '9', 'a'}));
  const doc::NodeId id = t.add(NodeType::Rectangle, t.page, 0, 0, 4, 4);
  doc::ImagePaint broken;
  broken.image = "broken";
  doc::ImagePaint missing;
  missing.image = "missing";
  // The solid blue must still show with two unusable image paints in the same list.
  t.edit(id).fills = {doc::solid_paint(doc::Color{0, 0, 1, 1}), image_paint(broken), image_paint(missing)};
  t.edit(id).strokes = {};
  const doc::NodeId ids[] = {t.page};
  auto picture = render_pixmap(t.doc, ids, {0, 0, 4, 4}, 1, 0);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->at(2, 2)[2], 255);
  // Neither the failed decode nor the missing image may leave a cache entry.
  EXPECT_EQ(image_cache_size(), 0u);
}

TEST(ImagePaint, AnimatedGifShowsTheFrameForTheTime) {
  clear_animation_cache();
  doc::testing::TestDoc t;
  // Red for 0.1 s, green for 0.1 s, blue for 0.05 s.
  t.doc.images.insert_or_assign("gif", entry_of(
      testing::encode_gif(2, 2, {{0, 0, 2, 2, {0, 0, 0, 0}, 10}, {0, 0, 2, 2, {1, 1, 1, 1}, 10}, {0, 0, 2, 2, {2, 2, 2, 2}, 5}})));
  const doc::NodeId id = t.add(NodeType::Rectangle, t.page, 0, 0, 4, 4);
  doc::ImagePaint gif;
  gif.image = "gif";
  t.edit(id).fills = {image_paint(gif)};
  t.edit(id).strokes = {};
  const doc::NodeId ids[] = {t.page};
  // One round lasts 0.25 s. A time on a boundary belongs to the next frame, so 0.2 shows blue, and
  // 0.3 is 0.05 s into the second round, so red again.
  const struct {
    double time;
    int channel;
  } cases[] = {{0, 0}, {0.05, 0}, {0.15, 1}, {0.2, 2}, {0.3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    auto picture = render_pixmap(t.doc, ids, {0, 0, 4, 4}, 1, c.time);
    ASSERT_TRUE(picture.has_value());
    const std::uint8_t* px = picture->at(2, 2);
    // Every frame is one pure palette colour, so exactly one channel is 255 and the other two are
    // 0.
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(px[ch], ch == c.channel ? 255 : 0) << ch;
  }
  // Both caches are emptied so that nothing drawn here carries over to later tests.
  clear_animation_cache();
  clear_image_caches();
}

}  // namespace
}  // namespace sketvane::render
