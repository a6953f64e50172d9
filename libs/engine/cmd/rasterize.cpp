// Rasterising layers: each target is replaced by an unrotated rectangle over
// its visual bounds, filled with a picture of it kept in the document's
// image store. The look, effects and opacity of the layer live in the
// pixels from then on.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/structure_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/export/layer_picture.hpp"
#include "engine/support/structure_helpers.hpp"
#include "format/image_store.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine::structure_cmd {

namespace {

constexpr std::string_view kRasterize = "object.rasterize";

// Puts a rectangle showing the picture where the target was in its parent's
// stack, then removes the target with its subtree. Answers the new id.
std::expected<NodeId, CommandError> replace_with_picture(doc::Document& d, NodeId target, LayerPicture picture) {
  const doc::Node& n = *d.node(target);
  if (!n.parent) return std::unexpected(CommandError::invalid_params(kRasterize, "page"));
  const NodeId parent = *n.parent;
  const std::optional<std::size_t> index = doc::child_index(d, target);
  const std::optional<std::size_t> position = index ? std::optional(*index + 1) : std::nullopt;
  const geom::Transform to_page = doc::world_transform(d, parent);
  // A parent squashed flat has no inverse: the rectangle could not be
  // placed on the page where the layer was.
  if (!geom::is_invertible(to_page))
    return std::unexpected(CommandError::failed("\"" + n.name + "\" lies in a layer squashed flat; it can't be "
                                                "replaced by a picture there"));
  const geom::Bounds b = picture.bounds;
  auto added = format::add_image(d, std::move(picture.png));
  if (!added) return std::unexpected(CommandError::failed(added.error().text()));
  auto id = d.new_node_id();
  if (!id) return std::unexpected(doc::command_error_from(id.error()));
  doc::Node rect = new_node(*id, doc::NodeKind::of_type(doc::NodeType::Rectangle), n.name, b.width(), b.height());
  rect.transform = geom::affine_mul(geom::affine_inverse(to_page), geom::Transform{1, 0, 0, 1, b.x0, b.y0});
  if (!rect.transform.is_finite())
    return std::unexpected(CommandError::failed("\"" + n.name + "\" lies too far out to be replaced by a picture"));
  rect.fills = {doc::Paint{.kind = doc::ImagePaint{.image = added->hash}}};
  if (auto inserted = doc::insert_node(d, std::move(rect), parent, position); !inserted)
    return std::unexpected(doc::command_error_from(inserted.error()));
  if (auto removed = doc::remove_node(d, target); !removed)
    return std::unexpected(doc::command_error_from(removed.error()));
  return *id;
}

}  // namespace

CommandResult rasterize_layers(Engine& engine, const Value& args) {
  auto targets = target_ids(kRasterize, engine, args);
  if (!targets) return std::unexpected(targets.error());
  const double scale = arg_number_or(args, "scale", 2);
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;
  PixelBudget budget;
  std::vector<NodeId> made;
  for (NodeId target : *targets) {
    // A page has no place to take a picture; say so before drawing it.
    const doc::Node* n = d.node(target);
    if (n && !n->parent && doc::render_bounds(d, target))
      return std::unexpected(CommandError::invalid_params(kRasterize, "page"));
    // A target inside one rasterised before it is gone by now and has no
    // bounds, so it is passed over like any layer that can't be measured.
    auto picture = layer_png(d, target, scale, budget, kRasterize);
    if (!picture) return std::unexpected(picture.error());
    if (!*picture) continue;
    auto id = replace_with_picture(d, target, std::move(**picture));
    if (!id) return std::unexpected(id.error());
    made.push_back(*id);
  }
  set_selection(engine, made);
  return Value(base::json::Object{{"ids", id_list_value(made)}});
}

}  // namespace sketvane::engine::structure_cmd
