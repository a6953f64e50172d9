#pragma once
// The resolved SVG tree that the importer reads: styles cascaded, units
// resolved, `use` and `symbol` expanded, every shape turned into a path,
// gradients, patterns, clip paths, masks and filters resolved to the records
// they name. The reader (svg_reader.hpp) builds it; nothing here refers back
// to the XML.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "geom/bezier_path.hpp"
#include "geom/bounds.hpp"
#include "geom/transform.hpp"

namespace sketvane::svg {

struct SvgColor {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const SvgColor&, const SvgColor&) = default;
};

enum class SpreadMethod : std::uint8_t { Pad, Reflect, Repeat };

struct SvgStop {
  float offset = 0;
  SvgColor color;
  float opacity = 1;
};

struct SvgLinearGradient {
  float x1 = 0, y1 = 0, x2 = 1, y2 = 0;
  geom::Transform transform;
  SpreadMethod spread = SpreadMethod::Pad;
  std::vector<SvgStop> stops;
};

struct SvgRadialGradient {
  // The end circle (cx, cy, r) and the focal circle (fx, fy, fr), where
  // offset 0 lies; the reader keeps the focal point inside the end circle
  // and fr within 0..r.
  float cx = 0.5f, cy = 0.5f, r = 0.5f, fx = 0.5f, fy = 0.5f, fr = 0;
  geom::Transform transform;
  SpreadMethod spread = SpreadMethod::Pad;
  std::vector<SvgStop> stops;
};

struct SvgGroup;

// A pattern: the tile rectangle in pattern space and the content in tile
// space (origin at the tile's top-left corner).
struct SvgPattern {
  geom::Transform transform;
  float x = 0, y = 0, width = 0, height = 0;
  std::shared_ptr<const SvgGroup> root;
};

using SvgPaint = std::variant<SvgColor, std::shared_ptr<const SvgLinearGradient>,
                              std::shared_ptr<const SvgRadialGradient>, std::shared_ptr<const SvgPattern>>;

struct SvgFill {
  SvgPaint paint;
  float opacity = 1;
  bool evenodd = false;
};

enum class LineCap : std::uint8_t { Butt, Round, Square };
enum class LineJoin : std::uint8_t { Miter, MiterClip, Round, Bevel };

struct SvgStroke {
  SvgPaint paint;
  float opacity = 1;
  float width = 1;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  float miter_limit = 4;
  std::vector<float> dasharray;
  float dashoffset = 0;
};

struct SvgPath {
  std::string id;
  bool visible = true;
  std::optional<SvgFill> fill;
  std::optional<SvgStroke> stroke;
  bool stroke_first = false;
  geom::BezierPath data;
  geom::Transform abs_transform;
};

struct SvgTree;

enum class RasterKind : std::uint8_t { Jpeg, Png, Gif, Webp };

struct SvgRasterData {
  RasterKind kind = RasterKind::Png;
  std::vector<std::uint8_t> bytes;
};

struct SvgImage {
  std::string id;
  bool visible = true;
  float view_width = 0;
  float view_height = 0;
  geom::Transform abs_transform;
  std::variant<SvgRasterData, std::shared_ptr<const SvgTree>> data;
};

enum class TextAnchor : std::uint8_t { Start, Middle, End };
// How the glyphs of vertical text stand: each by its script (upright for
// scripts written vertically, turned a quarter clockwise for the others),
// all upright, or all turned.
enum class TextOrientation : std::uint8_t { Mixed, Upright, Sideways };
enum class FontStyleKind : std::uint8_t { Normal, Italic, Oblique };
enum class GenericFamily : std::uint8_t { Serif, SansSerif, Cursive, Fantasy, Monospace, Named };

struct SvgFontFamily {
  GenericFamily generic = GenericFamily::Named;
  std::string name;  // for a named family
};

struct SvgTextSpan {
  std::size_t start = 0;  // byte range in the chunk's text
  std::size_t end = 0;
  std::vector<SvgFontFamily> families;
  std::uint16_t weight = 400;
  FontStyleKind font_style = FontStyleKind::Normal;
  float font_size = 16;
  float letter_spacing = 0;
  // Room added after each space of the span, in user units; a text style
  // has no place for it, so only the outlines keep it.
  float word_spacing = 0;
  bool underline = false;
  bool overline = false;
  bool line_through = false;
  bool small_caps = false;
  // How far the span's glyphs sit below the chunk's baseline, in user units
  // (negative: above): its dominant or alignment baseline and its
  // baseline-shift. Vertical text's lines run down, with "below" to the
  // left: the span's alphabetic baseline is that far left of the chunk's x.
  float baseline_offset = 0;
  TextOrientation orientation = TextOrientation::Mixed;
  std::optional<SvgFill> fill;
  std::optional<SvgStroke> stroke;
  bool visible = true;
  // Decoration lines take the paint of the element whose text-decoration
  // draws them (the text, or a span around this one): set for a decorated
  // span, with that element's fill and stroke.
  struct DecorationPaint {
    std::optional<SvgFill> fill;
    std::optional<SvgStroke> stroke;
  };
  std::optional<DecorationPaint> decoration_paint;
};

struct SvgTextPathFlow {
  geom::BezierPath data;
  float start_offset = 0;
};

struct SvgTextChunk {
  std::optional<float> x;
  std::optional<float> y;
  TextAnchor anchor = TextAnchor::Start;
  std::optional<SvgTextPathFlow> text_path;
  std::string text;
  std::vector<SvgTextSpan> spans;
};

// A textLength: the characters [start, end) of the whole text (character
// numbers, like dx) take `length` user units, by spacing them out or, with
// `glyphs`, by stretching them too.
struct SvgTextLength {
  std::size_t start = 0;
  std::size_t end = 0;
  float length = 0;
  bool glyphs = false;
};

struct SvgText {
  std::string id;
  geom::Transform abs_transform;
  std::vector<float> dx, dy, rotate;
  std::vector<SvgTextLength> text_lengths;
  // Characters that Text layers cannot place: a dx or dy on a character
  // that does not start a chunk, spans of one chunk on different
  // baselines, an overline, a textLength that is not the spacing of one
  // whole chunk. Only the outlines can draw them.
  bool shifted_characters = false;
  bool vertical = false;
  std::vector<SvgTextChunk> chunks;
  // The text as outlines, for what the layer model cannot express. The
  // reader leaves it empty when it has no face to outline with.
  std::shared_ptr<const SvgGroup> outline;
};

struct SvgClipPath {
  geom::Transform transform;
  std::shared_ptr<const SvgClipPath> clip;
  std::shared_ptr<const SvgGroup> root;
};

enum class MaskKind : std::uint8_t { Luminance, Alpha };

struct SvgMask {
  MaskKind kind = MaskKind::Luminance;
  std::shared_ptr<const SvgMask> mask;
  std::shared_ptr<const SvgGroup> root;
};

// A filter input: the source graphic, the source alpha, or an earlier
// primitive's result name.
struct FilterInput {
  enum class Kind : std::uint8_t { SourceGraphic, SourceAlpha, Reference } kind = Kind::SourceGraphic;
  std::string name;
};

struct FeBlend {
  FilterInput in, in2;
  bool normal = true;  // the mode is normal
};
struct FeColorMatrix {
  FilterInput in;
  bool matrix = true;  // type="matrix" (other types are not read)
  std::vector<float> values;  // 20 values
};
enum class CompositeOp : std::uint8_t { Over, In, Out, Atop, Xor, Arithmetic };
struct FeComposite {
  FilterInput in, in2;
  CompositeOp op = CompositeOp::Over;
  float k1 = 0, k2 = 0, k3 = 0, k4 = 0;
};
struct FeDropShadow {
  FilterInput in;
  float dx = 2, dy = 2, std_x = 2, std_y = 2;
  SvgColor color;
  float opacity = 1;
};
struct FeFlood {
  SvgColor color;
  float opacity = 1;
};
struct FeGaussianBlur {
  FilterInput in;
  float std_x = 0, std_y = 0;
};
struct FeMerge {
  std::vector<FilterInput> inputs;
};
struct FeMorphology {
  FilterInput in;
  bool dilate = false;
  float rx = 0, ry = 0;
};
struct FeOffset {
  FilterInput in;
  float dx = 0, dy = 0;
};
// Any primitive the effects cannot express (turbulence, lighting, ...).
struct FeOther {
  std::string kind;
};

using FilterKind = std::variant<FeBlend, FeColorMatrix, FeComposite, FeDropShadow, FeFlood, FeGaussianBlur, FeMerge,
                                FeMorphology, FeOffset, FeOther>;

// A primitive's subregion as its x, y, width and height give it, in the
// filtered element's user space; a side it leaves out comes from its
// inputs' subregions (or the filter region).
struct FilterSubregion {
  std::optional<double> x, y, width, height;
};

struct FilterPrimitive {
  std::string result;
  FilterKind kind;
  FilterSubregion subregion;
};

struct SvgFilter {
  std::string id;
  std::vector<FilterPrimitive> primitives;
  // The filter region in the filtered element's user space; none for the
  // CSS filter functions, whose region is unbounded.
  std::optional<geom::Bounds> region;
  // Its region and subregions cut parts of what it draws to different
  // areas: no effect stands for it.
  bool cut_apart = false;
};

enum class SvgBlend : std::uint8_t {
  Normal, Multiply, Screen, Overlay, Darken, Lighten, ColorDodge, ColorBurn,
  HardLight, SoftLight, Difference, Exclusion, Hue, Saturation, Color, Luminosity,
};

struct SvgNode;

struct SvgGroup {
  std::string id;
  geom::Transform transform;      // its own
  geom::Transform abs_transform;  // root to here, its own included
  float opacity = 1;
  SvgBlend blend = SvgBlend::Normal;
  bool isolate = false;
  std::shared_ptr<const SvgClipPath> clip_path;
  std::shared_ptr<const SvgMask> mask;
  std::vector<std::shared_ptr<const SvgFilter>> filters;
  std::vector<SvgNode> children;
};

struct SvgNode {
  std::variant<SvgGroup, SvgPath, SvgImage, SvgText> value;
};

struct SvgTree {
  float width = 100;
  float height = 100;
  SvgGroup root;
};

// The bounds of what a group draws, strokes included, in the coordinates of
// its children's absolute transforms mapped by `t`; none when it draws
// nothing.
std::optional<geom::Bounds> svg_group_stroke_bounds(const SvgGroup& group, const geom::Transform& t);

// Whether a span's decoration lines are drawn in its own paint: no other
// element gave them theirs, or that element's fill is the span's and
// neither strokes.
bool decorated_in_own_paint(const SvgTextSpan& span);

// The characters that word spacing widens: the space, the no-break space
// and the word dividers of scripts that write them.
bool is_word_separator(char32_t c);

// Whether the span's part of its chunk's text holds a word separator.
bool spaces_words(std::string_view text, const SvgTextSpan& span);

// The chunk whose characters are exactly those of the textLength, if one is.
std::optional<std::size_t> text_length_chunk(const SvgText& text, const SvgTextLength& length);

}  // namespace sketvane::svg
