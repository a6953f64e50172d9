#pragma once
// The PDF writer: objects, cross-reference table, compressed content
// streams, pages with media, trim and bleed boxes, link annotations,
// document information with XMP metadata, graphics states for opacity, blend
// modes and soft masks, transparency groups, axial and radial shadings, RGB
// and DeviceCMYK images with alpha, tiling patterns and fonts embedded as
// subsets with a ToUnicode map.
//
// Drawing goes through a PdfSurface: a stack of pushes (transform, clip,
// blend mode, opacity, isolated group, soft mask) popped in reverse order,
// with paths, images and glyphs drawn in between. Page coordinates have
// their origin at the top-left corner and y pointing down.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geom/bezier_path.hpp"
#include "geom/transform.hpp"

namespace sketvane::pdf {

struct PdfRect {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
  friend bool operator==(const PdfRect&, const PdfRect&) = default;
};

// An 8-bit colour: three components in RGB, four in CMYK (0 = 0 %).
struct PdfColor {
  bool cmyk = false;
  std::uint8_t c[4] = {0, 0, 0, 0};
  friend bool operator==(const PdfColor&, const PdfColor&) = default;
  static PdfColor rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {false, {r, g, b, 0}}; }
  static PdfColor cmyk_of(std::uint8_t c, std::uint8_t m, std::uint8_t y, std::uint8_t k) {
    return {true, {c, m, y, k}};
  }
};

struct PdfGradientStop {
  double position = 0;
  PdfColor color;
  double opacity = 1;
};

// Padded at both ends. `transform` maps gradient space to user space; linear
// runs from (0, 0) to (1, 0), radial from the point (0, 0) to the unit circle.
struct PdfGradient {
  bool radial = false;
  geom::Transform transform;
  std::vector<PdfGradientStop> stops;
};

// What a path is filled with.
struct PdfPaint {
  bool is_gradient = false;
  PdfColor color;
  PdfGradient gradient;
};

// PDF blend mode names ("Multiply", ...).
using PdfBlendMode = std::string_view;

struct PdfImage {
  std::uint32_t object = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct PdfFont {
  std::uint32_t index = 0;
};

// A separate content stream made while drawing (mask content, pattern tiles).
struct PdfStream {
  std::uint32_t object = 0;
};

// One glyph handed to draw_glyphs, in units of the font size.
struct PdfGlyph {
  std::uint32_t glyph_id = 0;
  std::uint32_t text_start = 0;
  std::uint32_t text_end = 0;
  double x_advance = 0;
  double x_offset = 0;
  double y_offset = 0;
  double y_advance = 0;
  // Drawn in the invisible rendering mode: a stand-in that carries the text
  // of something drawn otherwise (an emoji picture, a missing glyph's
  // outline).
  bool invisible = false;
};

struct PdfLink {
  PdfRect rect;  // page coordinates
  std::string url;
};

struct PdfPageSettings {
  double width = 0;
  double height = 0;
  std::optional<PdfRect> trim_box;  // page coordinates (y down)
  std::optional<PdfRect> bleed_box;
};

struct PdfDocumentInfo {
  std::optional<std::string> title;
  std::string creator;
  std::string producer;
};

class PdfWriter;

class PdfSurface {
 public:
  void push_transform(const geom::Transform& t);
  void push_clip(const geom::BezierPath& path, bool even_odd);
  void push_blend(PdfBlendMode mode);
  void push_opacity(double opacity);
  void push_isolated_group();
  // A soft mask made of a stream from end_stream; `luminosity` picks the
  // luminosity type, else alpha.
  void push_mask(PdfStream content, bool luminosity);
  void pop();
  std::size_t depth() const;

  // Starts a separate content stream; drawing goes into it until end_stream.
  void begin_stream();
  PdfStream end_stream();

  void fill_path(const geom::BezierPath& path, const PdfPaint& paint, double opacity, bool even_odd);
  // A tiling pattern of the stream with the step, placed by `transform` in
  // the current user space, fills the path.
  void fill_path_with_tiles(const geom::BezierPath& path, PdfStream tile, double step_x, double step_y,
                            const geom::Transform& transform, bool even_odd);
  // The image over (0, 0)–(width, height) of user space, first row at the top.
  void draw_image(const PdfImage& image);
  // Glyphs as text from `origin`, with `text` the characters they stand for.
  void draw_glyphs(PdfFont font, double size, geom::Point origin, std::span<const PdfGlyph> glyphs,
                   std::string_view text, const PdfPaint& paint, double opacity);
  // Strokes the path with a solid colour (printer's marks).
  void stroke_path(const geom::BezierPath& path, const PdfColor& color, double width, double miter_limit);

  struct Impl;

 private:
  friend class PdfWriter;
  explicit PdfSurface(PdfWriter& writer) : writer_(&writer) {}
  PdfWriter* writer_;
  std::shared_ptr<Impl> impl_;
};

class PdfWriter {
 public:
  explicit PdfWriter(PdfDocumentInfo info);
  ~PdfWriter();
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;

  // Straight-alpha RGBA pixels, 4 × width × height bytes; none for a size
  // that does not match.
  std::optional<PdfImage> image_from_rgba(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                          std::uint32_t height);
  // C, M, Y, K bytes with an optional alpha channel; `id` identifies equal
  // images, which are stored once.
  std::optional<PdfImage> image_from_cmyk(std::span<const std::uint8_t> cmyk, std::span<const std::uint8_t> alpha,
                                          std::uint32_t width, std::uint32_t height, std::uint64_t id);
  // An encoded file embedded as it is: baseline or progressive JPEG with one
  // or three components; none for every other kind.
  std::optional<PdfImage> image_from_encoded(std::span<const std::uint8_t> bytes);
  // A font from the file's bytes and the face's index in it; none when it is
  // not a font the writer can embed (no outlines, or its licence forbids it).
  std::optional<PdfFont> make_font(std::span<const std::uint8_t> bytes, std::uint32_t index);

  PdfSurface& start_page(const PdfPageSettings& settings);
  void finish_page(std::span<const PdfLink> links);

  // The whole file, or the reason it cannot be written (a font that cannot
  // be subset).
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> finish();

  struct Impl;

 private:
  friend class PdfSurface;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<PdfSurface> surface_;
};

// A number as PDF writes it: at most six decimals, no exponent, no trailing
// zeros; not finite gives 0.
std::string pdf_number(double v);

}  // namespace sketvane::pdf
