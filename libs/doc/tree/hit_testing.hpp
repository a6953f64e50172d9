#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"
#include "geom/bezier_path.hpp"
#include "geom/bounds.hpp"
#include "geom/boxed_path.hpp"
#include "geom/point.hpp"

namespace sketvane::doc {

// What a hit test counts. Bit 0 lets hidden layers be hit.
enum class HitMode : std::uint8_t {
  // Only outlines, lines and boxes count; hidden layers cannot be hit.
  Outline = 0,
  // As Outline, and hidden layers can be hit.
  OutlineHidden = 1,
  // Fills count; hidden layers cannot be hit.
  Normal = 2,
};

// Gives a layer's outline in its local coordinates when the caller can
// compute it: a boolean group's result, and for the layers that
// nodes_at_point lists, their own outline (a text's glyphs, a shape's
// path). No answer tests the layer as if there were no function; an empty
// function tests boolean groups like groups.
using BooleanOutline = std::function<std::optional<geom::BezierPath>(const Node&)>;

// Hit tests go no deeper than this; the deep marquee stops at 256 levels.
inline constexpr std::size_t kMaxHitDepth = 512;
inline constexpr std::size_t kMaxMarqueeDepth = 256;

// The outlines of long vectors kept between hit tests by a caller that
// tests the same layers again and again: the editor's pointer hovers once a
// frame, and converting a vector of 10^6 points took 150 ms each time. An
// outline is found again while its layer's record is the one it was made
// from (the record is held, so an edit copies it and never matches). An
// outline is forgotten once its record is in no document but held here
// alone, or when kRoundsKept rounds of tests passed without asking for it.
class KeptOutlines {
 public:
  // Vectors of fewer points are converted afresh: that costs less than
  // keeping them.
  static constexpr std::size_t kFewestPoints = 512;
  static constexpr std::uint64_t kRoundsKept = 8;

  // Starts a round of tests, forgetting what is no longer wanted.
  void begin_round();
  // The outline of the node's vector, kept or made now; null when the node
  // is not a vector of at least kFewestPoints points in `doc`, or has no
  // outline.
  const geom::BoxedPath* vector_outline(const Document& doc, const Node& node);
  // How many outlines were made, for tests of their reuse.
  std::uint64_t made() const { return made_; }

 private:
  struct Entry {
    std::shared_ptr<const Node> record;
    std::optional<geom::BoxedPath> outline;
    std::uint64_t round = 0;  // the last that asked for it
  };
  // By the record.
  std::unordered_map<const Node*, Entry> kept_;
  std::uint64_t round_ = 0;
  std::uint64_t made_ = 0;
};

// Whether the node's own geometry is hit at a page point. `kept`, when
// given, keeps the outlines of long vectors for the next test.
bool node_hit(const Document& doc, const Node& node, geom::Point point, double tolerance, bool skip_fill,
              KeptOutlines* kept = nullptr);
// Whether the outline (or, with `inside`, the fill) is hit at a local point.
bool path_hit(const Node& node, const geom::BezierPath& path, geom::Point local, double tolerance, bool inside);
// node_hit (fills counting) with the outline that `outline` gives for the
// layer in place of the one node_hit tests, and of a text layer's box; a
// layer it gives none for, or tested on its box or as a line, is node_hit's.
bool outlined_node_hit(const Document& doc, const Node& node, geom::Point point, double tolerance,
                       const BooleanOutline& outline);
// Whether the point lies in the node or a visible, non-mask descendant.
bool point_in_subtree(const Document& doc, const Node& node, geom::Point point, std::size_t depth);
// Whether the point lies within the tolerance of the node's box border.
bool near_box_border(const Document& doc, NodeId id, double width, double height, geom::Point point,
                     double tolerance);

// The deepest node hit in the subtree of `id`.
std::optional<NodeId> hit_node(const Document& doc, NodeId id, geom::Point point, double tolerance,
                               std::size_t depth, const BooleanOutline& outline, HitMode mode, bool border,
                               KeptOutlines* kept = nullptr);
// The deepest node hit in the subtree of the root's child at `index`,
// unless a mask before it keeps the point from it: one step of hit_pick.
std::optional<NodeId> hit_child(const Document& doc, const Node& root, std::size_t index, geom::Point point,
                                double tolerance, KeptOutlines* kept = nullptr);

// Where hit_pick (with no boolean outline) can find anything in a node's
// subtree, as far as the node's own record tells: nowhere; anywhere (its
// children may lie anywhere, or its numbers bound nothing); or only in a
// box of the node's own space, grown by the tolerance when `grows`.
struct HitReach {
  enum class Kind : std::uint8_t { None, Box, Anywhere };
  Kind kind = Kind::None;
  geom::Bounds box;
  bool grows = false;
};
HitReach hit_reach(const Node& node);

// The deepest node hit among the root's descendants.
std::optional<NodeId> hit_pick(const Document& doc, NodeId root, geom::Point point, double tolerance,
                               const BooleanOutline& outline = {}, KeptOutlines* kept = nullptr);
// Every node under the point with its depth below the root, each container
// before its hit descendants, siblings from the topmost down. A layer with
// no hit descendant is listed when outlined_node_hit holds.
std::vector<std::pair<NodeId, std::size_t>> nodes_at_point(const Document& doc, NodeId root, geom::Point point,
                                                           double tolerance, const BooleanOutline& outline = {});
void collect_at_point(const Document& doc, NodeId id, geom::Point point, double tolerance, std::size_t depth,
                      const BooleanOutline& outline, std::vector<std::pair<NodeId, std::size_t>>& out);

// The node a click on `hit` selects, given the selection; `deep` selects the
// hit node itself.
NodeId selectable_ancestor(const Document& doc, NodeId hit, std::span<const NodeId> selection, bool deep);
// The node a click selects when it steps into the current selection.
NodeId click_step_into(const Document& doc, NodeId hit, std::span<const NodeId> selection);

// The ids, in order, of visible unlocked layers whose bounds touch the
// page rectangle (edges included).
std::vector<NodeId> nodes_in_rect(const Document& doc, std::span<const NodeId> ids, const geom::Bounds& rect);
std::vector<NodeId> marquee_children(const Document& doc, NodeId page, std::optional<NodeId> container,
                                     const geom::Bounds& rect);
// Appends the deepest touched layers below the root.
void marquee_deep(const Document& doc, NodeId root, const geom::Bounds& rect, std::size_t depth,
                  std::vector<NodeId>& out);
// The same below the root's children `touched` (nodes_in_rect's answer for
// them, in order), at the depth of the root.
void marquee_deep_below(const Document& doc, std::span<const NodeId> touched, const geom::Bounds& rect,
                        std::size_t depth, std::vector<NodeId>& out);

}  // namespace sketvane::doc
