#include "engine/styles/document_colors.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "doc/tree/document.hpp"

namespace sketvane::engine {

namespace {

float clamp_unit_or_zero(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

// Red, green, blue and alpha bytes, red the most significant, so that the
// map's order is the order by red, then green, blue and alpha.
std::uint32_t key_of(const doc::Color& c, float alpha) {
  return (std::uint32_t{doc::channel_byte(c.r)} << 24) | (std::uint32_t{doc::channel_byte(c.g)} << 16) |
         (std::uint32_t{doc::channel_byte(c.b)} << 8) | std::uint32_t{doc::channel_byte(alpha)};
}

}  // namespace

std::vector<DocumentColorEntry> document_colors(const doc::Document& document, NodeId root) {
  std::map<std::uint32_t, DocumentColorEntry> entries;
  auto count = [&](const doc::Paint& paint) {
    const auto* solid = std::get_if<doc::SolidPaint>(&paint.kind);
    if (!paint.visible || !solid) return;
    // The opacity counts twice, as the list has always been made.
    const float w = clamp_unit_or_zero(clamp_unit_or_zero(solid->color.a * paint.opacity) * paint.opacity);
    auto [it, fresh] = entries.try_emplace(key_of(solid->color, w));
    if (fresh) it->second.color = doc::Color{solid->color.r, solid->color.g, solid->color.b, w};
    ++it->second.count;
  };
  std::vector<NodeId> stack{root};
  std::size_t taken = 0;
  while (!stack.empty() && taken < kDocumentColorWalkLimit) {
    const NodeId id = stack.back();
    stack.pop_back();
    ++taken;
    const doc::Node* node = document.node(id);
    if (!node) continue;
    for (const NodeId child : node->children) stack.push_back(child);
    for (const doc::Paint& p : node->fills.get()) count(p);
    for (const doc::Paint& p : node->strokes.get()) count(p);
  }
  std::vector<DocumentColorEntry> out;
  out.reserve(entries.size());
  for (auto& [key, entry] : entries) out.push_back(entry);
  // Key order already sorts equal counts by their hex text, then alpha.
  std::stable_sort(out.begin(), out.end(),
                   [](const DocumentColorEntry& a, const DocumentColorEntry& b) { return a.count > b.count; });
  return out;
}

}  // namespace sketvane::engine
