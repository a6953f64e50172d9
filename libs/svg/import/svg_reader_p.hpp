#pragma once
// The SVG reader's class, its style state and the helpers its files share.

#include <pugixml.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geom/bezier_path.hpp"
#include "geom/transform.hpp"
#include "svg/import/svg_css_p.hpp"
#include "svg/import/svg_markers_p.hpp"
#include "svg/import/svg_reader.hpp"
#include "svg/import/svg_selectors_p.hpp"
#include "svg/import/svg_tree.hpp"

namespace sketvane::svg::detail {

inline constexpr int kMaxReferenceDepth = 32;

inline std::string_view local_name(const pugi::xml_node& n) { return svg_local_name(n); }

inline geom::Transform translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
inline geom::Transform scale(double x, double y) { return {x, 0, 0, y, 0, 0}; }
inline geom::Transform bbox_transform(const geom::Bounds& b) { return {b.width(), 0, 0, b.height(), b.x0, b.y0}; }

// The style state handed from an element to its children.
struct Ctx {
  std::map<std::string, std::string, std::less<>> inherited;
  double font_size = 16;
  double vw = 100;
  double vh = 100;

  std::string_view get(std::string_view name, std::string_view fallback) const {
    auto it = inherited.find(name);
    return it == inherited.end() ? fallback : std::string_view(it->second);
  }
};

struct Specified {
  std::map<std::string, std::string, std::less<>> props;
  std::string_view get(std::string_view name) const {
    auto it = props.find(name);
    return it == props.end() ? std::string_view{} : std::string_view(it->second);
  }
  bool has(std::string_view name) const { return props.contains(name); }
};

// Helpers more than one of the reader's files use.
std::uint16_t weight_of(std::string_view v);
std::pair<double, double> align_factors(std::string_view par);
double opacity_value(std::string_view v, double fallback = 1);
std::shared_ptr<const SvgClipPath> rect_clip(double x, double y, double w, double h, const geom::Transform& to_local);
bool clips_overflow(const Specified& spec);
std::optional<geom::Bounds> object_bounds(const SvgGroup& g, const geom::Transform& abs);

class Reader {
 public:
  explicit Reader(const SvgReaderOptions& options) : opt_(options) {}

  std::expected<std::shared_ptr<const SvgTree>, std::string> read(std::span<const std::uint8_t> data);

 private:
  const SvgReaderOptions& opt_;
  pugi::xml_document doc_;
  std::unordered_map<std::string, pugi::xml_node> ids_;
  StyleIndex sheet_;
  std::size_t elements_ = 0;
  // The root viewport, which percentages of elements outside the drawn tree
  // (gradients, patterns, markers) resolve against.
  double root_vw_ = 100;
  double root_vh_ = 100;
  bool over_limit_ = false;
  int depth_ = 0;
  std::set<const void*> active_refs_;
  // Patterns that do not depend on the painted element's box, made once:
  // every element painted with one shares its record (and the import its
  // rendered tile).
  std::unordered_map<const void*, std::shared_ptr<const SvgPattern>> shared_patterns_;
  // The fill and stroke of the element whose markers are being converted,
  // for `context-fill` and `context-stroke`.
  struct ContextPaint {
    std::optional<SvgFill> fill;
    std::optional<SvgStroke> stroke;
  };
  std::optional<ContextPaint> context_paint_;
  // Converting a clip path's content: shapes clip by their geometry and
  // clip rule alone.
  bool in_clip_ = false;

  bool count_element() {
    if (++elements_ > opt_.max_elements) over_limit_ = true;
    return !over_limit_;
  }

  pugi::xml_node by_id(std::string_view id) const {
    auto it = ids_.find(std::string(id));
    return it == ids_.end() ? pugi::xml_node{} : it->second;
  }
  // "#id" or "url(#id)" (with optional quotes); empty for anything else,
  // above all references to other files, which are never followed.
  pugi::xml_node by_reference(std::string_view ref) const;
  static std::string_view href_of(const pugi::xml_node& n) {
    if (auto a = n.attribute("xlink:href")) return a.value();
    return n.attribute("href").value();
  }

  Specified specified(const pugi::xml_node& n) const;
  Ctx child_ctx(const Ctx& parent, const Specified& spec) const;
  Ctx ctx_of(const pugi::xml_node& n);

  double length(const Length& len, int axis, const Ctx& ctx) const;
  double length_attr(const pugi::xml_node& n, const char* name, int axis, const Ctx& ctx, double fallback) const;

  void convert_children(const pugi::xml_node& n, const Ctx& ctx, const geom::Transform& abs, SvgGroup& out);
  void convert_element(const pugi::xml_node& n, const Ctx& parent_ctx, const geom::Transform& abs, SvgGroup& out);
  void convert_use(const pugi::xml_node& n, const Ctx& ctx, const geom::Transform& abs, SvgGroup& out);
  std::optional<geom::BezierPath> shape_path(const pugi::xml_node& n, std::string_view name, const Ctx& ctx) const;
  void convert_shape(const pugi::xml_node& n, std::string_view name, const Ctx& ctx, const geom::Transform& own,
                     const geom::Transform& abs, geom::BezierPath data, SvgGroup& out);
  void convert_markers(const SvgPath& path, const Ctx& ctx, const geom::Transform& abs, SvgGroup& out);
  std::optional<SvgGroup> marker_instance(const pugi::xml_node& marker, const PathVertex& at, double angle,
                                          double stroke_width, const geom::Transform& abs);
  std::optional<SvgFill> fill_of(const Ctx& ctx, const std::optional<geom::Bounds>& bbox);
  std::optional<SvgStroke> stroke_of(const Ctx& ctx, const std::optional<geom::Bounds>& bbox);
  std::optional<std::pair<SvgPaint, double>> paint_of(std::string_view value, const Ctx& ctx,
                                                      const std::optional<geom::Bounds>& bbox);
  std::optional<SvgPaint> gradient_paint(const pugi::xml_node& n, const std::optional<geom::Bounds>& bbox,
                                         double& alpha);
  std::optional<SvgPaint> pattern_paint(const pugi::xml_node& n, const std::optional<geom::Bounds>& bbox);
  std::vector<SvgStop> stops_of(const pugi::xml_node& gradient);
  std::shared_ptr<const SvgClipPath> clip_of(std::string_view ref, const geom::Bounds& bbox);
  std::shared_ptr<const SvgMask> mask_of(std::string_view ref, const geom::Bounds& bbox);
  // A mask's or filter's region (x, y, width, height): in user space, or in
  // shares of the box (by default the box grown by a tenth on each side).
  std::array<double, 4> region_of(const pugi::xml_node& n, bool user, const Ctx& ctx, const geom::Bounds& box) const;
  // The filters of a `filter` value, resolved for an element whose box (its
  // drawing, strokes included) is `box`, and the rectangle their regions
  // and subregions cut the element's drawing to (none when they cut
  // nothing, or no one rectangle stands for their cuts).
  std::vector<std::shared_ptr<const SvgFilter>> filters_of(std::string_view value, const std::optional<geom::Bounds>& box,
                                                           const Ctx& ctx, bool& unresolved,
                                                           std::optional<geom::Bounds>& cut);
  std::shared_ptr<SvgFilter> filter_from(const pugi::xml_node& n, const geom::Bounds& box, const Ctx& ctx);
  std::shared_ptr<SvgFilter> filter_function(std::string_view item) const;
  std::optional<SvgImage> image_of(const pugi::xml_node& n, const Ctx& ctx, const geom::Transform& abs);
  SvgText text_of(const pugi::xml_node& n, const Ctx& ctx, const geom::Transform& abs);
  SvgText text_of_once(const pugi::xml_node& n, const Ctx& ctx, const geom::Transform& abs);
  // While a text is read again for paints on its bounding box: that box,
  // in the text's user space; and whether a paint wanted one it lacked.
  std::optional<geom::Bounds> text_bbox_;
  bool text_bbox_missed_ = false;
  geom::Transform view_box_transform(const pugi::xml_node& n, double w, double h) const;
  std::optional<geom::Point> transform_origin(std::string_view value, const geom::Bounds& box, const Ctx& ctx) const;
};

}  // namespace sketvane::svg::detail
