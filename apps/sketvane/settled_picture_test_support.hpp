#pragma once

// The window's picture once it has settled, for window tests that probe
// pixels. The body is in settled_picture_test_support.cpp, compiled once
// for the test program.

#include <gtest/gtest.h>

#include <functional>

#include "sketvane/window_test_support.hpp"

namespace sketvane::app::testing {

// Screenshots taken by `take` until two running agree (120 at most; each is
// a frame drawn on request, not a pause): overlays, fonts and pictures made
// on other threads settle within a few. The last one; an empty picture when
// none came.
Image settled_picture(const std::function<Image()>& take);

}  // namespace sketvane::app::testing
