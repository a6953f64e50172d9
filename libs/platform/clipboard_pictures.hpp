#pragma once

// Pictures on the desktop's clipboard. The window layer's clipboard carries
// text only, so pictures go through the desktop's clipboard program (xclip)
// as a child process, in their PNG form: a copy hands it the bytes, and it
// stays behind to offer them until another program takes the clipboard; a
// paste asks it for the PNG form of whatever the clipboard holds.
//
// While the program waits for the clipboard's owner, that owner may be the
// caller's own window, which answers only while its events are pumped: the
// waits call `pump` between short polls.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sketvane::platform {

struct ClipboardProgram {
  // Found on PATH.
  std::string program = "xclip";
  // The longest one exchange with it may take; a clipboard owner that
  // never answers costs no more than this.
  std::chrono::milliseconds limit{5000};
  // Called between polls while the program runs; may be empty.
  std::function<void()> pump;
};

// Puts the PNG bytes on the clipboard. False when the program could not
// be started, failed, or had not taken them within the limit.
bool offer_clipboard_png(std::span<const std::uint8_t> png, const ClipboardProgram& program = {});

// The PNG bytes of the clipboard's picture. None when it holds none (or
// nothing at all), when the program is missing or fails, when it takes
// longer than the limit, or when the bytes would exceed `max_bytes`.
std::optional<std::vector<std::uint8_t>> clipboard_png(std::size_t max_bytes,
                                                       const ClipboardProgram& program = {});

}  // namespace sketvane::platform
