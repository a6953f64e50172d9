// The entry of the SVG export: the depth check, the export rectangle, the
// writer state and the document frame around what the layers write.
#include "svg/export/svg_export.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/bounded_read.hpp"
#include "base/overloaded.hpp"
#include "doc/tree/export_depth.hpp"
#include "doc/tree/geometry.hpp"
#include "svg/export/svg_writer_p.hpp"
#include "svg/import/svg_import.hpp"

namespace sketvane::svg {

// std::visit with one lambda per error type means a new alternative in the variant fails to
// compile until it gets its own message here.
std::string SvgExportError::fmt() const {
  return std::visit(base::Overloaded{
                        [](const svg_export_error::NothingToExport&) { return std::string("nothing to export"); },
                        [](const svg_export_error::TooDeep& e) {
                          return fmt::format(
                              "cannot export layer {}: layer {} exceeds the maximum export depth of {}; select an "
                              "inner layer or reduce nesting",
                              e.root, e.layer, kMaxSvgExportDepth);
                        },
                    },
                    value);
}

namespace {

using export_detail::SvgWriter;

bool finite_box(const geom::Bounds& b) {
  return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1);
}

// Composes the ancestors' transforms above `id`, stopping at a page.
geom::Transform parent_world_transform(const doc::Document& document, const doc::Node& node) {
  // Starts as the identity and takes each ancestor on the left, so the outermost ancestor ends up
  // applied last. The node's own transform is not included; callers add it where they need it.
  geom::Transform t;
  std::optional<doc::NodeId> at = node.parent;
  // The level cap ends the walk even if parent links form a loop.
  for (int level = 0; at && level < 10'001; ++level) {
    const doc::Node* p = document.node(*at);
    if (!p || p->is(doc::NodeType::Page)) break;
    t = geom::affine_mul(p->transform, t);
    at = p->parent;
  }
  return t;
}

}  // namespace

namespace {

// Elements, and the deepest nesting of group elements, of SVG text as the
// writer makes it: comments, processing instructions, declarations and
// character data hold no elements, and attribute values are quoted.
struct SvgShape {
  std::size_t elements = 0;
  int group_depth = 0;
};

// The match is exact and case-sensitive, so a prefixed name such as "svg:g" counts as an element
// but not as a group.
bool is_group_element(std::string_view name) {
  return name == "g" || name == "svg" || name == "a" || name == "switch";
}

// One forward scan with a stack instead of an XML parse. For "<svg><g><rect/></g></svg>" the svg
// and g raise the depth to 2, and the self-closed rect adds only to the count: 3 elements, depth
// 2.
SvgShape measure_svg(std::string_view text) {
  SvgShape shape;
  std::vector<bool> open;  // whether each open element is a group
  int groups = 0;
  std::size_t at = 0;
  const auto skip_past = [&](std::string_view end) {
    const std::size_t found = text.find(end, at);
    // A construct that is never closed swallows the rest of the text, which ends the scan.
    at = found == std::string_view::npos ? text.size() : found + end.size();
  };
  while ((at = text.find('<', at)) != std::string_view::npos) {
    const std::string_view rest = text.substr(at);
    // Comments and CDATA must be tested before the plain "<!" form, which ends at the first ">": a
    // comment holding "<a><g>" would otherwise stop after the a, and the g would be counted.
    if (rest.starts_with("<!--")) {
      skip_past("-->");
    } else if (rest.starts_with("<![CDATA[")) {
      skip_past("]]>");
    } else if (rest.starts_with("<?")) {
      skip_past("?>");
    } else if (rest.starts_with("<!")) {
      skip_past(">");
    } else if (rest.starts_with("</")) {
      skip_past(">");
      // A closing tag pops the innermost open element without comparing names; one with nothing
      // open is ignored, so the group count can't go negative.
      if (!open.empty()) {
        if (open.back()) --groups;
        open.pop_back();
      }
    } else {
      ++shape.elements;
      std::size_t end = 1;
      while (end < rest.size() && rest[end] != ' ' && rest[end] != '>' && rest[end] != '/' && rest[end] != '\n' &&
             rest[end] != '\t' && rest[end] != '\r')
        ++end;
      const bool group = is_group_element(rest.substr(1, end - 1));
      char quote = 0;
      bool self_closing = false;
      for (; end < rest.size(); ++end) {
        const char c = rest[end];
        if (quote != 0) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          // The index is valid because end is at least 1 here. In "<path/>" the ">" is at 6 and
          // the slash at 5.
          self_closing = rest[end - 1] == '/';
          break;
        }
      }
      // Moves past the ">"; the min keeps the position within the text when the tag is cut off
      // before one.
      at += std::min(end + 1, rest.size());
      if (!self_closing) {
        open.push_back(group);
        if (group) shape.group_depth = std::max(shape.group_depth, ++groups);
      }
      continue;
    }
  }
  return shape;
}

}  // namespace

std::vector<std::string> svg_import_limit_warnings(std::string_view text) {
  std::vector<std::string> warnings;
  if (text.size() > kMaxSvgBytes) {
    warnings.push_back(fmt::format("the SVG is {} bytes, larger than {}, the most this program imports: it can't "
                                   "be imported here again",
                                   text.size(), base::byte_limit_text(kMaxSvgBytes)));
  }
  const SvgShape shape = measure_svg(text);
  // Each limit is itself still allowed: the warning starts at one more.
  if (shape.elements > kMaxSvgElements) {
    warnings.push_back(fmt::format("the SVG has {} elements, more than the {} this program imports: it can't be "
                                   "imported here again",
                                   shape.elements, kMaxSvgElements));
  }
  if (shape.group_depth > kMaxSvgGroupDepth) {
    warnings.push_back(fmt::format("the SVG nests groups {} deep, deeper than the {} this program imports: layers "
                                   "below that are left out when it is imported here",
                                   shape.group_depth, kMaxSvgGroupDepth));
  }
  return warnings;
}

std::expected<std::string, SvgExportError> export_svg(const doc::Document& document, std::span<const doc::NodeId> ids,
                                                      const SvgExportOptions& options) {
  // Checked before anything is measured or written, so a refused export does no rendering work.
  if (auto deep = doc::first_too_deep_layer(document, ids))
    return std::unexpected(SvgExportError{svg_export_error::TooDeep{deep->root, deep->layer}});
  std::optional<geom::Bounds> rect;
  // A usable region makes the layers' bounds irrelevant, so even an empty id list then yields an
  // empty frame instead of NothingToExport.
  if (options.region && finite_box(*options.region)) {
    rect = options.region;
  } else {
    for (doc::NodeId id : ids) {
      const auto b = doc::render_bounds(document, id);
      // A layer without bounds doesn't widen the rectangle, but it is still handed to the writer
      // below.
      if (!b) continue;
      rect = rect ? rect->united(*b) : *b;
    }
  }
  if (!rect) return std::unexpected(SvgExportError{svg_export_error::NothingToExport{}});

  SvgWriter writer{document, {ids.begin(), ids.end()}, options};
  // Moves the rectangle's corner to the origin, where the viewBox starts: with a corner at (30,
  // 40), a layer at (30, 40) is drawn at (0, 0).
  writer.base_transform = geom::Transform{1, 0, 0, 1, -rect->x0, -rect->y0};
  writer.area = rect;
  for (doc::NodeId id : ids) {
    const doc::Node* node = document.node(id);
    if (!node) continue;
    // The shift goes on the left because it applies in page coordinates, after all the ancestors'
    // transforms.
    const geom::Transform parent = geom::affine_mul(writer.base_transform, parent_world_transform(document, *node));
    export_detail::write_svg_node(writer, id, parent, 0);
  }

  // An inverted region gives size 0 instead of a negative one: x from 50 to 10 is written as width
  // 0.
  const std::string w = export_detail::svg_number(std::max(rect->x1 - rect->x0, 0.0));
  const std::string h = export_detail::svg_number(std::max(rect->y1 - rect->y0, 0.0));
  std::string out = "<svg width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h +
                    "\" fill=\"none\" xmlns=\"http://www.w3.org/2000/svg\">";
  out += writer.body;
  // Read only after the loop, since writing the layers is what fills the definitions; an export
  // that needs none gets no defs element.
  if (!writer.defs.empty()) out += "<defs>" + writer.defs + "</defs>";
  out += "</svg>\n";
  return out;
}

namespace export_detail {

geom::Transform layer_world_transform(const doc::Document& document, doc::NodeId id) {
  const doc::Node* node = document.node(id);
  // A page or an unknown id gives the identity. The result is in page coordinates, without the
  // export's shift to the origin.
  if (!node || node->is(doc::NodeType::Page)) return {};
  return geom::affine_mul(parent_world_transform(document, *node), node->transform);
}

}  // namespace export_detail

}  // namespace sketvane::svg
