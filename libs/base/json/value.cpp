#include "base/json/value.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "base/json/arena.hpp"

namespace sketvane::base::json {

namespace detail {

namespace {
constexpr std::size_t kFirstBlockMin = 512;
constexpr std::size_t kBlockMax = std::size_t{64} << 20;
// Large blocks are mapped on their own, aligned to and advised for huge
// pages: a large text's tree then faults in a few pages, not thousands.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kMapFrom = std::size_t{4} << 20;

Arena::Block* mapped_block(std::size_t bytes) {
#if defined(__linux__)
  const std::size_t size = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  void* p = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
  if (aligned > start) ::munmap(p, aligned - start);
  const std::uintptr_t tail = start + size + kHugePage - (aligned + size);
  if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
  ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  auto* b = reinterpret_cast<Arena::Block*>(aligned);
  b->next = nullptr;
  b->bytes = size;
  b->mapped = true;
  return b;
#else
  (void)bytes;
  return nullptr;
#endif
}

Arena::Block* new_block(std::size_t bytes) {
  if (bytes >= kMapFrom) {
    if (Arena::Block* b = mapped_block(bytes)) return b;
  }
  void* p = std::malloc(bytes);
  if (p == nullptr) throw std::bad_alloc();
  auto* b = static_cast<Arena::Block*>(p);
  b->next = nullptr;
  b->bytes = bytes;
  b->mapped = false;
  return b;
}

void free_block(Arena::Block* b) noexcept {
#if defined(__linux__)
  if (b->mapped) {
    ::munmap(b, b->bytes);
    return;
  }
#endif
  std::free(b);
}

constexpr std::size_t round8(std::size_t n) { return (n + 7) & ~std::size_t{7}; }
}  // namespace

Arena* Arena::create(std::size_t text_bytes) {
  // A parsed tree takes up to about twice the bytes of its text; pages of a
  // block that are never written cost nothing. Later blocks double.
  const std::size_t want = std::clamp(text_bytes * 2, kFirstBlockMin, kBlockMax);
  const std::size_t head = round8(sizeof(Block)) + round8(sizeof(Arena));
  Block* b = new_block(head + want);
  auto* a = new (reinterpret_cast<char*>(b) + round8(sizeof(Block))) Arena();
  a->blocks = b;
  a->cur = reinterpret_cast<char*>(b) + head;
  a->end = reinterpret_cast<char*>(b) + b->bytes;
  a->next_block = std::min(want * 2, kBlockMax);
  return a;
}

void Arena::destroy(Arena* a) noexcept {
  Block* b = a->blocks;
  a->~Arena();
  while (b != nullptr) {
    Block* next = b->next;
    free_block(b);
    b = next;
  }
}

void Arena::grow(std::size_t bytes) {
  const std::size_t head = round8(sizeof(Block));
  Block* b = new_block(std::max(next_block, bytes + head));
  // The first block holds the arena itself: new blocks go after it.
  b->next = blocks->next;
  blocks->next = b;
  cur = reinterpret_cast<char*>(b) + head;
  end = reinterpret_cast<char*>(b) + b->bytes;
  next_block = std::min(next_block * 2, kBlockMax);
}

const void* retain(std::uint8_t tag, const void* node) {
  if ((tag & kStorageMask) == kStorageArena) {
    static_cast<const ArenaNode*>(node)->arena->refs.fetch_add(1, std::memory_order_relaxed);
    return node;
  }
  const auto* h = static_cast<const HeapHeader*>(node);
  if (h->clone != nullptr) return h->clone(h);
  const_cast<HeapHeader*>(h)->refs.fetch_add(1, std::memory_order_relaxed);
  return node;
}

void release(std::uint8_t tag, const void* node) noexcept {
  if ((tag & kStorageMask) == kStorageArena) {
    Arena* a = static_cast<const ArenaNode*>(node)->arena;
    if (a->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) Arena::destroy(a);
    return;
  }
  auto* h = const_cast<HeapHeader*>(static_cast<const HeapHeader*>(node));
  if (h->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) h->free(h);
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

bool operator==(const Value& a, const Value& b) noexcept {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Kind::Null: return true;
    case Kind::Bool: return a.as_bool() == b.as_bool();
    case Kind::U64: return a.as_u64() == b.as_u64();
    case Kind::I64: return a.as_i64() == b.as_i64();
    case Kind::F64: return a.as_f64() == b.as_f64();
    case Kind::String: return a.as_string() == b.as_string();
    case Kind::Array: {
      if (a.node() == b.node()) return true;
      const ArrayView x = a.as_array();
      const ArrayView y = b.as_array();
      return std::equal(x.begin(), x.end(), y.begin(), y.end());
    }
    case Kind::Object: return a.node() == b.node() || a.as_object() == b.as_object();
  }
  return false;
}

namespace {
struct KeyLess {
  bool operator()(const Member& m, std::string_view k) const noexcept { return m.key.view() < k; }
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
