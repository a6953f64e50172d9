#pragma once

// The margins of the home area's pages: the whole content of the "home"
// scrolling area is this frame, 40 points in from the left and right and
// 24 from the top and bottom, and inside it the page the home section
// selects, laid out with items 20 points apart across and touching down.
// The "online" page does not pass through it but keeps the same inset.

#include <cstdint>
#include <functional>

#include "ui/window_model.hpp"

namespace sketvane::ui {

inline constexpr float kHomeInsetX = 40.0f;
inline constexpr float kHomeInsetY = 24.0f;
// The home section that shows the templates page ("templates").
inline constexpr std::uint8_t kHomeSectionTemplates = 2;

// The two pages the frame can hold, each drawn at the layout cursor of
// the frame's inner region.
struct HomePages {
  std::function<void()> templates;
  std::function<void()> home;
};

// The page of the section inside the frame's inner region: the item
// spacing 20 × 0 for everything the page draws, then the templates page
// for section 2 and the home screen for any other value.
void home_content(std::uint8_t section, const HomePages& pages);

// The frame with its page at the layout cursor. It paints nothing and
// takes the page's extent plus the inset on every side.
void home_content_frame(std::uint8_t section, const HomePages& pages);

// Where the "online" page stands in the home area's content region.
Rect home_online_rect(const Rect& content);

}  // namespace sketvane::ui
