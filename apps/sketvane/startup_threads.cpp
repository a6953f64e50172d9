/*
 * Runs two start-up jobs on detached threads that nobody joins. Each job is also a plain function
 * taking its slow step as a callable, so it can run without a thread. Results come back only
 * through shared state: the slot's repaint callback and an atomic flag.
 */
#include "sketvane/startup_threads.hpp"

#include <system_error>
#include <thread>

#include "base/log.hpp"
#include "text/font_database.hpp"

namespace sketvane::app {

namespace {

// Runs `body` on a detached thread without a name.
std::expected<void, std::string> spawn_detached(std::function<void()> body) {
  // `std::thread` reports a failed start by throwing; callers get it as an error value instead.
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error& e) {
    return std::unexpected(std::string("failed to spawn thread: ") + e.what());
  }
  return {};
}

}  // namespace

void warm_fonts_then_repaint(const std::shared_ptr<UiContextSlot>& slot, const std::function<void()>& build_fonts) {
  build_fonts();
  // Locked only after the fonts are built, so the slow build never holds up other users of the
  // slot.
  std::lock_guard lock(slot->mutex);
  if (slot->request_repaint) slot->request_repaint();
}

std::expected<void, std::string> start_font_warmup(std::shared_ptr<UiContextSlot> slot) {
  return spawn_detached([slot = std::move(slot)] { warm_fonts_then_repaint(slot, [] { text::FontDatabase::load(); }); });
}

void animation_setting_job(const std::shared_ptr<std::atomic<bool>>& flag, const AnimationSettingReader& read) {
  const std::expected<bool, std::string> off = read();
  // Tests whether an answer came, not the answer: a read that yields false is still stored.
  if (!off) {
    base::logger("sketvane::services")->info("reduce motion: can't read the animation setting: {}", off.error());
    return;
  }
  flag->store(*off);
}

std::expected<void, std::string> start_animation_setting_job(std::shared_ptr<std::atomic<bool>> flag,
                                                             AnimationSettingReader read) {
  // The captures own the flag and the reader, which must outlive this call.
  return spawn_detached([flag = std::move(flag), read = std::move(read)] { animation_setting_job(flag, read); });
}

}  // namespace sketvane::app
