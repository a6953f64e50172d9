#pragma once

// The built-in table of device and page formats that "frame.create" takes a
// preset from, "frame.presets" lists and the selection header's frame menu
// shows.

#include <span>
#include <string_view>

namespace sketvane::engine {

// One device or page format, in document units.
struct FramePreset {
  std::string_view category;
  std::string_view name;
  double width = 0;
  double height = 0;
};

// The 35 formats in their fixed order, grouped by category.
std::span<const FramePreset> frame_presets();
// The format whose name equals `name` ignoring ASCII letter case, or null.
const FramePreset* find_frame_preset(std::string_view name);

}  // namespace sketvane::engine
