#pragma once

// The generated document the engine is measured on, by `sketvane-cli perf`
// and by the benchmark programs alike: exactly N layers in a grid of
// screens. Everything follows from N, so the same N always gives the same
// document. It is built on the document model directly, running no command,
// and committed once at the end, so layout and instance synchronisation run
// over the whole file in one pass.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "doc/tree/document.hpp"

namespace sketvane::engine {

struct SyntheticDocument {
  doc::Document document;
  // The first page, which holds everything and is current.
  doc::NodeId page = 0;
  // The "Button" main component above the screens.
  doc::NodeId button = 0;
  // The frames "Screen 1", "Screen 2", … in the order made: left to right,
  // then row by row.
  std::vector<doc::NodeId> screens;
  // The small layers placed on the screens themselves (texts, ellipses and
  // rectangles, up to 31 a screen), screen by screen in the order made: the
  // plain leaf layers a measurement selects, edits or recolours.
  std::vector<doc::NodeId> small_layers;
};

// The fewest and the most layers a generated document holds. Its
// document.json takes about 450 bytes a layer, so the largest file (about
// 900 MB of it) reads back under the reader's limit of document.json
// (format::kArchiveDocumentLimit); a benchmark that saves and loads it can
// measure both.
inline constexpr std::uint64_t kMinSyntheticLayers = 10;
inline constexpr std::uint64_t kMaxSyntheticLayers = 2'000'000;

// A committed document "Synthetic" of exactly `layers` layers (clamped to
// kMinSyntheticLayers..kMaxSyntheticLayers; the page does not count, an
// instance counts with the two layers of its tree): a Button component
// above a grid of screens, each a header, a card, up to three Button
// instances and up to 31 small layers.
[[nodiscard]] std::expected<SyntheticDocument, std::string> synthetic_document(std::uint64_t layers);

// Commits a generated document against an empty one, as if it had all been
// made by one edit.
void commit_generated(doc::Document& document);

}  // namespace sketvane::engine
