#pragma once

// Laid-out text: what drawing, measuring and hit testing work on. A
// TextLayout is immutable once built and shared by reference counting; its
// glyphs hold the faces they were shaped with alive.
//
// Coordinates are layout pixels, origin at the top left of the text box, y
// growing downward. Text positions are character indices (Unicode scalar
// values of the text's characters), never bytes.

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "doc/text/text.hpp"
#include "text/font_face.hpp"

namespace sketvane::text {

// (a, b, c, d, e, f): maps (u, v) to (a u + c v + e, b u + d v + f).
using Affine = std::array<double, 6>;
inline constexpr Affine kIdentityAffine = {1, 0, 0, 1, 0, 0};

// A glyph's placement transform. Nearly every glyph has the identity (only
// text on a path places its glyphs), so the identity is kept as nothing and
// any other transform out of line: a long text's glyphs stay small.
class GlyphTransform {
 public:
  GlyphTransform() = default;
  GlyphTransform(const Affine& affine)  // NOLINT: set as an Affine
      : placed_(is_plain_identity(affine) ? nullptr : std::make_unique<const Affine>(affine)) {}
  GlyphTransform(const GlyphTransform& other)
      : placed_(other.placed_ ? std::make_unique<const Affine>(*other.placed_) : nullptr) {}
  GlyphTransform(GlyphTransform&&) noexcept = default;
  GlyphTransform& operator=(const GlyphTransform& other) {
    if (this != &other) placed_ = other.placed_ ? std::make_unique<const Affine>(*other.placed_) : nullptr;
    return *this;
  }
  GlyphTransform& operator=(GlyphTransform&&) noexcept = default;
  GlyphTransform& operator=(const Affine& affine) { return *this = GlyphTransform(affine); }

  Affine affine() const { return placed_ ? *placed_ : kIdentityAffine; }
  operator Affine() const { return affine(); }  // NOLINT: reads as the Affine
  bool is_identity() const { return !placed_; }

  friend bool operator==(const GlyphTransform& a, const GlyphTransform& b) { return a.affine() == b.affine(); }
  friend bool operator==(const GlyphTransform& a, const Affine& b) { return a.affine() == b; }

 private:
  // The identity to the bit: a transform with a negative zero is kept as
  // given.
  static bool is_plain_identity(const Affine& a) {
    return a == kIdentityAffine && !std::signbit(a[1]) && !std::signbit(a[2]) && !std::signbit(a[4]) &&
           !std::signbit(a[5]);
  }
  std::unique_ptr<const Affine> placed_;
};

// A face and the variable-font position glyphs were shaped at. Every glyph
// of a shaped run refers to one, counted, so a glyph carries one word for
// them instead of two shared pointers. Copies share; it is immutable.
class GlyphFace {
 public:
  GlyphFace() = default;
  GlyphFace(FontFacePtr face, VariationCoords coords)
      : shared_(face || coords ? new Shared{std::move(face), std::move(coords)} : nullptr) {}
  GlyphFace(const GlyphFace& other) noexcept : shared_(other.shared_) {
    if (shared_) shared_->users.fetch_add(1, std::memory_order_relaxed);
  }
  GlyphFace(GlyphFace&& other) noexcept : shared_(std::exchange(other.shared_, nullptr)) {}
  GlyphFace& operator=(GlyphFace other) noexcept {
    std::swap(shared_, other.shared_);
    return *this;
  }
  ~GlyphFace() {
    if (shared_ && shared_->users.fetch_sub(1, std::memory_order_acq_rel) == 1) delete shared_;
  }

  const FontFacePtr& face() const { return shared_ ? shared_->face : kNoFace; }
  const VariationCoords& coords() const { return shared_ ? shared_->coords : kNoCoords; }

 private:
  struct Shared {
    FontFacePtr face;
    VariationCoords coords;
    std::atomic<std::size_t> users{1};
  };
  static inline const FontFacePtr kNoFace;
  static inline const VariationCoords kNoCoords;
  Shared* shared_ = nullptr;
};

// One shaped cluster, placed. A long text holds one per character, so the
// fields are ordered to leave no padding between them.
struct LayoutGlyph {
  GlyphFace shaped_with;   // its face null for a glyph no face could give
  double x = 0;            // pen position on the line
  double y = 0;            // baseline
  double size = 0;         // font size in pixels, small-capitals scaling included
  double advance = 0;
  // The cluster's characters; start == end for glyphs that stand for no
  // character (list markers, the truncation ellipsis).
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  GlyphTransform transform;  // the identity unless set
  std::uint32_t style = 0;   // index into TextLayout::styles
  // A font's glyph index (16 bits in any font), sharing its word with the
  // direction: a long text's glyphs are 72 bytes each.
  std::uint32_t glyph_id : 31 = 0;
  bool rtl : 1 = false;

  const FontFacePtr& face() const { return shaped_with.face(); }
  const VariationCoords& coords() const { return shaped_with.coords(); }
};

static_assert(sizeof(LayoutGlyph) <= 72, "a long text holds one LayoutGlyph per character");

struct LayoutLine {
  std::uint64_t glyph_start = 0;
  std::uint64_t glyph_end = 0;
  // The line's characters, the breaking newline included.
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  double top = 0;
  double height = 0;
  double baseline = 0;
  double width = 0;
  // Alignment shift; the caret position of a line without glyphs.
  double x = 0;
  bool ends_with_break = false;
  bool rtl = false;

  // Readers treat a line whose glyph range does not fit as one without glyphs.
  bool glyph_range_valid(std::size_t glyph_count) const {
    return glyph_start <= glyph_end && glyph_end <= glyph_count;
  }
};

struct DecorationLine {
  std::array<double, 4> rect{};  // x0, y0, x1, y1
  std::uint32_t style = 0;
  double thickness = 0;
  std::uint8_t look = 0;  // 0 solid, 1 dotted, 2 wavy
};

// A text path flattened for placing glyphs along it.
struct TextPathGeometry {
  std::vector<std::pair<double, double>> points;
  std::vector<double> lengths;  // cumulative distance at each point
  bool closed = false;
  double offset = 0;
  double baseline_shift = 0;
  bool flip = false;

  // The transform that places the point (x, y) of the unwrapped layout on
  // the path, turned with the path's direction there; none beyond either end
  // of an open path (text_on_path.cpp).
  std::optional<Affine> transform_at(double x, double y) const;
};

struct TextLayout {
  std::vector<LayoutGlyph> glyphs;  // line after line; visual order within a line
  std::vector<LayoutLine> lines;
  std::vector<DecorationLine> decorations;
  std::vector<doc::TextStyle> styles;
  std::optional<TextPathGeometry> path;
  double width = 0;
  double height = 0;
  bool truncated = false;
};

using TextLayoutPtr = std::shared_ptr<const TextLayout>;

}  // namespace sketvane::text
