#pragma once
// Private to render/image: a process-wide map behind its own lock, held for
// one lookup, one insertion or one walk, never while the caller decodes.
#include <cstddef>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace sketvane::render::image_detail {

template <typename Key, typename Value, typename Hash = std::hash<Key>>
class LockedMap {
 public:
  std::optional<Value> find(const Key& key) {
    const std::lock_guard lock(mutex_);
    const auto it = map_.find(key);
    if (it == map_.end()) return std::nullopt;
    return it->second;
  }

  // Inserts or replaces the key's value after `make_room(map)` has had its
  // chance to empty the map, all under one lock.
  template <typename MakeRoom>
  void insert(Key key, Value value, MakeRoom make_room) {
    const std::lock_guard lock(mutex_);
    make_room(map_);
    map_.insert_or_assign(std::move(key), std::move(value));
  }

  std::size_t size() {
    const std::lock_guard lock(mutex_);
    return map_.size();
  }

  void clear() {
    const std::lock_guard lock(mutex_);
    map_.clear();
  }

 private:
  std::mutex mutex_;
  std::unordered_map<Key, Value, Hash> map_;
};

// The rule of the still-image and profile-name caches: a map holding more
// than `limit` entries is emptied before an insertion.
template <typename Map>
void empty_when_over(Map& map, std::size_t limit) {
  if (map.size() > limit) map.clear();
}

}  // namespace sketvane::render::image_detail
