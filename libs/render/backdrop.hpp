#pragma once
// Effects that read what lies behind a node: the background blur and the
// glass effect. The backdrop is composed while the picture is still being
// drawn, through the chain of offscreen layers node drawing keeps; the
// vector exports run the same effect step over a backdrop they render
// themselves.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "doc/paint/effect.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"
#include "geom/transform.hpp"
#include "render/draw.hpp"
#include "render/geometry.hpp"
#include "render/pixel_buffer.hpp"
#include "render/text_services.hpp"

namespace sketvane::render {

// The node has a visible glass effect, or an effect that reads outside it.
bool has_backdrop_effects(const doc::Node& node);
// The node has a visible glass effect or a visible background blur that
// reaches past its edge: what the vector exports draw as a backdrop picture.
bool reads_backdrop(const doc::Node& node);

// Pixels of backdrop needed around the node's layer: the largest reach r
// among its effects, as r × 1.5 × zoom + 3 rounded up, within 0 … 2048.
std::uint32_t backdrop_pad(const doc::Node& node, double zoom);

// The outline backdrop effects are masked by: a group's mask outline (none
// when empty), every other node's render path.
std::optional<RenderPath> effect_shape_path(const doc::Document& document, const doc::Node& node,
                                            const TextServices* text = nullptr);

// A transparent width × height buffer holding the buffer's pixels with its
// top-left at (−x, −y); none for a side of 0, a width of 2^29 or more, or x
// or y at the smallest 32-bit value.
std::optional<PixelBuffer> crop_padded(const PixelBuffer& buffer, std::int64_t x, std::int64_t y,
                                       std::uint32_t width, std::uint32_t height);

// What the finished picture would show in that rectangle of `buffer` if
// everything drawn so far were composited now. Pieces of rows go through
// every enclosing layer each on their own, one wait on the pool for all.
std::optional<PixelBuffer> backdrop_pixels(const PixelBuffer& buffer, const LayerLink* link, std::int64_t x,
                                           std::int64_t y, std::uint32_t width, std::uint32_t height);

// The same pixels the plain way, the rectangle cropped and composed out
// through one enclosing layer after another (compose_backdrop), each step
// whole: kept to test the other against.
std::optional<PixelBuffer> backdrop_pixels_by_layers(const PixelBuffer& buffer, const LayerLink* link,
                                                     std::int64_t x, std::int64_t y, std::uint32_t width,
                                                     std::uint32_t height);

// `region` holds the pixels at (x, y) of the buffer link's layer is drawn
// into; the result is them composed out through every enclosing layer.
std::optional<PixelBuffer> compose_backdrop(PixelBuffer region, const LayerLink* link, std::int64_t x,
                                            std::int64_t y);

struct BackdropShapes;

// All backdrop effects of the node over a backdrop that covers its layer
// grown by `pad` pixels on every side, combined in list order into a
// width × height image; `transform` is the layer's device transform. None
// when the node has none or one of them cannot be made. `field` is as
// glass_layer takes it. `made`, when given, is what backdrop_shapes worked
// out for the same node, shape, size, transform, zoom and field: it is
// used up instead of working it out again, for the same image.
std::optional<PixelBuffer> apply_backdrop_effects(const doc::Node& node, const RenderPath& shape,
                                                  const PixelBuffer& backdrop, std::uint32_t pad,
                                                  std::uint32_t width, std::uint32_t height,
                                                  const geom::Transform& transform, double zoom,
                                                  const std::optional<PixelRect>& field = std::nullopt,
                                                  BackdropShapes* made = nullptr);

// apply_backdrop_effects over backdrop_pixels(buffer, link, x, y, width + 2
// × pad, height + 2 × pad): the same image (none where either gives none).
// Where one blur of an effect is all that reads the backdrop, that blur's
// passes along the rows take its rows as each band of them is composed,
// and the backdrop is never stored whole.
std::optional<PixelBuffer> backdrop_effects(const PixelBuffer& buffer, const LayerLink* link, std::int64_t x,
                                            std::int64_t y, const doc::Node& node, const RenderPath& shape,
                                            std::uint32_t pad, std::uint32_t width, std::uint32_t height,
                                            const geom::Transform& transform, double zoom,
                                            const std::optional<PixelRect>& field = std::nullopt,
                                            BackdropShapes* made = nullptr);

// The same image the plain way, the backdrop composed whole first: kept to
// test the other against.
std::optional<PixelBuffer> backdrop_effects_by_steps(const PixelBuffer& buffer, const LayerLink* link,
                                                     std::int64_t x, std::int64_t y, const doc::Node& node,
                                                     const RenderPath& shape, std::uint32_t pad,
                                                     std::uint32_t width, std::uint32_t height,
                                                     const geom::Transform& transform, double zoom,
                                                     const std::optional<PixelRect>& field = std::nullopt,
                                                     BackdropShapes* made = nullptr);

// `field`, when given, is the rectangle of layer pixels (holding the whole
// layer) over which the glass's shape and distance field are worked out:
// a layer cut out of a larger one takes the larger one's, so that its
// pixels come out as the larger layer's there; none is the layer itself.
std::optional<PixelBuffer> glass_layer(const doc::Glass& glass, const RenderPath& shape,
                                       const PixelBuffer& backdrop, std::uint32_t pad, std::uint32_t width,
                                       std::uint32_t height, const geom::Transform& transform, double zoom,
                                       const std::optional<PixelRect>& field = std::nullopt);

// How far (device pixels) beyond a pixel of its layer glass_layer reads
// the backdrop for it: its samples move at most depth × refraction from the
// pixel, spread by the dispersion, and are read bilinearly (three pixels
// more with the roundings); the frost then blurs each sample from as far
// as its boxes reach. What it reads of the shape is not counted here.
double glass_read(const doc::Glass& glass, double zoom);

// Stores for the glass's fields (its distance field, normals and column
// runs), kept between layers while they stay within 128 MiB: a glass's
// fields take several bytes for each pixel of its field, and fresh memory
// of that size faults in page by page. A store's bytes are left as they
// are (an earlier field's values when kept): for makers that write every
// value. Safe from any thread.
void* take_field_store(std::size_t bytes);
void keep_field_store(void* store) noexcept;
// Fills every kept store with `byte`: for tests that the output does not
// depend on what a store held.
void fill_kept_field_stores(std::uint8_t byte);

// UnclearedAllocator over the kept stores.
template <class T>
struct FieldAllocator : UnclearedAllocator<T> {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = FieldAllocator<U>;
  };
  FieldAllocator() = default;
  template <class U>
  FieldAllocator(const FieldAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(take_field_store(n * sizeof(T))); }
  void deallocate(T* p, std::size_t) noexcept { keep_field_store(p); }
};

struct KeepFieldStore {
  void operator()(void* store) const noexcept { keep_field_store(store); }
};
// `count` values in a kept store, left unset.
template <class T>
using FieldStore = std::unique_ptr<T[], KeepFieldStore>;
template <class T>
FieldStore<T> field_store(std::size_t count) {
  static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);
  return FieldStore<T>(static_cast<T*>(take_field_store(count * sizeof(T))));
}

// A float per pixel, row by row.
struct FloatField {
  // Made without being cleared: the field's maker writes each value.
  using Values = std::vector<float, FieldAllocator<float>>;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Values values;
};

// For pixels whose alpha is at least 128: the distance in pixels to the
// nearest pixel below 128, minus 0.5 and at least 0; 0 elsewhere. Linear in
// the number of pixels.
FloatField distance_field(const PixelBuffer& mask);

// The same field with the transform along the columns too, as along the
// rows: the plain way, kept to test the other against.
FloatField distance_field_by_envelopes(const PixelBuffer& mask);

// What glass_layer works out from the shape alone: the shape's mask over
// the field with q pixels more on each side, its distance field and the
// smoothed inward normals (gx, gy), and where the layer lies in the field.
// The distance and the normals are held over a rectangle of the mask, the
// size of `distance`, whose top-left pixel is the mask's (x0, y0); the
// pixels of the layer outside `shown` are clear (the shape covers none of
// them) and read none of them.
struct GlassShape {
  PixelBuffer mask;
  FloatField distance;
  FieldStore<float> gx;
  FieldStore<float> gy;
  std::uint32_t q = 0;
  std::uint64_t fx = 0;
  std::uint64_t fy = 0;
  std::uint32_t x0 = 0;
  std::uint32_t y0 = 0;
  PixelRect shown;
};

// The first part of glass_layer, which reads no backdrop; none where
// glass_layer would give none for it.
std::optional<GlassShape> glass_shape(const doc::Glass& glass, const RenderPath& shape, std::uint32_t width,
                                      std::uint32_t height, const geom::Transform& transform, double zoom,
                                      const std::optional<PixelRect>& field = std::nullopt);

// What glass_layer reads of glass_shape: the same mask, and the distance
// and normals only over the pixels of the layer the shape may cover
// (`shown`: its points' bounds and two pixels more) and as far around them
// as their normals' smoothing reads, where the distance is glass_shape's
// and, at those pixels, so are the normals. The layer comes out with the
// same bytes for less work where the field reaches far beyond the shape
// or the layer beyond the shape.
std::optional<GlassShape> glass_shape_of_layer(const doc::Glass& glass, const RenderPath& shape,
                                               std::uint32_t width, std::uint32_t height,
                                               const geom::Transform& transform, double zoom,
                                               const std::optional<PixelRect>& field = std::nullopt);

// The same part the plain way, each step whole over the field: the
// distance field by the transform along the columns and the rows
// (distance_field_by_envelopes), then the gradient, then each smoothing.
// Kept to test the other against.
std::optional<GlassShape> glass_shape_by_steps(const doc::Glass& glass, const RenderPath& shape,
                                               std::uint32_t width, std::uint32_t height,
                                               const geom::Transform& transform, double zoom,
                                               const std::optional<PixelRect>& field = std::nullopt);

// The builds of the glass's loop over the pixels of its layer: the plain
// one, kept to test the others against, and one for processors with AVX2.
// Each gives the same bytes.
enum class GlassLoop { Plain, Avx2 };
// Whether this processor runs the build.
bool runs_glass_loop(GlassLoop loop);
// The fastest build this processor runs: what the glass takes.
GlassLoop fastest_glass_loop();

// The rest of glass_layer, over the shape's part worked out for the same
// glass, size and zoom: the same image, through the given build of its
// loop (the plain one where this processor cannot run that).
std::optional<PixelBuffer> glass_layer(const doc::Glass& glass, GlassShape shape, const PixelBuffer& backdrop,
                                       std::uint32_t pad, std::uint32_t width, std::uint32_t height, double zoom,
                                       GlassLoop loop = fastest_glass_loop());

// The same image with every pixel sampled in the vector lanes, each sample
// with all four channels, where the other takes a fully covered pixel deep
// inside (no displacement, no rim light) straight from the frosted
// backdrop and each of three split samples only with its own colour and
// alpha: kept to test it against.
std::optional<PixelBuffer> glass_layer_by_lanes(const doc::Glass& glass, GlassShape shape,
                                                const PixelBuffer& backdrop, std::uint32_t pad, std::uint32_t width,
                                                std::uint32_t height, double zoom);

// What a node's backdrop effects work out from its shape alone, so that it
// can be worked out while the pixels behind it are not yet drawn: the
// shape's coverage of the layer for its background blurs, and each visible
// glass's shape, in list order.
struct BackdropShapes {
  std::optional<PixelBuffer> coverage;
  std::vector<std::optional<GlassShape>> glass;
};
BackdropShapes backdrop_shapes(const doc::Node& node, const RenderPath& shape, std::uint32_t width,
                               std::uint32_t height, const geom::Transform& transform, double zoom,
                               const std::optional<PixelRect>& field = std::nullopt);

// The squared distance transform of n samples: d(q) = the lower envelope of
// the parabolas (q − p)² + f(p). `v` and `z` are scratch.
void distance_transform_1d(const double* f, double* d, std::size_t n, std::vector<std::size_t>& v,
                           std::vector<double>& z);

// A row of the field's pass along the rows: each column's run of pixels
// inside (2^31 or more for a column with no pixel outside) as its square,
// far for the latter, through distance_transform_1d. `squares`, `v` and `z`
// are scratch.
void distance_transform_of_runs_by_squares(const std::uint32_t* runs, double* d, std::size_t n,
                                           std::vector<double>& squares, std::vector<std::size_t>& v,
                                           std::vector<double>& z);

// What distance_transform_of_runs keeps between rows.
struct RunEnvelope {
  std::vector<std::int64_t> roots;
  std::vector<std::int64_t> heights;
  // Each height plus its root's square, as the meeting points take them.
  std::vector<std::int64_t> levels;
  // Where each parabola begins, as a numerator over a positive denominator.
  std::vector<std::int64_t> begin_num;
  std::vector<std::int64_t> begin_den;
};

// The same doubles as distance_transform_of_runs_by_squares, worked out in
// whole numbers without a division: the squares of whole runs are exact, so
// both give the exact least (x − q)² + r² at every x. False, with `d` left
// unspecified, for a row or a run of 2^16 or more.
bool distance_transform_of_runs(const std::uint32_t* runs, double* d, std::size_t n, RunEnvelope& scratch);

// The same values, only d[from] … d[to − 1] written: the envelope is built
// over the whole row, and only those columns are read off it.
bool distance_transform_of_runs(const std::uint32_t* runs, double* d, std::size_t n, std::size_t from,
                                std::size_t to, RunEnvelope& scratch);

// The columns lo … hi − 1 of a row of n runs (as distance_transform_of_runs
// takes them) whose parabolas alone give the row's least squares at the
// columns from … to − 1 (from < to ≤ n), so that the transform of those
// columns alone gives the same values there: from the nearest column
// outside (run 0) at or before `from`, or the row's start, to the nearest
// one at or after to − 1, or the row's end.
std::pair<std::size_t, std::size_t> envelope_columns(const std::uint32_t* runs, std::size_t n, std::size_t from,
                                                     std::size_t to);

// The box filter of radius t along one row of `count` values, in place:
// each value the sum of those within t of it (inside the row) over
// `divisor`, the sum kept in double. `line` is scratch.
void smooth_row(float* values, std::size_t count, std::uint32_t t, float divisor, std::vector<float>& line);

// smooth_row on each of the rows (distinct, `count` values each), several
// side by side: the same values as one at a time.
void smooth_rows(std::span<float* const> rows, std::size_t count, std::uint32_t t, float divisor,
                 std::vector<float>& line);

// The buffer at a point (pixel centres at half units), bilinear, with
// transparent pixels outside; four channels on the 0 … 255 scale.
std::array<float, 4> sample_bilinear(const PixelBuffer& buffer, double x, double y);

// The same values worked out in vector lanes, as the glass's loop takes
// them.
std::array<float, 4> sample_bilinear_lanes(const PixelBuffer& buffer, double x, double y);

}  // namespace sketvane::render
