#pragma once

// The generation of laid-out text. Anything that keeps drawn text (the
// renderer's retained canvas) compares it to know when the fonts behind the
// text changed and the text must be laid out again.

#include <cstdint>

namespace sketvane::text {

std::uint64_t text_layout_generation();

// Drops every cached text layout and advances the generation. Called after
// the installed fonts have been merged into the font database, never while
// its lock is held.
void clear_layout_cache();

}  // namespace sketvane::text
