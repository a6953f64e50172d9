#pragma once

// Small pictures of stroke options for the stroke style menus and fields:
// the band of a variable-width profile, one end cap of a short stroke and a
// short brushed stroke. Each is worked out as plain geometry first (so it
// can be checked without a window) and then painted in one colour; nothing
// is kept between calls.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "doc/paint/stroke.hpp"
#include "ui/theme.hpp"
#include "ui/window_model.hpp"

struct ImDrawList;

namespace sketvane::ui {

struct PreviewPoint {
  float x = 0;
  float y = 0;
  friend bool operator==(const PreviewPoint&, const PreviewPoint&) = default;
};

// ---- width profile

inline constexpr std::size_t kProfileSamples = 41;

// The band's edges at the 41 samples t = i / 40: the left side above the
// centre line, the right side below it, each half at least half a point
// thick and the profile's widest side reaching the rectangle's edge. No
// profile is a uniform stroke half the rectangle's height.
struct ProfileBand {
  std::array<PreviewPoint, kProfileSamples> top{};
  std::array<PreviewPoint, kProfileSamples> bottom{};
};
ProfileBand width_profile_band(const Rect& rect, const doc::WidthProfile* profile);

// The band as one triangle mesh (vertex 2i the top, 2i + 1 the bottom of
// sample i; two triangles per gap) under the two edges drawn 0.75 wide.
void width_profile_preview(ImDrawList& list, const Rect& rect, const doc::WidthProfile* profile, Rgba colour);

// ---- end caps

// A short stroke along the rectangle's centre line, 44 points long, with
// the cap at its tip: max x − 14 for an end cap, max x − 58 for a start
// cap.
struct CapPicture {
  float line_from = 0;  // the far end
  float line_to = 0;    // where the stroke stops
  float y = 0;
  float line_width = 0;
  enum class Shape : std::uint8_t { None, Disc, Open, Filled } shape = Shape::None;
  PreviewPoint centre{};  // of a disc
  float radius = 0;
  std::vector<PreviewPoint> points;  // of an open polyline or a filled polygon
};
CapPicture stroke_cap_picture(const Rect& rect, doc::StrokeCap cap, bool at_start);
void stroke_cap_preview(ImDrawList& list, const Rect& rect, Rgba colour, doc::StrokeCap cap, bool at_start);

// ---- brushes

// The closed outlines of a brush stroke across the rectangle's width at its
// height's weight, flattened at 0.25 points; none for a name that is no
// built-in preset.
std::vector<std::vector<PreviewPoint>> brush_outlines(const Rect& rect, std::string_view preset);
void brush_preview(ImDrawList& list, const Rect& rect, std::string_view preset, Rgba colour);

}  // namespace sketvane::ui
