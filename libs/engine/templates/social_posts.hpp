#pragma once

// The social-posts starter: one announcement laid out in five common post
// sizes side by side on one page, every size derived from one unit of the
// post's shorter side.

#include <span>
#include <string_view>

#include "engine/templates/kit.hpp"

namespace sketvane::engine {

struct SocialPostSize {
  std::string_view name;
  double width = 0;
  double height = 0;
  double x = 0;
  double y = 0;
};

std::span<const SocialPostSize> social_post_sizes();
// The post's unit: its shorter side over 18, rounded half away from zero.
double social_post_unit(const SocialPostSize& size);

[[nodiscard]] KitDone template_social_posts(TemplateKit& kit);
[[nodiscard]] KitResult social_post(TemplateKit& kit, NodeId page, const SocialPostSize& size);

}  // namespace sketvane::engine
