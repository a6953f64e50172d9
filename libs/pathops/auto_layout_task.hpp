#pragma once

// The machinery that lets the auto-layout pass nest as deep as the layer
// tree does without growing the call stack. A nested layout is a coroutine
// whose frame lives on the heap; awaiting one hands it to the driver, which
// resumes whatever sits on top of its own stack until the outermost layout
// is done. Private to the layout sources.

#include <cstddef>
#include <cstdint>
#include <coroutine>
#include <cstring>
#include <exception>
#include <expected>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/id_table.hpp"
#include "doc/tree/node_id.hpp"
#include "pathops/buffer_pool_p.hpp"
#include "pathops/resize.hpp"
#include "pathops/text_measure.hpp"

namespace sketvane::pathops::detail {

struct LayoutRun;

// One spare of T kept on this thread from one pass to the next: most passes
// need one driver stack, one list of arena blocks and one block of frames,
// and the commit makes a pass for each frame it lays out, where the pool of
// large buffers (BufferPool) would sort them back in every time and a block
// taken anew would be faulted in again. Taking empties the slot, so a pass
// nested in another finds it empty and starts with none; one given back
// while the slot holds another goes. A vector comes back empty with its
// room. `Use` keeps two uses of one type apart.
template <class T, class Use = T>
class ThreadSpare {
 public:
  static T take() { return std::exchange(slot(), T{}); }
  static void give(T&& v) {
    T& s = slot();
    if (held(s)) return;
    if constexpr (requires { v.clear(); }) v.clear();
    s = std::move(v);
  }

 private:
  static bool held(const T& s) {
    if constexpr (requires { s.capacity(); }) {
      return s.capacity() != 0;
    } else {
      return static_cast<bool>(s);
    }
  }
  static T& slot() {
    thread_local T v;
    return v;
  }
};

// The coroutine frames of one pass. Nesting opens them in order and the
// driver ends them in reverse (the newest frame is always the one that
// finishes first), so they are cut from a few large blocks like a stack:
// a chain nested thousands deep costs no allocation per level, and its
// frames lie side by side. A frame given back out of that order keeps its
// space until the pass ends.
class FrameArena {
 public:
  FrameArena() = default;
  ~FrameArena();
  FrameArena(const FrameArena&) = delete;
  FrameArena& operator=(const FrameArena&) = delete;

  void* allocate(std::size_t bytes);
  void release(void* p, std::size_t bytes);

 private:
  struct Block {
    std::unique_ptr<std::byte[]> data;
    std::size_t size = 0;
    std::size_t used = 0;
  };
  // Kept on the thread from the arena before, given back when it goes.
  std::vector<Block> blocks_ = ThreadSpare<std::vector<Block>>::take();
  // The block that new frames are cut from; those after it are empty.
  std::size_t top_ = 0;
};

// Room for N elements inside the object that holds it; none for N = 0.
template <class T, std::size_t N>
struct InPlaceRoom {
  alignas(T) std::byte bytes[N * sizeof(T)];
  T* get() { return std::launder(reinterpret_cast<T*>(bytes)); }
};
template <class T>
struct InPlaceRoom<T, 0> {
  T* get() { return nullptr; }
};

// A list of one frame's pass that seldom allocates: it holds its first
// `InPlace` elements itself, and when given the run's frame arena it takes
// its room from there while small. Cut right above the frame, that room
// lies beside the frame's own state, and nesting costs no allocation per
// level: a chain nested thousands deep would otherwise spend the thread's
// pool of vectors after its first few levels and allocate for every level
// below. Room from the arena is asked for once, before the first element,
// as the pass knows how many children a frame has; a list that outgrows
// its room, or asks for more than kMaxBytes, takes a vector from the pool
// instead. Room from the arena goes back when the list goes, which keeps
// the arena's order when a frame's lists go before the frame and in
// reverse; a list that outgrows it gives it back then, or, when a nested
// frame lies above it, keeps it taken until the pass ends. For elements
// that are copied as bytes.
//
// A frame's pass holds several of these, and a deep chain one pass per
// level, so a list is 40 bytes: the pooled vector, once taken, lies in the
// bytes that held the room and the count before.
template <class T, std::size_t InPlace = 0>
class FrameList {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  static constexpr std::size_t kMaxBytes = 4096;

  // Room in place, then from the pool.
  FrameList() = default;
  // Room in place, then from the arena while small, then from the pool.
  explicit FrameList(FrameArena& arena) : arena_(&arena) {}
  FrameList(const FrameList&) = delete;
  FrameList& operator=(const FrameList&) = delete;
  ~FrameList() {
    if (spilled_) {
      BufferPool<T>::here().give(std::move(store_.heap));
      std::destroy_at(&store_.heap);
    }
    if (from_arena_) arena_->release(store_.small.place, std::size_t{store_.small.room} * sizeof(T));
  }

  std::size_t size() const { return spilled_ ? store_.heap.size() : store_.small.size; }
  bool empty() const { return size() == 0; }
  T* data() { return spilled_ ? store_.heap.data() : store_.small.place; }
  const T* data() const { return spilled_ ? store_.heap.data() : store_.small.place; }
  T* begin() { return data(); }
  T* end() { return data() + size(); }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  T& front() { return data()[0]; }
  T& back() { return data()[size() - 1]; }
  operator std::span<T>() { return {data(), size()}; }
  operator std::span<const T>() const { return {data(), size()}; }

  // Room for `n` elements: in place, from the arena when nothing was asked
  // of it before and it is small, else in a pooled vector.
  void reserve(std::size_t n) {
    if (n <= capacity()) return;
    if (arena_ && !spilled_ && !from_arena_ && store_.small.size == 0 && n * sizeof(T) <= kMaxBytes) {
      store_.small.place = static_cast<T*>(arena_->allocate(n * sizeof(T)));
      store_.small.room = static_cast<std::uint32_t>(n);
      from_arena_ = true;
      return;
    }
    spill(n);
  }
  void push_back(const T& v) {
    if (!spilled_) {
      Small& s = store_.small;
      if (s.size < s.room) {
        ::new (static_cast<void*>(s.place + s.size)) T(v);
        ++s.size;
        return;
      }
      spill(std::max<std::size_t>(2 * std::size_t{s.size}, 8));
    }
    store_.heap.push_back(v);
  }
  // Grown with value-initialised elements, or cut.
  void resize(std::size_t n) {
    reserve(n);
    if (spilled_) {
      store_.heap.resize(n);
      return;
    }
    Small& s = store_.small;
    for (std::size_t i = s.size; i < n; ++i) ::new (static_cast<void*>(s.place + i)) T();
    s.size = static_cast<std::uint32_t>(n);
  }
  void clear() {
    if (spilled_) {
      store_.heap.clear();
    } else {
      store_.small.size = 0;
    }
  }

 private:
  // The room a list holds before it takes a vector: its place (in place or
  // in the arena), never more than kMaxBytes or InPlace elements.
  struct Small {
    T* place;
    std::uint32_t room;
    std::uint32_t size;
  };
  union Store {
    Small small;
    std::vector<T> heap;
    Store(T* place) : small{place, static_cast<std::uint32_t>(InPlace), 0} {}
    ~Store() {}
  };

  std::size_t capacity() const { return spilled_ ? store_.heap.capacity() : store_.small.room; }
  // Moves what is held to a pooled vector with room for `room`, giving
  // back the room taken from the arena (kept to the end of the pass when a
  // nested frame lies above it).
  void spill(std::size_t room) {
    if (!spilled_) {
      const Small s = store_.small;
      std::vector<T> v = BufferPool<T>::here().take();
      v.reserve(std::max<std::size_t>(room, s.size));
      v.insert(v.end(), s.place, s.place + s.size);
      if (from_arena_) arena_->release(s.place, std::size_t{s.room} * sizeof(T));
      from_arena_ = false;
      ::new (static_cast<void*>(&store_.heap)) std::vector<T>(std::move(v));
      spilled_ = true;
      return;
    }
    store_.heap.reserve(room);
  }

  [[no_unique_address]] InPlaceRoom<T, InPlace> in_place_;
  FrameArena* arena_ = nullptr;
  Store store_{in_place_.get()};
  bool spilled_ = false;
  // The place is room from the arena.
  bool from_arena_ = false;
};
static_assert(sizeof(FrameList<std::uint64_t>) == 40, "a frame's pass holds several, a deep chain a pass per level");

class LayoutTask {
 public:
  struct promise_type {
    LayoutRun* run = nullptr;
    std::exception_ptr exception;

    template <class... Args>
    explicit promise_type(LayoutRun& r, Args&&...) : run(&r) {}

    // Frames come from the run's arena; each keeps the arena in front of
    // it, since the frame is given back without the run at hand.
    template <class... Args>
    static void* operator new(std::size_t bytes, LayoutRun& r, Args&&...);
    static void operator delete(void* p, std::size_t bytes);

    LayoutTask get_return_object() { return LayoutTask{Handle::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { exception = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  LayoutTask(LayoutTask&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  LayoutTask& operator=(LayoutTask&&) = delete;
  ~LayoutTask() {
    if (h_) h_.destroy();
  }

  // Gives the frame to the driver, which destroys it once it is done.
  Handle release() { return std::exchange(h_, {}); }

  struct Awaiter;
  Awaiter operator co_await() &&;

 private:
  explicit LayoutTask(Handle h) : h_(h) {}
  Handle h_;
};

// Awaiting a nested task suspends the caller and puts the nested frame on
// the driver's stack, to be resumed next.
struct LayoutTask::Awaiter {
  LayoutTask task;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<promise_type> parent);
  void await_resume() const noexcept {}
};

inline LayoutTask::Awaiter LayoutTask::operator co_await() && { return Awaiter{std::move(*this)}; }

// A layer's size before its parent's pass gave it another.
struct OldSize {
  double width = 0;
  double height = 0;
};

// The size a parent's pass gave a frame with auto layout, not yet written:
// the frame's own pass writes it together with the size it takes itself, so
// that a frame whose pass takes back the size it had (one given less than its
// insets, say) is neither copied nor reported as changed. It is written at
// once where a step reads it from the record: before absolute children
// follow it.
struct GivenSize {
  double width = 0;
  double height = 0;
};

// What a frame's layout starts from: the frame, the size it had before its
// parent's pass resized it, if it did, and the size that pass gave it when
// it is not yet written. The run holds the start of the layout about to
// run (see LayoutRun::next), rather than each level that of the one below.
struct FrameStart {
  doc::NodeId frame = 0;
  OldSize resized_from_size;
  GivenSize given_size;
  // The frame's record, when the step that started the layout knew it: it
  // stands in for a lookup while the document's count of record writes is
  // still `record_at`.
  const doc::Node* record = nullptr;
  std::uint64_t record_at = 0;
  // Of that record only its own lines were asked for ahead: the pass asks
  // for the blocks it reads first (see FramePass::prefetch_own_start).
  bool record_cold = false;
  bool resized = false;
  bool has_given = false;

  static FrameStart of(doc::NodeId frame, std::optional<OldSize> resized_from, std::optional<GivenSize> given) {
    FrameStart s;
    s.frame = frame;
    s.resized = resized_from.has_value();
    if (resized_from) s.resized_from_size = *resized_from;
    s.has_given = given.has_value();
    if (given) s.given_size = *given;
    return s;
  }
};

// The frames being laid out right now, by which a child list that leads
// back into itself is caught. The commit lays out many frames one call
// each, nested a level or two, so the first few are held in place and a
// call allocates nothing for them; deeper nesting moves them all to a set,
// where a chain thousands deep finds each in one probe.
class OpenFrames {
 public:
  static constexpr std::size_t kInPlace = 8;

  bool contains(doc::NodeId id) const {
    if (!deep_.empty()) return deep_.contains(id);
    for (std::size_t i = 0; i < few_count_; ++i)
      if (few_[i] == id) return true;
    return false;
  }
  // The id must not be in the set yet.
  void insert(doc::NodeId id) {
    if (deep_.empty() && few_count_ < kInPlace) {
      few_[few_count_++] = id;
      return;
    }
    insert_deep(id);
  }
  void erase(doc::NodeId id) {
    if (!deep_.empty()) {
      deep_.erase(id);
      return;
    }
    for (std::size_t i = 0; i < few_count_; ++i) {
      if (few_[i] != id) continue;
      few_[i] = few_[--few_count_];
      return;
    }
  }

 private:
  // Kept out of the insert that every frame makes: the set's insert is
  // inlined here, and the ids in place move to the set once per nesting
  // that goes past their room.
  [[gnu::noinline]] void insert_deep(doc::NodeId id) {
    if (deep_.empty()) {
      for (std::size_t i = 0; i < few_count_; ++i) deep_.insert(few_[i]);
      few_count_ = 0;
    }
    deep_.insert(id);
  }

  // While the set is empty the ids are the first few_count_ of few_. The
  // frames open at once in a deep chain were made one after another, so
  // their ids fill the set's words of 64.
  doc::IdBitSet deep_;
  std::size_t few_count_ = 0;
  doc::NodeId few_[kInPlace] = {};
};

// One call of the pass: the document, the measurer, the driver's stack of
// coroutine frames (it owns them) and the frames being laid out right now,
// by which a child list that leads back into itself is caught.
struct LayoutRun {
  doc::Document& doc;
  const TextMeasure& measure;
  // A size that a parent gives a frame with auto layout waits for the
  // frame's own pass (see GivenSize); off, it is written at once, as the
  // plain reference does.
  bool given_sizes_wait = true;
  // The walks over a frame's items that only add up what an earlier walk
  // had at hand take it from there, and walks whose steps need nothing of
  // a later step of the walk before are taken together with it; off, every
  // walk runs, as the plain reference does.
  bool folds_walks = true;
  // A measured text's record, the only one its measure wrote, stands in for
  // a lookup of it, and the records found before it stay current; and the
  // frame's record read at the start of its pass tells whether the frame
  // keeps its size while nothing was written since. Off, a measure that
  // writes has every child looked up again, and the frame is looked up for
  // its size, as the plain reference does.
  bool keeps_records = true;
  // Declared before the stack: the frames on it go back to the arena.
  FrameArena frames;
  // Kept on the thread from the run before, given back when it goes.
  std::vector<LayoutTask::Handle> stack = ThreadSpare<std::vector<LayoutTask::Handle>>::take();
  OpenFrames in_progress;
  std::optional<LayoutError> error;
  // The start of the frame layout made last, which it takes when it first
  // runs (see layout_frame): one slot for the whole run, since every
  // layout is awaited, and so run, right after it is made, where each
  // level kept the start of the one below.
  FrameStart next;

  LayoutRun(doc::Document& d, const TextMeasure& m) : doc(d), measure(m) {}
  LayoutRun(const LayoutRun&) = delete;
  LayoutRun& operator=(const LayoutRun&) = delete;
  ~LayoutRun() {
    while (!stack.empty()) {
      stack.back().destroy();
      stack.pop_back();
    }
    ThreadSpare<std::vector<LayoutTask::Handle>>::give(std::move(stack));
  }

  void fail(LayoutError e) {
    if (!error) error = std::move(e);
  }

  // Resumes the top frame until the outermost one is done. An exception
  // thrown inside (out of memory, a measurer that throws) unwinds every
  // frame and comes out here.
  void drive(LayoutTask root) {
    stack.push_back(root.release());
    while (!stack.empty()) {
      LayoutTask::Handle h = stack.back();
      if (h.done()) {
        std::exception_ptr ex = std::exchange(h.promise().exception, nullptr);
        h.destroy();
        stack.pop_back();
        if (ex) std::rethrow_exception(ex);
        continue;
      }
      h.resume();
    }
  }
};

inline void LayoutTask::Awaiter::await_suspend(std::coroutine_handle<promise_type> parent) {
  parent.promise().run->stack.push_back(task.release());
}

// Room in front of each frame for its arena, keeping the frame aligned.
inline constexpr std::size_t kFrameHeader = alignof(std::max_align_t);

template <class... Args>
void* LayoutTask::promise_type::operator new(std::size_t bytes, LayoutRun& r, Args&&...) {
  auto* p = static_cast<std::byte*>(r.frames.allocate(bytes + kFrameHeader));
  FrameArena* arena = &r.frames;
  std::memcpy(p, &arena, sizeof arena);
  return p + kFrameHeader;
}

inline void LayoutTask::promise_type::operator delete(void* p, std::size_t bytes) {
  std::byte* start = static_cast<std::byte*>(p) - kFrameHeader;
  FrameArena* arena = nullptr;
  std::memcpy(&arena, start, sizeof arena);
  arena->release(start, bytes + kFrameHeader);
}

// The frame takes the size (width, height) as set_node_size gives it to a
// record that holds the size `given`, which waits: the record is taken for
// writing only when that differs from what it holds, bit for bit. The
// record written; null when none was. `current`, when not null, is the
// frame's current record: a size it already holds is then known without
// looking the frame up.
doc::Node* set_size_after_given(doc::Document& d, doc::NodeId frame, GivenSize given, double width,
                                double height, const doc::Node* current = nullptr);

// What is left to do after a child took the size its parent gave it: a
// child with auto layout is laid out again, and a frame among those lets
// its absolute children follow the resize from `resized_from` then.
struct ChildSized {
  bool lay_out = false;
  std::optional<OldSize> resized_from;
  // The record that the size was written to, when that was the only write;
  // null otherwise.
  const doc::Node* written = nullptr;
  // The size given to a frame with auto layout, left to its pass.
  std::optional<GivenSize> given;
  // The layer's record as it is once sized, for the layout that follows:
  // current until the document's count of record writes moves on; null
  // when unknown.
  const doc::Node* record = nullptr;
};

// Gives a child its size and does all of `layout_child` that needs no
// nested layout. Kept apart from the coroutines so that the common child,
// which has no layout of its own, costs no coroutine frame.
ChildSized size_child(LayoutRun& run, doc::NodeId node, double width, double height);
// As size_child, given the layer's current record (null when absent): the
// lookup is spared, and so is the second one of a layer that keeps its size.
ChildSized size_child(LayoutRun& run, doc::NodeId node, const doc::Node* record, double width, double height);

// The records that one walk over a frame's children found, for as long as
// they are known to be each layer's current record: while the document's
// count of record writes stays where it was, and across a write that the
// pass makes itself to one of those layers (or to the frame) when it knows
// the record written. Only when the frame lists each layer once and not
// itself: a copied record then leaves no other entry pointing at the old one.
// Any other write, a nested layout's for one, ends what is known.
class KnownRecords {
 public:
  KnownRecords(const doc::Document& doc, bool distinct) : at_(doc.record_writes()), distinct_(distinct) {}

  // Whether every record found is still current.
  bool current(const doc::Document& doc) const { return doc.record_writes() == at_; }
  // The record when it is known to be current; null when it must be looked up.
  const doc::Node* get(const doc::Document& doc, const doc::Node* record) const {
    return current(doc) ? record : nullptr;
  }

  // After a step that began at write count `before` and at most wrote the
  // layer whose record is kept in `record`, with `written` its record now
  // (null when unknown).
  void wrote(const doc::Document& doc, std::uint64_t before, const doc::Node*& record, const doc::Node* written) {
    const std::uint64_t now = doc.record_writes();
    if (now == before || at_ != before || now != before + 1 || !distinct_ || written == nullptr) return;
    record = written;
    at_ = now;
  }
  // After the frame's own record was written once (and nothing else) since
  // `before`.
  void frame_wrote(const doc::Document& doc, std::uint64_t before) {
    if (at_ == before && distinct_ && doc.record_writes() == before + 1) at_ = before + 1;
  }

 private:
  std::uint64_t at_;
  bool distinct_;
};

// The nested operations of the pass, as coroutines. A frame's layout takes
// its start from run.next when it first runs: each is awaited (or driven)
// as soon as it is made, before another is made.
LayoutTask frame_layout(LayoutRun& run);
// The layout of `frame`; `resized_from` is the size the frame had before
// its parent's pass resized it, if it did, and `given` the size that pass
// gave it when it is not yet written.
inline LayoutTask layout_frame(LayoutRun& run, doc::NodeId frame, std::optional<OldSize> resized_from,
                               std::optional<GivenSize> given = std::nullopt) {
  run.next = FrameStart::of(frame, resized_from, given);
  return frame_layout(run);
}
LayoutTask layout_child(LayoutRun& run, doc::NodeId node, double width, double height);
// auto_layout with every size that a parent gives a frame written at once:
// the plain reference for the sizes that wait (see GivenSize).
std::expected<void, LayoutError> auto_layout_sizes_at_once(doc::Document& doc, doc::NodeId frame,
                                                           const TextMeasure& measure);
// auto_layout with every walk over a frame's items run, and every child
// looked up again once a text's measure wrote: the plain reference for the
// walks whose sums are taken on an earlier walk, or which are taken
// together (see folds_walks), and for the records kept (see keeps_records).
std::expected<void, LayoutError> auto_layout_every_walk(doc::Document& doc, doc::NodeId frame,
                                                        const TextMeasure& measure);
struct GridChildren;
// The grid steps of the pass for a frame whose size before the call was
// (width0, height0), a size given that waits when `given_waits`; absolute
// children follow the change when there are any. `children` holds the
// frame's flow children as its layout's first walk read them; they are read
// again when anything was written since.
LayoutTask layout_grid(LayoutRun& run, doc::NodeId frame, double width0, double height0, bool any_absolute,
                       GridChildren& children, bool given_waits);

}  // namespace sketvane::pathops::detail
