#pragma once
// Derived geometry the drawing needs: the path a node is filled with, the
// outline a vector mask uses and how far a node's drawing reaches. The
// results do not depend on which caller asks (drawing, damage tracking,
// vector export).
#include <cstdint>
#include <optional>
#include <span>

#include "base/hash.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"
#include "geom/bezier_path.hpp"
#include "geom/bounds.hpp"
#include "render/text_services.hpp"

namespace sketvane::render {

// A path in the node's local coordinates and its fill rule.
struct RenderPath {
  geom::BezierPath path;
  bool even_odd = false;
};

// Nesting beyond this depth adds nothing to outlines and bounds.
inline constexpr std::uint32_t kMaxGeometryDepth = 64;

// The path a node's fills paint: a vector's regions, a text's outline, a
// boolean group's combination (even-odd), otherwise the shape; none when
// there is nothing to fill. `visible`, the part of the node's box that can
// be seen (node coordinates, see node_visible_area), leaves out of a
// text's outline the glyphs and decorations that cannot mark it nor have
// their stroke reach it (text_layout_area); other kinds are whole.
std::optional<RenderPath> render_path(const doc::Document& document, const doc::Node& node,
                                      std::uint32_t depth, const TextServices* text = nullptr,
                                      const std::optional<geom::Bounds>& visible = std::nullopt);

// Whether a boolean group combines each run of operands under one operator
// in one go (the default) or one operand after another, the plain
// reference; the two give the same regions, their points may differ by
// about a grid unit of the booleans (a millionth of a unit for coordinates
// up to a thousand).
void set_boolean_runs(bool on);
bool boolean_runs();

// Whether a run's operands are each made their own region on the thread
// pool (the default) or one after another on the calling thread, the
// plain way: the same points either way.
void set_boolean_operands_on_pool(bool on);
bool boolean_operands_on_pool();

// The outline a vector mask reveals: containers give their children's
// outlines (and their own shape when they have a visible fill). `visible`
// is the part of the mask's own box that can be seen, as render_path takes
// it: a text mask leaves out what cannot show.
std::optional<RenderPath> mask_outline(const doc::Document& document, const doc::Node& node,
                                       std::uint32_t depth, const TextServices* text = nullptr,
                                       const std::optional<geom::Bounds>& visible = std::nullopt);

// The node's drawn box without its effects, in local coordinates. `zoom` is
// given only by the approximate canvas mode, so that tiny text is not laid
// out just to be culled. `largest_font`, when given, is raised to the
// largest font size (largest_font_size) of the texts the box is made of,
// or to infinity for one that is not a finite number: below a zoom whose
// product with it is under 4 (where tiny text is greeked), the box is the
// same at every zoom.
geom::Bounds local_drawn_bounds(const doc::Document& document, const doc::Node& node, std::uint32_t depth,
                                std::optional<double> zoom, const TextServices* text = nullptr,
                                double* largest_font = nullptr);

// How far the node's visible effects reach past its drawing, in page units.
double node_effect_reach(const doc::Node& node);

// Where the node's drawing can be seen in an output that shows
// `output_area` (page coordinates; none: all of it) of the layers `roots`
// drawn with their subtrees: inside the box of every ancestor that clips
// its content, up to the nearest of the roots that holds the node (an
// ancestor above it is not drawn), each grown by `clip_outset` and by how
// far the effects of the node and of the layers between reach, mapped into
// the node's coordinates. Conservative (a box of boxes): what lies outside
// it cannot show. None when nothing limits the node or when that cannot be
// told (a transform without an inverse, numbers that are not finite).
std::optional<geom::Bounds> node_visible_area(const doc::Document& document, doc::NodeId id,
                                              std::span<const doc::NodeId> roots,
                                              const std::optional<geom::Bounds>& output_area,
                                              double clip_outset = 0);

// The node's drawn box in page coordinates, grown by its effect reach.
std::optional<geom::Bounds> drawn_bounds(const doc::Document& document, doc::NodeId id,
                                         const TextServices* text = nullptr);

// Frames, sections, rectangles, components, component sets and instances:
// the kinds whose shape is their (rounded) box.
bool is_box_shaped(doc::NodeType type);

// All four corner radii are 0.
bool has_square_corners(const doc::Node& node);

// The rectangle as one closed sub-path, clockwise on screen from its
// top-left corner.
geom::BezierPath rect_path(const geom::Bounds& rect);

// Feeds a path's element kinds and coordinates into a digest.
void hash_path(base::SipHasher13& hasher, const geom::BezierPath& path);

}  // namespace sketvane::render
