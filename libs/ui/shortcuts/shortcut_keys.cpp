/*
 * Connects toolkit key presses and command names to the engine's shortcut table, choosing the Mac
 * or the other rows by one process-wide flag. A press has its modifiers adjusted before the table
 * is searched, while tooltip texts are built once and then served from a mutex-guarded memo. The
 * lookups read the flag at each call, so a changed flag counts from the next call on.
 */
#include "ui/shortcuts/shortcut_keys.hpp"

#include <atomic>
#include <deque>
#include <mutex>

namespace sketvane::ui {

namespace {

std::atomic<std::uint8_t> g_platform_flag{0};

// Characters that some layouts reach only with Shift although a United
// States keyboard has them unshifted; for these the press's Shift is not
// part of the shortcut.
constexpr std::string_view kLayoutShiftedKeys = ",\\/[]`-.=;'";

struct MemoEntry {
  std::string label;
  std::string shortcut;
  bool not_mac = false;
  std::string display;
};

// Only appended to, so views of its texts stay valid.
std::mutex g_memo_mutex;
// A deque leaves its elements in place when it grows at the end. A vector would move the strings,
// and views of short texts stored inside them would dangle.
std::deque<MemoEntry> g_memo;

}  // namespace

std::uint8_t platform_flag() { return g_platform_flag.load(std::memory_order_relaxed); }
void set_platform_flag(std::uint8_t flag) { g_platform_flag.store(flag, std::memory_order_relaxed); }

engine::KeyMods match_modifiers(const KeyPress& press) {
  const KeyModifiers& m = press.modifiers;
  bool shift = m.shift;
  // With Shift, "/" on the key that is "7" in the United States layout loses Shift. An unknown
  // physical key keeps it.
  if (shift && press.physical_key && *press.physical_key != press.key && press.key.size() == 1 &&
      kLayoutShiftedKeys.find(press.key[0]) != std::string_view::npos)
    shift = false;
  return engine::KeyMods{.shift = shift, .alt = m.alt, .cmd = m.cmd(), .ctrl = m.ctrl};
}

const engine::ShortcutEntry* find_key_shortcut(engine::ShortcutScope scope, const KeyPress& press) {
  return engine::find_shortcut(!platform_is_mac(), scope, press.key, match_modifiers(press));
}

std::string platform_key_label(std::string_view shortcut) { return engine::key_label(shortcut, !platform_is_mac()); }

std::optional<std::string_view> shortcut_for_command(std::string_view command) {
  return engine::shortcut_for_command(command, !platform_is_mac());
}

std::string_view shortcut_text(std::string_view label, std::optional<std::string_view> shortcut) {
  if (!shortcut) return label;
  bool not_mac = !platform_is_mac();
  std::lock_guard lock(g_memo_mutex);
  // The lock covers both search and append, so two threads cannot add the same entry twice.
  for (const MemoEntry& entry : g_memo)
    if (entry.not_mac == not_mac && entry.label == label && entry.shortcut == *shortcut) return entry.display;
  std::string display = std::string(label) + "  " + engine::key_label(*shortcut, not_mac);
  display.shrink_to_fit();
  g_memo.push_back({std::string(label), std::string(*shortcut), not_mac, std::move(display)});
  return g_memo.back().display;
}

std::string_view label_with_shortcut(std::string_view label, std::string_view command) {
  return shortcut_text(label, shortcut_for_command(command));
}

TextKeyFlags text_key_flags(bool not_mac, std::string_view key_name, const KeyModifiers& modifiers) {
  if (!not_mac) return {.word = modifiers.alt, .line = modifiers.cmd()};
  // Either field counts as Ctrl here; Alt is ignored.
  bool ctrl = modifiers.ctrl || modifiers.cmd();
  if (key_name == "Home" || key_name == "End") return {.word = false, .line = ctrl};
  return {.word = ctrl, .line = false};
}

}  // namespace sketvane::ui
