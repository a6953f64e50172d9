#include "ui/menus/clipboard.hpp"

#include <SDL.h>
#include <png.h>

#include <cmath>

#include "base/base64.hpp"
#include "base/utf8.hpp"
#include "platform/clipboard_pictures.hpp"
#include "render/image/decode.hpp"
#include "svg/import/svg_import.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// The most pixels a pasted image may have, as the host services allow.
constexpr std::uint64_t kMaxPastePixels = 100'000'000;
// The longest PNG taken from the clipboard, and the widest side of the
// picture it may hold (the largest the image reader takes).
constexpr std::size_t kMaxPastePngBytes = 256u << 20;
constexpr std::uint32_t kMaxPasteSide = 16384;

// The desktop's clipboard program, which carries pictures. While it waits
// for the clipboard's owner, that may be this program's own window, whose
// answers come from its event queue: the wait keeps it moving.
platform::ClipboardProgram picture_program() {
  platform::ClipboardProgram p;
  p.pump = [] {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_PumpEvents();
  };
  return p;
}

}  // namespace

std::string clipboard_text_of(std::string_view raw) {
  std::string mended;
  const std::string_view text = base::utf8::lossy(raw, mended);
  return text.data() == mended.data() ? std::move(mended) : std::string(text);
}

namespace {

class SdlClipboard final : public SystemClipboard {
 public:
  std::optional<std::string> text() override {
    if (!SDL_HasClipboardText()) return std::nullopt;
    char* raw = SDL_GetClipboardText();
    if (!raw) return std::nullopt;
    std::string out = clipboard_text_of(raw);
    SDL_free(raw);
    return out;
  }
  bool set_text(std::string_view text) override {
    // SDL takes a C string: a text with a NUL byte ends there, so it is
    // put on the clipboard only up to it.
    const std::string copy(text.substr(0, text.find('\0')));
    // No video subsystem, no window system's clipboard owner, or no memory
    // for the text: SDL answers below zero and the clipboard keeps what it
    // held.
    return SDL_SetClipboardText(copy.c_str()) == 0;
  }
  // Pictures go through the desktop's clipboard program as PNG, which any
  // program that pastes pictures reads.
  std::optional<ClipboardImage> image() override {
    const auto png = platform::clipboard_png(kMaxPastePngBytes, picture_program());
    if (!png) return std::nullopt;
    auto picture = render::decode_straight_rgba(*png, kMaxPasteSide, kMaxPastePixels * 4);
    if (!picture) return std::nullopt;
    return ClipboardImage{picture->width, picture->height,
                          std::vector<std::uint8_t>(picture->rgba.begin(), picture->rgba.end())};
  }
  bool set_image(const ClipboardImage& image) override {
    const auto png = clipboard_image_png(image);
    return png && platform::offer_clipboard_png(*png, picture_program());
  }
};

json::Value coordinate(double v) { return json::Value::f64_or_null(v); }

// Rounds half away from zero; a value beyond the integers a JSON number
// holds exactly, or not finite, is sent as null.
json::Value rounded(double v) {
  if (!std::isfinite(v) || std::fabs(v) > 9.0e15) return json::Value(nullptr);
  return json::Value(static_cast<std::int64_t>(std::round(v)));
}

std::string base64_of(std::string_view bytes) {
  return base::base64_encode(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

PasteCommand edit_paste() { return {"edit.paste", json::Value(json::Object{})}; }

}  // namespace

std::unique_ptr<SystemClipboard> sdl_clipboard() { return std::make_unique<SdlClipboard>(); }

CopyOutcome copy_text(SystemClipboard* clipboard, std::string_view text, std::string_view copied) {
  if (clipboard && clipboard->set_text(text)) return {true, std::string(copied)};
  return {false, std::string(tr("Couldn't copy: the clipboard didn't take the text"))};
}

std::optional<std::vector<std::uint8_t>> clipboard_image_png(const ClipboardImage& image) {
  const std::uint64_t w = image.width, h = image.height;
  // Both sides are below 2^32, so the product cannot overflow.
  if (w == 0 || h == 0 || w * h > kMaxPastePixels) return std::nullopt;
  if (image.pixels.size() < w * h * 4) return std::nullopt;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr) || size == 0) {
    png_image_free(&png);
    return std::nullopt;
  }
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.pixels.data(), 0, nullptr)) {
    png_image_free(&png);
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

PasteCommand plan_paste(const PasteInput& in) {
  // A clipboard holding the empty text gives none, without looking at the
  // paste event's text.
  std::optional<std::string> text;
  if (in.clipboard_text) {
    if (!in.clipboard_text->empty()) text = in.clipboard_text;
  } else if (in.event_text && !in.event_text->empty()) {
    text = in.event_text;
  }
  if (text && in.copied_text && *text == *in.copied_text) return edit_paste();
  if (in.image) {
    if (auto png = clipboard_image_png(*in.image)) {
      const std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
      json::Object args{{"data", json::Value(base64_of(bytes))},
                        {"name", json::Value("Pasted image.png")},
                        {"x", rounded(in.paste_x - double(in.image->width) / 2)},
                        {"y", rounded(in.paste_y - double(in.image->height) / 2)}};
      return {"file.import", json::Value(std::move(args))};
    }
  }
  if (text && (in.copied_text || in.engine_clipboard_empty)) {
    const std::string_view trimmed = base::utf8::trim_white_space(*text);
    if (trimmed.size() >= kCommentLinkPrefix.size() && trimmed.starts_with(kCommentLinkPrefix)) {
      return {"comment.open", json::Value(json::Object{{"link", json::Value(trimmed)}})};
    }
    if (svg::looks_like_svg(*text)) {
      json::Object args{{"data", json::Value(base64_of(*text))},
                        {"name", json::Value("Pasted SVG.svg")},
                        {"x", coordinate(in.paste_x)},
                        {"y", coordinate(in.paste_y)},
                        {"center", json::Value(true)}};
      return {"file.import", json::Value(std::move(args))};
    }
    json::Object args{{"text", json::Value(*text)}, {"x", coordinate(in.paste_x)}, {"y", coordinate(in.paste_y)}};
    return {"text.create", json::Value(std::move(args))};
  }
  return edit_paste();
}

}  // namespace sketvane::ui
