#include "base/json/value.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "base/json/arena.hpp"
#include "base/json/sort_keys_p.hpp"
#include "base/json/work_stack.hpp"

namespace sketvane::base::json {

namespace detail {

namespace {

// Owned arrays and objects freed while another is being freed wait here,
// linked through their spent counts, so freeing a tree takes constant stack
// however deep it is.
thread_local HeapHeader* free_queue = nullptr;
thread_local bool freeing = false;

void free_owned(HeapHeader* h) noexcept {
  h->refs.store(reinterpret_cast<std::uintptr_t>(free_queue), std::memory_order_relaxed);
  free_queue = h;
  if (freeing) return;
  freeing = true;
  while (free_queue != nullptr) {
    HeapHeader* next = free_queue;
    free_queue = reinterpret_cast<HeapHeader*>(next->refs.load(std::memory_order_relaxed));
    next->free(next);  // queues its own arrays and objects
  }
  freeing = false;
}

// Copies being filled: each owned array or object met while filling one is
// made empty and queued here rather than copied at once.
struct CloneTask {
  HeapHeader* into;
  const HeapHeader* from;
};
thread_local WorkStack<CloneTask>* clone_queue = nullptr;

HeapHeader* clone_owned(const HeapHeader* from) {
  HeapHeader* into = from->clone(nullptr, from);
  if (clone_queue != nullptr) {
    try {
      clone_queue->push({into, from});
    } catch (...) {
      release(static_cast<std::uint8_t>(kStorageHeap), into);
      throw;
    }
    return into;
  }
  WorkStack<CloneTask> queue;
  clone_queue = &queue;
  try {
    queue.push({into, from});
    while (!queue.empty()) {
      const CloneTask task = queue.back();
      queue.pop();
      task.from->clone(task.into, task.from);
    }
  } catch (...) {
    // Everything queued hangs, empty or partly filled, below `into`.
    clone_queue = nullptr;
    release(static_cast<std::uint8_t>(kStorageHeap), into);
    throw;
  }
  clone_queue = nullptr;
  return into;
}

}  // namespace

const void* retain(std::uint8_t tag, const void* node) {
  if ((tag & kStorageMask) == kStorageArena) {
    static_cast<const ArenaNode*>(node)->arena->refs.fetch_add(1, std::memory_order_relaxed);
    return node;
  }
  const auto* h = static_cast<const HeapHeader*>(node);
  if (h->clone != nullptr) return clone_owned(h);
  const_cast<HeapHeader*>(h)->refs.fetch_add(1, std::memory_order_relaxed);
  return node;
}

void release(std::uint8_t tag, const void* node) noexcept {
  if ((tag & kStorageMask) == kStorageArena) {
    Arena* a = static_cast<const ArenaNode*>(node)->arena;
    // A tree mostly goes with the one handle its parse returned. The last
    // holder's count cannot be raised meanwhile (a count is taken only from
    // a handle, and it holds the only one), so it is read rather than taken
    // down by a locked decrement, which stops the work after it until every
    // store before it is done. The acquiring read follows the other holders'
    // decrements, as the decrement's acquire would.
    if (a->refs.load(std::memory_order_acquire) == 1 || a->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      Arena::destroy(a);
    }
    return;
  }
  auto* h = const_cast<HeapHeader*>(static_cast<const HeapHeader*>(node));
  if (h->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (h->clone == nullptr) {
    h->free(h);  // a string: nothing below it
    return;
  }
  free_owned(h);
}

void Handle::set_string(std::string_view s) {
  if (s.size() <= kSmallString) {
    raw_ = small_string(s.data(), s.size());
    return;
  }
  void* mem = ::operator new(sizeof(HeapString) + s.size());
  auto* h = new (mem) HeapString{{{1},
                                  [](HeapHeader* head) noexcept {
                                    auto* str = reinterpret_cast<HeapString*>(head);
                                    str->~HeapString();
                                    ::operator delete(str);
                                  },
                                  nullptr},
                                 s.size()};
  std::memcpy(reinterpret_cast<char*>(h + 1), s.data(), s.size());
  set_heap(Kind::String, &h->head);
}

}  // namespace detail

Value::Value(Array a) { set_heap(Kind::Array, detail::owned_heap<detail::HeapArray>(std::move(a))); }

Value::Value(Object o) { set_heap(Kind::Object, detail::owned_heap<detail::HeapObject>(std::move(o))); }

std::expected<Value, Error> Value::from_f64(double d) {
  if (!std::isfinite(d)) return std::unexpected(Error{std::string(msg::kNonFiniteFloat)});
  return f64_or_null(d);
}

Array& Value::mut_array() {
  if (detail::HeapHeader* h = own_heap()) return reinterpret_cast<detail::HeapArray*>(h)->items;
  const ArrayView items = as_array();
  Value fresh{Array(items.begin(), items.end())};
  swap(fresh);
  return reinterpret_cast<detail::HeapArray*>(own_heap())->items;
}

Object& Value::mut_object() {
  if (detail::HeapHeader* h = own_heap()) return reinterpret_cast<detail::HeapObject*>(h)->items;
  Value fresh{Object(as_object())};
  swap(fresh);
  return reinterpret_cast<detail::HeapObject*>(own_heap())->items;
}

std::optional<double> Value::number_as_f64() const noexcept {
  switch (kind()) {
    case Kind::U64: return static_cast<double>(as_u64());
    case Kind::I64: return static_cast<double>(as_i64());
    case Kind::F64: return as_f64();
    default: return std::nullopt;
  }
}

const Value* Value::find(std::string_view key) const noexcept {
  if (!is_object()) return nullptr;
  return as_object().find(key);
}

namespace {

// Whether two values are equal apart from their elements: the same scalar,
// or arrays or objects of the same size (with the same keys) whose elements
// are still to be compared.
bool equal_on_top(const Value& a, const Value& b) noexcept {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Kind::Null: return true;
    case Kind::Bool: return a.as_bool() == b.as_bool();
    case Kind::U64: return a.as_u64() == b.as_u64();
    case Kind::I64: return a.as_i64() == b.as_i64();
    case Kind::F64: return a.as_f64() == b.as_f64();
    case Kind::String: {
      // Copies of a built value share its long strings: one string met
      // twice is not read through.
      const std::string_view x = a.as_string();
      const std::string_view y = b.as_string();
      return x.size() == y.size() && (x.data() == y.data() || x == y);
    }
    case Kind::Array: return a.as_array().size() == b.as_array().size();
    case Kind::Object: {
      const ObjectView x = a.as_object();
      const ObjectView y = b.as_object();
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i].key.view() != y[i].key.view()) return false;
      }
      return true;
    }
  }
  return false;
}

// A pair of arrays, or of objects, whose elements from `next` on are still
// to be compared.
struct EqualFrame {
  const Value* a;
  const Value* b;
  std::size_t next;
};

}  // namespace

bool operator==(const Value& a, const Value& b) noexcept {
  // Compared level by level with an explicit stack: a built value may nest
  // deeper than recursion could follow. The stack outgrowing its first
  // levels is the only allocation; if it fails the program ends, as for any
  // allocation failure in a noexcept function.
  const auto container = [](const Value& v) { return v.is_array() || v.is_object(); };
  // One container met twice (a parsed tree's part compared with itself).
  const auto same_node = [&](const Value& x, const Value& y) { return container(x) && x.node() == y.node(); };
  if (same_node(a, b)) return true;
  if (!equal_on_top(a, b)) return false;
  if (!container(a)) return true;
  detail::WorkStack<EqualFrame> stack;
  stack.push({&a, &b, 0});
  while (!stack.empty()) {
    EqualFrame& f = stack.back();
    const bool object = f.a->is_object();
    const std::size_t size = object ? f.a->as_object().size() : f.a->as_array().size();
    if (f.next == size) {
      stack.pop();
      continue;
    }
    const std::size_t i = f.next++;
    const Value& x = object ? f.a->as_object()[i].value : f.a->as_array()[i];
    const Value& y = object ? f.b->as_object()[i].value : f.b->as_array()[i];
    if (same_node(x, y)) continue;
    if (!equal_on_top(x, y)) return false;
    if (container(x)) stack.push({&x, &y, 0});
  }
  return true;
}

namespace {
struct KeyLess {
  // Keys of one object mostly differ in their first byte, which is
  // settled without a call to compare the rest.
  bool operator()(const Member& m, std::string_view k) const noexcept { return detail::key_before(m.key.view(), k); }
};
}  // namespace

const Value* ObjectView::find(std::string_view key) const noexcept {
  const Member* it = std::lower_bound(begin(), end(), key, KeyLess{});
  if (it == end() || it->key.view() != key) return nullptr;
  return &it->value;
}

bool operator==(ObjectView a, ObjectView b) noexcept {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

Object::Object(std::initializer_list<Member> members)
    : Object(from_members(std::vector<Member>(members))) {}

Object Object::from_members(std::vector<Member> members) {
  const auto end = detail::sort_keys_keep_last(members.begin(), members.end(),
                                               [](const Member& m) { return m.key.view(); });
  members.erase(end, members.end());
  Object o;
  o.members_ = std::move(members);
  return o;
}

Value& Object::insert(Key key, Value value) {
  auto it = std::lower_bound(members_.begin(), members_.end(), key.view(), KeyLess{});
  if (it != members_.end() && it->key == key) {
    it->value = std::move(value);
    return it->value;
  }
  it = members_.insert(it, Member{std::move(key), std::move(value)});
  return it->value;
}

bool Object::erase(std::string_view key) {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, KeyLess{});
  if (it == members_.end() || it->key.view() != key) return false;
  members_.erase(it);
  return true;
}

}  // namespace sketvane::base::json
