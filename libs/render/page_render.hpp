#pragma once
// Whole-page rendering: the page background, then the page's layers (or one
// layer drawn alone) under a viewport. render_parallel gives the picture of
// render_scene faster for large viewports by cutting it into horizontal
// bands that oneTBB renders at once; render_scene is the plain reference
// path that it is tested against.
#include <cstdint>
#include <optional>
#include <vector>

#include "doc/paint/color.hpp"
#include "doc/tree/document.hpp"
#include "render/pixel_buffer.hpp"
#include "render/stroke.hpp"
#include "render/text_services.hpp"

namespace sketvane::render {

class SceneIndex;

// The options of one render of a page. A new record draws the page
// normally, with approximation of small layers allowed.
struct RenderOptions {
  // When present and on the page, this layer alone is drawn (under its
  // ancestors' transforms) instead of the page's children.
  std::optional<doc::NodeId> only_node;
  // Layers drawn in outline mode with their subtrees.
  std::vector<doc::NodeId> outline_ids;
  // Layers not drawn, with their subtrees.
  std::vector<doc::NodeId> skip_ids;
  // The colour the area is filled with first; none uses the page's own.
  std::optional<doc::Color> background;
  bool outline_all = false;
  // Hidden layers in outline mode are still outlined.
  bool outline_hidden = false;
  // Outline mode also outlines bounding boxes.
  bool outline_bounds = false;
  // A canvas flag that no drawing reads; the retained scene compares it, so
  // a change of it redraws the whole canvas.
  bool canvas_flag = false;
  // Small layers may be drawn approximately at zoom ≤ 0.5 (never together
  // with outline_all).
  bool allow_approximate = true;

  // Member by member; colours compare as exact float values.
  friend bool operator==(const RenderOptions&, const RenderOptions&) = default;
};

// The largest band count, and the least rows and pixels worth banding.
inline constexpr std::uint32_t kMaxBands = 16;
inline constexpr std::uint32_t kMinBandRows = 96;
inline constexpr std::uint64_t kMaxUnbandedPixels = 300'000;

// How render_parallel cuts a viewport: `count` bands of `height` rows (the
// last may be shorter), each rendered with `overlap` extra rows above and
// below so that backdrop effects at band edges see what they read.
struct BandPlan {
  std::uint32_t count = 1;
  std::uint32_t height = 0;
  std::uint32_t overlap = 0;
  friend bool operator==(const BandPlan&, const BandPlan&) = default;
};

// The bands for a viewport on a pool of `threads` threads (0 counts as 1)
// when the document's largest backdrop reach is `backdrop_reach`; none when
// the picture is rendered in one piece: fewer than two bands of 96 rows, at
// most 300,000 pixels, an overlap larger than a band, or a zoom that is not
// a positive finite number.
std::optional<BandPlan> plan_bands(const CanvasViewport& viewport, double backdrop_reach, std::uint32_t threads);

// A long vector (long_path) is drawn in one piece of the page: every band
// of a banded render would outline, convert and cut the whole path again,
// all at once on the pool, so a path's memory grew with the band count (a
// stroked polyline of 10^6 points took 5 GB in 16 bands, 1.9 GB in one).
// Its fill is cut into bands of rows on the pool in one piece too, so the
// drawing still spreads over the threads. Only the first
// kMaxLongPathVisits layers of a page are looked at: a page of more layers
// keeps its bands, which share out the work of drawing them.
inline constexpr std::size_t kMaxLongPathVisits = 4096;
// At most this many segments of those layers are looked at one by one for
// their curves (long_path's budget), so that a page of thousands of
// vectors of some thousand curves each is not flattened in its head every
// frame.
inline constexpr std::size_t kMaxLongPathLooks = std::size_t{1} << 16;

// Whether a visible long vector (long_path) lies among the first
// kMaxLongPathVisits visible layers under the page (depth first, in
// order), kMaxLongPathLooks of their segments looked at in all.
bool page_has_long_path(const doc::Document& document, doc::NodeId page);

// The bands render_parallel draws the page in: plan_bands, with the overlap
// grown (when `backdrop_effects`) until what the layers that read behind
// themselves get wrong at a band's edges, and what their own effects carry
// of it, stays out of the band's own rows; none when that is more than a
// band, or when the page has a long path (page_has_long_path).
std::optional<BandPlan> plan_page_bands(const doc::Document& document, doc::NodeId page,
                                        const CanvasViewport& viewport, const RenderOptions& options,
                                        const TextServices* text, double backdrop_reach, std::uint32_t threads,
                                        bool backdrop_effects = true);

// The largest effect_outset of any visible effect of any layer of the
// document (every page), from 0; values that are not finite count as 0.
double document_backdrop_reach(const doc::Document& document);

// The page (`page` names a page layer) drawn into a new buffer of the
// viewport's size (each side clamped to 1 … 16384): the background (the
// options' colour, else the page's; a colour outside 0 … 1 paints opaque
// black), then the only_node or every child of the page. A `page` that
// names no layer gives the background alone.
PixelBuffer render_scene(const doc::Document& document, doc::NodeId page, const CanvasViewport& viewport,
                         const RenderOptions& options, const TextServices* text = nullptr);

// render_scene's picture, rendered in bands on the calling thread's oneTBB
// arena (at most 16) when plan_bands allows; the caller waits. A picture of
// more than 300,000 pixels, at a zoom that approximates no layer, has the
// stroke outlines, boolean shapes and (where layers read behind
// themselves) pattern tiles its layers need worked out ahead on other
// threads, as draw_nodes does.
PixelBuffer render_parallel(const doc::Document& document, doc::NodeId page, const CanvasViewport& viewport,
                            const RenderOptions& options, const TextServices* text = nullptr);
// The same with the document's backdrop reach (document_backdrop_reach)
// known already, so that no layer is visited to find it; and, when the
// caller knows that no layer has a background blur or glass
// (`backdrop_effects` false), without asking any layer what it reads
// behind itself (on a large page that walk costs more than the drawing).
// With an `index` of this very document, what it knows of the layers is
// read from it (and what it does not, kept in it) instead of from their
// records: the same picture.
PixelBuffer render_parallel(const doc::Document& document, doc::NodeId page, const CanvasViewport& viewport,
                            const RenderOptions& options, const TextServices* text, double backdrop_reach,
                            bool backdrop_effects = true, const SceneIndex* index = nullptr);

// One band (or one column tile of a band) of a banded render: its first
// row and column in the picture and its pixels.
struct BandResult {
  std::uint32_t first_row = 0;
  std::optional<PixelBuffer> pixels;
  std::uint32_t first_column = 0;
};

// Band `index` of the plan: rendered with the overlap, then cut to its own
// rows. `band_zoom` is the zoom used to place the band's origin. With
// `columns` above 1 the band is cut into that many column tiles of equal
// width and only tile `column` is given: the band drawn with only those
// columns needed (render_scene's cutting), so its pixels are the band's.
// Without `backdrop_effects` no layer is asked what it reads behind itself.
BandResult render_band(std::uint32_t index, const BandPlan& plan, const CanvasViewport& viewport, double band_zoom,
                       const doc::Document& document, doc::NodeId page, const RenderOptions& options,
                       const TextServices* text = nullptr, std::uint32_t column = 0, std::uint32_t columns = 1,
                       bool backdrop_effects = true);

// The page's children sampled to share the work of a banded render, and
// the narrowest column tile worth drawing on its own.
inline constexpr std::size_t kMaxColumnSamples = 4096;
inline constexpr std::uint32_t kMinColumnWidth = 64;

// How many column tiles render_parallel cuts each band of the plan into:
// a band met by a share s of the page's children (by their boxes, from an
// even sample of at most 4,096) gets s × threads tiles, rounded down, at
// least 1 and at most the thread count (16 at most) or one per 64
// columns. Pages whose layers spread over the bands keep one tile per band;
// a page whose layers sit in a few rows (a wide page zoomed out) still
// fills the pool.
// One tile each for only_node.
std::vector<std::uint32_t> plan_band_columns(const doc::Document& document, doc::NodeId page,
                                             const CanvasViewport& viewport, const BandPlan& plan,
                                             const RenderOptions& options, std::uint32_t threads);

// Whether outlines on this background are drawn light: its relative
// luminance gives more contrast against white than against black.
bool light_outlines_for(const doc::Color& background);

}  // namespace sketvane::render
