#pragma once
// The recursive drawing of one node and its subtree into a buffer.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <unordered_map>
#include <vector>

#include "doc/paint/paint.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"
#include "geom/transform.hpp"
#include "render/geometry.hpp"
#include "render/pixel_buffer.hpp"
#include "render/raster.hpp"
#include "render/raster_path.hpp"
#include "render/shader.hpp"
#include "render/text_services.hpp"

namespace sketvane::render {

// Nodes nested deeper than this are not drawn.
inline constexpr std::uint32_t kMaxDrawDepth = 256;
// How far beyond the buffer a node's effects may reach and still keep it.
inline constexpr double kMaxEffectReach = 2048;

// One offscreen layer in the chain from the innermost layer out to the
// request's buffer. Valid only while the drawing below it runs.
struct LayerLink {
  std::int32_t x = 0;
  std::int32_t y = 0;
  const CoverageMask* mask = nullptr;
  const LayerLink* parent = nullptr;
  const PixelBuffer* destination = nullptr;
  float opacity = 1;
  doc::BlendMode blend = doc::BlendMode::Normal;
  bool pass_through = false;
};

// What a request drew: the layers that passed culling (pattern tiles not
// counted), and the offscreen layers made for them with their pixels.
struct DrawStats {
  std::uint64_t drawn = 0;
  std::uint64_t layers = 0;
  std::uint64_t layer_pixels = 0;
  // Records started on the thread pool ahead of the drawer that meets them
  // (the children of frames drawn apart and of layers that read behind
  // themselves), and how many of them that drawer took.
  std::uint64_t ahead = 0;
  std::uint64_t taken_ahead = 0;
  // Pattern tiles drawn on the pool as the picture starts (TilesAhead),
  // and how many of them a fill took.
  std::uint64_t tiles_ahead = 0;
  std::uint64_t tiles_taken = 0;
  // The shapes of the first layers that read behind themselves started as
  // the picture starts (FirstReaders), and how many of them a layer took.
  std::uint64_t first_readers = 0;
  std::uint64_t first_readers_taken = 0;
};

// A rectangle of whole device pixels of one buffer, [x0, x1) × [y0, y1); it
// may reach past the buffer's edges.
struct PixelRect {
  std::int64_t x0 = 0;
  std::int64_t y0 = 0;
  std::int64_t x1 = 0;
  std::int64_t y1 = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// What the layers with children met by one request need of the pixels
// behind them (backdrop_need), found once per layer.
struct BackdropNeeds {
  std::unordered_map<doc::NodeId, double> by_id;
};

class SceneIndex;
struct LayersAhead;
class TilesAhead;
class FirstReaders;

// What the drawing of every node of one request needs. Copied, never
// changed, on the way down.
struct RenderContext {
  const doc::Document* document = nullptr;
  double zoom = 1;
  double time = 0;
  std::span<const doc::NodeId> outline_ids;
  std::span<const doc::NodeId> skip_ids;
  const LayerLink* layer_link = nullptr;
  bool outline_hidden = false;
  bool outline_bounds = false;
  bool light_outlines = false;
  bool outline_all = false;
  bool approximate = false;
  // Text layout; none draws no text.
  const TextServices* text = nullptr;
  // Counts what is drawn when given.
  DrawStats* stats = nullptr;
  // The pixels of the buffer being drawn that must come out right: those
  // the request shows, and around them what later layers read behind
  // themselves. A layer's offscreen is cut to this rectangle grown by how
  // far its effects carry pixels (and by what its content reads), and a
  // layer whose drawn box misses it is skipped: the needed pixels are the
  // same as without it. None makes every layer as large as its buffer
  // allows.
  std::optional<PixelRect> needed;
  // Where the backdrop needs of this request's layers are kept; given with
  // `needed`.
  BackdropNeeds* needs = nullptr;
  // Layers that read nothing behind themselves may be drawn on the thread
  // pool, a few at once, and composed in paint order: the same pixels.
  bool parallel = false;
  // What is known of the layers of `document` from earlier pictures of it;
  // read only when it is an index of that very document.
  const SceneIndex* index = nullptr;
  // Layers and pattern fills among the children of the layer being drawn,
  // drawn ahead while that layer waited for what lies behind it: the
  // drawer of its children takes each one drawn for the very place it is
  // drawn in, instead of drawing it again.
  LayersAhead* ahead = nullptr;
  // The pattern tiles of this request's fills being drawn ahead, which a
  // fill takes instead of drawing its own when one holds what it reads.
  TilesAhead* tiles = nullptr;
  // The shapes of the picture's first layers that read behind themselves,
  // started as it starts: a layer drawn at the very place one was started
  // for takes it instead of starting its own.
  FirstReaders* first_readers = nullptr;
};

// How far (device pixels, beyond a rectangle) the pixels under a node, in
// the buffer it is drawn into and in those that buffer is composed into,
// must already be right for its drawing to leave that rectangle right: 0
// unless the node or something below it reads what lies behind it (a
// background blur or glass), else its backdrop pad and what its content
// and its own effects add to it.
double backdrop_need(const RenderContext& context, const doc::Node& node, std::uint32_t depth);

// How far (device pixels) a node's own layer effects carry the pixels of
// its layer: a destination pixel depends on the layer only that far
// around it. Group inner shadows, layer blurs and textures in turn, then
// the farthest drop shadow; not a finite number when an effect's values
// are not.
double layer_spread(const doc::Node& node, double zoom);

void draw_node(const RenderContext& context, PixelBuffer& buffer, doc::NodeId id,
               const geom::Transform& parent_transform, std::uint32_t depth);

// Works out, on threads of their own while a picture is drawn, the stroke
// outlines and the boolean operations' shapes of the layers under the
// roots that may reach the view's pixels, in paint order, so that drawing
// finds most of them cached instead of working each out on the drawing
// thread. Destroying it stops the work (after the pieces under way) and
// waits for the threads. On one thread nothing is worked out ahead.
class ShapesAhead {
 public:
  // `view_transform` takes page units to the view's pixels; text inside
  // boolean operations is laid out through `text`, which must outlive this.
  ShapesAhead(const doc::Document& document, std::span<const doc::NodeId> roots,
              const geom::Transform& view_transform, const PixelRect& view, const TextServices* text = nullptr);
  ~ShapesAhead();
  ShapesAhead(const ShapesAhead&) = delete;
  // Waits until everything is worked out. Drawing never needs to: a shape
  // that is not ready is worked out where it is drawn.
  void wait();
  ShapesAhead& operator=(const ShapesAhead&) = delete;

 private:
  std::jthread strokes_;
  std::jthread shapes_;
};

// Draws, on the thread pool as a picture starts, the tiles of the pattern
// fills of the layers under the roots that may reach the view, the last
// fills' first: each as far as the buffers the fill may be drawn into
// reach, so that the fill, met later, takes it instead of drawing the tile
// then (a tile of a layer with a large path or effects takes tens of
// milliseconds, which drawn by its fill lengthened that layer's drawing
// late in the picture, with the pool idle around it). A fill met before
// its tile is begun draws its own; one met while it is drawn waits for it.
// Destroying it waits for the tiles under way. On one thread nothing is
// drawn ahead.
class TilesAhead {
 public:
  // `view_transform` takes page units to the view's pixels; the tiles are
  // those of pictures at `time`.
  TilesAhead(const doc::Document& document, std::span<const doc::NodeId> roots,
             const geom::Transform& view_transform, const PixelRect& view, double time,
             const TextServices* text = nullptr);
  ~TilesAhead();
  TilesAhead(const TilesAhead&) = delete;
  TilesAhead& operator=(const TilesAhead&) = delete;
  // Tiles drawn ahead, and how many of them fills took.
  // Waits until every tile not left to its fill is drawn.
  void wait();
  // Waits for the tiles under way; those not begun are not drawn.
  void stop();
  std::uint64_t drawn() const { return drawn_.load(std::memory_order_acquire); }
  std::uint64_t taken() const { return taken_.load(std::memory_order_acquire); }

  struct Tile;
  // The tile drawn ahead for `paint` filled over a box of width × height
  // at pixel scale `k` and `time`, once drawn, if any and not yet taken;
  // one not begun yet is then never drawn ahead.
  Tile* find(const doc::Paint& paint, double width, double height, double k, double time);
  // The pixels of a tile found, for its one fill.
  std::shared_ptr<const PixelBuffer> take(Tile& tile);

 private:
  void draw_ahead(Tile& tile);

  const doc::Document& document_;
  const TextServices* text_;
  double time_;
  // By paint, and in the order they are drawn ahead.
  std::vector<std::unique_ptr<Tile>> tiles_;
  std::vector<Tile*> order_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> drawn_{0};
  std::atomic<std::uint64_t> taken_{0};
  // The bytes of the tiles drawn and not yet taken.
  std::atomic<std::uint64_t> held_{0};
  struct Pool;
  std::unique_ptr<Pool> pool_;
};

// The shapes of the picture's first few layers that read behind themselves
// (a background blur, glass), in paint order, started on the pool as the
// picture starts, ahead of those the walks ahead of records start as the
// drawers meet them: the first reader is drawn within tens of milliseconds
// of the start, and its shapes queued behind those of readers drawn later
// were still being worked out when its turn came. The page's drawer walks
// its records for them before it draws any; a layer drawn at the very
// place one was started for takes its shapes. On one thread, or switched
// off (set_first_readers), nothing is started.
class FirstReaders {
 public:
  FirstReaders();
  ~FirstReaders();
  FirstReaders(const FirstReaders&) = delete;
  FirstReaders& operator=(const FirstReaders&) = delete;
  // Readers whose shapes were started, and how many of those a layer took.
  std::uint64_t started() const;
  std::uint64_t taken() const;

  struct State;
  State& state() { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

// Whether pictures start the shapes of their first readers (FirstReaders;
// on by default). Off, each reader's shapes are started only by the walk
// ahead of the record it lies in, or by its own drawer: the plain way.
void set_first_readers(bool on);
bool first_readers_on();

// What a node's own layer gives its content so that inner shadows are drawn
// right after the fills: the node's shape and the layer's size and device
// transform.
struct InnerShadowHook {
  const RenderPath* shape = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  geom::Transform transform;
};

// Each visible inner shadow of `node`, in list order, drawn over what the
// buffer holds; nothing without a hook or a shape.
void draw_inner_shadows(const RenderContext& context, PixelBuffer& buffer, const doc::Node& node,
                        const InnerShadowHook* inner_shadows);

void draw_node_content(const RenderContext& context, PixelBuffer& buffer, const doc::Node& node,
                       const geom::Transform& device_transform, std::uint32_t depth,
                       const InnerShadowHook* inner_shadows = nullptr);

void draw_children(const RenderContext& context, PixelBuffer& buffer, const doc::Node& node,
                   const geom::Transform& device_transform, std::uint32_t depth);

// draw_node for each child of `parent` in list order (no mask runs, as a
// page's children are drawn), each with the needed pixels grown by what the
// children after it read behind themselves.
// `kids`, when given, are the parent's children already looked up, one per
// child, so that pictures of many parts of one page look them up once.
void draw_each_child(const RenderContext& context, PixelBuffer& buffer, const doc::Node& parent,
                     const geom::Transform& transform, std::uint32_t depth,
                     std::span<const doc::Node* const> kids = {});
// Whether the layer's record allows it to cover what lies under it at some
// view (a visible plain box with an opaque solid fill, as the cover check
// asks); false rules covering out everywhere.
bool may_cover(const doc::Node& node);

// Whether the node is drawn through an offscreen layer: opacity below
// 0.999, a blend mode other than passThrough and normal, a visible effect,
// or blend mode normal on a container with children.
bool needs_layer(const doc::Node& node);

// Whether a shape filled with several paints has its coverage worked out
// once for them all (the default) or once for each, the plain reference:
// the same bytes either way.
void set_shared_paint_coverage(bool on);

// Fills the path (local coordinates) with the paints, bottom to top. Text
// inside pattern sources is laid out through `text`.
// A pattern fill takes its tile from `tiles` when one drawn ahead there
// holds what it reads.
void fill_with_paints(PixelBuffer& buffer, const RasterPath& path, std::span<const doc::Paint> paints,
                      double width, double height, const geom::Transform& device_transform, bool even_odd,
                      double time, const doc::Document& document, const TextServices* text = nullptr,
                      TilesAhead* tiles = nullptr);

// The source node of a pattern drawn once into a tile: the buffer, its
// pixels per box unit on each axis and where the first tile lies in the box.
struct PatternTileImage {
  PixelBuffer tile;
  geom::Point cell;
  geom::Point origin;
  double pixel_scale = 1;
};

// None for a missing or page source, a degenerate layout, or a pattern
// nested more than two deep on this thread.
std::optional<PatternTileImage> pattern_tile(const doc::Document& document, const doc::PatternPaint& pattern,
                                             double width, double height, double pixel_scale, double time,
                                             const TextServices* text = nullptr);

// The tile as a repeating image in box coordinates.
std::optional<Shader> pattern_shader(const doc::Document& document, const doc::PatternPaint& pattern,
                                     double width, double height, double pixel_scale, double time,
                                     float opacity, const TextServices* text = nullptr);

// pattern_shader for a fill that reads only `needed` (box units): when that
// part does not wrap around the tile, only it is drawn, placed where it is
// read; the picture is the same.
std::optional<Shader> sampled_pattern_shader(const doc::Document& document, const doc::PatternPaint& pattern,
                                             double width, double height, double pixel_scale, double time,
                                             float opacity, const TextServices* text,
                                             const geom::Bounds& needed);

// Outline mode: the node's geometry as one-device-pixel lines, then its
// children through draw_node.
void draw_outline(const RenderContext& context, PixelBuffer& buffer, const doc::Node& node,
                  const geom::Transform& device_transform, std::uint32_t depth);

}  // namespace sketvane::render
