#pragma once
// The pieces of the SVG import, shared by its files and its tests.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"
#include "geom/bezier_path.hpp"
#include "geom/transform.hpp"
#include "svg/import/svg_import.hpp"
#include "svg/import/svg_reader.hpp"
#include "svg/import/svg_tree.hpp"

namespace sketvane::svg {

// ---- input checks and the reader set-up ----

struct SvgImportLimits {
  std::size_t max_svg_bytes = kMaxSvgBytes;
  std::size_t nested_svg_budget = 33'554'432;
  std::size_t max_nested_svg_depth = 4;
};

struct NestedSvgCounters {
  std::atomic<std::uint64_t> bytes_used{0};
  std::atomic<std::uint64_t> depth{0};
};

inline constexpr std::size_t kMaxSvgNesting = 512;

// Plain data copied (refused above `limit`), gzip data decoded with its
// output capped at `limit`.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> read_svg_bytes(std::span<const std::uint8_t> bytes,
                                                                                   std::size_t limit);
// The deepest element nesting, counted no further than 513.
std::size_t svg_nesting_depth(std::span<const std::uint8_t> bytes);

// The reader options of one import: the two image resolvers, sharing the
// limits and counters of the import. Nested SVG images parse with these
// same options (kept alive by the caller while it parses).
std::shared_ptr<SvgReaderOptions> svg_import_options();

// Gives the reader the program's "Inter" "Regular" face; leaves the options
// unchanged when there is none. True when it set a face.
bool setup_svg_text_fonts(SvgReaderOptions& options);

// ---- the walk ----

struct SvgImportContext {
  explicit SvgImportContext(doc::Document& d) : document(d) {}
  doc::Document& document;
  std::unordered_set<doc::NodeId> anonymous_groups;
  std::size_t layer_count = 0;
  std::set<std::string> warnings;
  int pattern_depth = 0;
  std::optional<std::unordered_set<std::string>> installed_families;
  // Rendered pattern tiles by pattern record and scale: a pattern that
  // paints many layers is rendered once (the image key and pixel size, or
  // none when it could not be rendered).
  struct RenderedTile {
    std::string key;
    double width = 0;
    double height = 0;
  };
  // By pattern record, scale and the shift of the tile's start.
  std::map<std::tuple<const void*, double, double, double>, std::optional<RenderedTile>> pattern_tiles;
  // Tiles rendered with a shifted start, by pattern record: at most
  // kMaxShiftedTiles each.
  std::map<const void*, int> shifted_tiles;
  // Windows of a pattern drawn for the layers it paints (see
  // pattern_window_paint), by pattern record: at most kMaxShiftedTiles
  // each; past them the tile is drawn whole, once, and shared.
  std::map<const void*, int> pattern_windows;
};

inline constexpr std::size_t kMaxSvgLayers = 100'000;
inline constexpr int kMaxShiftedTiles = 16;

void import_svg_group(SvgImportContext& ctx, const SvgGroup& group, doc::NodeId parent, const geom::Transform& t,
                      int depth);
std::optional<doc::NodeId> create_svg_group_layer(SvgImportContext& ctx, doc::NodeId parent, std::string_view name,
                                                  bool anonymous);
std::optional<doc::NodeId> add_svg_layer(SvgImportContext& ctx, doc::Node layer, doc::NodeId parent);
std::string svg_layer_name(std::string_view id, std::string_view fallback);
void finish_svg_group(SvgImportContext& ctx, doc::NodeId layer);
// A record with the next free node id and the defaults of its kind.
std::optional<doc::Node> make_import_node(doc::Document& document, doc::NodeKind kind, std::string_view name,
                                          double width, double height);
doc::BlendMode svg_blend_mode(SvgBlend blend, bool isolated);

// ---- shapes ----

struct ShapeRect {
  double radius = 0;
  geom::Point min, max;
};
struct ShapeEllipse {
  geom::Point min, max;
};
struct ShapeLine {
  geom::Point start, end;
};
struct ShapeNone {};
using SvgShape = std::variant<ShapeNone, ShapeRect, ShapeEllipse, ShapeLine>;

SvgShape classify_svg_shape(const geom::BezierPath& curves, bool allow_open);
doc::StrokeProps svg_stroke_props(const SvgStroke& stroke, double scale);
void import_svg_path(SvgImportContext& ctx, const SvgPath& path, doc::NodeId parent, const geom::Transform& t);

// ---- paints ----

// How a path's user space lands in the layer: g0 maps it into the layer's
// box of `width` × `height`. `reach`: how far the paint is drawn beyond the
// box (a stroke's outer half, its miters and caps), in layer units.
struct PaintMapping {
  geom::Transform g0;
  double width = 0;
  double height = 0;
  double reach = 0;
};
std::optional<doc::Paint> svg_paint(SvgImportContext& ctx, const SvgPaint& paint, float opacity,
                                    const PaintMapping& mapping);
std::optional<doc::Gradient> svg_gradient(bool radial, geom::Point p0, geom::Point p1, geom::Point p2,
                                          const std::vector<SvgStop>& stops, SpreadMethod spread, double width,
                                          double height);
std::vector<doc::ColorStop> svg_gradient_stops(const std::vector<SvgStop>& stops);
// Stores the bytes under their image key (doc::image_key) with the given
// size; none when no key can be made.
std::optional<std::string> store_svg_image(doc::Document& document, std::span<const std::uint8_t> bytes, double width,
                                           double height);

// ---- images, text, filters ----

void import_svg_image(SvgImportContext& ctx, const SvgImage& image, std::string_view name_source,
                      doc::NodeId parent, const geom::Transform& t, int depth);
void import_svg_text(SvgImportContext& ctx, const SvgText& text, doc::NodeId parent, const geom::Transform& t,
                     int depth);
std::optional<std::vector<doc::Effect>> svg_filters_to_effects(const std::vector<std::shared_ptr<const SvgFilter>>& filters,
                                                               const geom::Transform& t);

struct SvgSpanRun {
  const SvgTextSpan* span = nullptr;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  doc::TextStyle style;
};
std::string svg_text_style_name(std::uint16_t weight, bool italic);
std::optional<std::vector<std::string_view>> generic_family_candidates(std::string_view name);
std::string css_family_name(const SvgFontFamily& family);
doc::TextStyle svg_span_style(const SvgTextSpan& span, double scale,
                              const std::unordered_set<std::string>& installed);
std::vector<SvgSpanRun> svg_span_runs(const SvgTextChunk& chunk, double scale,
                                      const std::unordered_set<std::string>& installed);
const std::unordered_set<std::string>& installed_families(SvgImportContext& ctx);

}  // namespace sketvane::svg
