#include "render/scene_index.hpp"

#include <algorithm>

#include "doc/tree/geometry.hpp"
#include "render/child_records_p.hpp"
#include "render/draw.hpp"
#include "render/geometry.hpp"

namespace sketvane::render {

std::optional<ChildFacts> child_facts(const doc::Document& document, const doc::Node& node, KnownChildren& lists) {
  // local_drawn_bounds is the grown own box exactly when no child is added
  // to it and no text is laid out.
  if (node.is(doc::NodeType::Text)) return std::nullopt;
  const bool clips = node.clip && doc::is_frame_like(node.type());
  if (!node.children.empty() && !clips) return std::nullopt;
  ChildFacts facts;
  facts.fields = RecordFields::of(node);
  facts.outset = doc::paint_outset(node);
  facts.effect_reach = node_effect_reach(node);
  facts.approximable = can_approximate(document, node, 0);
  facts.layer = needs_layer(node);
  facts.may_cover = may_cover(node);
  if (!node.children.empty()) return facts;
  std::vector<doc::Color>& colors = lists.colors;
  ApproximateLeaf& leaf = facts.leaf;
  const std::size_t first = colors.size();
  // Counts are kept in 16 bits: a layer with more paints is drawn from its
  // record.
  constexpr std::size_t kMostColors = 0xffff;
  leaf.fills = approximates_fills(node);
  if (leaf.fills) {
    leaf.fill_coverage = coverage_fraction(node);
    for (const doc::Paint& paint : *node.fills) {
      if (const auto c = drawn_average_color(paint)) colors.push_back(*c);
    }
  }
  const std::size_t fills = colors.size() - first;
  const auto stroke = stroke_approximation(node);
  if (stroke) {
    for (const doc::Paint& paint : *node.strokes) {
      if (const auto c = drawn_average_color(paint)) colors.push_back(*c);
    }
  }
  const std::size_t strokes = colors.size() - first - fills;
  if (fills > kMostColors || strokes > kMostColors) {
    colors.resize(first);
    return facts;
  }
  leaf.first_color = static_cast<std::uint32_t>(first);
  leaf.fill_colors = static_cast<std::uint16_t>(fills);
  leaf.stroke_colors = static_cast<std::uint16_t>(strokes);
  if (stroke) {
    facts.stroke = static_cast<std::int32_t>(lists.strokes.size());
    lists.strokes.push_back(*stroke);
  }
  facts.has_leaf = true;
  return facts;
}

SceneIndex::SceneIndex(std::shared_ptr<const doc::Document> document) : document_(std::move(document)) {}

namespace {

// Records are allocated apart, so their addresses differ in the bits above
// the allocator's alignment; the multiplication spreads those over every
// bit. The top bits pick the shard, the ones below them the slot.
std::uint64_t record_hash(const doc::Node& node) {
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&node)) * 0x9E3779B97F4A7C15ull;
}

std::size_t slot_at(std::uint64_t hash, std::size_t slots) { return static_cast<std::size_t>(hash >> 16) & (slots - 1); }

}  // namespace

const KnownChildren* SceneIndex::Shard::find(const doc::Node& node, std::uint64_t hash) const {
  if (slots.empty()) return nullptr;
  for (std::size_t i = slot_at(hash, slots.size());; i = (i + 1) & (slots.size() - 1)) {
    const Slot& slot = slots[i];
    if (slot.record == &node) return slot.list;
    if (!slot.record) return nullptr;
  }
}

void SceneIndex::Shard::add(const doc::Node& node, std::uint64_t hash, std::unique_ptr<const KnownChildren> list) {
  if ((lists.size() + 1) * 2 > slots.size()) {
    std::vector<Slot> grown(std::max<std::size_t>(slots.size() * 2, 16));
    for (const Slot& slot : slots) {
      if (!slot.record) continue;
      std::size_t i = slot_at(record_hash(*slot.record), grown.size());
      while (grown[i].record) i = (i + 1) & (grown.size() - 1);
      grown[i] = slot;
    }
    slots = std::move(grown);
  }
  std::size_t i = slot_at(hash, slots.size());
  while (slots[i].record) i = (i + 1) & (slots.size() - 1);
  slots[i] = {&node, list.get()};
  lists.push_back(std::move(list));
}

const KnownChildren& SceneIndex::children(const doc::Node& node) const {
  const std::uint64_t hash = record_hash(node);
  Shard& shard = shards_[hash >> 58];
  {
    std::shared_lock lock(shard.mutex);
    if (const KnownChildren* known = shard.find(node, hash)) return *known;
  }
  // Found outside the lock; when two threads find the same list, the first
  // kept wins and the other is dropped (they are equal).
  auto list = std::make_unique<KnownChildren>();
  list->ids.assign(node.children.begin(), node.children.end());
  list->kids = child_records(*document_, node);
  list->fact_of.assign(list->kids.size(), -1);
  for (std::size_t i = 0; i < list->kids.size(); ++i) {
    const doc::Node* kid = list->kids[i];
    if (!kid) continue;
    list->any_mask = list->any_mask || kid->is_mask;
    list->any_layer = list->any_layer || needs_layer(*kid);
    if (auto facts = child_facts(*document_, *kid, *list)) {
      list->fact_of[i] = static_cast<std::int32_t>(list->facts.size());
      list->facts.push_back(std::move(*facts));
      continue;
    }
    // At zoom 0 every text of finite size is greeked; one that is not
    // leaves the largest size infinite, and the box is never used.
    if (list->zoomed_out.empty()) list->zoomed_out.resize(list->kids.size());
    ZoomedOutBox& known = list->zoomed_out[i];
    known.box = local_drawn_bounds(*document_, *kid, 0, 0.0, nullptr, &known.largest_font);
  }
  std::unique_lock lock(shard.mutex);
  if (const KnownChildren* known = shard.find(node, hash)) return *known;
  const KnownChildren& kept = *list;
  shard.add(node, hash, std::move(list));
  return kept;
}

std::size_t SceneIndex::size() const {
  std::size_t count = 0;
  for (Shard& shard : shards_) {
    std::shared_lock lock(shard.mutex);
    count += shard.lists.size();
  }
  return count;
}

}  // namespace sketvane::render
