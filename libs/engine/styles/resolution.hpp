#pragma once

// What layers show of the variables and shared styles they use, brought in
// line after every edit by steps of the document commit:
//
// - `resolve_style_variables`: each stored style value follows its bound
//   variables in every collection's first mode;
// - `resolve_variables`: the bound properties of layers take their
//   variables' values in the modes each layer sees;
// - `apply_node_styles`: layers linked to styles with bound fields take
//   those styles resolved in their own modes;
// - `resolve_styles`: a changed style is written into every layer linked
//   to it;
// - `detach_edited_styles`: a layer whose fills, strokes, effects or grids
//   were edited into something else than its linked style loses the link;
// - `apply_text_styles`: the style ids on a text's characters, and its text
//   link, follow what the characters look like.
//
// None of them fails: a binding or link that cannot be resolved is passed
// over and the layer keeps what it shows. Every layer change goes through
// `Document::node_mut`, so it joins the document's changed set.

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/resolution_install.hpp"
#include "pathops/commit.hpp"

namespace sketvane::engine {

// Over the scope's layers (all layers when none), ascending; layers without
// bindings are never opened. A layer that ends up as it was keeps its
// shared record and leaves the changed set again, unless it was in it
// before this step.
void resolve_variables(doc::Document& document, const pathops::ResolveScope& scope);

void resolve_style_variables(doc::Document& document);

// `previous` is the document before the edit (none after reading a file or
// after instance synchronisation, whose writes the styles then overrule):
// a list the edit itself changed is left alone.
void apply_node_styles(doc::Document& document, const doc::Document* previous, const pathops::ResolveScope& scope);

// `reference` is compared with links and the style ids of text runs
// exactly. The layers looked at are `layers` (ascending) when given, else
// every layer of the document.
void resolve_styles(doc::Document& document, std::string_view reference,
                    std::optional<std::span<const NodeId>> layers = std::nullopt);

void detach_edited_styles(doc::Document& document, const doc::Document& previous, std::span<const NodeId> layers);

void apply_text_styles(doc::Document& document, std::span<const NodeId> layers);

// The four lists a link governs, for `style_differs_from_layer`.
enum class StyleList : std::uint8_t { Fills, Strokes, Effects, Grids };

// Whether the layer's list differs from the value of the style its link
// names (found by id or name, resolved in the layer's modes when it binds
// variables). False without a link, or when no style has that id or name.
bool style_differs_from_layer(const doc::Document& document, NodeId layer, const std::optional<std::string>& link,
                              StyleList list);

// The styles' values and the layers that link styles with bound fields, made
// to agree with the variables after a document was read.
void prepare_styles_after_read(doc::Document& document);

namespace detail {
struct BindingMemo;
}  // namespace detail

// Which layers a change of variable values or of a collection's mode can
// reach, from an index of the bindings and style links that follows the
// documents it is asked about from one call to the next (its first call
// reads every layer, later ones what changed). For a document owner that
// changes variables outside the commit, such as the prototype player.
class BindingReach {
 public:
  BindingReach();
  // The layers bound to a variable whose value may differ between `before`
  // and `now`, or linked to a style with a binding to one.
  pathops::ScopeIds layers_for_variables(const doc::Document& now, const doc::Document& before);
  // The layers whose values may follow the mode chosen for the collection
  // (by id or name): those bound to its variables, to variables whose
  // alias chain passes through them, or linked to styles that bind them.
  // Every bound layer when some collection extends another.
  pathops::ScopeIds layers_for_collection(const doc::Document& now, std::string_view collection);

 private:
  std::shared_ptr<detail::BindingMemo> memo_;
};

// `install_resolution_steps`, which puts these steps into every commit, is
// declared in core/resolution_install.hpp for the engine.

}  // namespace sketvane::engine
