#pragma once

// The document's image store: image hash → image. A persistent map, so that
// a copy of the document (every edit makes one, and every undo step keeps
// one) shares the store instead of copying every entry: with a store of n
// images each edit used to cost n, each placement of an image n, and the
// undo steps of n placements n squared of memory. Reads look like those of
// an ordered map; writes name what they do.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/persistent_map.hpp"

namespace sketvane::doc {

// An image of the document's image store.
struct ImageValue {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
};

class ImageMap {
  using Map = base::PersistentMap<std::string, ImageValue, std::less<>>;

 public:
  using key_type = std::string;
  using mapped_type = ImageValue;
  using value_type = std::pair<std::string, ImageValue>;
  using const_iterator = Map::const_iterator;
  using iterator = const_iterator;
  using size_type = std::size_t;

  ImageMap() = default;
  ImageMap(std::initializer_list<value_type> entries) {
    for (const value_type& entry : entries) insert(entry);
  }

  const_iterator begin() const { return map_.begin(); }
  const_iterator end() const { return map_.end(); }
  size_type size() const { return map_.size(); }
  bool empty() const { return map_.empty(); }

  // The entry under the hash, or end().
  const_iterator find(std::string_view hash) const {
    const_iterator it = map_.lower_bound(hash);
    if (it == map_.end() || it->first != hash) return map_.end();
    return it;
  }
  // The image under the hash, or null.
  const ImageValue* find_value(std::string_view hash) const { return map_.find(hash); }
  // The image under a hash that the store holds (as an ordered map's at,
  // which throws when it does not).
  const ImageValue& at(std::string_view hash) const {
    const ImageValue* image = map_.find(hash);
    if (!image) throw std::out_of_range("no image under that hash");
    return *image;
  }
  bool contains(std::string_view hash) const { return map_.contains(hash); }
  size_type count(std::string_view hash) const { return contains(hash) ? 1 : 0; }

  // Puts the image under the hash, replacing one there. True when it is new.
  bool insert_or_assign(std::string hash, ImageValue image) { return map_.set(std::move(hash), std::move(image)); }
  // Puts the image under the hash unless one is there. True when it was put.
  bool try_emplace(std::string hash, ImageValue image) {
    if (map_.contains(hash)) return false;
    map_.set(std::move(hash), std::move(image));
    return true;
  }
  bool emplace(std::string hash, ImageValue image) { return try_emplace(std::move(hash), std::move(image)); }
  bool insert(const value_type& entry) { return try_emplace(entry.first, entry.second); }
  template <class It>
  void insert(It first, It last) {
    for (; first != last; ++first) insert(*first);
  }
  // Removes the image under the hash; the count removed.
  size_type erase(std::string_view hash) { return map_.erase(hash) ? 1 : 0; }
  void clear() { map_.clear(); }
  // Calls f(ImageValue&) on this store's own copy of the image under the
  // hash; false when there is none.
  template <class F>
  bool update(std::string_view hash, F&& f) {
    return map_.update(hash, std::forward<F>(f));
  }

  // Whether the two stores hold the very same entries without looking at
  // them (a copy that neither changed since).
  bool shares_root_with(const ImageMap& other) const { return map_.shares_root_with(other.map_); }
  // f(hash, before, after) for each hash whose entry differs from this
  // store to `after`, ascending; an added hash has a null before, a removed
  // one a null after. Entries both stores share are not visited.
  template <class F>
  void diff(const ImageMap& after, F&& f) const {
    map_.diff(after.map_, std::forward<F>(f));
  }

 private:
  Map map_;
};

}  // namespace sketvane::doc
