#include "base/json/tree_arena.hpp"

#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/json/arena.hpp"

namespace sketvane::base::json {

namespace {

using detail::RawValue;
using detail::ValueAccess;

// Long keys kept once for the arena; past this many further ones are
// copied each time, so a tree of endless distinct keys does not grow the
// table without bound.
constexpr std::size_t kKeptKeys = 4096;

// The arena's copy of a long key, made at its first use.
RawValue key_in(detail::Arena& arena, std::unordered_map<std::string_view, RawValue>& keys, std::string_view key) {
  if (const auto found = keys.find(key); found != keys.end()) return found->second;
  const RawValue copy = ValueAccess::string(&arena, key);
  if (keys.size() < kKeptKeys) keys.emplace(ValueAccess::string_at(&copy), copy);
  return copy;
}

// A value still to be copied and the cell of its arena node it goes to.
struct Pending {
  const Value* from;
  void* to;
};

// The raw value of `v` in `arena`: an inline value or one kept there
// already as it is, a string copied, an array or object given its node
// there with its elements queued to be placed (the walk is a loop over
// the queue, however deep the tree).
RawValue place(detail::Arena& arena, std::unordered_map<std::string_view, RawValue>& keys, const Value& v,
               std::vector<Pending>& queue) {
  const RawValue r = ValueAccess::raw(v);
  if ((detail::raw_tag(r) & detail::kStorageMask) == detail::kStorageInline) return r;
  if (ValueAccess::arena_of(r) == &arena) return r;
  switch (v.kind()) {
    case Kind::String: return ValueAccess::string(&arena, v.as_string());
    case Kind::Array: {
      const ArrayView items = v.as_array();
      void* cells = nullptr;
      const RawValue out = ValueAccess::reserve_node(arena, Kind::Array, items.size(), cells);
      auto* slots = static_cast<Value*>(cells);
      for (std::size_t i = 0; i < items.size(); ++i) queue.push_back({&items[i], slots + i});
      return out;
    }
    case Kind::Object: {
      const ObjectView members = v.as_object();
      void* cells = nullptr;
      const RawValue out = ValueAccess::reserve_node(arena, Kind::Object, members.size(), cells);
      auto* slots = static_cast<Member*>(cells);
      for (std::size_t i = 0; i < members.size(); ++i) {
        const RawValue key = ValueAccess::raw(members[i].key);
        const bool kept = (detail::raw_tag(key) & detail::kStorageMask) == detail::kStorageInline ||
                          ValueAccess::arena_of(key) == &arena;
        ValueAccess::place_key(&slots[i].key, kept ? key : key_in(arena, keys, members[i].key.view()));
        queue.push_back({&members[i].value, &slots[i].value});
      }
      return out;
    }
    default: return r;
  }
}

}  // namespace

TreeArena::~TreeArena() {
  if (arena_ == nullptr) return;
  if (arena_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) detail::Arena::destroy(arena_);
}

Value TreeArena::keep(Value value) {
  if (arena_ == nullptr) {
    // Sized as for a text of a megabyte; later blocks double.
    arena_ = detail::Arena::create(std::size_t{1} << 20);
    // The builder's own count.
    arena_->refs.store(1, std::memory_order_relaxed);
  }
  std::vector<Pending> queue;
  const RawValue root = place(*arena_, keys_, value, queue);
  while (!queue.empty()) {
    const Pending p = queue.back();
    queue.pop_back();
    ValueAccess::place_value(p.to, place(*arena_, keys_, *p.from, queue));
  }
  return ValueAccess::counted(root);
}

}  // namespace sketvane::base::json
