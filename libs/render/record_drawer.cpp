#include "render/draw_p.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "doc/tree/geometry.hpp"
#include "geom/bounds.hpp"
#include "render/backdrop.hpp"
#include "render/canvas_modes.hpp"
#include "render/child_records_p.hpp"
#include "render/effects.hpp"
#include "render/geometry_cache.hpp"
#include "render/parallel_rows_p.hpp"
#include "render/raster_p.hpp"
#include "render/scene_index.hpp"
#include "render/stroke.hpp"

namespace sketvane::render {

using doc::Node;
using doc::NodeType;

namespace {

// At most this many children of a layer that reads behind itself or of a
// record drawn apart, and layers of this many pixels, are drawn ahead of
// it, its children's children drawn apart included.
constexpr std::size_t kMaxAheadLayers = 16;
constexpr std::uint64_t kMaxAheadPixels = std::uint64_t{8} << 20;
// And at most this many of its children drawn straight get their shape's
// coverage worked out ahead besides.
constexpr std::size_t kMaxAheadCovers = 32;
// How many levels of records drawn apart (and of layers that read behind
// themselves) below its children the walk ahead of a record looks into. A
// frame whose children were walked ahead by the frame it lies in walks
// none of its own, so at one level the children of a frame within a frame
// met early were walked only once their frame was drawn: the shapes of a
// reader among them were then worked out by the very thread that drew it.
constexpr int kAheadLevels = 2;
// The shapes of at most this many readers, of at most kMaxAheadPixels in
// all, are started as a picture starts, among at most this many records
// met in paint order.
constexpr std::size_t kFirstReaders = 4;
constexpr std::size_t kFirstReaderVisits = 1024;

// Where the shapes of the picture's first readers are queued: an arena the
// pool's threads serve before the others, so that with the pool full, as
// it is in a picture's first milliseconds, the first thread free takes
// them up, and their pieces with them, ahead of the work of records drawn
// later.
tbb::task_arena& first_readers_arena() {
  static tbb::task_arena arena(tbb::task_arena::automatic, 1, tbb::task_arena::priority::high);
  return arena;
}

// The readers' shapes queued on an arena and not yet run. A queued task
// outlives the picture that queued it (it usually finds its shapes claimed
// and only lets go of them), so a process ending right after a picture
// would drop what the task holds unreleased. The process waits at exit,
// a bounded while, until every queued one has run.
class QueuedReaders {
 public:
  static QueuedReaders& get() {
    static QueuedReaders* const queued = [] {
      // The workers and the arena first, so that both are still there
      // while the exit waits for the tasks queued on them.
      end_workers_before_exit();
      (void)first_readers_arena();
      auto* q = new QueuedReaders;
      std::atexit([] { QueuedReaders::get().wait_all(std::chrono::seconds(5)); });
      return q;
    }();
    return *queued;
  }
  // One queued task counted from when it is made until it is let go of.
  class Count {
   public:
    explicit Count(QueuedReaders* queued) : queued_(queued) { queued_->add(); }
    Count(Count&& other) noexcept : queued_(std::exchange(other.queued_, nullptr)) {}
    Count(const Count&) = delete;
    Count& operator=(const Count&) = delete;
    Count& operator=(Count&&) = delete;
    ~Count() {
      if (queued_) queued_->done();
    }

   private:
    QueuedReaders* queued_;
  };
  void wait_all(std::chrono::milliseconds at_most) {
    std::unique_lock guard(lock_);
    all_done_.wait_for(guard, at_most, [&] { return pending_ == 0; });
  }

 private:
  std::mutex lock_;
  std::condition_variable all_done_;
  std::int64_t pending_ = 0;

  void add() {
    const std::lock_guard guard(lock_);
    ++pending_;
  }
  void done() {
    const std::lock_guard guard(lock_);
    if (--pending_ == 0) all_done_.notify_all();
  }
};

// A queued task counted until what it holds is let go of: members are
// destroyed last declared first, so the count ends after the work's state.
template <class Work>
struct QueuedReader {
  QueuedReaders::Count count;
  Work work;
  void operator()() const { work(); }
};

bool same_transform(const geom::Transform& a, const geom::Transform& b) {
  return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.e == b.e && a.f == b.f;
}

// Whether two routes draw a record the same way at the same place.
bool same_route(const Route& a, const Route& b) {
  return a.kind == b.kind && same_transform(a.device, b.device) && a.box.x0 == b.box.x0 && a.box.y0 == b.box.y0 &&
         a.box.x1 == b.box.x1 && a.box.y1 == b.box.y1 && a.ix == b.ix && a.iy == b.iy && a.width == b.width &&
         a.height == b.height && a.carried == b.carried && a.field == b.field && a.leaf == b.leaf &&
         a.known == b.known;
}

// At most this many layers, and layers of this many pixels, wait to be
// composed at once; past that the first ones are composed.
constexpr std::size_t kMaxBatchLayers = 64;
constexpr std::uint64_t kMaxBatchPixels = std::uint64_t{24} << 20;

// A device area; one with a side that is not a number is everywhere.
struct Area {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
};

Area around(const geom::Bounds& box, double margin) {
  if (!(std::isfinite(box.x0) && std::isfinite(box.y0) && std::isfinite(box.x1) && std::isfinite(box.y1)) ||
      !(margin < kUncut)) {
    constexpr double kAll = std::numeric_limits<double>::infinity();
    return {-kAll, -kAll, kAll, kAll};
  }
  return {box.x0 - margin, box.y0 - margin, box.x1 + margin, box.y1 + margin};
}

bool overlap(const Area& a, const Area& b) { return a.x1 > b.x0 && a.x0 < b.x1 && a.y1 > b.y0 && a.y0 < b.y1; }

// A record a RecordDrawer draws ahead of composing it, or composes when
// its turn comes.
struct DrawJob {
  // Made where LayersAhead is complete, since a throwing constructor
  // destroys the members made before it.
  DrawJob(const RenderContext& c, const Node* n, const Route& r, std::uint32_t d, const PixelBuffer& b);
  RenderContext context;
  const Node* node;
  Route route;
  std::uint32_t depth;
  // The buffer it is drawn for: only its size is read unless the record
  // reads behind itself.
  const PixelBuffer* buffer;
  DrawnLayer drawn;
  DrawStats stats;
  BackdropNeeds needs;
  std::exception_ptr error;
  int nesting = pattern_nesting;
  // A record drawn straight is drawn when composed, with its pattern
  // fills worked out ahead; a layer is drawn ahead.
  bool straight = route.kind != Route::Kind::Layer;
  std::vector<PreparedFill> fills;
  // A record drawn straight whose shape's coverage is worked out ahead,
  // so that its compose only blends its paints through it.
  bool covered = false;
  std::vector<PreparedCoverage> coverage;
  // Likewise for its strokes: whether their outline and coverage are
  // worked out ahead, and where in `coverage` they are (-1: no outline).
  bool stroked = false;
  std::ptrdiff_t stroke_at = -1;
  // What it writes and (when `reading`) reads of the buffer.
  Area writes;
  Area reads;
  bool reading = false;
  // Whether anything is drawn ahead of composing, and whether that has
  // been handed to the pool.
  bool ahead = true;
  bool launched = false;
  // Waiting to be drawn, being drawn, drawn.
  std::atomic<int> state{0};
  // The count of the drawer that took it from those drawn ahead, told
  // when it is drawn as well as its own drawer's.
  std::atomic<std::atomic<std::uint64_t>*> taker{nullptr};
  // Set once its drawing has told its drawers, the taker too: the taker
  // may end only then, its count being told after the record is seen
  // drawn.
  std::atomic<bool> told{false};
  // A layer that reads behind itself, or a record drawn apart: its
  // children drawn ahead, and what a layer's backdrop effects work out
  // from its shape. A record drawn apart, or a layer that reads, inside
  // another may be given children drawn ahead by the drawer of the
  // other's children instead (`given`, kept by the record it was given
  // for).
  std::unique_ptr<LayersAhead> inside;
  LayersAhead* given = nullptr;
  std::shared_ptr<ShapesOfReader> shapes;
  LayersAhead* children_ahead() const { return given ? given : inside.get(); }
  // Drawn ahead for the drawer of a layer's children, which may wait for
  // it without having started it: while its drawing waits for its pieces
  // on the pool, its thread takes up nothing else, which might be that
  // very layer (and then wait below itself for ever).
  bool alone = false;
  // A record drawn straight that holds children is drawn into the buffer
  // on the pool when its turn comes (`apart`), while the drawer goes on:
  // nothing drawn at once with it touches its pixels. `composing` once it
  // is handed over (the drawer's alone), `put` once one thread has taken
  // it up, `composed` once it is in the buffer.
  bool apart = false;
  bool composing = false;
  // What of the record's content is drawn straight.
  ContentPart part = ContentPart::All;
  std::atomic<bool> put{false};
  std::atomic<bool> composed{false};
};

}  // namespace

// The children of one layer that reads behind itself, drawn ahead for the
// drawer of its children: the layer's size (no pixels), and the records.
struct LayersAhead {
  PixelBuffer size;
  std::vector<std::unique_ptr<DrawJob>> jobs;
  std::vector<bool> taken;
  // Where a child is drawn: worked out ahead for that very place.
  struct Place {
    const doc::Node* node = nullptr;
    std::uint32_t depth = 0;
    Route route;
    std::optional<PixelRect> needed;
    bool is(const doc::Node* n, std::uint32_t d, const Route& r, const std::optional<PixelRect>& at) const {
      return node == n && depth == d && same_route(route, r) && needed == at;
    }
  };
  // The shapes of children that read behind themselves, and their
  // children drawn ahead, worked out for the very place each is drawn in;
  // taken by its drawing (the children kept here).
  struct Reader {
    Place place;
    std::shared_ptr<ShapesOfReader> shapes;
    std::unique_ptr<LayersAhead> inside;
    bool taken = false;
    // Among a mask's group's siblings: what its shapes are worked out with
    // once the group's turn comes (start_group_shapes), until then.
    std::optional<RenderContext> later;
  };
  std::vector<Reader> readers;
  // The children drawn ahead of children drawn apart, for the very place
  // each is drawn in; given to its record by the drawer that meets it.
  struct Frame {
    Place place;
    std::unique_ptr<LayersAhead> inside;
    bool taken = false;
  };
  std::vector<Frame> frames;
  // The masked siblings drawn ahead of a mask's group, for the very place
  // the group is drawn in (the mask, its depth, the needed pixels and the
  // group's box); taken by the group's drawer.
  struct Masked {
    const doc::Node* mask = nullptr;
    std::uint32_t depth = 0;
    std::optional<PixelRect> needed;
    PixelBox box;
    std::unique_ptr<LayersAhead> inside;
    bool taken = false;
  };
  std::vector<Masked> masks;
  bool empty() const { return jobs.empty() && readers.empty() && frames.empty() && masks.empty(); }
};

// The shapes started by the page's drawer for the picture's first readers,
// each for the place it is drawn in, until a layer drawn there takes them.
struct FirstReaders::State {
  struct Started {
    const Node* node;
    Route route;
    std::shared_ptr<ShapesOfReader> shapes;
  };
  std::mutex lock;
  std::vector<Started> waiting;
  bool walked = false;
  std::atomic<std::uint64_t> started{0};
  std::atomic<std::uint64_t> taken{0};

  void keep(const Node& node, const Route& route, std::shared_ptr<ShapesOfReader> shapes) {
    const std::lock_guard guard(lock);
    waiting.push_back({&node, route, std::move(shapes)});
    started.fetch_add(1, std::memory_order_relaxed);
  }
  // The shapes started for the node drawn this very way, if any, taken:
  // what they are worked out from is the node, its route and the picture.
  std::shared_ptr<ShapesOfReader> take(const Node& node, const Route& route) {
    const std::lock_guard guard(lock);
    for (auto it = waiting.begin(); it != waiting.end(); ++it) {
      if (it->node != &node || !same_route(it->route, route)) continue;
      std::shared_ptr<ShapesOfReader> shapes = std::move(it->shapes);
      waiting.erase(it);
      taken.fetch_add(1, std::memory_order_relaxed);
      return shapes;
    }
    return nullptr;
  }
};

FirstReaders::FirstReaders() : state_(std::make_unique<State>()) {}
FirstReaders::~FirstReaders() = default;
std::uint64_t FirstReaders::started() const { return state_->started.load(std::memory_order_relaxed); }
std::uint64_t FirstReaders::taken() const { return state_->taken.load(std::memory_order_relaxed); }

namespace {

std::atomic<bool> first_readers_wanted{true};

}  // namespace

void set_first_readers(bool on) { first_readers_wanted.store(on, std::memory_order_relaxed); }
bool first_readers_on() { return first_readers_wanted.load(std::memory_order_relaxed); }

namespace {

DrawJob::DrawJob(const RenderContext& c, const Node* n, const Route& r, std::uint32_t d, const PixelBuffer& b)
    : context(c), node(n), route(r), depth(d), buffer(&b) {
  // What is drawn ahead inside a layer is for that layer's drawer alone.
  context.ahead = nullptr;
}

// While one lives, what was worked out ahead for a record drawn straight
// is what its drawing on this thread takes: the shaders of its pattern
// fills, the coverage of its shape and of its strokes, and their outline.
class PreparedGiven {
 public:
  explicit PreparedGiven(const DrawJob& job)
      : fills_(std::exchange(prepared_fills, &job.fills)),
        coverage_(&job.coverage),
        stroke_{job.node, job.route.device,
                job.stroke_at >= 0 ? &job.coverage[static_cast<std::size_t>(job.stroke_at)] : nullptr},
        stroke_outer_(std::exchange(prepared_stroke, stroke_.coverage ? &stroke_ : nullptr)) {}
  ~PreparedGiven() {
    prepared_fills = fills_;
    prepared_stroke = stroke_outer_;
  }
  PreparedGiven(const PreparedGiven&) = delete;
  PreparedGiven& operator=(const PreparedGiven&) = delete;

 private:
  const std::vector<PreparedFill>* fills_;
  CoverageGiven coverage_;
  PreparedStroke stroke_;
  const PreparedStroke* stroke_outer_;
};

// Draws records into one buffer with the picture of drawing them in paint
// order. Each record waiting to be composed has the area it writes and the
// area it reads of the buffer (a layer that reads nothing behind itself,
// nor does anything it holds, reads none). A record is composed once every
// earlier one waiting that writes or reads where it writes is composed, and
// the layer of a record that reads behind itself is drawn once every
// earlier one waiting that writes where it reads is composed: two draws
// that share no pixel give the same pixels in either order. Layers that
// read nothing are started on the thread pool as soon as they are met, and
// so are those that read once what they read is composed, so that two
// readers apart from each other are drawn at once. Records drawn straight
// into the buffer are drawn by the calling thread when their turn comes,
// but for those that hold children, which are handed to the pool then and
// count as composed once drawn: composes that share no pixel run at once,
// into pixels of the buffer no other touches. The calling thread composes
// every layer. The caller flushes the drawer when the last record is
// given.
class RecordDrawer {
 public:
  RecordDrawer(const RenderContext& context, PixelBuffer& buffer)
      : buffer_(buffer),
        stats_(context.stats),
        needs_(context.needs),
        batching_(context.parallel && tbb::this_task_arena::max_concurrency() > 1) {}
  RecordDrawer(const RecordDrawer&) = delete;
  RecordDrawer& operator=(const RecordDrawer&) = delete;
  // The layers started read the records and contexts they were given:
  // none may outlive the drawer.
  ~RecordDrawer() {
    if (group_) group_->wait();
    wait_told();
  }

  // `known`, when given, are the children `node` is among, as its index
  // knows them, and `i` its place there.
  void draw(const RenderContext& context, doc::NodeId id, const Node* node, const geom::Transform& parent_transform,
            std::uint32_t depth, const KnownChildren* known = nullptr, std::size_t i = 0) {
    const ChildFacts* facts = known ? known->facts_at(i) : nullptr;
    const geom::Bounds* zoomed_out = known && context.approximate ? known->zoomed_out_box(i, context.zoom) : nullptr;
    const Route route = route_record(context, buffer_, id, node, parent_transform, depth, facts, known, zoomed_out);
    if (route.kind == Route::Kind::Skip) return;
    if (context.ahead && batching_) {
      if (Job* job = take_ahead(*context.ahead, context, node, route, depth)) {
        if (stats_) ++stats_->taken_ahead;
        job->taker.store(&finished_, std::memory_order_seq_cst);
        taken_.push_back(job);
        // Drawn before it was taken, it is seen drawn here; else its drawer
        // tells this one too.
        (void)job->state.load(std::memory_order_seq_cst);
        pending_.push_back(job);
        pixels_ += job->straight ? 0 : std::uint64_t{job->route.width} * job->route.height;
        advance();
        settle([this] { return pending_.size() <= kMaxBatchLayers && pixels_ <= kMaxBatchPixels; });
        return;
      }
    }
    // A container drawn straight that does not clip its children is drawn
    // as its fills, its children as records of this drawer, and its
    // strokes, in that order: children of containers that overlap are
    // drawn at once where they do not.
    if (batching_ && route.kind == Route::Kind::Content && !context.approximate && !node->children.empty() &&
        children_way(*node) == ChildrenWay::Straight) {
      const ChildPlan plan = plan_children(context, *node, route.device, depth);
      if (!plan.any_mask) {
        const bool frame = !node->is(NodeType::Group) && !node->is(NodeType::Page);
        if (frame && node_has_fill(*node)) submit(context, node, route, depth, ContentPart::Fills);
        const std::span<const Node* const> kids = plan.kids();
        for (std::size_t k = plan.first; k < kids.size(); ++k) {
          const std::size_t at = plan.at(k);
          draw(plan.context_at(context, k), plan.known ? plan.known->ids[at] : node->children[at], kids[at],
               route.device, depth + 1, plan.known, at);
        }
        if (frame && strokes_drawn(*node)) submit(context, node, route, depth, ContentPart::Strokes);
        return;
      }
    }
    submit(context, node, route, depth, ContentPart::All, facts);
  }

  // The masked siblings drawn ahead for the group of `mask` at `depth`
  // with `needed`, in the box `box`, if any, taken.
  static LayersAhead* take_masked(LayersAhead& inside, const Node& mask, std::uint32_t depth,
                                  const std::optional<PixelRect>& needed, const PixelBox& box) {
    for (LayersAhead::Masked& group : inside.masks) {
      if (group.taken || group.mask != &mask || group.depth != depth || group.needed != needed) continue;
      if (group.box.x != box.x || group.box.y != box.y || group.box.width != box.width ||
          group.box.height != box.height)
        continue;
      group.taken = true;
      return group.inside.get();
    }
    return nullptr;
  }

  // What was drawn ahead and not taken is not drawn, or its stores are
  // kept for later layers.
  static void drop_untaken(LayersAhead& inside) {
    for (LayersAhead::Frame& frame : inside.frames) {
      if (frame.taken) continue;
      frame.taken = true;
      drop_untaken(*frame.inside);
    }
    for (LayersAhead::Reader& reader : inside.readers) {
      if (reader.taken) continue;
      reader.taken = true;
      if (reader.inside) drop_untaken(*reader.inside);
    }
    for (LayersAhead::Masked& group : inside.masks) {
      if (group.taken) continue;
      group.taken = true;
      drop_untaken(*group.inside);
    }
    for (std::size_t k = 0; k < inside.jobs.size(); ++k) {
      if (inside.taken[k]) continue;
      Job& job = *inside.jobs[k];
      if (claim(job)) {
        job.state.store(kDrawn, std::memory_order_release);
        continue;
      }
      inside.taken[k] = true;
      // Being drawn elsewhere: its stores go with it when the drawer ends.
    }
  }

  // Composes every record waiting, drawing the ones not yet drawn.
  void flush() {
    settle([this] { return pending_.empty(); });
    if (group_) group_->wait();
    wait_told();
    started_.clear();
  }

 private:
  using Job = DrawJob;
  enum : int { kWaiting = 0, kDrawing = 1, kDrawn = 2 };

  // Draws a routed record, or the part of its content, or has it wait for
  // its turn. `facts`, when given, are the index's facts of the record.
  void submit(const RenderContext& context, const Node* node, const Route& route, std::uint32_t depth,
              ContentPart part, const ChildFacts* facts = nullptr) {
    const bool whole = part == ContentPart::All;
    const bool patterned = batching_ && part != ContentPart::Strokes && fills_with_pattern(context, *node, route);
    // With no record waiting, what is drawn straight needs no check; what
    // holds children is drawn on the pool while later records are met.
    const bool apart = batching_ && whole && drawn_apart(*node, route);
    if (route.kind != Route::Kind::Layer && pending_.empty() && !apart && !patterned) {
      draw_straight(context, buffer_, *node, route, depth, part);
      return;
    }
    if (!batching_) {
      compose_layer(buffer_, draw_own_layer(context, buffer_, *node, route, depth));
      return;
    }
    // A container's fills or strokes read nothing; what it holds may. A
    // layer without children that needs no layer of its own has no visible
    // effect, so reads nothing either: its facts say so without a look at
    // its effects, which on a page of small layers costs a cache miss for
    // every one.
    const bool plain_leaf = facts && !facts->layer && node->children.empty();
    const bool reads = whole && !plain_leaf && !reads_nothing_behind(context, *node, depth);
    Job& job = *started_.emplace_back(std::make_unique<Job>(context, node, route, depth, buffer_));
    job.writes = touches(job);
    job.apart = apart;
    job.part = part;
    if (reads) {
      // What this record touches, with two pixels to spare for
      // anti-aliasing, and what it and what it holds read behind
      // themselves.
      const double margin = 2 + backdrop_need(context, *node, depth);
      Area touched = around(route.box, margin);
      if (route.kind == Route::Kind::Layer) {
        const Area own = around({static_cast<double>(route.ix), static_cast<double>(route.iy),
                                 static_cast<double>(route.ix) + route.width,
                                 static_cast<double>(route.iy) + route.height},
                                margin);
        touched = {std::min(touched.x0, own.x0), std::min(touched.y0, own.y0), std::max(touched.x1, own.x1),
                   std::max(touched.y1, own.y1)};
      }
      job.reads = touched;
      job.reading = true;
      // Drawn straight, it writes wherever it reads.
      if (job.straight) job.writes = touched;
    }
    // A record drawn straight has nothing to draw ahead but the tiles of
    // its pattern fills and its shape's coverage, and only when it reads
    // nothing.
    job.covered = !reads && part != ContentPart::Strokes && fills_own_shape(context, *node, route);
    job.stroked = !reads && part != ContentPart::Fills && strokes_own_shape(context, *node, route);
    job.ahead = !job.straight || (!reads && patterned) || job.covered || job.stroked;
    if (!job.ahead) job.state.store(kDrawn, std::memory_order_relaxed);
    pending_.push_back(&job);
    pixels_ += job.straight ? 0 : std::uint64_t{route.width} * route.height;
    if (job.ahead && !job.reading) launch(job);
    if (job.reading && !job.straight) launch_reader(job, context);
    if (apart) {
      job.given = given_frame(context, job);
      if (!job.given) launch_inside(job);
    }
    advance(seen_ == finished_.load(std::memory_order_acquire) ? pending_.size() - 1 : 0);
    settle([this] { return pending_.size() <= kMaxBatchLayers && pixels_ <= kMaxBatchPixels; });
  }

  // Without backdrop needs kept, the request has no background blur or
  // glass at all.
  static bool reads_nothing_behind(const RenderContext& context, const Node& node, std::uint32_t depth) {
    return !has_backdrop_effects(node) && backdrop_need(context, node, depth) == 0;
  }

  static bool claim(Job& job) {
    int expected = kWaiting;
    return job.state.compare_exchange_strong(expected, kDrawing, std::memory_order_acq_rel);
  }

  // Whether a record is drawn apart when composed: drawn straight, with
  // children of its own to draw.
  static bool drawn_apart(const Node& node, const Route& route) {
    return route.kind == Route::Kind::Content && !node.children.empty() &&
           children_way(node) != ChildrenWay::None;
  }

  // Hands a record drawn apart to the pool; the drawer takes it up itself
  // if no thread has when it has nothing else to do.
  void start_compose(Job& job) {
    job.composing = true;
    if (!group_) group_.emplace();
    // Composing is the drawer's own work, on the chain where the drawer is.
    group_->run([this, &job, chain = on_chain] {
      const ChainScope scope(chain);
      if (!job.put.exchange(true, std::memory_order_acq_rel)) compose_apart(job);
    });
  }

  // Draws a record handed over into the buffer, counting and keeping
  // needs of its own as a layer drawn away from the others does.
  void compose_apart(Job& job) {
    RenderContext own = job.context;
    own.stats = stats_ ? &job.stats : nullptr;
    if (own.needs) own.needs = &job.needs;
    own.ahead = job.children_ahead();
    const int outer = std::exchange(pattern_nesting, job.nesting);
    try {
      const PreparedGiven given(job);
      if (!job.error) draw_straight(own, buffer_, *job.node, job.route, job.depth, job.part);
    } catch (...) {
      job.error = std::current_exception();
    }
    std::vector<PreparedCoverage>().swap(job.coverage);
    pattern_nesting = outer;
    if (own.ahead) drop_untaken(*own.ahead);
    std::vector<PreparedFill>().swap(job.fills);
    job.composed.store(true, std::memory_order_seq_cst);
    finished_.fetch_add(1, std::memory_order_acq_rel);
    finished_.notify_all();
  }

  // Draws a claimed layer. Each layer counts and keeps backdrop needs of
  // its own while drawn away from the others.
  void run(Job& job) {
    RenderContext own = job.context;
    own.stats = stats_ ? &job.stats : nullptr;
    if (own.needs) own.needs = &job.needs;
    // What is drawn ahead of a record drawn straight is for its compose.
    LayersAhead* inside = job.straight ? nullptr : job.children_ahead();
    if (inside) own.ahead = inside;
    const int outer = std::exchange(pattern_nesting, job.nesting);
    const auto draw = [&] {
      if (job.straight) {
        // A record whose strokes alone are worked out ahead has no fills
        // to work out.
        if (job.covered || !job.stroked || fills_with_pattern(own, *job.node, job.route)) {
          const std::size_t before = job.coverage.size();
          job.fills = prepare_pattern_fills(own, *job.node, job.route, *job.buffer,
                                            job.covered ? &job.coverage : nullptr);
          // Worked out on the chain (by the drawer, whose record's turn
          // has come) the rows would only be written and read back on it.
          if (job.coverage.size() > before && !on_chain)
            prepare_paints(own, *job.node, *job.node->fills, job.fills, job.coverage[before]);
        }
        if (job.stroked) {
          job.stroke_at = prepare_stroke_coverage(own, *job.node, job.route, *job.buffer, job.coverage);
          if (job.stroke_at >= 0 && !on_chain)
            prepare_paints(own, *job.node, *job.node->strokes, job.fills,
                           job.coverage[static_cast<std::size_t>(job.stroke_at)]);
        }
      } else
        job.drawn = draw_own_layer(own, *job.buffer, *job.node, job.route, job.depth, job.shapes.get());
    };
    try {
      if (job.alone)
        tbb::this_task_arena::isolate(draw);
      else
        draw();
    } catch (...) {
      job.error = std::current_exception();
    }
    pattern_nesting = outer;
    if (inside) drop_untaken(*inside);
    job.state.store(kDrawn, std::memory_order_seq_cst);
    finished_.fetch_add(1, std::memory_order_acq_rel);
    finished_.notify_all();
    if (auto* taker = job.taker.load(std::memory_order_seq_cst)) {
      taker->fetch_add(1, std::memory_order_acq_rel);
      taker->notify_all();
    }
    job.told.store(true, std::memory_order_release);
    job.told.notify_all();
  }

  // Waits until the records taken from those drawn ahead are done telling
  // this drawer: seen drawn, one may still be about to tell its count. One
  // not begun (the drawer ending on an error) is not drawn.
  void wait_told() {
    for (Job* job : taken_) {
      if (claim(*job)) {
        job->state.store(kDrawn, std::memory_order_release);
        continue;
      }
      while (!job->told.load(std::memory_order_acquire)) job->told.wait(false, std::memory_order_acquire);
    }
    taken_.clear();
  }

  // Starts working out what the backdrop effects of a layer that reads
  // behind itself work out from its shape, for a layer of at most as many
  // pixels as are drawn ahead of one.
  // The layer's shapes, and its children drawn ahead, are taken from
  // those worked out ahead for this very place in the layer it lies in, if
  // any; what is not started yet is.
  void launch_reader(Job& job, const RenderContext& context) {
    LayersAhead::Reader* known = context.ahead ? take_reader(*context.ahead, job.node, job.depth, job.route,
                                                             context.needed)
                                               : nullptr;
    job.shapes = known && known->shapes ? std::move(known->shapes) : start_shapes(job.context, *job.node, job.route);
    job.given = known ? known->inside.get() : nullptr;
    if (!job.given) launch_inside(job);
  }

  // The entry for the reader at this very place, if any, taken.
  static LayersAhead::Reader* take_reader(LayersAhead& inside, const Node* node, std::uint32_t depth,
                                          const Route& route, const std::optional<PixelRect>& needed) {
    for (LayersAhead::Reader& r : inside.readers) {
      if (r.taken || !r.place.is(node, depth, route, needed)) continue;
      r.taken = true;
      return &r;
    }
    return nullptr;
  }

  std::shared_ptr<ShapesOfReader> start_shapes(const RenderContext& context, const Node& node, const Route& r) {
    if (!shapes_ahead(node, r)) return nullptr;
    if (context.first_readers) {
      if (auto started = context.first_readers->state().take(node, r)) return started;
    }
    if (!group_) group_.emplace();
    return start_shapes_on(*group_, context, node, r);
  }

  // Whether the shapes of a layer that reads behind itself are worked out
  // ahead of its drawing: they hold at most as many pixels as are drawn
  // ahead of one layer.
  static bool shapes_ahead(const Node& node, const Route& r) {
    if (!has_backdrop_effects(node) || !layer_allowed(r)) return false;
    const PixelRect field = r.field ? *r.field : PixelRect{0, 0, r.width, r.height};
    return static_cast<std::uint64_t>(field.x1 - field.x0) * static_cast<std::uint64_t>(field.y1 - field.y0) <=
           kMaxAheadPixels;
  }

  // `first`: the shapes of one of the picture's first readers, queued on
  // first_readers_arena.
  static std::shared_ptr<ShapesOfReader> start_shapes_on(tbb::task_group& tasks, const RenderContext& context,
                                                         const Node& node, const Route& r, bool first = false) {
    auto shapes = std::make_shared<ShapesOfReader>();
    const auto work = [shapes, context, &node, r] {
      const ChainScope ahead(false);
      if (shapes->claim()) shapes->work_out(context, node, r);
    };
    // Started while the pool is full, a task on this thread's own stack
    // waits there until this thread reaches it, by when the reader is next
    // and works its shapes out itself: a second one is queued first come
    // first served for the next thread free. The one on the stack keeps
    // what the tasks' waiters need: a waiter below the outermost takes up
    // no queued task, and the tasks end only once the shapes are worked
    // out. The queued one, run later, finds them claimed and reads only
    // the state it holds.
    tasks.run([shapes, work] {
      work();
      shapes->wait_done();
    });
    QueuedReader<decltype(work)> counted{QueuedReaders::Count{&QueuedReaders::get()}, work};
    if (first) {
      first_readers_arena().enqueue(std::move(counted));
    } else {
      tbb::this_task_arena::enqueue(std::move(counted));
    }
    return shapes;
  }

 public:
  // Starts the shapes of the first readers among the children of `node`
  // (the page), drawn by this drawer with `context` under `transform`, in
  // paint order: as the walk ahead of a record meets them, through every
  // level of records drawn apart, of readers' layers and of masks' groups
  // (whose readers' shapes the walk ahead otherwise leaves to the group's
  // turn, for their memory: these few live a few milliseconds). Only the
  // first time for a picture; before this drawer meets a record.
  void start_first_readers(const RenderContext& context, const Node& node, const geom::Transform& transform,
                           std::uint32_t depth) {
    if (!batching_ || !context.first_readers) return;
    FirstReaders::State& state = context.first_readers->state();
    {
      const std::lock_guard guard(state.lock);
      if (std::exchange(state.walked, true)) return;
    }
    RenderContext inner = context;
    inner.stats = nullptr;
    Job record(inner, &node, Route{}, depth, buffer_);
    LayersAhead inside;
    inside.size.width = buffer_.width;
    inside.size.height = buffer_.height;
    FirstWalk walk{&state};
    AheadBudget budget;
    first_ = &walk;
    try {
      ahead_among(record, inside, inner, node, transform, depth, 0, budget);
    } catch (...) {
      first_ = nullptr;
      throw;
    }
    first_ = nullptr;
  }

  // Starts working out, on `tasks`, the shapes of the readers among the
  // siblings of the group of `mask` at `depth` with `needed` that were
  // walked ahead in `inside`: the drawer of the group's siblings would
  // start them only as it meets them, after every record before the group
  // is composed.
  static void start_group_shapes(LayersAhead& inside, const Node& mask, std::uint32_t depth,
                                 const std::optional<PixelRect>& needed, tbb::task_group& tasks) {
    for (LayersAhead::Masked& group : inside.masks) {
      if (group.taken || group.mask != &mask || group.depth != depth || group.needed != needed) continue;
      for (LayersAhead::Reader& reader : group.inside->readers) {
        if (!reader.later) continue;
        if (reader.later->first_readers)
          reader.shapes = reader.later->first_readers->state().take(*reader.place.node, reader.place.route);
        if (!reader.shapes)
          reader.shapes = start_shapes_on(tasks, *reader.later, *reader.place.node, reader.place.route);
        reader.later.reset();
      }
    }
  }

 private:

  // Starts drawing the children of a layer that reads behind itself, or
  // of a record drawn apart, which read nothing behind themselves, as the
  // drawer of its children will meet them, while the record waits for its
  // turn: layers of their own and the pattern fills of records drawn
  // straight; and the same for the children of its children drawn apart,
  // kAheadLevels levels down. Only children drawn straight into the record
  // or into its clip region (no mask) are started, and only a few.
  void launch_inside(Job& record) {
    const Route& r = record.route;
    // The children's context as draw_own_layer, or draw_straight into the
    // buffer, gives it; the link to the layer is read only by what reads
    // behind itself, which is not started. Routing here counts nothing;
    // what is drawn counts and keeps needs as the record's drawing does.
    RenderContext inner = record.context;
    inner.layer_link = nullptr;
    inner.stats = nullptr;
    AheadBudget budget;
    if (!record.straight) {
      record.inside = inside_layer(record, inner, *record.node, r, record.depth, kAheadLevels, budget);
      return;
    }
    auto inside = ahead_of(record, inner, *record.node, record.buffer->width, record.buffer->height, r.device,
                           record.depth, kAheadLevels, budget);
    if (inside && !inside->empty()) record.inside = std::move(inside);
  }

  // How much is drawn ahead for one record, its children's children drawn
  // apart included.
  struct AheadBudget {
    std::size_t jobs = 0;
    std::size_t covers = 0;
    std::uint64_t pixels = 0;
    bool full() const { return jobs >= kMaxAheadLayers || pixels > kMaxAheadPixels; }
  };

  // What is drawn ahead of the children of `node`, drawn into a buffer of
  // width × height under `transform` with `inner`, for `record`; `levels`
  // more levels of children drawn apart, and of the children of layers
  // that read behind themselves, are looked into.
  std::unique_ptr<LayersAhead> ahead_of(Job& record, RenderContext inner, const Node& node, std::uint32_t width,
                                        std::uint32_t height, geom::Transform transform, std::uint32_t depth,
                                        int levels, AheadBudget& budget) {
    const ChildrenWay way = children_way(node);
    if (way == ChildrenWay::None || nothing_ahead(inner, node)) return nullptr;
    auto inside = std::make_unique<LayersAhead>();
    inside->size.width = width;
    inside->size.height = height;
    inside->size.pixels.clear();
    if (way == ChildrenWay::Clipped) {
      const auto part = clip_region(inner, width, height, node, transform, depth);
      if (!part) return nullptr;
      inside->size.width = static_cast<std::uint32_t>(part->x1 - part->x0);
      inside->size.height = static_cast<std::uint32_t>(part->y1 - part->y0);
      const auto ix = static_cast<std::int32_t>(part->x0);
      const auto iy = static_cast<std::int32_t>(part->y0);
      if (inner.needed) inner.needed = shifted(*inner.needed, ix, iy);
      transform = translated(-ix, -iy, transform);
    }
    ahead_among(record, *inside, inner, node, transform, depth, levels, budget);
    inside->taken.assign(inside->jobs.size(), false);
    return inside;
  }

  // Starts what is drawn ahead of the children of `node`, drawn into a
  // buffer of `inside`'s size under `transform` with `inner`. A child that
  // the drawer splits into its fills, its children as records of its own
  // and its strokes (a container drawn straight without clipping) is
  // looked into in turn: its children are met by the same drawer, which
  // would otherwise launch their layers only as it meets them.
  void ahead_among(Job& record, LayersAhead& inside, const RenderContext& inner, const Node& node,
                   const geom::Transform& transform, std::uint32_t depth, int levels, AheadBudget& budget) {
    if (nothing_ahead(inner, node)) return;
    const ChildPlan plan = plan_children(inner, node, transform, depth);
    const std::span<const Node* const> kids = plan.kids();
    if (plan.any_mask) {
      // As draw_children meets them: each child outside a mask's group is
      // a record of its own, routed without the index's facts; a mask's
      // group's siblings are records of the group's drawer.
      const std::vector<doc::PaintRun> runs = doc::mask_groups(*inner.document, node);
      const std::vector<PixelRect> areas = areas_for_runs(inner, kids, runs, depth);
      for (std::size_t k = 0; k < runs.size(); ++k) {
        const std::size_t i = runs[k].start;
        if (i >= node.children.size() || !kids[i]) continue;
        const RenderContext context = !areas.empty() && areas[k] != *inner.needed ? needing(inner, areas[k]) : inner;
        if (kids[i]->is_mask && kids[i]->visible) {
          ahead_masked(record, inside, context, node, runs[k], *kids[i], transform, depth, budget);
          continue;
        }
        ahead_child(record, inside, context, node.children[i], *kids[i], transform, depth + 1, levels, budget);
      }
      return;
    }
    for (std::size_t k = plan.first; k < kids.size(); ++k) {
      const std::size_t i = plan.at(k);
      if (!kids[i]) continue;
      ahead_child(record, inside, plan.context_at(inner, k), plan.known ? plan.known->ids[i] : node.children[i],
                  *kids[i], transform, depth + 1, levels, budget, plan.known ? plan.known->facts_at(i) : nullptr,
                  plan.known);
    }
  }

  // Whether the walk ahead of the children of `node` would start nothing,
  // known without routing them. Zoomed out far enough for approximate
  // drawing, no child is split or drawn apart and none has its fills,
  // strokes or pattern tiles worked out ahead: only a child with a layer
  // of its own, one that reads behind itself (which has a layer too) or a
  // mask's group is. On a page of many small frames each one's children
  // were otherwise routed twice a picture, once here for nothing.
  static bool nothing_ahead(const RenderContext& context, const Node& node) {
    if (!context.approximate || context.needs) return false;
    const KnownChildren* known = known_children(context, node);
    return known && !known->any_mask && !known->any_layer;
  }

  // What ahead_among starts for one child at `depth`, met by the drawer
  // with `context` under `transform`.
  void ahead_child(Job& record, LayersAhead& inside, const RenderContext& context, doc::NodeId id, const Node& kid,
                   const geom::Transform& transform, std::uint32_t depth, int levels, AheadBudget& budget,
                   const ChildFacts* facts = nullptr, const KnownChildren* among = nullptr) {
    if (first_ && first_->done()) return;
    if (first_) ++first_->visits;
    const Route route = route_record(context, inside.size, id, &kid, transform, depth, facts, among);
    const bool layer = route.kind == Route::Kind::Layer;
    const LayersAhead::Place place{&kid, depth, route, context.needed};
    if (!layer && !context.approximate && route.kind == Route::Kind::Content && !kid.children.empty() &&
        children_way(kid) == ChildrenWay::Straight && !masks_among(context, kid)) {
      // As the drawer's draw splits it.
      ahead_among(record, inside, context, kid, route.device, depth, levels, budget);
      return;
    }
    if (!layer && !context.approximate && drawn_apart(kid, route)) {
      if (levels <= 0 && !first_) return;
      auto below = ahead_of(record, context, kid, inside.size.width, inside.size.height, route.device, depth,
                            levels - 1, budget);
      if (below && !below->empty()) inside.frames.push_back({place, std::move(below)});
      return;
    }
    if (!reads_nothing_behind(context, kid, depth)) {
      // A child that reads is not drawn ahead, but its shapes are worked
      // out, and what it holds is started as its own drawing would start
      // it. Among a mask's group's siblings its shapes are started only
      // when the group's turn comes.
      if (!layer) return;
      if (first_) {
        start_first_reader(record, context, kid, route, depth, budget);
        return;
      }
      if (in_mask_group_) {
        if (shapes_ahead(kid, route)) inside.readers.push_back({place, nullptr, nullptr, false, context});
        return;
      }
      auto shapes = start_shapes(context, kid, route);
      auto held = levels > 0 ? inside_layer(record, context, kid, route, depth, levels - 1, budget) : nullptr;
      if (shapes || held) inside.readers.push_back({place, std::move(shapes), std::move(held), false, std::nullopt});
      return;
    }
    if (first_ || budget.full()) return;
    const bool patterned = !layer && fills_with_pattern(context, kid, route);
    const bool covered = !layer && fills_own_shape(context, kid, route);
    const bool stroked = !layer && strokes_own_shape(context, kid, route);
    if (!layer && !patterned && !covered && !stroked) return;
    // Coverage alone is worked out for a few more.
    if (!layer && !patterned && ++budget.covers > kMaxAheadCovers) return;
    if (layer && (budget.pixels += std::uint64_t{route.width} * route.height) > kMaxAheadPixels) return;
    RenderContext drawn = context;
    drawn.stats = stats_ ? &record.stats : nullptr;
    if (drawn.needs) drawn.needs = &record.needs;
    Job& job = *inside.jobs.emplace_back(std::make_unique<Job>(drawn, &kid, route, depth, inside.size));
    job.writes = touches(job);
    job.alone = true;
    job.covered = covered;
    job.stroked = stroked;
    if (layer || patterned) ++budget.jobs;
    if (stats_) ++stats_->ahead;
    launch(job);
  }

  // What start_first_readers walks through: the readers started, their
  // pixels and the records met, each within its limit.
  struct FirstWalk {
    FirstReaders::State* state;
    std::size_t readers = 0;
    std::uint64_t pixels = 0;
    std::size_t visits = 0;
    bool done() const { return readers >= kFirstReaders || visits >= kFirstReaderVisits; }
  };

  // Starts the shapes of a reader met by start_first_readers and walks the
  // records its layer holds for more.
  void start_first_reader(Job& record, const RenderContext& context, const Node& kid, const Route& route,
                          std::uint32_t depth, AheadBudget& budget) {
    if (shapes_ahead(kid, route)) {
      const PixelRect field = route.field ? *route.field : PixelRect{0, 0, route.width, route.height};
      const auto pixels =
          static_cast<std::uint64_t>(field.x1 - field.x0) * static_cast<std::uint64_t>(field.y1 - field.y0);
      if (first_->pixels + pixels <= kMaxAheadPixels) {
        first_->pixels += pixels;
        ++first_->readers;
        if (!group_) group_.emplace();
        first_->state->keep(kid, route, start_shapes_on(*group_, context, kid, route, true));
      }
    }
    (void)inside_layer(record, context, kid, route, depth, 0, budget);
  }

  // What ahead_among starts for the group of a visible mask among the
  // children of `node` at `depth`, met with `context`: its masked siblings
  // as draw_mask_group's drawer meets them, in the group's box. Only the
  // siblings themselves and the places of readers among them: what frames
  // drawn apart among them hold is left to the group's drawer, and the
  // readers' shapes are started when the group's turn comes among the
  // records it is drawn with (start_group_shapes). Started ahead, a
  // reader's shapes (its glass fields at 16 bytes a pixel) would live from
  // the start of the record to the group, which took the picture's peak of
  // memory in use a tenth higher.
  void ahead_masked(Job& record, LayersAhead& inside, const RenderContext& context, const Node& node,
                    const doc::PaintRun& run, const Node& mask, const geom::Transform& transform,
                    std::uint32_t depth, AheadBudget& budget) {
    const std::optional<MaskArea> area =
        mask_area(context, inside.size.width, inside.size.height, node, run, mask, transform, depth);
    if (!area) return;
    auto group = std::make_unique<LayersAhead>();
    group->size.width = area->box.width;
    group->size.height = area->box.height;
    const geom::Transform shift{1, 0, 0, 1, -static_cast<double>(area->box.x), -static_cast<double>(area->box.y)};
    const geom::Transform content_transform = affine_mul(shift, transform);
    const doc::Document& document = *context.document;
    const bool outer = std::exchange(in_mask_group_, true);
    for (std::size_t k = run.start + 1; k < run.end; ++k) {
      const Node* kid = document.node(node.children[k]);
      if (!kid) continue;
      ahead_child(record, *group, masked_context(context, context, *area, k - run.start), node.children[k], *kid,
                  content_transform, depth + 1, 0, budget);
    }
    in_mask_group_ = outer;
    group->taken.assign(group->jobs.size(), false);
    if (group->empty()) return;
    inside.masks.push_back({&mask, depth, context.needed, area->box, std::move(group)});
  }

  // What is drawn ahead of the children of a record routed to a layer of
  // its own, drawn with `context` among its siblings: its children as its
  // layer's drawing draws them. None when nothing is.
  std::unique_ptr<LayersAhead> inside_layer(Job& record, RenderContext context, const Node& node, const Route& r,
                                            std::uint32_t depth, int levels, AheadBudget& budget) {
    if (r.carried) context.needed = shifted(*r.carried, r.ix, r.iy);
    const geom::Transform transform = translated(-static_cast<double>(r.ix), -static_cast<double>(r.iy), r.device);
    auto inside = ahead_of(record, context, node, r.width, r.height, transform, depth, levels, budget);
    if (!inside || inside->empty()) return nullptr;
    return inside;
  }

  // The children drawn ahead for a record drawn apart at this very place
  // by the drawer of the children it is among, if any, taken.
  static LayersAhead* given_frame(const RenderContext& context, const Job& record) {
    if (!context.ahead) return nullptr;
    for (LayersAhead::Frame& frame : context.ahead->frames) {
      if (frame.taken || !frame.place.is(record.node, record.depth, record.route, context.needed)) continue;
      frame.taken = true;
      return frame.inside.get();
    }
    return nullptr;
  }

  // The record drawn ahead for this very place, if any, taken.
  static Job* take_ahead(LayersAhead& inside, const RenderContext& context, const Node* node, const Route& route,
                         std::uint32_t depth) {
    for (std::size_t k = 0; k < inside.jobs.size(); ++k) {
      Job& job = *inside.jobs[k];
      if (inside.taken[k] || job.node != node || job.depth != depth) continue;
      if (!same_route(job.route, route) || job.context.needed != context.needed) return nullptr;
      inside.taken[k] = true;
      return &job;
    }
    return nullptr;
  }

  void launch(Job& job) {
    job.launched = true;
    if (!group_) group_.emplace();
    // A layer that reads behind itself is started once what it reads is
    // composed, and is composed next: on the chain where the drawer is.
    // What is drawn ahead is not.
    group_->run([this, &job, chain = on_chain && job.reading] {
      const ChainScope scope(chain);
      if (claim(job)) run(job);
    });
  }

  // What a waiting record puts into the buffer: a layer its rectangle, a
  // record drawn straight its box with two pixels to spare.
  static Area touches(const Job& job) {
    const Route& r = job.route;
    if (job.straight) return around(r.box, 2);
    return {static_cast<double>(r.ix), static_cast<double>(r.iy), static_cast<double>(r.ix) + r.width,
            static_cast<double>(r.iy) + r.height};
  }

  // Whether the k-th waiting record may be drawn: no earlier one waiting
  // writes where it reads.
  bool may_draw(std::size_t k) const {
    const Job& job = *pending_[k];
    if (!job.reading) return true;
    for (std::size_t s = 0; s < k; ++s) {
      if (overlap(pending_[s]->writes, job.reads)) return false;
    }
    return true;
  }

  // Whether the k-th waiting record, drawn, may be composed: no earlier
  // one waiting writes or reads where it writes.
  bool may_compose(std::size_t k) const {
    const Job& job = *pending_[k];
    if (job.state.load(std::memory_order_acquire) != kDrawn) return false;
    for (std::size_t s = 0; s < k; ++s) {
      const Job& before = *pending_[s];
      if (overlap(before.writes, job.writes) || (before.reading && overlap(before.reads, job.writes))) return false;
    }
    return true;
  }

  // Starts the readers that may be drawn and composes what may be
  // composed, from the `from`-th waiting record on (earlier ones are known
  // to wait still); true when anything was composed.
  bool advance(std::size_t from = 0) {
    if (from == 0) seen_ = finished_.load(std::memory_order_acquire);
    bool composed = false;
    for (std::size_t k = from; k < pending_.size();) {
      Job& job = *pending_[k];
      if (job.composing) {
        if (job.composed.load(std::memory_order_acquire)) {
          pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(k));
          take_counts(job);
          composed = true;
          continue;
        }
        ++k;
        continue;
      }
      if (job.ahead && !job.launched && may_draw(k)) launch(job);
      if (may_compose(k)) {
        if (job.apart) {
          start_compose(job);
          ++k;
          continue;
        }
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(k));
        compose(job);
        composed = true;
        continue;
      }
      ++k;
    }
    return composed;
  }

  // Composes and draws until `done()`. While nothing can be composed, this
  // thread draws the first record started that no thread has taken up, or
  // waits for one to be drawn: a thread that waits idle is one fewer for
  // the pool.
  template <class Done>
  void settle(const Done& done) {
    while (!done()) {
      const std::uint64_t seen = finished_.load(std::memory_order_acquire);
      if (advance()) continue;
      if (done()) return;
      const bool helped = std::any_of(pending_.begin(), pending_.end(), [this](Job* job) { return help(*job); });
      if (!helped) finished_.wait(seen, std::memory_order_acquire);
    }
  }

  // Draws the record, or composes it apart, if no thread has taken it up;
  // true if this thread did.
  bool help(Job& job) {
    if (job.composing) {
      if (job.put.exchange(true, std::memory_order_acq_rel)) return false;
      compose_apart(job);
      return true;
    }
    if (!job.launched || !claim(job)) return false;
    run(job);
    return true;
  }

  void compose(Job& job) {
    if (job.error) std::rethrow_exception(job.error);
    if (job.straight) {
      // One drawn ahead for another drawer's children counts and keeps
      // needs here, on this drawer's thread, as the drawer's own do.
      RenderContext own = job.context;
      own.stats = stats_;
      if (own.needs) own.needs = needs_;
      {
        const PreparedGiven given(job);
        draw_straight(own, buffer_, *job.node, job.route, job.depth, job.part);
      }
      std::vector<PreparedFill>().swap(job.fills);
      std::vector<PreparedCoverage>().swap(job.coverage);
      return;
    }
    pixels_ -= std::uint64_t{job.route.width} * job.route.height;
    compose_layer(buffer_, std::move(job.drawn));
    take_counts(job);
  }

  // A record drawn away from the drawer: its error, then its counts.
  void take_counts(const Job& job) {
    if (job.error) std::rethrow_exception(job.error);
    if (!stats_) return;
    stats_->drawn += job.stats.drawn;
    stats_->layers += job.stats.layers;
    stats_->layer_pixels += job.stats.layer_pixels;
    stats_->ahead += job.stats.ahead;
    stats_->taken_ahead += job.stats.taken_ahead;
  }

  PixelBuffer& buffer_;
  DrawStats* stats_;
  BackdropNeeds* needs_;
  bool batching_;
  // Every record started since the last flush, and those not yet composed
  // in paint order.
  std::vector<std::unique_ptr<Job>> started_;
  std::vector<Job*> pending_;
  // The records taken from those drawn ahead for this drawer.
  std::vector<Job*> taken_;
  std::uint64_t pixels_ = 0;
  // How many records have been drawn on any thread, and how many had been
  // when the drawer last looked at every waiting one.
  std::atomic<std::uint64_t> finished_{0};
  std::uint64_t seen_ = 0;
  std::optional<tbb::task_group> group_;
  // Whether the walk ahead is among a mask's siblings (ahead_masked).
  bool in_mask_group_ = false;
  // While start_first_readers walks: what it has met. The walk then
  // starts nothing but the readers' shapes.
  FirstWalk* first_ = nullptr;
};

// Tasks waited for when they go out of scope, as on an error.
struct TasksWaited {
  tbb::task_group tasks;
  TasksWaited() = default;
  TasksWaited(const TasksWaited&) = delete;
  TasksWaited& operator=(const TasksWaited&) = delete;
  ~TasksWaited() { tasks.wait(); }
};

}  // namespace

void draw_mask_group(const RenderContext& context, PixelBuffer& buffer, const Node& node,
                     const doc::PaintRun& run, const Node& mask_node, const geom::Transform& transform,
                     std::uint32_t depth) {
  const std::optional<MaskArea> found =
      mask_area(context, buffer.width, buffer.height, node, run, mask_node, transform, depth);
  if (!found) return;
  const MaskArea& group = *found;
  const Node& copy = group.copy;
  const PixelBox& area = group.box;
  const bool cut = group.cut;
  const doc::Document& document = *context.document;
  // A mask whose own content reads behind itself is drawn as large as the
  // buffer allows: it reads its picture as if it were the buffer.
  const RenderContext mask_context = masked_context(context, context, group, 0);
  const geom::Transform shift{1, 0, 0, 1, -static_cast<double>(area.x), -static_cast<double>(area.y)};
  const geom::Transform mask_device = affine_mul(shift, group.device);
  auto picture = PixelBuffer::make(area.width, area.height);
  if (!picture) return;
  if (group.outline) {
    if (auto path = to_raster_path(group.outline->path)) {
      fill_path(*picture, *path, SolidShader{{1, 1, 1, 1}}, RasterOp::SourceOver,
                group.outline->even_odd ? FillRule::EvenOdd : FillRule::NonZero, mask_device);
    }
  } else if (!needs_layer(copy)) {
    draw_node_content(mask_context, *picture, copy, mask_device, depth + 1);
  } else if (auto content = PixelBuffer::make(area.width, area.height)) {
    draw_node_content(mask_context, *content, copy, mask_device, depth + 1);
    draw_pixmap(*picture, 0, 0, *content, layer_opacity(copy.opacity), RasterOp::SourceOver);
  }
  const CoverageMask mask =
      copy.mask_type == doc::MaskType::Luminance ? luminance_mask(*picture) : alpha_mask(*picture);
  auto content = PixelBuffer::make(area.width, area.height);
  if (!content) return;
  const LayerLink link{area.x, area.y, &mask, context.layer_link, &buffer, 1, doc::BlendMode::Normal,
                       false};
  RenderContext inner = context;
  inner.layer_link = &link;
  // What was drawn ahead for the drawer of the node's other children holds
  // the masked siblings drawn ahead for this very group, if any.
  inner.ahead = context.ahead ? RecordDrawer::take_masked(*context.ahead, mask_node, depth, context.needed, area)
                              : nullptr;
  if (!cut) inner.needed = std::nullopt;
  const geom::Transform content_transform = affine_mul(shift, transform);
  // The masked siblings are records of one drawer, as other children are.
  {
    RecordDrawer drawer(inner, *content);
    for (std::size_t k = run.start + 1; k < run.end; ++k) {
      const RenderContext sibling = masked_context(inner, context, group, k - run.start);
      drawer.draw(sibling, node.children[k], document.node(node.children[k]), content_transform, depth + 1);
    }
    drawer.flush();
  }
  if (inner.ahead) RecordDrawer::drop_untaken(*inner.ahead);
  draw_pixmap(buffer, area.x, area.y, *content, 1, RasterOp::SourceOver, &mask);
}

void draw_each_child(const RenderContext& context, PixelBuffer& buffer, const Node& parent,
                     const geom::Transform& transform, std::uint32_t depth,
                     std::span<const Node* const> given) {
  const doc::Document& document = *context.document;
  const bool reads = context.needed && context.needs;
  const KnownChildren* known = known_children(context, parent);
  std::vector<const Node*> looked_up;
  if (known) {
    given = known->kids;
  } else if (given.size() != parent.children.size()) {
    looked_up = child_records(document, parent);
    given = looked_up;
  }
  const std::span<const Node* const> kids = given;
  const auto same = [](std::size_t k) { return k; };
  std::vector<PixelRect> areas;
  if (reads) areas = areas_for_children(context, kids, transform, depth, same);
  RecordDrawer drawer(context, buffer);
  for (std::size_t k = first_shown(context, kids, areas, transform, depth, same, known); k < kids.size(); ++k) {
    const bool grow = reads && areas[k] != *context.needed;
    drawer.draw(grow ? needing(context, areas[k]) : context, known ? known->ids[k] : parent.children[k], kids[k],
                transform, depth, known, k);
  }
  drawer.flush();
}

void draw_children(const RenderContext& context, PixelBuffer& buffer, const Node& node,
                   const geom::Transform& transform, std::uint32_t depth) {
  const doc::Document& document = *context.document;
  // Each child's record is looked up once. Without a mask among them every
  // child is a run of its own, in paint order.
  const ChildPlan plan = plan_children(context, node, transform, depth);
  const KnownChildren* known = plan.known;
  const std::span<const Node* const> kids = plan.kids();
  if (!plan.any_mask) {
    RecordDrawer drawer(context, buffer);
    drawer.start_first_readers(context, node, transform, depth);
    for (std::size_t k = plan.first; k < kids.size(); ++k) {
      const std::size_t i = plan.at(k);
      drawer.draw(plan.context_at(context, k), known ? known->ids[i] : node.children[i], kids[i], transform,
                  depth + 1, known, i);
    }
    drawer.flush();
    return;
  }
  // With needed pixels, each child must get right as far around them as
  // the children after it read behind themselves: `areas` are what the
  // k-th (in paint order) must get right.
  // The runs come in paint order, already reversed for reverse_z.
  const std::vector<doc::PaintRun> runs = doc::mask_groups(document, node);
  const std::vector<PixelRect> areas = areas_for_runs(context, kids, runs, depth);
  auto context_at = [&](std::size_t k) {
    return !areas.empty() && areas[k] != *context.needed ? needing(context, areas[k]) : context;
  };
  RecordDrawer drawer(context, buffer);
  drawer.start_first_readers(context, node, transform, depth);
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const doc::PaintRun& run = runs[k];
    if (run.start >= node.children.size()) continue;
    const Node* first = kids[run.start];
    if (!first || !first->is_mask || !first->visible) {
      drawer.draw(context_at(k), node.children[run.start], first, transform, depth + 1);
      continue;
    }
    // The shapes of readers among the group's siblings are worked out
    // while the records before the group are composed.
    TasksWaited early;
    if (context.ahead)
      RecordDrawer::start_group_shapes(*context.ahead, *first, depth, context_at(k).needed, early.tasks);
    drawer.flush();
    draw_mask_group(context_at(k), buffer, node, run, *first, transform, depth);
  }
  drawer.flush();
}

}  // namespace sketvane::render
