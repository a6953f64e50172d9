#pragma once

// Samples of text drawn in their own typeface, for the lists that show
// fonts and text styles: the program's own text layout and raster renderer
// draw the sample into a small image on a worker thread of its own (a face
// read from disk may take longer than a frame, and the document is never
// drawn on the UI thread); the UI thread uploads at most four finished
// samples a frame as textures and keeps them in a cache of at most 2000
// entries that also remembers failures. A caller that gets no preview
// draws the text as an ordinary label.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "doc/text/text.hpp"
#include "ui/render_worker.hpp"
#include "ui/theme.hpp"
#include "ui/typography/font_picker.hpp"

struct ImDrawList;

namespace sketvane::ui {

class EditorApp;
class ThumbnailTextures;

inline constexpr std::size_t kFontPreviewCacheMax = 2000;
// Previews requested, and finished ones uploaded, per frame.
inline constexpr std::size_t kFontPreviewBudget = 4;
inline constexpr const char* kFontPreviewThreadName = "font-previews";
inline constexpr std::string_view kFontPreviewsId = "font_previews";

// The cache key: SipHash-1-3 (keys zero) of the family, face, size, text,
// pixels per point, line height and letter spacing as shown, decoration,
// letter case and the variation axes. Fills, decoration look, link and
// style id are not part of it.
std::uint64_t font_preview_key(const doc::TextStyle& style, std::string_view text, float pixels_per_point);

// The text record of a sample: the characters, no runs, the default style.
doc::TextData preview_text_data(std::string_view text);

// The scale samples are rendered at: pixels per point clamped to 1..3.
double preview_scale(float pixels_per_point);

// The face a family's own name is shown in: its first face named "regular"
// (ASCII case ignored), else its first face; none without faces.
std::optional<std::string> family_preview_face(std::span<const std::string> faces);

// The sample as white glyphs over transparency with straight alpha, at
// most 400 × 60 points, rendered at `scale`; none when it cannot be made.
// With `family_check` the face the database gives must be the requested
// family and have a glyph for every character of the text but the space.
std::optional<ColorImage> render_font_preview(const doc::TextStyle& style, std::string_view text, double scale,
                                              bool family_check);

// How a texture of `pixel_w` × `pixel_h` is shown at its native size within
// a limit: the size in points and the texture coordinates (the right part
// cut when too wide, equal parts of top and bottom when too tall).
struct NativeImage {
  float width = 0, height = 0;
  float u1 = 0, v0 = 0, v1 = 0;
  friend bool operator==(const NativeImage&, const NativeImage&) = default;
};
NativeImage native_image(std::uint32_t pixel_w, std::uint32_t pixel_h, float pixels_per_point, float max_width,
                         float max_height);

struct PreviewTexture {
  std::uint64_t texture = 0;
  std::uint32_t width = 0, height = 0;
  friend bool operator==(const PreviewTexture&, const PreviewTexture&) = default;
};

// Paints the texture at (x, centre y) within the limit, multiplied by the
// tint; the width painted in points.
float image_at_native_size(ImDrawList* dl, const PreviewTexture& texture, float x, float centre_y, float max_width,
                           float max_height, Rgba tint, float pixels_per_point);

// The cache and its worker thread.
class FontPreviewCache {
 public:
  struct Job {
    std::uint64_t key = 0;
    doc::TextStyle style;
    std::string text;
    double scale = 1;
    bool family_check = false;
  };
  using Render = std::function<std::optional<ColorImage>(const Job&)>;

  FontPreviewCache(Render render, std::function<void()> wake, std::unique_ptr<ThumbnailTextures> textures);
  ~FontPreviewCache();
  FontPreviewCache(const FontPreviewCache&) = delete;
  FontPreviewCache& operator=(const FontPreviewCache&) = delete;

  enum class Lookup : std::uint8_t { Ready, Failed, Waiting, OutOfBudget };
  struct Found {
    Lookup state = Lookup::Waiting;
    std::optional<PreviewTexture> texture;
  };
  // The texture under the key, a remembered failure, or a render sent to
  // the worker (which takes one unit of `budget`; without budget nothing is
  // sent or remembered).
  Found find_or_request(Job job, std::size_t& budget);
  // Uploads at most `limit` finished samples (a failure counts too) and
  // frees textures retired on an earlier frame; the number taken.
  std::size_t upload_finished(std::size_t limit);
  std::size_t size() const;
  bool waiting() const;

 private:
  struct Entry {
    std::optional<PreviewTexture> texture;  // none: a remembered failure
  };
  struct Done {
    std::uint64_t key = 0;
    std::optional<ColorImage> image;
  };
  void insert(std::uint64_t key, Entry entry);

  mutable std::mutex mutex_;
  std::map<std::uint64_t, Entry> entries_;
  std::set<std::uint64_t> pending_;
  std::vector<std::uint64_t> retired_;  // textures freed on the next upload
  std::unique_ptr<ThumbnailTextures> textures_;
  std::shared_ptr<Channel<Job>> jobs_;
  std::shared_ptr<Channel<Done>> done_;
  std::jthread thread_;
};

// The window's cache, made with its worker on first use.
FontPreviewCache& font_preview_cache(EditorApp& app);

// The sample of `text` in `style` at the screen's pixel density, from the
// cache; a miss sends a render while `budget` lasts (taking one) and else
// asks for another frame. None until it is ready, or when it failed.
std::optional<PreviewTexture> font_preview(EditorApp& app, const doc::TextStyle& style, std::string_view text,
                                           std::size_t& budget);
// The family's name in its own face (its regular face, else its first) at
// `size` points; none for a family without faces, or whose face lacks a
// character of the name or is another family's.
std::optional<PreviewTexture> font_preview_for_family(EditorApp& app, std::string_view family, double size,
                                                      std::size_t& budget);

// The font picker's painter for this frame: a family's name in its own
// face, with this frame's budget of four renders; uploads what the worker
// finished first.
FamilyPreview family_preview_painter(EditorApp& app);

}  // namespace sketvane::ui
