#pragma once

// Generated documents for measuring the engine: a design system of icons
// and five component sets over a colour theme, and screens of its
// instances (the benchmark file of exactly N layers is the engine's
// synthetic_document, which the benchmark programs use too). Everything
// follows from the counts asked for, so the same request always gives the
// same document. The generators work on the document model directly and
// run no command; a document builder commits once at the end, so layout,
// variable resolution and instance synchronisation run over the whole file
// in one pass.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/errors.hpp"

namespace sketvane::cli::synthetic_ds {

using doc::NodeId;

// ---- design tokens and the layer operations components are built with

// "ds:" and the name in lower case with every space a hyphen.
std::string ds_id(std::string_view name);

// The "Theme" collection "ds:theme" with its Light and Dark modes, ten
// variables (nine colours, then "Radius"), four paint styles and six text
// styles, appended in that order.
void add_design_tokens(doc::Document& document);

// The layout becomes a fresh auto layout of the mode ("horizontal" or
// "vertical"), gap and padding on all four sides, centred across; the layer
// hugs its content both ways. A missing layer is left alone.
void set_auto_layout(doc::Document& document, NodeId layer, doc::LayoutMode mode, double gap, double padding);
// A text layer of the characters under `parent`, 60 × 16 at (0, 0), taking
// the values of the text style `style_id` when that is a text style, and
// linked to the id either way; it hugs its content.
std::expected<NodeId, doc::DocError> add_text_layer(doc::Document& document, NodeId parent,
                                                    std::string_view characters, std::string_view name,
                                                    std::string_view style_id);
// The layer's field ("fill", "stroke", "cornerRadius") bound to the
// variable of that name (by its `ds_id`).
void bind_to_variable(doc::Document& document, NodeId layer, std::string_view field, std::string_view variable);
// The layer's field ("characters", "visible", "mainComponent", "slot")
// driven by the component property of that name.
void set_prop_ref(doc::Document& document, NodeId layer, std::string_view field, std::string_view property);
// An instance of `component` at (0, 0) at the end of `parent`, renamed
// (with the override "name") and exposed or not.
std::expected<NodeId, doc::DocError> add_named_instance(doc::Document& document, NodeId component, NodeId parent,
                                                        std::string_view name, bool exposed);

// ---- the design system

// The five counts that scale a design system; each is clamped before use
// (icons at least 2; sizes 1 to 3; states 1 to 4; types 1 to 3 for the
// Button, 1 to 2 for the Input and one more, at most 4, for the Badge;
// themes 1 to 2), so every value, 0 included, is valid.
struct SyntheticOptions {
  std::uint64_t icons = 0;
  std::uint64_t sizes = 0;
  std::uint64_t states = 0;
  std::uint64_t types = 0;
  std::uint64_t themes = 0;
};
// The counts the component benchmark uses: 304 components.
inline constexpr SyntheticOptions kBenchmarkOptions{.icons = 160, .sizes = 3, .states = 4, .types = 3, .themes = 2};

struct SyntheticDesignSystem {
  std::vector<NodeId> icons;
  std::string collection;
  std::string light_mode;
  std::string dark_mode;
  NodeId button = 0;
  NodeId input = 0;
  NodeId card = 0;
  NodeId nav = 0;
  NodeId badge = 0;
  // The icons plus the variants of all five sets.
  std::uint64_t components = 0;
};

// Fills `page` with the tokens, the icon components (16 a row) and the
// Button, Input, Badge, Card and Nav sets one below the other, every
// variant a combination of its set's variant properties. The first failed
// insertion ends the run and is its result; what was made stays.
std::expected<SyntheticDesignSystem, doc::DocError> design_system(doc::Document& document, NodeId page,
                                                                  const SyntheticOptions& options);

// A new committed document "Design system" whose first page, renamed
// "Components", holds the design system.
std::expected<std::pair<doc::Document, SyntheticDesignSystem>, std::string> design_system_document(
    const SyntheticOptions& options);

// ---- screens of instances

// Pages "Screens 1", "Screens 2", … of 20 screens of 25 instances each
// (every other screen in the dark mode), `count` instances in all, made by
// a cycle of ten recipes over the sets and icons: variants picked, property
// values set, icons swapped, nested texts rewritten and layers recoloured,
// each choice following from the instance's index. The instances' ids in
// creation order; the first failed insertion ends the run and is its result.
std::expected<std::vector<NodeId>, doc::DocError> screens(doc::Document& document, const SyntheticDesignSystem& ds,
                                                          std::uint64_t count);

// The colour of seed s: hue h = (37 s mod 360) / 360 as red h, green 0.4,
// blue 1 - h.
doc::Color hue_color(std::uint64_t seed);

struct DesignSystemInUse {
  doc::Document document;
  SyntheticDesignSystem ds;
  std::vector<NodeId> instances;
};
// "Design system in use": the design system document with `count`
// instances on screens, committed again, its first page current.
std::expected<DesignSystemInUse, std::string> design_system_in_use_document(const SyntheticOptions& options,
                                                                            std::uint64_t count);

}  // namespace sketvane::cli::synthetic_ds
