/*
 * Holds one process-wide flag, initially false; a thread that reads true also sees writes made
 * before it was set.
 */
#include "pathops/text_measure.hpp"

#include <atomic>

namespace sketvane::pathops {
namespace {

std::atomic<bool> system_fonts{false};

}  // namespace

bool system_fonts_enabled() { return system_fonts.load(std::memory_order_acquire); }

void set_system_fonts_enabled(bool enabled) { system_fonts.store(enabled, std::memory_order_release); }

}  // namespace sketvane::pathops
