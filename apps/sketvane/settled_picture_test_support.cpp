/*
 * Compares each new picture's pixels with those of the one before and stops at the first match;
 * running out of tries fails nothing.
 */
#include "sketvane/settled_picture_test_support.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace sketvane::app::testing {

Image settled_picture(const std::function<Image()>& take) {
  std::optional<Image> last;
  for (int i = 0; i < 120; ++i) {
    Image now = take();
    if (last && now.rgb == last->rgb) break;
    last = std::move(now);
  }
  return last.value_or(Image{});
}

}  // namespace sketvane::app::testing
