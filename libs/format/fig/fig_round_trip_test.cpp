#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "doc/tree/document_generator.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/normalize.hpp"
#include "format/fig/export/fig_archive.hpp"
#include "format/fig/fig_import.hpp"

namespace sketvane::format {
namespace {

// What this import maps: pages, frames, groups, shapes, names, transforms,
// sizes, visibility, lock, opacity, blend and masks.
doc::GeneratorOptions mapped_options(std::uint64_t seed) {
  return doc::GeneratorOptions{.seed = seed, .layers = 60, .pages = 2, .max_depth = 5, .richness = 0.6,
                               .paints = false, .effects = false, .strokes = false, .layout = false,
                               .text = false, .vectors = false, .components = false, .prototyping = false,
                               .styles = false, .variables = false, .comments = false, .dev = false,
                               .libraries = false, .images = false, .exports = false};
}

bool is_group_like(const doc::Node& n) { return n.is(doc::NodeType::Group) || n.is(doc::NodeType::BooleanOp); }

// The reader takes no layer transform moving further than 1e7 or scaling
// past 1e6 (the generator makes some), so a layer that far out and its
// subtree are compared by kind and name only.
bool is_far_out(const geom::Transform& t) {
  return std::abs(t.e) > 1e7 || std::abs(t.f) > 1e7 ||
         std::max({std::abs(t.a), std::abs(t.b), std::abs(t.c), std::abs(t.d)}) > 1e6;
}

struct Line {
  std::string head;
  // The stored transform and size, as 32-bit floats.
  std::vector<float> local;
  // The page-space transform.
  std::vector<double> world;
  bool far = false;
};

void describe(const doc::Document& d, doc::NodeId id, int depth, bool far, std::vector<Line>& out) {
  const doc::Node& n = *d.node(id);
  far = far || is_far_out(n.transform);
  Line line{std::string(static_cast<std::size_t>(depth) * 2, ' ') + std::string(doc::node_type_name(n.type())) +
                " \"" + n.name + "\"",
            {}, {}, far};
  if (!n.is(doc::NodeType::Page) && !is_group_like(n)) {
    const geom::Transform& t = n.transform;
    for (double v : {t.a, t.b, t.c, t.d, t.e, t.f, n.width, n.height}) line.local.push_back(static_cast<float>(v));
    const geom::Transform w = doc::world_transform(d, id);
    line.world = {w.a, w.b, w.c, w.d, w.e, w.f};
  }
  out.push_back(std::move(line));
  // A group's box is fitted to its children when it is read, which moves
  // its children's stored transforms but not their places: places are
  // compared, and a group's own box is not.
  for (doc::NodeId c : n.children) describe(d, c, depth + 1, far, out);
}

std::vector<Line> describe(const doc::Document& d) {
  std::vector<Line> out;
  for (doc::NodeId page : d.pages) describe(d, page, 0, false, out);
  return out;
}

// The same tree of kinds and names, the same sizes after rounding to 32
// bits and the same places within what 32-bit floats carry at the
// document's largest coordinate (the reader composes and inverts frame
// transforms in doubles, which leaves noise below that).
void expect_same(const std::vector<Line>& got, const std::vector<Line>& want, std::uint64_t seed) {
  ASSERT_EQ(got.size(), want.size()) << "seed " << seed;
  // Rounding error grows with the largest coordinate met on the way
  // (stored or placed) times the largest scale a parent applies to it.
  double coordinate = 1;
  double gain = 1;
  for (const Line& l : want) {
    if (l.far || l.world.empty()) continue;
    for (std::size_t k = 0; k < 4; ++k) gain = std::max(gain, std::abs(l.world[k]));
    for (double v : {l.world[4], l.world[5], double(l.local[4]), double(l.local[5])})
      coordinate = std::max(coordinate, std::abs(v));
  }
  const double scale = coordinate * gain;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].head, want[i].head) << "seed " << seed << " line " << i;
    if (want[i].far || want[i].local.empty()) continue;
    ASSERT_EQ(got[i].world.size(), 6u);
    for (std::size_t k = 0; k < 6; ++k)
      EXPECT_NEAR(got[i].world[k], want[i].world[k], k < 4 ? 1e-5 : 1e-3 + 1e-6 * scale)
          << "seed " << seed << " " << want[i].head;
    EXPECT_EQ(std::vector<float>(got[i].local.begin() + 6, got[i].local.end()),
              std::vector<float>(want[i].local.begin() + 6, want[i].local.end()))
        << "seed " << seed << " " << want[i].head;
  }
}

doc::Document trip(const doc::Document& d) {
  auto fig = export_fig(d, std::nullopt);
  EXPECT_TRUE(fig.has_value());
  auto back = import_fig(fig->bytes, "Fallback");
  EXPECT_TRUE(back.has_value()) << back.error().detail();
  EXPECT_TRUE(doc::validate_tree(back->document).empty());
  return std::move(back->document);
}

TEST(FigRoundTrip, ExportThenImportKeepsTheTree) {
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    doc::DocumentGenerator generator(mapped_options(seed));
    const doc::Document original = generator.document();
    const doc::Document once = trip(original);
    expect_same(describe(once), describe(original), seed);
    const doc::Document twice = trip(once);
    expect_same(describe(twice), describe(once), seed);
  }
}

}  // namespace
}  // namespace sketvane::format
