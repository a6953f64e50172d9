/*
 * Builds a document with a requested number of layers by spending a budget: `n` is the total, `j`
 * counts what is placed, and each block of a screen is added only if all its layers still fit. The
 * Button comes first because the instances on the screens are made from it. Insertions go through
 * one helper that remembers the first error, and a single commit closes the build once all layers
 * are in place.
 */
#include "engine/generate/synthetic_document.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "doc/tree/tree.hpp"
#include "engine/components/instance_sync.hpp"
#include "engine/core/default_document.hpp"
#include "engine/core/engine.hpp"
#include "pathops/commit.hpp"

namespace sketvane::engine {

namespace {

using doc::NodeId;
using doc::NodeKind;

// Sets the characters alone; the rest of the text keeps its defaults.
NodeKind text_kind(std::string_view characters) {
  NodeKind::Text text;
  text.characters = std::string(characters);
  return NodeKind{std::move(text)};
}

}  // namespace

// The Engine exists just for this call, to supply the services the commit needs.
void commit_generated(doc::Document& document) {
  const Engine engine;
  (void)pathops::commit_document(document, default_document(""), engine.services().commit);
}

std::expected<SyntheticDocument, std::string> synthetic_document(std::uint64_t layers) {
  SyntheticDocument made{.document = default_document("Synthetic")};
  doc::Document& document = made.document;
  if (document.pages.empty()) return std::unexpected("new document has no page");
  const NodeId page = made.page = document.pages.front();
  // The lower limit also protects the unsigned `n - 3` below from wrapping.
  const std::uint64_t n = std::clamp(layers, kMinSyntheticLayers, kMaxSyntheticLayers);
  // An id that finds no node is skipped without an error.
  const auto edit = [&](NodeId id, auto&& write) {
    if (doc::Node* node = document.get_node_mut(id)) write(*node);
  };
  const auto solid = [&](NodeId id, doc::Color colour) {
    edit(id, [&](doc::Node& node) { node.fills = {doc::solid_paint(colour)}; });
  };
  const auto corners = [&](NodeId id, double r) {
    edit(id, [&](doc::Node& node) { node.cold_mut().corners.radii = {r, r, r, r}; });
  };
  // Every insertion below either succeeds or ends the build with its error.
  std::optional<doc::DocError> failed;
  // After the first error each call returns 0 and leaves the document alone, so a run of calls
  // needs no checks between them and the first error is the one reported.
  const auto add = [&](NodeId parent, NodeKind kind, std::string_view name, double x, double y, double w,
                       double h) -> NodeId {
    if (failed) return 0;
    auto id = doc::insert_new_node(document, parent, std::move(kind), name, x, y, w, h);
    if (!id) failed = id.error();
    return id.value_or(0);
  };

  const NodeId button = made.button = add(page, NodeKind{NodeKind::Component{}}, "Button", 0, -120, 96, 32);
  const NodeId background = add(button, NodeKind{NodeKind::Rectangle{}}, "Background", 0, 0, 96, 32);
  solid(background, {13.0f / 255.0f, 0.6f, 1.0f, 1.0f});
  corners(background, 6);
  add(button, text_kind("Button"), "Label", 12, 8, 72, 16);
  // The Button, its background and its label are the three layers placed so far.
  std::uint64_t j = 3;

  // A full screen takes 50 layers: 1 frame, 4 for the header, 5 for the card, 9 for three
  // instances and 31 small ones. Rounding up, n = 53 gives 99 / 50 = 1 screen and n = 54 gives 100
  // / 50 = 2.
  const std::uint64_t screens = std::max<std::uint64_t>(1, (n - 3 + 49) / 50);
  // The smallest square grid that holds the screens: 20 of them need 5 columns. The two loops
  // correct the result should the floating-point root land one off.
  std::uint64_t columns = static_cast<std::uint64_t>(std::ceil(std::sqrt(static_cast<double>(screens))));
  while (columns * columns < screens) ++columns;
  while (columns > 1 && (columns - 1) * (columns - 1) >= screens) --columns;
  columns = std::max<std::uint64_t>(columns, 1);
  made.screens.reserve(screens);
  made.small_layers.reserve(std::min<std::uint64_t>(n, screens * 31));

  // Steps of 440 and 320 leave gaps of 80 between screens of 360 × 240.
  for (std::uint64_t k = 0; k < screens && j < n && !failed; ++k) {
    const NodeId screen = add(page, NodeKind{NodeKind::Frame{}}, fmt::format("Screen {}", k + 1),
                              static_cast<double>(k % columns) * 440, static_cast<double>(k / columns) * 320, 360, 240);
    made.screens.push_back(screen);
    ++j;
    // The header counts with its title and two icons. As `j` grows only by what was checked to
    // fit, `n - j` cannot wrap.
    if (n - j >= 4) {
      const NodeId header = add(screen, NodeKind{NodeKind::Frame{}}, "Header", 0, 0, 360, 40);
      // The children are inserted at 0, 0 because this layout places them when the document is
      // committed.
      edit(header, [](doc::Node& node) {
        node.layout = doc::AutoLayout{.mode = doc::LayoutMode::Horizontal,
                                      .gap = 8,
                                      .cross_gap = 10,
                                      .padding = {8, 8, 8, 8}};
      });
      solid(header, {0.9607843f, 0.9607843f, 0.9607843f, 1.0f});
      add(header, text_kind(fmt::format("Screen {}", k + 1)), "Title", 0, 0, 120, 16);
      for (int icon = 1; icon <= 2; ++icon)
        solid(add(header, NodeKind{NodeKind::Ellipse{}}, fmt::format("Icon {}", icon), 0, 0, 20, 20),
              {0.6f, 0.6f, 0.6f, 1.0f});
      j += 4;
      // Tried only after a header was placed. With n = 11 the header brings `j` to 8, the 3 left
      // are too few for a card, and one instance uses them up.
      if (n - j >= 5) {
        const NodeId card = add(screen, NodeKind{NodeKind::Group{}}, "Card", 12, 52, 160, 64);
        solid(add(card, NodeKind{NodeKind::Rectangle{}}, "Card background", 0, 0, 160, 64),
              {0.93333334f, 0.95686275f, 1.0f, 1.0f});
        add(card, NodeKind{NodeKind::Ellipse{}}, "Avatar", 8, 8, 32, 32);
        add(card, text_kind("Maria Lindqvist"), "Name", 48, 8, 100, 16);
        add(card, text_kind("Analyst"), "Role", 48, 28, 100, 16);
        j += 5;
      }
    }
    // An instance costs 3 layers, itself and its copies of background and label. Starting 108
    // apart and 96 wide, they stand 12 apart.
    for (int i = 0; i < 3 && n - j >= 3 && !failed; ++i) {
      auto instance = create_instance(document, button, screen, 12 + 108.0 * i, 196);
      if (!instance) failed = instance.error();
      j += 3;
    }
    const std::uint64_t small = std::min<std::uint64_t>(n - j, 31);
    for (std::uint64_t i = 0; i < small && !failed; ++i) {
      // Eight to a row from x = 184, right of the card, which ends at 172. The 31st lands at 310,
      // 154 and so ends above the instances at 196.
      const double x = 184 + 21 * static_cast<double>(i % 8), y = 52 + 34 * static_cast<double>(i / 8);
      NodeId layer = 0;
      if (i % 5 == 0) {
        layer = add(screen, text_kind(fmt::format("Item {}", i)), "Text", x, y, 20, 14);
      } else {
        // In each run of five, 0 is a text, 1 and 3 are ellipses, 2 and 4 rectangles.
        const bool round = i % 5 == 1 || i % 5 == 3;
        layer = add(screen, round ? NodeKind{NodeKind::Ellipse{}} : NodeKind{NodeKind::Rectangle{}},
                    round ? "Ellipse" : "Rectangle", x, y, 18, 18);
        // Moves the colour along with the layer and the screen: i = 2 on the second screen gives
        // 52 / 360, about 0.14 for red and 0.86 for blue.
        const float h = static_cast<float>((i + 50 * k) % 360) / 360.0f;
        solid(layer, doc::Color::clamped(h, 0.5f, 1.0f - h, 1.0f));
        corners(layer, 3);
      }
      // Keeps the 0 of a failed insertion out of the list.
      if (!failed) made.small_layers.push_back(layer);
      ++j;
    }
  }
  if (failed) return std::unexpected(failed->fmt());
  commit_generated(document);
  return made;
}

}  // namespace sketvane::engine
