#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/export/layer_picture.hpp"
#include "render/image/decode.hpp"

namespace sketvane::engine {
namespace {

using base::json::Object;
using base::json::Value;

TEST(RasterizeCommand, Table) {
  const auto cases = testing::load_command_cases("engine/rasterize.cases");
  ASSERT_GT(cases.size(), 6u);
  for (const auto& c : cases) testing::run_command_case(c, testing::structure_engine());
}

// The picture behind a new rectangle: its pixel size in the image store.
struct Stored {
  NodeId id = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

Stored rasterize(Engine& e, Value args) {
  auto r = execute_command(e, "object.rasterize", args);
  EXPECT_TRUE(r.has_value()) << r.error().to_string();
  if (!r || r->find("ids")->as_array().size() != 1) return {};
  const NodeId id = r->find("ids")->as_array()[0].as_u64();
  const doc::Document& d = *e.active_tab()->document;
  const auto& paint = std::get<doc::ImagePaint>(d.node(id)->fills[0].kind);
  const auto it = d.images.find(paint.image);
  EXPECT_NE(it, d.images.end());
  if (it == d.images.end()) return {id};
  return {id, it->second.width, it->second.height};
}

// Scale 2 by default; past 64 it is 64, a scale that is not a positive
// normal number is 1, and unreadable text is the default.
TEST(RasterizeCommand, ScaleRules) {
  struct Case {
    const char* label;
    Value scale;
    std::uint32_t side;
  };
  const Case cases[] = {
      {"absent", Value(), 20},
      {"3", Value(3), 30},
      {"100", Value(100), 640},
      {"0", Value(0), 10},
      {"-1", Value(-1), 10},
      {"subnormal", Value::from_f64(1e-310).value(), 10},
      {"abc", Value("abc"), 20},
      {"4px", Value("4px"), 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Engine e = testing::structure_engine();
    Object args{{"ids", Value(base::json::Array{Value(NodeId{7})})}};
    if (!c.scale.is_null()) args.insert("scale", c.scale);
    const Stored s = rasterize(e, Value(std::move(args)));
    EXPECT_EQ(s.width, c.side);
    EXPECT_EQ(s.height, c.side);
  }
}

// The effects go into the pixels, so the rectangle covers the shadowed box
// and takes no effects of its own; the picture is twice as many pixels a side.
TEST(RasterizeCommand, PictureCoversTheShadowedBox) {
  doc::Document d = testing::structure_document();
  doc::Node& r = *d.get_node_mut(9);
  r.cold_mut().effects = {doc::Effect{.kind = doc::DropShadow{{.offset = {0, 4}, .radius = 4, .spread = 0}}}};
  const geom::Bounds shadowed = doc::render_bounds(d, 9).value();
  ASSERT_GT(shadowed.height(), 50);
  Engine e = testing::engine_with(std::move(d));
  const Stored s = rasterize(e, Value(Object{{"ids", Value(base::json::Array{Value(NodeId{9})})}}));
  const doc::Node& rect = *e.active_tab()->document->node(s.id);
  EXPECT_DOUBLE_EQ(rect.width, shadowed.width());
  EXPECT_DOUBLE_EQ(rect.height, shadowed.height());
  EXPECT_DOUBLE_EQ(rect.transform.e, shadowed.x0);
  EXPECT_DOUBLE_EQ(rect.transform.f, shadowed.y0);
  EXPECT_TRUE(rect.cold().effects.empty());
  EXPECT_EQ(s.width, static_cast<std::uint32_t>(std::ceil(2 * shadowed.width() - 1e-6)));
  EXPECT_EQ(s.height, static_cast<std::uint32_t>(std::ceil(2 * shadowed.height() - 1e-6)));
  // The layer is in the pixels: solid in its middle.
  const auto decoded =
      render::decode_image(*e.active_tab()->document->images.begin()->second.bytes, doc::ColorProfile::Srgb);
  ASSERT_TRUE(decoded.has_value());
  const render::PixelBuffer& px = decoded->pixmap;
  EXPECT_EQ(px.at(px.width / 2, px.height / 2)[3], 255);
}

// A turned layer gives an unrotated rectangle over its page box, also inside
// a turned frame, where the rectangle carries the frame's turn undone.
TEST(RasterizeCommand, TurnedLayersGiveUprightPictures) {
  Engine e = testing::structure_engine();
  ASSERT_TRUE(execute_command(e, "transform.rotate",
                              Value(Object{{"ids", Value(base::json::Array{Value(NodeId{2})})},
                                           {"degrees", Value(90)}, {"cx", Value(0)}, {"cy", Value(0)}})));
  ASSERT_TRUE(execute_command(e, "transform.rotate",
                              Value(Object{{"ids", Value(base::json::Array{Value(NodeId{3})})}, {"degrees", Value(45)}})));
  const geom::Bounds box = doc::render_bounds(*e.active_tab()->document, 3).value();
  const Stored s = rasterize(e, Value(Object{{"ids", Value(base::json::Array{Value(NodeId{3})})}}));
  const doc::Document& d = *e.active_tab()->document;
  EXPECT_EQ(d.node(s.id)->parent, NodeId{2});
  const geom::Transform w = doc::world_transform(d, s.id);
  EXPECT_NEAR(w.a, 1, 1e-9);
  EXPECT_NEAR(w.b, 0, 1e-9);
  EXPECT_NEAR(w.c, 0, 1e-9);
  EXPECT_NEAR(w.d, 1, 1e-9);
  EXPECT_NEAR(w.e, box.x0, 1e-9);
  EXPECT_NEAR(w.f, box.y0, 1e-9);
  EXPECT_NEAR(d.node(s.id)->width, 20 * std::sqrt(2.0), 1e-9);
}

// The budget is paid per picture and for the whole command, before any
// pixel is drawn; a refusal names the layer.
TEST(LayerPicture, BudgetCapsOnePictureAndTheCommand) {
  const doc::Document d = testing::structure_document();
  PixelBudget budget{.per_picture = 400, .per_command = 700};
  auto first = layer_png(d, 7, 2, budget, "test.raster");
  ASSERT_TRUE(first.has_value() && first->has_value());
  EXPECT_EQ(budget.used, 400u);
  auto second = layer_png(d, 12, 2, budget, "test.raster");
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().to_string(),
            "invalid parameters for `test.raster`: \"Other\" would take the pictures of this command past 700 pixels "
            "in all; take fewer layers or a smaller scale");
  EXPECT_EQ(budget.used, 400u);
  auto big = layer_png(d, 7, 3, budget, "test.raster");
  ASSERT_FALSE(big.has_value());
  EXPECT_EQ(big.error().to_string(),
            "invalid parameters for `test.raster`: \"Loose\" would need 30 × 30 pixels at this scale; one picture "
            "may have at most 400");
  auto gone = layer_png(d, 99, 2, budget, "test.raster");
  ASSERT_TRUE(gone.has_value());
  EXPECT_FALSE(gone->has_value());
}

}  // namespace
}  // namespace sketvane::engine
