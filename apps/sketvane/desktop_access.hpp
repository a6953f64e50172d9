#pragma once

// The window layer's share of the host services: the system clipboard's
// text and the game controllers, both through SDL once the window system
// is up. SDL offers no clipboard images, so those stay empty and answer
// none. Everything here runs on the UI thread, as SDL asks.

#include <cstdint>
#include <span>

#include "sketvane/host_services.hpp"

namespace sketvane::app {

// The desktop access with the window layer's clipboard text and game
// controllers added; the dialogs stay those it had.
DesktopAccess with_window_layer(DesktopAccess desktop);

// One controller's reading from its buttons in the bit order of
// `GamepadButtons` (the trigger places, 6 and 7, are not read from it) and
// its two trigger axes as SDL gives them (0 to 32767).
GamepadReading gamepad_reading(std::span<const bool, 16> pressed, std::int16_t left_trigger,
                               std::int16_t right_trigger);

}  // namespace sketvane::app
