// Image elements: raster data becomes a Rectangle with an image paint (the
// bytes stay encoded in the image store); an SVG document embedded as an
// image is walked into a Group like the main drawing.

#include <cmath>

#include "svg/import/svg_import_p.hpp"

namespace sketvane::svg {

void import_svg_image(SvgImportContext& ctx, const SvgImage& image, std::string_view name_source, doc::NodeId parent,
                      const geom::Transform& t, int depth) {
  if (!image.visible) return;
  const geom::Transform M = affine_mul(t, image.abs_transform);
  if (!M.is_finite()) return;
  const std::string name = svg_layer_name(name_source, "Image");

  if (const auto* raster = std::get_if<SvgRasterData>(&image.data)) {
    const double l0 = std::hypot(M.a, M.b), l1 = std::hypot(M.c, M.d);
    geom::Transform layer_t = M;
    double w = image.view_width, h = image.view_height;
    if (l0 > 1e-9 && l1 > 1e-9 && std::abs(M.a * M.c + M.b * M.d) <= 1e-6 * l0 * l1) {
      layer_t = {M.a / l0, M.b / l0, M.c / l1, M.d / l1, M.e, M.f};
      w *= l0;
      h *= l1;
    }
    const auto key = store_svg_image(ctx.document, raster->bytes, image.view_width, image.view_height);
    if (!key) return;
    auto layer = make_import_node(ctx.document, doc::NodeKind::of_type(doc::NodeType::Rectangle), name, w, h);
    if (!layer) return;
    layer->transform = layer_t;
    doc::Paint paint;
    paint.kind = doc::ImagePaint{.image = *key};
    layer->fills = std::vector<doc::Paint>{paint};
    (void)add_svg_layer(ctx, std::move(*layer), parent);
    return;
  }
  const auto& tree = std::get<std::shared_ptr<const SvgTree>>(image.data);
  if (!tree) return;
  auto group = create_svg_group_layer(ctx, parent, name, name_source.empty());
  if (!group) return;
  import_svg_group(ctx, tree->root, *group, M, depth + 1);
  finish_svg_group(ctx, *group);
}

}  // namespace sketvane::svg
