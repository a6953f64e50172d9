// A fill's coverage scan converted band by band on the pool, each band given the path cut to its rows.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "geom/bounds.hpp"
#include "platform/allocator_settings.hpp"
#include "render/parallel_rows_p.hpp"
#include "render/raster_coverage_p.hpp"
#include "render/raster_p.hpp"
#include "render/sampled_coverage_p.hpp"

namespace sketvane::render {
namespace raster_detail {
namespace {

// The edges cairo holds for the bands scan converted at once: at most the
// whole path's over kInFlightShare, or kEdgesInFlight when that is more
// (see fill_coverage).
constexpr std::size_t kEdgesInFlight = std::size_t{5} << 19;

constexpr std::size_t kInFlightShare = 4;

// A band that held this many edges gives the memory cairo freed back to the
// system (see fill_coverage).
constexpr std::size_t kGiveBackEdges = std::size_t{1} << 17;

// What cairo holds for a curve of a path scan converted into device rows
// [lo, hi]: its place in the path, and about as many edges as the lines it
// flattens to within those rows. cairo keeps only the edges of the rows it
// converts, but a curve flattens to tens of lines there: a band of curves
// across a picture of 1000 rows (some 120 lines each, 15 of them in the
// band's 128 rows) held fifteen times the count of its curves.
// The lines are those of a uniform subdivision within the tolerance,
// shared out over the rows the curve's points span; a curve reaching no row
// of them is one place in the path.
std::size_t curve_edges(geom::Point p0, geom::Point p1, geom::Point p2, geom::Point p3, double lo, double hi) {
  const double top = std::min({p0.y, p1.y, p2.y, p3.y});
  const double bottom = std::max({p0.y, p1.y, p2.y, p3.y});
  if (!(bottom >= lo && top <= hi)) return 1;
  double lines = flattened_lines(p0, p1, p2, p3);
  if (bottom > top) lines *= std::clamp((std::min(hi, bottom) - std::max(lo, top)) / (bottom - top), 0.0, 1.0);
  // A curve whose points are not numbers makes no edge; one far beyond the
  // picture makes edges only in the picture's rows.
  if (!(lines >= 0)) return 1;
  return 1 + static_cast<std::size_t>(std::ceil(std::min(lines, 1e6)));
}

// How much is in flight at once, at most `most`: one holding more than
// that is let in alone. A holder never waits for anything while it holds,
// so every wait ends.
class InFlight {
 public:
  explicit InFlight(std::size_t most) : most_(most) {}

  class Held {
   public:
    Held(InFlight& to, std::size_t amount) : to_(to), amount_(amount) {
      std::unique_lock lock(to_.mutex_);
      to_.room_.wait(lock, [&] { return room(); });
      if (to_.holders_++ > 0) to_.most_together_ = std::max(to_.most_together_, to_.held_ + amount_);
      to_.held_ += amount_;
    }
    ~Held() {
      {
        const std::lock_guard lock(to_.mutex_);
        to_.held_ -= amount_;
        --to_.holders_;
      }
      to_.room_.notify_all();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    bool room() const { return to_.held_ == 0 || to_.held_ + amount_ <= to_.most_; }

    InFlight& to_;
    std::size_t amount_;
  };

  // The most that two or more holders held together, once every holder has
  // let go.
  std::size_t most_together() {
    const std::lock_guard lock(mutex_);
    return most_together_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable room_;
  std::size_t held_ = 0;
  std::size_t holders_ = 0;
  std::size_t most_together_ = 0;
  const std::size_t most_;
};

// The limit (InFlightLimit) the fills on this thread hold to, if any.
thread_local InFlightLimit* in_flight_limit = nullptr;

// Storage for values its maker writes every one of, left unset: the
// device points and elements of a stroke's outline of 370,000 elements,
// made as vectors, were cleared on one thread before their pieces were
// written on the pool (a geom::Point made without a value is zeroed).
template <class T>
class Unset {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  void make(std::size_t count) { values_.reset(static_cast<T*>(::operator new(count * sizeof(T)))); }
  T& operator[](std::size_t i) { return values_[i]; }
  const T& operator[](std::size_t i) const { return values_[i]; }

 private:
  struct Free {
    void operator()(T* p) const noexcept { ::operator delete(p); }
  };
  std::unique_ptr<T[], Free> values_;
};

// A fill's path cut to the rows of one band before cairo reads it. cairo
// reads every point of the path it fills, so a path given whole to every
// band costs its points once per band. A row's coverage comes only from the
// edges that cross it, and cairo drops an edge wholly above or below its
// surface before stepping anything. So a band is given only the elements
// whose points reach its rows (and a row beyond), and each run of the
// others between two of them becomes one line from the run's start to its
// end: the run's elements join end to end and none reaches the band, so the
// run lies wholly above it or wholly below it, and so does the line. cairo
// then steps the whole path's edges in the band, in the same order, within
// a box that the same edges bound.
//
// Where cairo could make other edges of the cut path, the band is given
// the whole path:
// - cairo joins a line to the line before it when the two are collinear in
//   its 24.8 fixed point. A kept line that may join a line of a run keeps
//   that line too. A line replacing a run that may join the line before or
//   after it, or may have no length, would join lines the whole path does
//   not: the band gets the whole path.
// - A path whose lines are all upright or level in fixed point is filled as
//   boxes, not scan converted. Paths are cut only when the whole path surely
//   is not one, and a cut that is not surely one either gets the whole path.
class BandCut {
 public:
  // The index first: 8 bytes a step, where the kind first took 12.
  struct Step {
    std::uint32_t index;
    enum Kind : std::uint8_t { Move, Line, Element, Close } kind;
    bool after_close;
  };

  // Worked out in two passes: the subpaths in one go over the verbs alone,
  // which notes where every chunk of kChunk elements starts; then the
  // chunks' elements and their blocks' rows in pieces on the pool. In one
  // go over the whole path, the cut of a stroke's outline of 370,000
  // elements took 7 ms on the thread that waited for it.
  // The device points are worked out where they are read, never stored:
  // held for a stroke's outline of millions of points they were a third of
  // the cut's memory, and the transform gives the same bits each time.
  BandCut(const RasterPath& path, const geom::Transform& t) : path_(path), t_(t) {
    if (path.verbs.empty() || path.verbs.front() != RasterVerb::Move) return;
    const std::size_t points = path.points.size() / 2;
    // The subpaths, and the state the walk over the verbs is in where each
    // chunk of elements starts.
    std::vector<Walk> chunks;
    Walk walk;
    std::uint32_t start = 0;
    std::uint32_t elements = 0;
    bool open = false;
    bool slanted = false;
    auto finish = [&](bool closed) {
      Subpath& sub = subpaths_.back();
      sub.end = elements;
      sub.closed = closed;
      // The last element's last point is the one before the next.
      if (sub.end > sub.first) slanted |= surely_slanted(device(start) - device(walk.next - 1));
      open = false;
    };
    for (std::size_t v = 0; v < path.verbs.size(); ++v) {
      const RasterVerb verb = path.verbs[v];
      if (verb == RasterVerb::Close) {
        if (open) finish(true);
        walk.current = start;
        continue;
      }
      const std::uint32_t count = points_of(verb);
      if (walk.next + count > points) return;
      if (verb == RasterVerb::Move) {
        if (open) finish(false);
        start = walk.current = walk.next++;
        subpaths_.push_back({elements, 0, start, false, false});
        open = true;
        continue;
      }
      if (!open) {
        subpaths_.push_back({elements, 0, start, true, false});
        open = true;
      }
      if (elements % kChunk == 0) {
        walk.verb = static_cast<std::uint32_t>(v);
        walk.start = start;
        chunks.push_back(walk);
      }
      ++elements;
      walk.next += count;
      walk.current = walk.next - 1;
    }
    if (open) finish(false);
    element_count_ = elements;
    elements_.make(elements);
    blocks_.resize((elements + kBlock - 1) / kBlock);
    std::vector<ChunkSums> sums(chunks.size());
    for_each_piece(chunks.size(), elements, 1, [&](std::size_t first, std::size_t last) {
      for (std::size_t c = first; c < last; ++c)
        sums[c] = chunk_elements(path, chunks[c], c * kChunk, std::min<std::size_t>((c + 1) * kChunk, elements));
    });
    edges_ = subpaths_.size();
    for (const ChunkSums& sum : sums) {
      slanted |= sum.slanted;
      edges_ += sum.edges;
      rows_crossed_ += sum.rows_crossed;
    }
    cut_ = slanted;
  }

  // Whether bands may be given cut paths.
  bool cuts() const { return cut_; }

  // What cairo holds for the whole path in all its rows (curve_edges), a
  // closing line a subpath.
  std::size_t edges() const { return edges_; }

  // The rows the elements reach, summed over the elements: over the
  // path's height, the edges that cross a row on average.
  double rows_crossed() const { return rows_crossed_; }

  // The path's lines and curves.
  std::size_t elements() const { return element_count_; }

  enum class Plan { Nothing, Cut, Whole };

  // Places [a, b) of a subpath's elements kept for a band.
  struct Kept {
    std::uint32_t a;
    std::uint32_t b;
  };
  // What plan works out for one band, and emit reads: each band scan
  // converted at once with others has its own.
  // With `counted` set, plan counts the steps and edges alone and stores
  // no step.
  struct Steps {
    std::vector<Kept> kept;
    std::vector<Step> steps;
    bool counted = false;
    // Whether the band's lines may join as cairo joins them (collinear once
    // rounded), so that the lines kept beyond the rows and those standing
    // for runs must be the whole path's. Sampled, every line crosses its
    // own samples: a run's line always stands for it, and no run grows.
    // Grown along the stroke's outline of 10^4 curves between random
    // points (pieces that turn by less than cairo's rounding), bands of 8
    // rows kept 200,000 to 580,000 of its 2.1 × 10^6 lines each.
    bool lines_join = true;
    std::size_t count = 0;
    // What cairo holds for the steps in the band's rows (curve_edges).
    std::size_t edges = 0;
    // Lets go of the steps.
    void release() { steps = {}; }
  };

  // Plans the path for a band whose elements reach device rows [lo, hi]
  // into `planned`: nothing when none does, the whole path where a cut
  // could change the edges cairo makes.
  // The kept elements of a subpath are found block by block, and held as
  // runs of its places: a band of a path of hundreds of thousands of
  // elements keeps a few thousand, and looking at every element for every
  // band took most of a tall fill's time.
  Plan plan(double lo, double hi, Steps& planned) const {
    std::vector<Kept>& kept = planned.kept;
    std::size_t& edges = planned.edges;
    std::size_t& count = planned.count;
    planned.steps.clear();
    count = 0;
    edges = 0;
    auto put = [&](Step step) {
      ++count;
      if (!planned.counted) planned.steps.push_back(step);
    };
    bool slanted = false;
    for (const Subpath& s : subpaths_) {
      const std::uint32_t n = s.end - s.first;
      kept.clear();
      // The elements whose points reach the band, in runs [a, b) of places
      // in the subpath.
      for (std::size_t b = s.first / kBlock; b * kBlock < s.end; ++b) {
        const Block& block = blocks_[b];
        if (!(block.hi >= lo && block.lo <= hi)) continue;
        const std::size_t from = std::max<std::size_t>(b * kBlock, s.first);
        const std::size_t to = std::min<std::size_t>((b + 1) * kBlock, s.end);
        for (std::size_t i = from; i < to; ++i) {
          const auto k = static_cast<std::uint32_t>(i - s.first);
          const Element& e = elements_[i];
          double top = device(from_of(s, k)).y;
          double bottom = top;
          for (std::uint32_t p = e.point; p <= last_point(e); ++p) {
            const double y = device(p).y;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
          }
          if (!(bottom >= lo && top <= hi)) continue;
          if (!kept.empty() && kept.back().b == k)
            ++kept.back().b;
          else
            kept.push_back({k, k + 1});
        }
      }
      if (kept.empty()) continue;
      const bool lines_join = planned.lines_join;
      auto may_join = [lines_join](std::optional<geom::Point> u, std::optional<geom::Point> v) {
        return lines_join && BandCut::may_join(u, v);
      };
      // The line closing the subpath, where it reaches the band: joined to
      // another line of the rows beyond, its edge in the band would change.
      const std::optional<geom::Point> closing = s.closed ? close_line(s, lo, hi) : std::nullopt;
      // Lines of a run that a kept line may join in the whole path: the last
      // line with the closing one, then each kept run grown backward and
      // then forward, line by line, up to the next kept one.
      if (kept.back().b < n && may_join(line(s, n - 1), closing)) {
        if (kept.back().b == n - 1)
          kept.back().b = n;
        else
          kept.push_back({n - 1, n});
      }
      for (std::size_t r = kept.size(); r-- > 0;) {
        const std::uint32_t floor = r > 0 ? kept[r - 1].b : 0;
        while (kept[r].a > floor && may_join(line(s, kept[r].a - 1), line(s, kept[r].a))) --kept[r].a;
      }
      for (std::size_t r = 0; r < kept.size(); ++r) {
        const std::uint32_t ceiling = r + 1 < kept.size() ? kept[r + 1].a : n;
        while (kept[r].b < ceiling && may_join(line(s, kept[r].b - 1), line(s, kept[r].b))) ++kept[r].b;
      }
      put({s.start, Step::Move, s.after_close});
      std::optional<geom::Point> before;
      std::uint32_t pen = s.start;
      // The line replacing the run from the pen to `to`, followed by `after`.
      auto replace_run = [&](std::uint32_t to, std::optional<geom::Point> after) {
        const geom::Point v = device(to) - device(pen);
        if (lines_join && (!surely_apart(device(to), device(pen)) || may_join(before, v) || may_join(v, after)))
          return false;
        put({to, Step::Line, false});
        ++edges;
        slanted |= surely_slanted(v);
        return true;
      };
      auto keep = [&](std::uint32_t k) {
        const Element& e = elements_[s.first + k];
        put({s.first + k, Step::Element, false});
        edges += element_edges(s, k, lo, hi);
        slanted |= e.slanted;
        before = line(s, k);
        pen = last_point(e);
      };
      // The run of elements [from, to) from the pen, ending at the point
      // `to_point` followed by `after`, as one line; where that line could
      // join another or has no length, the run's own elements are kept one
      // by one from its start until the line of the rest can stand for it
      // (or none is left). An element kept beyond the band is one the
      // whole path has in the same place, so the band's edges stay the
      // whole path's: a long path crossing a band thousands of times was
      // given to the band whole whenever any of its runs failed, and so
      // was read whole by almost every band.
      auto bridge = [&](std::uint32_t from, std::uint32_t to, std::uint32_t to_point,
                        std::optional<geom::Point> after) {
        for (std::uint32_t k = from; k < to; ++k) {
          if (replace_run(to_point, after)) return;
          keep(k);
        }
      };
      std::uint32_t next = 0;
      for (const Kept& r : kept) {
        // Runs grown into each other follow on without a gap.
        if (r.a > next) bridge(next, r.a, from_of(s, r.a), line(s, r.a));
        for (std::uint32_t k = std::max(r.a, next); k < r.b; ++k) keep(k);
        next = std::max(next, r.b);
      }
      const std::uint32_t last = last_point(elements_[s.end - 1]);
      if (next < n) bridge(next, n, last, closing);
      if (s.closed) {
        put({0, Step::Close, false});
        ++edges;
      }
      slanted |= surely_slanted(device(s.start) - device(last));
    }
    if (count == 0) return Plan::Nothing;
    return slanted ? Plan::Cut : Plan::Whole;
  }

  // Emits the path `planned` for a band into the sink, each point moved by
  // -(ox, oy), as emit_path emits the whole path's.
  template <class Sink>
  void emit(Sink& sink, double ox, double oy, const Steps& planned) const {
    auto at = [&](std::uint32_t i) {
      const geom::Point d = device(i);
      return geom::Point{d.x - ox, d.y - oy};
    };
    geom::Point current{};
    for (const Step& step : planned.steps) {
      switch (step.kind) {
        case Step::Move:
          current = at(step.index);
          sink.move_to(current);
          // After a close the whole path goes on from the sink's own point.
          if (step.after_close) current = sink.current();
          break;
        case Step::Line:
          current = at(step.index);
          sink.line_to(current);
          break;
        case Step::Close:
          current = sink.close();
          break;
        case Step::Element: {
          const Element& e = elements_[step.index];
          if (e.verb == RasterVerb::Line) {
            current = at(e.point);
            sink.line_to(current);
          } else if (e.verb == RasterVerb::Quad) {
            const geom::Point p = at(e.point + 1);
            quad_to(sink, current, at(e.point), p);
            current = p;
          } else {
            const geom::Point c1 = at(e.point);
            const geom::Point c2 = at(e.point + 1);
            current = at(e.point + 2);
            sink.curve_to(c1, c2, current);
          }
          break;
        }
      }
    }
  }

 private:
  // Its first point; the rows it reaches are worked out from its points
  // where a band's blocks reach them: 8 bytes an element, where the rows
  // and the point it starts from held took 32.
  struct Element {
    std::uint32_t point;
    RasterVerb verb;
    bool slanted;
  };
  static_assert(sizeof(Element) == 8);
  // Elements [first, end), from the point `start`; one that goes on after a
  // close has no move of its own.
  struct Subpath {
    std::uint32_t first;
    std::uint32_t end;
    std::uint32_t start;
    bool after_close;
    bool closed;
  };

  // Points this far apart in x or y round to different 24.8 fixed points.
  static constexpr double kApart = 2.0 / 256;
  static bool surely_apart(geom::Point p, geom::Point q) {
    return std::abs(p.x - q.x) >= kApart || std::abs(p.y - q.y) >= kApart;
  }
  static bool surely_slanted(geom::Point v) { return std::abs(v.x) >= kApart && std::abs(v.y) >= kApart; }
  // Whether lines along u and v may be collinear once their ends are
  // rounded to fixed point (each difference by up to 1/256), no length
  // included.
  static bool may_join(std::optional<geom::Point> u, std::optional<geom::Point> v) {
    if (!u || !v) return false;
    const double slack = (std::abs(u->x) + std::abs(u->y) + std::abs(v->x) + std::abs(v->y)) / 256 + 4.0 / 65536;
    return std::abs(u->x * v->y - u->y * v->x) <= slack * 1.001;
  }
  // The points an element of the verb takes: one for a line, two for a
  // quadratic, three for a cubic.
  static std::uint32_t points_of(RasterVerb verb) {
    return verb == RasterVerb::Cubic ? 3 : verb == RasterVerb::Quad ? 2 : 1;
  }
  static std::uint32_t last_point(const Element& e) { return e.point + points_of(e.verb) - 1; }
  // The vector of the subpath's element k when cairo may take it as a line:
  // a line, or a curve whose points may all be one.
  std::optional<geom::Point> line(const Subpath& s, std::uint32_t k) const {
    const Element& e = elements_[s.first + k];
    if (e.verb != RasterVerb::Line && e.slanted) return std::nullopt;
    return device(last_point(e)) - device(from_of(s, k));
  }
  // The point the subpath's element k starts from: the last of the one
  // before, or the subpath's first point.
  std::uint32_t from_of(const Subpath& s, std::uint32_t k) const {
    return k == 0 ? s.start : last_point(elements_[s.first + k - 1]);
  }
  // What cairo holds for the subpath's element k in device rows [lo, hi].
  std::size_t element_edges(const Subpath& s, std::uint32_t k, double lo, double hi) const {
    const Element& e = elements_[s.first + k];
    if (e.verb == RasterVerb::Line) return 1;
    const geom::Point from = device(from_of(s, k));
    if (e.verb == RasterVerb::Quad) {
      const geom::Point p = device(e.point + 1);
      const auto [c1, c2] = quad_controls(from, device(e.point), p);
      return curve_edges(from, c1, c2, p, lo, hi);
    }
    return curve_edges(from, device(e.point), device(e.point + 1), device(e.point + 2), lo, hi);
  }
  geom::Point device(std::uint32_t i) const {
    return t_.apply(geom::Point{path_.points[2 * std::size_t{i}], path_.points[2 * std::size_t{i} + 1]});
  }
  // The vector of the line closing the subpath, if it reaches rows [lo, hi].
  std::optional<geom::Point> close_line(const Subpath& s, double lo, double hi) const {
    const geom::Point from = device(last_point(elements_[s.end - 1]));
    const geom::Point to = device(s.start);
    if (std::max(from.y, to.y) < lo || std::min(from.y, to.y) > hi) return std::nullopt;
    return to - from;
  }

  // Where the walk over the verbs is: the verb, the next point, the point
  // the next element starts from and the subpath's first point.
  struct Walk {
    std::uint32_t verb = 0;
    std::uint32_t next = 0;
    std::uint32_t current = 0;
    std::uint32_t start = 0;
  };

  // Elements [first, last), the walk met the first of them at `walk`, and
  // the rows of their blocks (kChunk is a multiple of kBlock); whether any
  // of them is slanted.
  // Worked out in registers and stored field by field: an element put
  // together on the stack and copied whole waited on its own stores, most
  // of the cut's time (and one pushed whole from registers is still a
  // tenth slower).
  // The edges and rows crossed are counted from the points under the
  // transform's linear part, without its offset: they choose the bands'
  // height, which must come out the same for every destination, and two
  // destinations' offsets round the device points' last bits apart.
  struct ChunkSums {
    bool slanted = false;
    std::size_t edges = 0;
    double rows_crossed = 0;
  };
  ChunkSums chunk_elements(const RasterPath& path, Walk walk, std::size_t first, std::size_t last) {
    bool slanted = false;
    std::size_t edges = 0;
    double rows_crossed = 0;
    Block block = kNoRows;
    std::size_t v = walk.verb;
    for (std::size_t i = first; i < last; ++v) {
      const RasterVerb verb = path.verbs[v];
      if (verb == RasterVerb::Close) {
        walk.current = walk.start;
        continue;
      }
      if (verb == RasterVerb::Move) {
        walk.start = walk.current = walk.next++;
        continue;
      }
      const std::uint32_t count = points_of(verb);
      const std::uint32_t next = walk.next;
      const std::uint32_t current = walk.current;
      const geom::Point start = device(current);
      double lo = start.y;
      double hi = lo;
      geom::Point at[3];
      for (std::uint32_t k = 0; k < count; ++k) {
        at[k] = device(next + k);
        lo = std::min(lo, at[k].y);
        hi = std::max(hi, at[k].y);
      }
      const geom::Point end = at[count - 1];
      bool bent = false;
      if (verb == RasterVerb::Line) {
        bent = surely_slanted(end - start);
        ++edges;
        const double reach = std::abs(linear(next).y - linear(current).y);
        if (reach <= kRowsReached) rows_crossed += reach;
      } else {
        constexpr double kAll = std::numeric_limits<double>::infinity();
        geom::Point l[4] = {linear(current)};
        for (std::uint32_t k = 0; k < count; ++k) l[k + 1] = linear(next + k);
        if (verb == RasterVerb::Quad) {
          const auto [c1, c2] = quad_controls(l[0], l[1], l[2]);
          edges += curve_edges(l[0], c1, c2, l[2], -kAll, kAll);
        } else {
          edges += curve_edges(l[0], l[1], l[2], l[3], -kAll, kAll);
        }
        double top = l[0].y;
        double bottom = top;
        for (std::uint32_t k = 1; k <= count; ++k) {
          top = std::min(top, l[k].y);
          bottom = std::max(bottom, l[k].y);
        }
        if (bottom - top <= kRowsReached) rows_crossed += bottom - top;
        // cairo fills a curve as a line only when all its points are one.
        for (std::uint32_t k = 0; k < count; ++k) bent |= surely_apart(at[k], end) || surely_apart(start, end);
      }
      slanted |= bent;
      // The rows each block of elements reaches; an element whose rows are
      // not numbers is never kept, and adds nothing.
      if (i % kBlock == 0) block = kNoRows;
      if (lo < block.lo) block.lo = lo;
      if (hi > block.hi) block.hi = hi;
      if ((i + 1) % kBlock == 0 || i + 1 == last) blocks_[i / kBlock] = block;
      Element& e = elements_[i];
      e.point = next;
      e.verb = verb;
      e.slanted = bent;
      walk.next = next + count;
      walk.current = walk.next - 1;
      ++i;
    }
    return {slanted, edges, rows_crossed};
  }

  // An element reaching more rows than this (or not a number of them) is
  // counted as crossing none: no destination holds its rows.
  static constexpr double kRowsReached = 1e9;

  // A point under the transform's linear part alone.
  geom::Point linear(std::uint32_t i) const {
    const double x = path_.points[2 * std::size_t{i}];
    const double y = path_.points[2 * std::size_t{i} + 1];
    return {t_.a * x + t_.c * y, t_.b * x + t_.d * y};
  }

  // The least and greatest rows the elements of a block of kBlock reach.
  static constexpr std::size_t kBlock = 64;
  // Elements worked out together on the pool.
  static constexpr std::size_t kChunk = 64 * kBlock;
  struct Block {
    double lo;
    double hi;
  };
  static constexpr Block kNoRows{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};

  const RasterPath& path_;
  geom::Transform t_;
  Unset<Element> elements_;
  std::vector<Block> blocks_;
  std::vector<Subpath> subpaths_;
  std::size_t edges_ = 0;
  std::size_t element_count_ = 0;
  double rows_crossed_ = 0;
  bool cut_ = false;
};

// Whether a cut at the coverage's sides leaves the coverage as it is: a
// path of lines that the transform keeps upright or level, whose cut ends
// only upright edges.
bool cut_leaves_coverage(const RasterPath& path, const geom::Transform& t) {
  if (t.b != 0 || t.c != 0) return false;
  std::size_t i = 0;
  double x = 0;
  double y = 0;
  for (RasterVerb verb : path.verbs) {
    if (verb == RasterVerb::Quad || verb == RasterVerb::Cubic) return false;
    if (verb == RasterVerb::Close) continue;
    const double px = path.points[i];
    const double py = path.points[i + 1];
    i += 2;
    if (verb == RasterVerb::Line && px != x && py != y) return false;
    x = px;
    y = py;
  }
  return true;
}

// The height of the bands of a path cut to them. A band's cairo holds the
// edges that cross its rows, those of its own rows and those passing
// through; a band converted at once with others holds them beside theirs,
// so short bands let many be converted at once within the same room. A
// path of short edges (a long drawn line) is banded in halves until the
// edges of a band's own rows are about kBandEdges, or twice those passing
// through a row, or the band is kLeastBand rows: a stroke's outline of
// 10^6 segments took 2.5 µs and 700 bytes a segment in bands of 128 rows,
// three of them at once, and 0.9 µs and 415 bytes in bands of 4
// (long_path_bench). Where edges pass through (lines across the picture),
// shorter bands give each band the same edges again and hold no fewer, but
// the bands in the middle rows hold the most: a path's rows are shared
// into at least kBandsAtLeast bands, or bands of kLeastBand rows, so that
// one band does not work on alone while the pool waits. 10^5 lines across
// a picture of 1000 rows took 87 µs and 1.8 KB a segment in 8 bands,
// 46 µs and 2.3 KB in 31.
// The height goes with the path and the transform's linear part, so every
// destination bands it alike.
constexpr double kBandEdges = 8192;
constexpr double kLeastBand = 4;
constexpr double kBandsAtLeast = 16;

// The device rows a path's bounds reach under the transform's linear part.
double path_rows(const RasterPath& path, const geom::Transform& t) {
  const geom::Bounds& b = path.bounds;
  return std::abs(t.b) * (b.x1 - b.x0) + std::abs(t.d) * (b.y1 - b.y0);
}

double cut_band_height(const BandCut& cut, const RasterPath& path, const geom::Transform& t) {
  const double rows = path_rows(path, t);
  double height = band_height(kCutPoints);
  if (!(rows >= 1 && rows < 1e15)) return height;
  const double own = static_cast<double>(cut.edges()) / rows;
  const double passing = cut.rows_crossed() / rows;
  while (height > kLeastBand && (own * height > std::max(kBandEdges, 2 * passing) || height * kBandsAtLeast > rows))
    height /= 2;
  return height;
}

// Whether a cut path's bands are sampled (SampledCoverage) rather than
// scan converted by cairo: a path whose edges pass through kSampledPassing
// rows' worth of edges on average, each line or curve crossing
// kSampledReach rows or more, like lines between random points of the
// picture. cairo keeps a row's edges sorted, and edges that long cross one
// another in nearly every row: 10^5 such lines took it 45 µs a segment and
// 1.75 KB, growing with the count (10^6 had not finished after 280 s);
// sampled, 4.1 µs and 1.1 KB, and 10^6 7.3 µs and 640 bytes
// (long_path_bench). Paths of short edges (a long drawn line) cross few
// rows each, and cairo's exact columns serve them, unless kSampledDense of
// them pass through a row on average: cairo keeps that many in order in
// every row, where sampling steps each edge down its own rows alone. The
// stroke's outline of 10^4 curves between random points of the picture
// (2 × 10^6 short lines, 11,000 through a row) took cairo 123 µs a curve,
// sampled 36; a wandering path of 10^6 segments 2.0 µs a segment, sampled
// 1.3.
constexpr double kSampledPassing = 512;
constexpr double kSampledReach = 16;
constexpr double kSampledDense = 2048;
// Coverage wider than this is left to cairo.
constexpr std::uint32_t kSampledWidest = 1 << 18;
// A sampled band holds 32 bytes an edge, where cairo holds some 150: it
// takes this share of the room its edges would take in cairo.
constexpr std::size_t kSampledShare = 4;

// How a cut path's bands are converted: by cairo, sampled each from its
// own cut of the path, or sampled from one conversion of the whole path
// that every band reads its rows of. Edges that cross most rows are in
// nearly every band's cut: 10^6 lines between random points of the
// picture gave each band a third of the path's 6.7 million edges (110 MB
// of cut and crossings a band), so the room let four bands convert at once
// and the path took 7.7 µs a segment where 10^5 took 3.8. Taken once for
// the whole path, a band holds only which of them reach its rows, 4 bytes
// each. A path of fewer edges than kSharedEdges is cut for each band all
// the same: its bands' cuts are small and all fit the room at once, so
// taking it whole gains no time, and a picture drawn in bands would take
// it whole once for each of them.
enum class Sampling { None, EachBand, AllBands };
constexpr std::size_t kSharedEdges = std::size_t{1} << 16;
constexpr std::size_t kSharedRuns = 4;

Sampling sampling_of(const BandCut& cut, const RasterPath& path, const geom::Transform& t) {
  const double rows = path_rows(path, t);
  if (!(rows >= 1 && rows < 1e15) || cut.elements() == 0) return Sampling::None;
  const double passing = cut.rows_crossed() / rows;
  if (passing >= kSampledPassing && cut.rows_crossed() / static_cast<double>(cut.elements()) >= kSampledReach) {
    // Curves across the picture flatten to short lines, which a band's own
    // cut holds only where they are; taken whole, all of them would be
    // held at once.
    const bool long_lines = cut.rows_crossed() / static_cast<double>(cut.edges()) >= kSampledReach;
    return long_lines && cut.edges() >= kSharedEdges ? Sampling::AllBands : Sampling::EachBand;
  }
  return passing >= kSampledDense ? Sampling::EachBand : Sampling::None;
}

}  // namespace

std::optional<MaskRect> fill_coverage(const RasterPath& path, FillRule rule, const geom::Transform& t,
                                      std::uint32_t clip_w, std::uint32_t clip_h, bool anti_alias) {
  if (!t.is_finite()) return std::nullopt;
  // The destination's columns the path reaches, and as far beyond them as
  // the path goes, within the spare.
  const geom::Bounds box = geom::transformed_rect_bounds(t, path.bounds);
  auto columns = coverage_columns(box.x0, box.x1, clip_w);
  if (!columns) return std::nullopt;
  const bool uncut = cut_leaves_coverage(path, t);
  if (uncut) {
    columns->left = 0;
    columns->right = clip_w;
  }
  CoverageBands bands(box.y0, path.points.size() / 2);
  const std::pair<double, double> kept{columns->first, columns->end};
  auto rect = device_rect(box, 0, {columns->left, columns->right}, clip_h, uncut ? nullptr : &bands, &kept);
  if (!rect) return std::nullopt;
  std::optional<BandCut> cut;
  auto make_cut = [&] {
    cut.emplace(path, t);
    if (!cut->cuts()) cut.reset();
  };
  // A path of many points is cut for a single band too: cairo would read
  // every point of it for a few rows (a layer of 105 × 7 pixels of the
  // generated page fills 365,000 lines). Its bands are as short as its
  // edges ask (cut_band_height), given whole to each band or not.
  const bool many_points = path.points.size() / 2 >= kCutPoints;
  if (!uncut && many_points) {
    make_cut();
    if (cut) {
      bands.height = cut_band_height(*cut, path, t);
      rect = device_rect(box, 0, {columns->left, columns->right}, clip_h, &bands, &kept);
      if (!rect) return std::nullopt;
    }
  }
  // Chosen before whole-path bands drop the cut, so that they convert the
  // bands alike.
  const Sampling sampling = cut && anti_alias && rect->w < kSampledWidest ? sampling_of(*cut, path, t) : Sampling::None;
  const bool sampled = sampling != Sampling::None;
  const bool whole_path_bands = plain_ways & PlainRaster::WholePathBands;
  if (whole_path_bands) cut.reset();
  auto emit = [&](auto& sink, double ox, double oy, const BandCut* cut, BandCut::Steps* planned) {
    if (cut) {
      cut->emit(sink, ox, oy, *planned);
    } else {
      emit_path(sink, path, [&](geom::Point p) {
        const geom::Point d = t.apply(p);
        return geom::Point{d.x - ox, d.y - oy};
      });
    }
  };
  auto fill = [&](cairo_t* cr, double ox, double oy, const BandCut* cut, BandCut::Steps* planned) {
    cairo_set_antialias(cr, anti_alias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    CairoSink sink{cr};
    emit(sink, ox, oy, cut, planned);
    if (cut) planned->release();
    cairo_fill(cr);
  };
  if (uncut) {
    CairoMask m(*rect);
    fill(m.cr, rect->x, rect->y, nullptr, nullptr);
  } else {
    const double end = static_cast<double>(rect->y) + rect->h;
    if (!many_points && !whole_path_bands && bands.end_of(rect->y) < end) make_cut();
    // Rows [first, end) of each band.
    std::vector<std::pair<double, double>> rows;
    for (double row = rect->y; row < end;) {
      const double next = std::min(bands.end_of(row), end);
      rows.emplace_back(row, next);
      row = next;
    }
    // cairo holds the edges of each band it converts, some 150 bytes an
    // edge in its rows, so the bands converted at once hold at most a
    // quarter of the whole path's edges together, or kEdgesInFlight when
    // that is more (a band of more on its own); a band planned waits for
    // the room. Edges are counted as cairo makes them (curve_edges): a curve
    // by the lines it flattens to in the band's rows, not as one. The room
    // bounds the bands whose edges pass through them: a path of some
    // hundred thousand lines across the picture, whose bands hold a third
    // of it each, still converts most of its bands at once. A path of short
    // edges has short bands (cut_band_height), and as many as the pool
    // runs fit in the room: a wandering path of 10^6 segments took 2 µs and
    // 390 bytes a segment with room for 1.3, 2.6 or 5.2 million edges alike
    // (long_path_bench).
    // A band's steps are counted first and stored only once it is let in,
    // as many as were counted, and let go once cairo has them: the plans of
    // the bands of a long stroke's outline, each made as it waited, were a
    // seventh of the heap (a plan depends on its band's rows alone).
    // What cairo frees once a large band is converted stays in the heap of
    // the pool thread that converted it, where the next band (on another
    // thread) does not find it: each thread's heap grew to the largest band
    // it had converted, and the process to their sum. Such a band gives the
    // memory back.
    const std::size_t points = path.points.size() / 2;
    InFlightLimit* const limit = in_flight_limit;
    const std::size_t whole = cut ? cut->edges() : points;
    // The whole path's crossings, for rows that all read them; its cut is
    // let go first (its counts alone chose the conversion).
    std::optional<SampledCoverage> shared;
    if (sampling == Sampling::AllBands) {
      cut.reset();
      shared.emplace(rect->w);
      shared->start(rect->h, whole);
      emit(*shared, rect->x, rect->y, nullptr, nullptr);
      shared->prepare();
    }
    InFlight in_flight(limit ? limit->edges() : std::max(kEdgesInFlight, whole / kInFlightShare));
    auto band = [&](const std::pair<double, double>& rows_of, BandCut::Steps& planned,
                    std::optional<SampledCoverage>& grid) {
      const auto [row, next] = rows_of;
      // A row beyond the band on each side, for the last bits of rounding.
      const double lo = row - 1;
      const double hi = next + 1;
      planned.counted = true;
      planned.lines_join = !sampled;
      const BandCut::Plan plan = cut ? cut->plan(lo, hi, planned) : BandCut::Plan::Whole;
      if (plan == BandCut::Plan::Nothing) return;
      const std::size_t edges = plan == BandCut::Plan::Cut ? planned.edges : whole;
      const InFlight::Held held(in_flight, sampled ? (edges + kSampledShare - 1) / kSampledShare : edges);
      if (plan == BandCut::Plan::Cut) {
        planned.counted = false;
        planned.steps.reserve(planned.count);
        cut->plan(lo, hi, planned);
      }
      const BandCut* const cut_of = plan == BandCut::Plan::Cut ? &*cut : nullptr;
      if (sampled) {
        if (!grid) grid.emplace(rect->w);
        grid->start(static_cast<std::uint32_t>(next - row), edges);
        emit(*grid, rect->x, row, cut_of, &planned);
        planned.release();
        grid->write(rect->data.get() + static_cast<std::size_t>(row - rect->y) * rect->stride, rect->stride, rule);
      } else {
        CairoMask m(*rect, static_cast<std::uint32_t>(row - rect->y), static_cast<std::uint32_t>(next - row));
        fill(m.cr, rect->x, row, cut_of, &planned);
      }
      if (edges >= kGiveBackEdges) (void)platform::give_back_freed_memory();
    };
    // Each band is scan converted on its own into its own rows, so bands
    // converted at once on the pool give the bytes of bands converted in
    // turn: a tall fill of many points (a long stroke's outline) is not
    // left to one thread while the others wait for it. cairo reads the
    // band's path once for each band and steps its rows.
    // A single band, or a small fill, runs on this thread (for_each_piece).
    auto bands_of = [&](std::size_t first, std::size_t last) {
      BandCut::Steps planned;
      std::optional<SampledCoverage> grid;
      for (std::size_t i = first; i < last; ++i) band(rows[i], planned, grid);
    };
    if (shared) {
      // The rows of the whole path's crossings are shared out in runs of
      // like height, kSharedRuns a thread (each run converted at once looks
      // through the crossings begun above it once): the path's bands, two
      // to some threads and one to others, left the pool idle for a third
      // of the time.
      const std::uint32_t height = rect->h;
      const auto concurrency = static_cast<std::size_t>(tbb::this_task_arena::max_concurrency());
      const std::size_t runs = std::clamp<std::size_t>(concurrency * kSharedRuns, 1, height);
      auto run_top = [&](std::size_t r) { return static_cast<std::uint32_t>(height * r / runs); };
      auto runs_of = [&](std::size_t first, std::size_t last) {
        SampledCoverage::Rows work;
        const std::uint32_t top = run_top(first);
        shared->write_rows(top, run_top(last) - top, rect->data.get() + std::size_t{top} * rect->stride,
                           rect->stride, rule, work);
      };
      if (plain_ways & PlainRaster::BandsInTurn)
        runs_of(0, runs);
      else
        for_each_piece(runs, std::size_t{rect->w} * rect->h + whole * runs, 1, runs_of);
    } else if (plain_ways & PlainRaster::BandsInTurn) {
      bands_of(0, rows.size());
    } else {
      const std::size_t work = std::size_t{rect->w} * rect->h + points * rows.size();
      for_each_piece(rows.size(), work, 1, bands_of);
    }
    if (limit) limit->note_together(in_flight.most_together());
  }
  keep_destination_part(*rect, *columns, clip_h);
  return rect;
}

}  // namespace raster_detail

InFlightLimit::InFlightLimit(std::size_t edges)
    : edges_(edges), outer_(std::exchange(raster_detail::in_flight_limit, this)) {}
InFlightLimit::~InFlightLimit() { raster_detail::in_flight_limit = outer_; }

}  // namespace sketvane::render
