#pragma once

// A tree built in memory and kept in one arena, as a parsed text's tree is:
// a builder that makes a large tree value by value (an importer's
// intermediate form of a whole file) hands each finished part over, and
// the tree is then read without a heap block per array, object and long
// string, and freed at once with its last handle rather than value by
// value.

#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/json/value.hpp"

namespace sketvane::base::json {

class TreeArena {
 public:
  TreeArena() noexcept = default;
  TreeArena(TreeArena&& o) noexcept : arena_(std::exchange(o.arena_, nullptr)), keys_(std::move(o.keys_)) {}
  TreeArena& operator=(TreeArena&& o) noexcept {
    TreeArena tmp(std::move(o));
    std::swap(arena_, tmp.arena_);
    std::swap(keys_, tmp.keys_);
    return *this;
  }
  TreeArena(const TreeArena&) = delete;
  TreeArena& operator=(const TreeArena&) = delete;
  // The arena stays while a value kept in it does.
  ~TreeArena();

  // The same value with its arrays, objects and long strings copied into
  // the arena; parts already kept there are taken as they are, without a
  // copy, so a tree kept part by part as it is built is copied once. The
  // value keeps the arena alive, and a part copied out of it does too; a
  // change to it (mut_array, mut_object) copies it out first.
  Value keep(Value value);

 private:
  detail::Arena* arena_ = nullptr;
  // The keys too long to be held inline, each copied in once: the objects
  // of one tree mostly repeat a few dozen keys. Views of the copies.
  std::unordered_map<std::string_view, detail::RawValue> keys_;
};

}  // namespace sketvane::base::json
