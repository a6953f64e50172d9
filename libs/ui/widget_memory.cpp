/*
 * Hashes texts and keys into widget ids with the toolkit's hash functions and keeps one
 * WidgetMemory per toolkit context in a process-wide map. The mutex here guards only that map; the
 * values are guarded by each memory's own lock.
 */
#include "ui/widget_memory.hpp"

#include "ui/typography/ascii_case.hpp"
#include "ui/widgets/field_number.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include <fmt/core.h>

namespace sketvane::ui {

namespace {

WidgetId nonzero(ImGuiID id) { return id == 0 ? 1 : id; }

}  // namespace

WidgetId widget_id(std::string_view text) { return nonzero(ImHashStr(text.data(), text.size(), 0)); }

WidgetId widget_id(std::string_view text, std::uint64_t key) {
  ImGuiID seed = ImHashStr(text.data(), text.size(), 0);
  // The text's hash seeds the key's, so the result depends on both.
  return nonzero(ImHashData(&key, sizeof key, seed));
}

WidgetId widget_id(std::string_view text, std::string_view key) {
  ImGuiID seed = ImHashStr(text.data(), text.size(), 0);
  return nonzero(ImHashStr(key.data(), key.size(), seed));
}

WidgetId child_id(WidgetId parent, std::string_view text) {
  // The cast loses nothing for ids made here, which are 32-bit hashes widened to 64 bits.
  return nonzero(ImHashStr(text.data(), text.size(), static_cast<ImGuiID>(parent)));
}

namespace {

struct Memories {
  std::mutex mutex;
  std::map<ImGuiContext*, std::unique_ptr<WidgetMemory>> by_context;
};

Memories& memories() {
  static Memories m;
  return m;
}

}  // namespace

// The reference stays valid until forget_widget_memory is called for the same context; adding
// other contexts does not move it.
WidgetMemory& widget_memory(ImGuiContext* context) {
  Memories& m = memories();
  std::lock_guard lock(m.mutex);
  auto& slot = m.by_context[context];
  if (!slot) slot = std::make_unique<WidgetMemory>();
  return *slot;
}

void forget_widget_memory(ImGuiContext* context) {
  Memories& m = memories();
  std::lock_guard lock(m.mutex);
  m.by_context.erase(context);
}

void add_recent_font(WidgetMemory& memory, std::string_view family) {
  memory.update<std::vector<std::string>>(widget_id("sketvane_recent_fonts"), [&](std::vector<std::string>& list) {
    // Names that differ only in ASCII letter case are one family.
    std::erase_if(list, [&](const std::string& name) { return ascii_iequals(name, family); });
    // The old entry is already gone, so adding "b" to [A, B] gives [b, A], with the newest
    // spelling.
    list.insert(list.begin(), std::string(family));
    if (list.size() > kMaxRecentFonts) list.resize(kMaxRecentFonts);
    return 0;
  });
}

std::vector<std::string> recent_fonts(const WidgetMemory& memory) {
  return memory.get<std::vector<std::string>>(widget_id("sketvane_recent_fonts")).value_or(std::vector<std::string>{});
}

std::string numeric_value_text(std::optional<double> value) { return value ? format_field_number(*value) : ""; }

}  // namespace sketvane::ui
