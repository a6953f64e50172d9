#include "render/text_layout_adapter.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "geom/segment.hpp"
#include "text/decorations.hpp"
#include "text/layout_text.hpp"
#include "text/outlines.hpp"

namespace sketvane::render {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

float down(double v) {
  const float f = static_cast<float>(v);
  return static_cast<double>(f) > v ? std::nextafter(f, -kInf) : f;
}
float up(double v) {
  const float f = static_cast<float>(v);
  return static_cast<double>(f) < v ? std::nextafter(f, kInf) : f;
}

// A box kept as floats that still holds the box; a box with a coordinate
// that is not a number holds everything.
std::array<float, 4> outward(const geom::Bounds& b) {
  if (std::isnan(b.x0) || std::isnan(b.y0) || std::isnan(b.x1) || std::isnan(b.y1)) return {-kInf, -kInf, kInf, kInf};
  return {down(b.x0), down(b.y0), up(b.x1), up(b.y1)};
}

bool reaches(const std::array<float, 4>& box, const geom::Bounds& area) {
  return box[2] >= area.x0 && box[0] <= area.x1 && box[3] >= area.y0 && box[1] <= area.y1;
}

}  // namespace

TextLayoutAdapter::TextLayoutAdapter(text::TextLayoutPtr layout) : layout_(std::move(layout)) {
  lines_.reserve(layout_->lines.size());
  for (const text::LayoutLine& line : layout_->lines) {
    // A range that does not fit the glyphs reads as a line without glyphs.
    const bool valid = line.glyph_range_valid(layout_->glyphs.size());
    lines_.push_back(TextLine{valid ? std::size_t(line.glyph_start) : 0, valid ? std::size_t(line.glyph_end) : 0,
                              line.baseline});
  }
}

TextGlyph TextLayoutAdapter::glyph(std::size_t glyph) const {
  if (glyph >= layout_->glyphs.size()) return {};
  const text::LayoutGlyph& g = layout_->glyphs[glyph];
  return TextGlyph{{g.x, g.y}, g.advance, g.size, g.style};
}

geom::BezierPath TextLayoutAdapter::glyph_path(std::size_t glyph) const {
  if (glyph >= layout_->glyphs.size()) return {};
  return text::glyph_outline(layout_->glyphs[glyph]);
}

std::optional<GlyphImage> TextLayoutAdapter::glyph_image(std::size_t glyph) const {
  if (glyph >= layout_->glyphs.size()) return std::nullopt;
  auto placed = text::placed_picture(layout_->glyphs[glyph]);
  if (!placed) return std::nullopt;
  return GlyphImage{placed->picture->png, placed->picture->width, placed->picture->height, placed->to_layout};
}

std::uint32_t TextLayoutAdapter::decoration_style(std::size_t decoration) const {
  return decoration < layout_->decorations.size() ? layout_->decorations[decoration].style : 0;
}

geom::BezierPath TextLayoutAdapter::decoration_path(std::size_t decoration) const {
  if (decoration >= layout_->decorations.size()) return {};
  return text::decoration_path(layout_->decorations[decoration]);
}

const std::vector<doc::Paint>* TextLayoutAdapter::style_fills(std::uint32_t style_index) const {
  if (style_index >= layout_->styles.size()) return nullptr;
  const auto& fills = layout_->styles[style_index].fills;
  return fills ? &*fills : nullptr;
}

std::optional<geom::Bounds> TextLayoutAdapter::ink_bounds() const { return text::layout_ink_bounds(*layout_); }

const TextLayoutAdapter::InkIndex& TextLayoutAdapter::ink_index() const {
  std::call_once(index_once_, [this] {
    auto index = std::make_unique<InkIndex>();
    const auto& glyphs = layout_->glyphs;
    // The ink of a glyph in font units (its outline's points and its
    // picture's rectangle), looked up once per face, glyph and position.
    using Key = std::tuple<const text::FontFace*, std::uint32_t, const void*>;
    struct KeyHash {
      std::size_t operator()(const Key& k) const {
        const auto h = std::hash<const void*>{};
        return h(std::get<0>(k)) ^ (std::size_t{std::get<1>(k)} * 0x9E3779B97F4A7C15ull) ^ (h(std::get<2>(k)) << 1);
      }
    };
    std::unordered_map<Key, std::optional<geom::Bounds>, KeyHash> em_ink;
    auto ink_in_em = [&](const text::LayoutGlyph& g) -> const std::optional<geom::Bounds>& {
      const Key key{g.face().get(), g.glyph_id, g.coords().get()};
      auto it = em_ink.find(key);
      if (it != em_ink.end()) return it->second;
      std::optional<geom::Bounds> ink = geom::path_bounding_box(*text::glyph_path(*g.face(), g.glyph_id, g.coords()));
      if (const auto picture = text::glyph_picture(*g.face(), g.glyph_id)) {
        ink = geom::unite(ink, geom::Bounds{std::min(picture->x0, picture->x1), std::min(picture->y0, picture->y1),
                                            std::max(picture->x0, picture->x1), std::max(picture->y0, picture->y1)});
      }
      return em_ink.emplace(key, ink).first->second;
    };
    index->glyphs.reserve(glyphs.size());
    for (const text::LayoutGlyph& g : glyphs) {
      InkBox box{kInf, kInf, -kInf, -kInf};
      const auto [a, b, c, d, e, f] = g.transform.affine();
      // As glyph_outline and placed_picture: no face, or a transform that
      // collapses the glyph, draws nothing.
      if (g.face() && g.face()->units_per_em > 0 && std::abs(a * d - b * c) > 1e-12) {
        if (const auto& em = ink_in_em(g)) {
          const double s = g.size / g.face()->units_per_em;
          const geom::Transform placed =
              geom::affine_mul(geom::Transform{a, b, c, d, e, f}, geom::Transform{s, 0, 0, s, g.x, g.y});
          box = outward(geom::transformed_rect_bounds(placed, *em));
        }
      }
      index->glyphs.push_back(box);
    }
    std::vector<bool> in_line(glyphs.size(), false);
    index->lines.reserve(layout_->lines.size());
    for (const TextLine& line : lines_) {
      InkBox box{kInf, kInf, -kInf, -kInf};
      for (std::size_t i = line.first_glyph; i < line.end_glyph; ++i) {
        const InkBox& g = index->glyphs[i];
        box = {std::min(box[0], g[0]), std::min(box[1], g[1]), std::max(box[2], g[2]), std::max(box[3], g[3])};
        in_line[i] = true;
      }
      index->lines.push_back(box);
    }
    for (std::size_t i = 0; i < glyphs.size(); ++i)
      if (!in_line[i]) index->loose.push_back(i);
    index_ = std::move(index);
  });
  return *index_;
}

std::vector<std::size_t> TextLayoutAdapter::glyphs_reaching(const geom::Bounds& area) const {
  if (glyph_count() < kIndexedGlyphs) return TextLayoutView::glyphs_reaching(area);
  const InkIndex& index = ink_index();
  std::vector<std::size_t> out;
  for (std::size_t k = 0; k < lines_.size(); ++k) {
    if (!reaches(index.lines[k], area)) continue;
    for (std::size_t i = lines_[k].first_glyph; i < lines_[k].end_glyph; ++i)
      if (reaches(index.glyphs[i], area)) out.push_back(i);
  }
  for (std::size_t i : index.loose)
    if (reaches(index.glyphs[i], area)) out.push_back(i);
  // Lines hold their glyphs in order one after another; ranges that do not
  // are put back in order, each glyph once.
  if (!std::is_sorted(out.begin(), out.end()) || std::adjacent_find(out.begin(), out.end()) != out.end()) {
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }
  return out;
}

std::shared_ptr<const TextLayoutAdapter> adapt_layout(text::TextLayoutPtr layout) {
  if (!layout || layout->glyphs.size() < TextLayoutAdapter::kIndexedGlyphs)
    return std::make_shared<const TextLayoutAdapter>(std::move(layout));
  // Adapters by their layout while anyone holds them (an adapter holds its
  // layout, so a live entry's address is its own), and the last few made
  // held here, so that the next frame finds its index.
  constexpr std::size_t kRecent = 8;
  struct Adapters {
    std::mutex mutex;
    std::unordered_map<const text::TextLayout*, std::weak_ptr<const TextLayoutAdapter>> live;
    std::deque<std::shared_ptr<const TextLayoutAdapter>> recent;
    std::size_t sweep_at = 64;  // entries at which the expired ones are let go
  };
  static Adapters adapters;
  // Made under the lock: the bands of a picture ask at once, and each
  // making its own would hold a copy of every glyph per band.
  std::lock_guard lock(adapters.mutex);
  auto& entry = adapters.live[layout.get()];
  if (auto held = entry.lock()) return held;
  auto made = std::make_shared<const TextLayoutAdapter>(std::move(layout));
  entry = made;
  adapters.recent.push_back(made);
  if (adapters.recent.size() > kRecent) adapters.recent.pop_front();
  if (adapters.live.size() >= adapters.sweep_at) {
    std::erase_if(adapters.live, [](const auto& e) { return e.second.expired(); });
    adapters.sweep_at = std::max<std::size_t>(64, 2 * adapters.live.size());
  }
  return made;
}

TextServices text_layout_services() {
  return TextServices{[](const doc::TextData& data, std::optional<TextBox> box) {
    text::TextLayoutPtr laid = box ? text::layout_text(data, box->width, box->height)
                                   : text::layout_text(data, std::nullopt, std::nullopt);
    return std::shared_ptr<const TextLayoutView>(adapt_layout(std::move(laid)));
  }};
}

}  // namespace sketvane::render
