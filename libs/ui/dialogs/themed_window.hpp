#pragma once

// The floating window with the theme's frame that the dialogs and other
// tool windows share: the style's window stroke and corner radius, the
// theme's panel colour as fill, 20 points of inner margin, not collapsible
// and not resizable. Callers place it (before constructing it) and pass the
// flag its close button clears.

#include <string>
#include <string_view>

#include "ui/theme.hpp"

namespace sketvane::ui {

// The inner margin of a themed window, on every side.
inline constexpr float kThemedWindowMargin = 20.0f;

// Who closes a window with a close button on Escape.
enum class EscapeCloses : bool { Window, Caller };

class ThemedWindow {
 public:
  // `title` is shown (the caller translates it); the window's identity
  // comes from `id_text`, so it stays the same in every language.
  // `open`, when given, gets the close button. `extra_flags` are toolkit
  // window flags added to the themed ones.
  ThemedWindow(std::string_view title, std::string_view id_text, bool* open, const UiTokens& tokens,
               int extra_flags = 0, EscapeCloses escape = EscapeCloses::Window);
  ~ThemedWindow();
  ThemedWindow(const ThemedWindow&) = delete;
  ThemedWindow& operator=(const ThemedWindow&) = delete;

  // Whether the body is to be drawn this frame.
  bool visible() const { return visible_; }

 private:
  bool visible_ = false;
};

// The toolkit window title: the shown text and the fixed identity.
std::string window_title(std::string_view shown, std::string_view id_text);

// Places the next window with its centre at the centre of the screen.
void centre_next_window();

}  // namespace sketvane::ui
