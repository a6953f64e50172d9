// Every small picture the editor shows of a layer (the Compare changes
// pictures, the branch review's, the component playground's preview, the
// assets' tiles and the Export section's preview) against the canvas's own
// picture of the same layer: a button whose label is its only dark ink, so
// a picture drawn without the canvas's text shows no label.

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "doc/tree/geometry.hpp"
#include "engine/codegen/playground.hpp"
#include "engine/devmode/dev_compare.hpp"
#include "render/node_render.hpp"
#include "ui/assets_panel/asset_thumbnails.hpp"
#include "ui/branch_ui/review_pictures.hpp"
#include "ui/dev_mode/compare_pictures.hpp"
#include "ui/dev_mode/dev_mode_test_support.hpp"
#include "ui/dev_mode/playground.hpp"
#include "ui/export_panel/layer_thumbnail.hpp"
#include "ui/render_worker.hpp"

namespace sketvane::ui {
namespace {

using dev_mode::testing::InspectFixture;

// Textures that keep the pictures they are given.
struct KeptTextures : ThumbnailTextures {
  std::shared_ptr<std::vector<ColorImage>> images = std::make_shared<std::vector<ColorImage>>();
  std::uint64_t create(const ColorImage& image) override {
    images->push_back(image);
    return images->size();
  }
  void destroy(std::uint64_t) override {}
};

// The canvas's picture of the layer: the editor's scene renderer over the
// layer's render bounds at `zoom`.
std::optional<ColorImage> canvas_picture(std::shared_ptr<const doc::Document> document, doc::NodeId layer, double zoom,
                                         std::uint32_t width, std::uint32_t height) {
  const std::optional<geom::Bounds> bounds = render::node_render_bounds(*document, layer);
  if (!bounds) return std::nullopt;
  doc::NodeId page = layer;
  for (int i = 0; i < 100; ++i) {
    const doc::Node* node = document->node(page);
    if (!node || !node->parent) return std::nullopt;
    page = *node->parent;
    const doc::Node* up = document->node(page);
    if (up && up->is(doc::NodeType::Page)) break;
  }
  RenderRequest request;
  request.document = std::move(document);
  request.page = page;
  request.viewport = {bounds->x0, bounds->y0, zoom, width, height};
  std::optional<RenderResult> result = make_scene_renderer()(request);
  if (!result) return std::nullopt;
  // The canvas snaps its viewport to whole pixels and grows it by one pixel
  // each way: the layer's area is cut out of what it drew.
  const ColorImage& drawn = result->image;
  const long dx = std::lround((bounds->x0 - result->viewport.x) * zoom);
  const long dy = std::lround((bounds->y0 - result->viewport.y) * zoom);
  if (dx < 0 || dy < 0 || dx + width > drawn.width || dy + height > drawn.height) return std::nullopt;
  ColorImage out{width, height, {}};
  for (std::uint32_t y = 0; y < height; ++y) {
    const auto row = drawn.rgba.begin() + ((std::size_t(dy) + y) * drawn.width + std::size_t(dx)) * 4;
    out.rgba.insert(out.rgba.end(), row, row + std::ptrdiff_t(width) * 4);
  }
  return out;
}

// Pixels whose red, green and blue are all below 100: the label's ink.
std::size_t dark_pixels(const ColorImage& image) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4)
    if (image.rgba[i + 3] > 200 && image.rgba[i] < 100 && image.rgba[i + 1] < 100 && image.rgba[i + 2] < 100) ++n;
  return n;
}

// Pixels where some channel differs by more than `tolerance`.
std::size_t differing_pixels(const ColorImage& a, const ColorImage& b, int tolerance) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
    for (std::size_t c = 0; c < 4; ++c) {
      if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > tolerance) {
        ++n;
        break;
      }
    }
  }
  return n;
}

struct LayerPictures : InspectFixture {
  doc::NodeId button = 0;
  std::shared_ptr<std::vector<ColorImage>> kept;
  void SetUp() override {
    InspectFixture::SetUp();
    auto textures = std::make_shared<KeptTextures>();
    kept = textures->images;
    app->ui.dev_mode.textures = std::move(textures);
    button = make("component", 0, 0, 100, 40, "Button", R"(,"props":{"fills":["#FFFFFF"]})");
    exec("text.create", "{\"text\":\"Go\",\"x\":30,\"y\":8,\"width\":50,\"parent\":" + std::to_string(button) +
                            R"(,"props":{"fontSize":20,"fills":["#000000"]}})");
  }
  std::shared_ptr<const doc::Document> shared() const { return app->engine.active_tab()->document.shared(); }
};

TEST_F(LayerPictures, EveryPictureOfALayerShowsItsTextAsTheCanvasDoes) {
  struct Site {
    const char* name;
    // The picture the site shows, and the document and layer it shows.
    std::function<std::optional<ColorImage>(LayerPictures&)> picture;
    std::function<std::pair<std::shared_ptr<const doc::Document>, doc::NodeId>(LayerPictures&)> shown;
  };
  auto same = [](LayerPictures& t) { return std::pair{t.shared(), t.button}; };
  const Site sites[] = {
      {"compare changes",
       [](LayerPictures& t) -> std::optional<ColorImage> {
         dev_mode::ComparePicturesJob job{.generation = 1, .document = t.shared(), .layer = t.button, .compare = {}};
         std::optional<dev_mode::ComparePicture> now = dev_mode::compare_pictures(job).now;
         if (!now) return std::nullopt;
         return now->image;
       },
       same},
      {"branch review",
       [](LayerPictures& t) -> std::optional<ColorImage> {
         std::optional<PictureImage> p = frame_picture(t.document(), t.button, {}, {});
         if (!p) return std::nullopt;
         return p->image;
       },
       same},
      {"playground preview",
       [](LayerPictures& t) -> std::optional<ColorImage> {
         t.kept->clear();
         t.show([&t] { (void)dev_mode::playground_section(*t.app, t.app->engine.active_tab()->document, t.button, 2); });
         if (t.kept->empty()) return std::nullopt;
         return t.kept->back();
       },
       [](LayerPictures& t) {
         auto preview = engine::playground_preview(t.document(), t.button, base::json::Value(base::json::Object{}));
         EXPECT_TRUE(preview.has_value());
         if (!preview) return std::pair<std::shared_ptr<const doc::Document>, doc::NodeId>{};
         const doc::NodeId instance = preview->instance;
         return std::pair{std::make_shared<const doc::Document>(std::move(preview->document)), instance};
       }},
      {"assets tile", [](LayerPictures& t) { return component_thumbnail(t.document(), t.button, 240); }, same},
      {"export preview", [](LayerPictures& t) { return export_panel::layer_thumbnail(t.document(), t.button, 240); },
       same},
  };
  for (const Site& site : sites) {
    SCOPED_TRACE(site.name);
    const std::optional<ColorImage> picture = site.picture(*this);
    ASSERT_TRUE(picture.has_value());
    // 100 × 40 at every site's size is drawn at twice its size.
    ASSERT_EQ(picture->width, 200u);
    ASSERT_EQ(picture->height, 80u);
    const auto [document, layer] = site.shown(*this);
    ASSERT_TRUE(document);
    const std::optional<ColorImage> canvas = canvas_picture(document, layer, 2.0, 200, 80);
    ASSERT_TRUE(canvas.has_value());
    const std::size_t ink = dark_pixels(*canvas);
    ASSERT_GT(ink, 100u) << "the canvas shows the label";
    EXPECT_GE(dark_pixels(*picture), ink * 9 / 10) << "the picture shows the label";
    // The two renderers place the same glyphs on the same pixels; a few
    // edge pixels may round their coverage differently.
    EXPECT_LE(differing_pixels(*picture, *canvas, 24), 80u);
  }
}

}  // namespace
}  // namespace sketvane::ui
