// The walk over the reader's groups: group, clip-path and mask layers, the
// layer naming rule, the limits on depth and layer count, and the clean-up
// that removes or unwraps the wrapper groups the walk made.

#include <cmath>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "svg/import/svg_import_p.hpp"

namespace sketvane::svg {
namespace {

using geom::Transform;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Lets finish_svg_group tell whether a group and its child can share one blend field: if neither
// mode is plain, folding them together would lose one.
bool is_plain_blend(doc::BlendMode b) { return b == doc::BlendMode::PassThrough || b == doc::BlendMode::Normal; }

// Whether a group inside draws past the bounds of its content: shadows and
// blurs do. Very deep trees are taken as doing so.
bool holds_filters(const SvgGroup& g, int depth) {
  // True is the cautious answer: clip_covers_group then keeps the clip, which costs a mask layer
  // but doesn't change the drawing.
  if (depth > kMaxSvgGroupDepth) return true;
  for (const SvgNode& child : g.children)
    if (const auto* sub = std::get_if<SvgGroup>(&child.value))
      if (!sub->filters.empty() || holds_filters(*sub, depth + 1)) return true;
  return false;
}

// Whether a clip path is a plain axis-aligned rectangle that covers all of
// the group: such a clip clips nothing and needs no mask layer. The
// group's bounds are those of its content, so a group that holds filtered
// groups keeps its clip.
bool clip_covers_group(const SvgGroup& g, const Transform& t, const Transform& tg) {
  const SvgClipPath& clip = *g.clip_path;
  if (clip.clip || !clip.root || clip.root->children.size() != 1 || holds_filters(g, 0)) return false;
  const auto* path = std::get_if<SvgPath>(&clip.root->children.front().value);
  if (!path) return false;
  const SvgShape shape = classify_svg_shape(path->data, true);
  const auto* rect = std::get_if<ShapeRect>(&shape);
  if (!rect || rect->radius != 0) return false;
  // The same chain that import_child_group uses to place clip content, so the rectangle judged
  // here is the one that would be drawn.
  const Transform full = affine_mul(affine_mul(tg, clip.transform), path->abs_transform);
  // Written as a negated `<=` so that NaN is refused too. A quarter turn is also refused, though
  // its sides stay on the axes, because b and c are then 1 and -1.
  if (!(std::abs(full.b) <= 1e-9) || !(std::abs(full.c) <= 1e-9)) return false;
  const geom::Bounds r = geom::transformed_rect_bounds(full, {rect->min.x, rect->min.y, rect->max.x, rect->max.y});
  const auto content = svg_group_stroke_bounds(g, t);
  if (!content) return true;
  // The margin absorbs rounding where content ends right on the clip's edge: a clip from 0 to 50
  // takes content edges from -0.01 up to, but not including, 50.01.
  const geom::Bounds grown{r.x0 - 0.01, r.y0 - 0.01, r.x1 + 0.01, r.y1 + 0.01};
  auto inside = [&](double v, double lo, double hi) { return lo <= v && v < hi; };
  return inside(content->x0, grown.x0, grown.x1) && inside(content->x1, grown.x0, grown.x1) &&
         inside(content->y0, grown.y0, grown.y1) && inside(content->y1, grown.y0, grown.y1);
}

// Builds as much nesting as the group needs. With a clip, a mask and effects the result is layer {
// clip, "Mask group" { mask, "Group" { children } } }; without them the children go straight into
// the layer. `t` places the whole drawing and `depth` is the level of `g` itself, 0 for a child of
// the root.
void import_child_group(SvgImportContext& ctx, const SvgGroup& g, doc::NodeId parent, const Transform& t, int depth) {
  const Transform tg = affine_mul(t, g.abs_transform);
  if (depth == kMaxSvgGroupDepth || !tg.is_finite()) return;
  // A mask with nothing in it hides all it covers, so the whole group is left out instead of being
  // drawn unmasked.
  if (g.mask && (!g.mask->root || g.mask->root->children.empty())) return;

  if (g.children.size() == 1 && !g.clip_path && !g.mask && g.filters.empty() && g.opacity >= 1.0f &&
      g.blend == SvgBlend::Normal) {
    // The single image takes the group's id as its name, so an image with an id of its own keeps
    // its group and neither name is lost. `depth + 2` is the depth it would have reached through
    // import_svg_group.
    if (const auto* img = std::get_if<SvgImage>(&g.children.front().value); img && img->id.empty()) {
      import_svg_image(ctx, *img, g.id, parent, t, depth + 2);
      return;
    }
  }

  std::vector<doc::Effect> effects;
  if (!g.filters.empty()) {
    // A missing value means refusal, while an empty list is a valid conversion and gives no
    // warning.
    if (auto converted = svg_filters_to_effects(g.filters, tg)) {
      effects = std::move(*converted);
    } else {
      std::string ids;
      for (const auto& f : g.filters) {
        if (!ids.empty()) ids += ", ";
        ids += f->id;
      }
      ctx.warnings.insert("filter " + ids + " isn't a shadow or blur: the layer is drawn without it");
    }
  }

  bool keep_clip = static_cast<bool>(g.clip_path);
  // The covering test measures unfiltered content, and a blur or shadow of this group can reach
  // past that, so a filtered group keeps its clip.
  if (keep_clip && g.filters.empty() && clip_covers_group(g, t, tg)) keep_clip = false;

  const std::string name = svg_layer_name(g.id, keep_clip || g.mask ? "Mask group" : "Group");
  const auto layer = create_svg_group_layer(ctx, parent, name, g.id.empty());
  if (!layer) return;
  if (doc::Node* l = ctx.document.get_node_mut(*layer)) {
    // Opacity and blend go on the outermost layer, so they act on the result after effects, clip
    // and mask, as SVG orders them.
    l->opacity = g.opacity;
    l->blend = svg_blend_mode(g.blend, g.isolate);
  }

  if (keep_clip) {
    // Made before the mask and the content so that it becomes the layer's first child, with what
    // it clips after it.
    if (auto clip = create_svg_group_layer(ctx, *layer, "Clip path", true)) {
      if (doc::Node* c = ctx.document.get_node_mut(*clip)) {
        c->is_mask = true;
        c->mask_type = doc::MaskType::Vector;
      }
      if (g.clip_path->root)
        import_svg_group(ctx, *g.clip_path->root, *clip, affine_mul(tg, g.clip_path->transform), depth + 2);
      finish_svg_group(ctx, *clip);
    }
    if (g.clip_path->clip) ctx.warnings.insert("a clip path clipped by another clips by the first only");
  }

  doc::NodeId holder = *layer;
  if (g.mask) {
    if (keep_clip) {
      // With both a clip and a mask, the mask gets a group of its own inside the clipped layer, so
      // each mask layer sits at the head of its own group.
      if (auto inner = create_svg_group_layer(ctx, *layer, "Mask group", true)) holder = *inner;
    }
    if (auto mask = create_svg_group_layer(ctx, holder, "Mask", true)) {
      if (doc::Node* m = ctx.document.get_node_mut(*mask)) {
        m->is_mask = true;
        m->mask_type = g.mask->kind == MaskKind::Luminance ? doc::MaskType::Luminance : doc::MaskType::Alpha;
      }
      import_svg_group(ctx, *g.mask->root, *mask, tg, depth + 2);
      finish_svg_group(ctx, *mask);
    }
    if (g.mask->mask) ctx.warnings.insert("a mask masked by another masks by the first only");
  }

  doc::NodeId content = holder;
  // Effects on the same layer as a clip or mask would be applied to the cut result. SVG filters
  // first and cuts afterwards, so the effects move to a group inside.
  if ((keep_clip || g.mask) && !effects.empty()) {
    if (auto c = create_svg_group_layer(ctx, holder, "Group", true)) content = *c;
  }
  if (doc::Node* c = ctx.document.get_node_mut(content)) c->cold_mut().effects = std::move(effects);

  // Passes `t`, not `tg`: a child's abs_transform already includes this group's, and `tg` would
  // apply it twice. Clip and mask content starts afresh, which is why those calls pass `tg`.
  import_svg_group(ctx, g, content, t, depth + 1);
  // Innermost first, since finishing a group may remove or unwrap it and the outer one must see
  // the outcome. The comparisons keep one layer from being finished twice.
  finish_svg_group(ctx, content);
  if (holder != content) finish_svg_group(ctx, holder);
  if (*layer != holder) finish_svg_group(ctx, *layer);
}

}  // namespace

// `isolated` matters for Normal alone: an isolated group blends its children among themselves, a
// pass-through one lets them blend with what lies below.
doc::BlendMode svg_blend_mode(SvgBlend blend, bool isolated) {
  using B = doc::BlendMode;
  switch (blend) {
    case SvgBlend::Normal: return isolated ? B::Normal : B::PassThrough;
    case SvgBlend::Multiply: return B::Multiply;
    case SvgBlend::Screen: return B::Screen;
    case SvgBlend::Overlay: return B::Overlay;
    case SvgBlend::Darken: return B::Darken;
    case SvgBlend::Lighten: return B::Lighten;
    case SvgBlend::ColorDodge: return B::ColorDodge;
    case SvgBlend::ColorBurn: return B::ColorBurn;
    case SvgBlend::HardLight: return B::HardLight;
    case SvgBlend::SoftLight: return B::SoftLight;
    case SvgBlend::Difference: return B::Difference;
    case SvgBlend::Exclusion: return B::Exclusion;
    case SvgBlend::Hue: return B::Hue;
    case SvgBlend::Saturation: return B::Saturation;
    case SvgBlend::Color: return B::Color;
    case SvgBlend::Luminosity: return B::Luminosity;
  }
  return B::PassThrough;
}

// Turns `_xHH_` escapes in an id back into characters, so `Top_x20_bar` becomes "Top bar". Escapes
// that don't decode stay as written, and an empty id gives `fallback`.
std::string svg_layer_name(std::string_view id, std::string_view fallback) {
  if (id.empty()) return std::string(fallback);
  std::string out;
  out.reserve(id.size());
  for (std::size_t i = 0; i < id.size();) {
    if (id.substr(i, 2) == "_x" && i + 4 < id.size() && id[i + 4] == '_') {
      const int hi = hex_value(id[i + 2]), lo = hex_value(id[i + 3]);
      if (hi >= 0 && lo >= 0) {
        const int v = hi * 16 + lo;
        // Control codes, 0x00 to 0x1F and 0x7F to 0x9F, are refused, so `_x0A_` can't put a line
        // break into a layer name.
        if ((v >= 0x20 && v <= 0x7E) || (v >= 0xA0 && v <= 0xFF)) {
          if (v < 0x80) {
            out.push_back(static_cast<char>(v));
          } else {
            // Codes from 0xA0 up take two bytes in UTF-8: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 |
            // 0x29 = 0xA9.
            out.push_back(static_cast<char>(0xC0 | (v >> 6)));
            out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
          }
          i += 5;
          continue;
        }
      }
      // Copies just the two characters of the refused escape, so the scan goes on right behind
      // them and can still find a valid one.
      out += "_x";
      i += 2;
      continue;
    }
    out.push_back(id[i++]);
  }
  return out;
}

std::optional<doc::Node> make_import_node(doc::Document& document, doc::NodeKind kind, std::string_view name,
                                          double width, double height) {
  auto id = document.new_node_id();
  if (!id) return std::nullopt;
  return doc::Node::make(*id, std::move(kind), name, width, height);
}

std::optional<doc::NodeId> add_svg_layer(SvgImportContext& ctx, doc::Node layer, doc::NodeId parent) {
  if (ctx.layer_count >= kMaxSvgLayers) return std::nullopt;
  auto id = doc::insert_node(ctx.document, std::move(layer), parent);
  if (!id) return std::nullopt;
  // Counts layers as they are inserted. finish_svg_group doesn't lower it when it removes a group,
  // so wrappers use up the limit too.
  ++ctx.layer_count;
  return *id;
}

// The group starts at size 0 x 0; the caller fills it and then calls finish_svg_group, which fits,
// unwraps or removes it. `anonymous` marks it as one that may be unwrapped.
std::optional<doc::NodeId> create_svg_group_layer(SvgImportContext& ctx, doc::NodeId parent, std::string_view name,
                                                  bool anonymous) {
  auto node = make_import_node(ctx.document, doc::NodeKind::of_type(doc::NodeType::Group), name, 0, 0);
  if (!node) return std::nullopt;
  auto id = add_svg_layer(ctx, std::move(*node), parent);
  if (id && anonymous) ctx.anonymous_groups.insert(*id);
  return id;
}

void import_svg_group(SvgImportContext& ctx, const SvgGroup& group, doc::NodeId parent, const Transform& t,
                      int depth) {
  if (depth > kMaxSvgGroupDepth) {
    ctx.warnings.insert("layers nested more than " + std::to_string(kMaxSvgGroupDepth) + " deep were left out");
    return;
  }
  for (const SvgNode& child : group.children) {
    // Checked before each child, so the warning appears when something is really left out, not
    // when the last layer just fits.
    if (ctx.layer_count > kMaxSvgLayers - 1) {
      ctx.warnings.insert("more than " + std::to_string(kMaxSvgLayers) + " layers: the rest was left out");
      return;
    }
    if (const auto* path = std::get_if<SvgPath>(&child.value)) {
      import_svg_path(ctx, *path, parent, t);
    } else if (const auto* image = std::get_if<SvgImage>(&child.value)) {
      import_svg_image(ctx, *image, image->id, parent, t, depth + 1);
    } else if (const auto* text = std::get_if<SvgText>(&child.value)) {
      import_svg_text(ctx, *text, parent, t, depth + 1);
    } else if (const auto* g = std::get_if<SvgGroup>(&child.value)) {
      import_child_group(ctx, *g, parent, t, depth);
    }
  }
}

void finish_svg_group(SvgImportContext& ctx, doc::NodeId id) {
  doc::Document& d = ctx.document;
  const doc::Node* l = d.node(id);
  if (!l || !l->is(doc::NodeType::Group)) return;
  bool has_content = false;
  // Mask layers don't count as content: a group left with nothing but its clip or mask draws
  // nothing and is removed.
  for (doc::NodeId c : l->children) {
    const doc::Node* child = d.node(c);
    if (child && !child->is_mask) {
      has_content = true;
      break;
    }
  }
  if (!has_content) {
    ctx.anonymous_groups.erase(id);
    (void)doc::remove_node(d, id);
    return;
  }
  if (l->children.size() == 1 && ctx.anonymous_groups.contains(id) && l->parent) {
    const doc::NodeId child_id = l->children.front();
    const doc::Node* child = d.node(child_id);
    // One layer holds one list of effects, so a group and a child that both have some stay apart;
    // merging would drop a list.
    const bool both_effects = !l->cold().effects.empty() && !child->cold().effects.empty();
    if (!both_effects && (is_plain_blend(l->blend) || is_plain_blend(child->blend))) {
      const doc::Node group = *l;  // copied: the moves below rewrite records
      const auto index = doc::child_index(d, id);
      // The child moves to the group's own index, which keeps the stacking order, and it moves
      // before the group is removed so that it isn't removed along with it.
      if (index && doc::move_node(d, child_id, *group.parent, *index)) {
        (void)doc::remove_node(d, id);
        ctx.anonymous_groups.erase(id);
        if (doc::Node* c = d.get_node_mut(child_id)) {
          // What the group did to its single child now has to be done by the child: opacities
          // multiply, 0.5 and 0.5 giving 0.25, and a mask group passes on its mask role and type.
          c->opacity = c->opacity * group.opacity;
          if (!is_plain_blend(group.blend)) c->blend = group.blend;
          if (!group.cold().effects.empty()) c->cold_mut().effects = group.cold().effects;
          if (group.is_mask) {
            c->is_mask = true;
            c->mask_type = group.mask_type;
          }
        }
        return;
      }
    }
  }
  (void)doc::fit_to_children(d, id);
}

}  // namespace sketvane::svg
