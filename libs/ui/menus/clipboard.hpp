#pragma once

// The system clipboard as the menus use it, and what a paste turns into.
//
// A copy inside the editor puts SVG markup (or a link naming the count of
// copied layers) on the system clipboard and remembers that text; a paste
// compares the clipboard with it: the editor's own copy is pasted from the
// engine's layer clipboard, anything else is outside input and becomes an
// image import, a comment link, an SVG import or a text layer.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"

namespace sketvane::ui {

// Straight-alpha RGBA, 4 bytes per pixel, rows from the top.
struct ClipboardImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

class SystemClipboard {
 public:
  virtual ~SystemClipboard() = default;
  // None when the clipboard holds no text or cannot be read.
  virtual std::optional<std::string> text() = 0;
  // False when the clipboard did not take the text.
  [[nodiscard]] virtual bool set_text(std::string_view text) = 0;
  // None when the clipboard holds no image or cannot be read.
  virtual std::optional<ClipboardImage> image() = 0;
  // False when the clipboard cannot take images.
  [[nodiscard]] virtual bool set_image(const ClipboardImage& image) = 0;
};

// The text another program put on the clipboard as the editor takes it:
// every sequence that is not UTF-8 becomes U+FFFD, so that no text layer,
// name or field holds bytes that the document file would not read back.
std::string clipboard_text_of(std::string_view raw);

// The clipboard of the window layer (SDL) for text; SDL 2 offers no image
// formats, so pictures go through the desktop's clipboard program as PNG
// (`platform/clipboard_pictures.hpp`). Without that program `image` is none
// and `set_image` false.
std::unique_ptr<SystemClipboard> sdl_clipboard();

// What a Copy button or item tells after putting a text on the clipboard:
// its own notice only when the clipboard took the text; with no clipboard,
// or one that refused it, that nothing was copied, which is a failure.
struct CopyOutcome {
  bool copied = false;
  std::string notice;
};
// `copied` is the notice of a copy that worked, translated by the caller.
CopyOutcome copy_text(SystemClipboard* clipboard, std::string_view text, std::string_view copied);

inline constexpr std::string_view kClipboardLinkPrefix = "sketvane://clipboard/";
inline constexpr std::string_view kNodeLinkPrefix = "sketvane://node/";
inline constexpr std::string_view kCommentLinkPrefix = "sketvane://comment/";

// One command a paste runs.
struct PasteCommand {
  std::string id;
  base::json::Value args;
};

struct PasteInput {
  std::optional<std::string> clipboard_text;  // what the system clipboard holds
  std::optional<std::string> event_text;      // the window system's paste event, if any
  std::optional<std::string> copied_text;     // what the editor's last copy put there
  bool engine_clipboard_empty = true;
  std::optional<ClipboardImage> image;
  double paste_x = 0;  // page point the paste lands at
  double paste_y = 0;
};

// The command a paste runs, decided in this order: the editor's own copy
// ("edit.paste"), an image on the clipboard ("file.import" of a PNG centred
// on the paste point), outside text ("comment.open" for a comment link,
// "file.import" for SVG markup, else "text.create"), else "edit.paste".
PasteCommand plan_paste(const PasteInput& in);

// The image as an 8-bit RGBA PNG; none when the buffer is shorter than
// width × height × 4 bytes, a side is 0, it has more than 100,000,000
// pixels, or encoding fails.
std::optional<std::vector<std::uint8_t>> clipboard_image_png(const ClipboardImage& image);

}  // namespace sketvane::ui
