#pragma once

// Values that widgets keep from one frame to the next, under ids made from
// fixed texts ("guide_drag", "fx_open", ...). One memory per toolkit
// context; a value is found only when looked up with its own type, so one
// id can hold values of different types side by side. Every accessor takes
// the lock for its one step and hands back copies.

#include <any>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

struct ImGuiContext;

namespace sketvane::ui {

using WidgetId = std::uint64_t;

// Never 0: a hash that comes out 0 is taken as 1.
WidgetId widget_id(std::string_view text);
WidgetId widget_id(std::string_view text, std::uint64_t key);
WidgetId widget_id(std::string_view text, std::string_view key);
WidgetId child_id(WidgetId parent, std::string_view text);

class WidgetMemory {
 public:
  template <class T>
  std::optional<T> get(WidgetId id) const {
    std::shared_lock lock(mutex_);
    auto it = values_.find(key_of<T>(id));
    if (it == values_.end()) return std::nullopt;
    const T* value = std::any_cast<T>(&it->second);
    if (!value) return std::nullopt;
    return *value;
  }
  template <class T>
  void store(WidgetId id, T value) {
    std::unique_lock lock(mutex_);
    values_[key_of<T>(id)] = std::move(value);
  }
  template <class T>
  void remove(WidgetId id) {
    std::unique_lock lock(mutex_);
    values_.erase(key_of<T>(id));
  }
  // Takes the value (the type's default when absent) and changes it in
  // place under the lock; returns what `f` returns.
  template <class T, class F>
  auto update(WidgetId id, F&& f) {
    std::unique_lock lock(mutex_);
    std::any& slot = values_[key_of<T>(id)];
    if (!std::any_cast<T>(&slot)) slot = T{};
    return f(*std::any_cast<T>(&slot));
  }
  // Absent counts as false. Returns the new value.
  bool toggle(WidgetId id) {
    return update<bool>(id, [](bool& b) { return b = !b; });
  }

 private:
  using Key = std::pair<WidgetId, std::size_t>;
  template <class T>
  static Key key_of(WidgetId id) {
    return {id, typeid(T).hash_code()};
  }
  mutable std::shared_mutex mutex_;
  std::map<Key, std::any> values_;
};

// The memory of a toolkit context (created on first use; a null context has
// one of its own, for code that runs outside a frame).
WidgetMemory& widget_memory(ImGuiContext* context);
// Drops the memory of a context that is being destroyed: a context made
// later at the same address must start empty.
void forget_widget_memory(ImGuiContext* context);

inline constexpr std::size_t kMaxRecentFonts = 8;
// Moves the family to the front of "sketvane_recent_fonts", keeping at most
// eight names and no two equal ignoring ASCII letter case.
void add_recent_font(WidgetMemory& memory, std::string_view family);
std::vector<std::string> recent_fonts(const WidgetMemory& memory);

// The text a numeric field starts editing with: the value rounded to two
// decimals, without a fraction when whole; empty when mixed or not finite.
std::string numeric_value_text(std::optional<double> value);

}  // namespace sketvane::ui
