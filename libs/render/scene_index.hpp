#pragma once
// What drawing reads of a document snapshot's layers that no view changes,
// kept while the same snapshot is drawn again at another zoom or position:
// each drawn layer's children records, and for each child what culling and
// approximate drawing derive from its record alone. A snapshot never
// changes, so nothing kept goes stale; a new snapshot takes a new index.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <optional>
#include <span>
#include <vector>

#include "doc/paint/color.hpp"
#include "doc/tree/document.hpp"
#include "geom/bounds.hpp"
#include "render/canvas_modes.hpp"

namespace sketvane::render {

// Of one child whose drawn box is its own box grown by its paints (not a
// text, and without children or clipping them): what route and cover
// checks compute from its record.
struct ChildFacts {
  RecordFields fields;
  // doc::paint_outset: the local drawn box is (−outset, −outset,
  // width + outset, height + outset).
  double outset = 0;
  // node_effect_reach.
  double effect_reach = 0;
  // For a layer without children (`has_leaf`), what approximate drawing
  // reads of it; `stroke` indexes its stroke_approximation, or is −1.
  ApproximateLeaf leaf;
  std::int32_t stroke = -1;
  bool has_leaf = false;
  // can_approximate.
  bool approximable = false;
  // needs_layer.
  bool layer = false;
  // may_cover: false rules out covering any pixels at any view.
  bool may_cover = false;
};

// Of a child without facts (a text, or a container whose drawn box holds
// its children's): its local drawn box (local_drawn_bounds) zoomed out so
// far that every text in it is greeked, which is its box at every zoom
// whose product with `largest_font` is under 4.
struct ZoomedOutBox {
  geom::Bounds box;
  double largest_font = 0;
};

// One layer's children as drawing reads them.
struct KnownChildren {
  // The id and record of each child in list order (null for a missing one).
  std::vector<doc::NodeId> ids;
  std::vector<const doc::Node*> kids;
  // Whether a child's record is a mask.
  bool any_mask = false;
  // Whether a child's record needs a layer of its own (needs_layer).
  bool any_layer = false;
  // Per child, an index into `facts`, or −1 for a child that has none.
  std::vector<std::int32_t> fact_of;
  std::vector<ChildFacts> facts;
  // Per child without facts, its zoomed-out box; empty when every child
  // has facts.
  std::vector<ZoomedOutBox> zoomed_out;
  std::vector<doc::Color> colors;
  std::vector<StrokeApproximation> strokes;

  // The local drawn box of child `i`, one without facts, at `zoom` of the
  // approximate canvas, when it is known.
  const geom::Bounds* zoomed_out_box(std::size_t i, double zoom) const {
    if (i >= zoomed_out.size() || fact_of[i] >= 0) return nullptr;
    const ZoomedOutBox& known = zoomed_out[i];
    return zoom * known.largest_font < 4 ? &known.box : nullptr;
  }
  const ChildFacts* facts_at(std::size_t i) const {
    return i < fact_of.size() && fact_of[i] >= 0 ? &facts[static_cast<std::size_t>(fact_of[i])] : nullptr;
  }
  std::span<const doc::Color> colors_of(const ChildFacts& f) const {
    return std::span<const doc::Color>(colors).subspan(f.leaf.first_color, f.leaf.fill_colors + f.leaf.stroke_colors);
  }
  const StrokeApproximation* stroke_of(const ChildFacts& f) const {
    return f.stroke >= 0 ? &strokes[static_cast<std::size_t>(f.stroke)] : nullptr;
  }
};

// The facts of a child's record, its colours and stroke added to the
// lists; none when its drawn box is not its own box grown by its paints.
std::optional<ChildFacts> child_facts(const doc::Document& document, const doc::Node& node, KnownChildren& lists);

// Built as layers are first drawn; safe to read from several threads at
// once. The snapshot is held, so every record pointer kept stays valid.
class SceneIndex {
 public:
  explicit SceneIndex(std::shared_ptr<const doc::Document> document);
  SceneIndex(const SceneIndex&) = delete;
  SceneIndex& operator=(const SceneIndex&) = delete;

  const doc::Document& document() const { return *document_; }
  // The children of `node`, a record of this snapshot.
  const KnownChildren& children(const doc::Node& node) const;
  // How many layers' children are kept.
  std::size_t size() const;

 private:
  // Many tiles of one picture look lists up at once: they share a lock,
  // and only a list's first finding takes it alone. The lists are spread
  // over shards by record, each with its lock on a cache line of its own,
  // so that threads looking up different layers do not all write the one
  // lock's counter. A picture looks up every container it draws several
  // times, so a shard finds a record in a flat table of (record, list)
  // slots, open addressed, at most half full: one cache line read where
  // a node-based map would read three.
  struct Slot {
    const doc::Node* record = nullptr;
    const KnownChildren* list = nullptr;
  };
  struct alignas(64) Shard {
    std::shared_mutex mutex;
    std::vector<Slot> slots;
    std::vector<std::unique_ptr<const KnownChildren>> lists;
    const KnownChildren* find(const doc::Node& node, std::uint64_t hash) const;
    void add(const doc::Node& node, std::uint64_t hash, std::unique_ptr<const KnownChildren> list);
  };
  static constexpr std::size_t kShards = 64;

  std::shared_ptr<const doc::Document> document_;
  mutable std::array<Shard, kShards> shards_;
};

}  // namespace sketvane::render
