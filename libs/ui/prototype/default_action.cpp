/*
 * Turns a kind label into a complete action by picking a target from the document, which it only
 * reads. default_action is the dispatcher: kinds without a target are built on the spot,
 * component, layer and variable kinds go to their own helpers, and the three kinds that lead to a
 * frame share one lookup. A helper that finds no target returns none, and that result goes to the
 * caller unchanged.
 */
#include "ui/prototype/default_action.hpp"

#include <algorithm>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "doc/variables/variable_default.hpp"
#include "engine/components/instance_rules.hpp"

namespace sketvane::ui {

namespace {

// Any kind not listed here falls into the else branch without a compile error, so a new kind with
// a destination has to be added by hand or its target is lost when the kind changes.
std::optional<doc::NodeId> destination_of(const doc::Action& action) {
  return std::visit(
      [](const auto& a) -> std::optional<doc::NodeId> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, doc::Action::Navigate> || std::is_same_v<A, doc::Action::ScrollTo> ||
                      std::is_same_v<A, doc::Action::OpenOverlay> || std::is_same_v<A, doc::Action::SwapOverlay> ||
                      std::is_same_v<A, doc::Action::ChangeTo>) {
          return a.dest;
        } else {
          return std::nullopt;
        }
      },
      action.value);
}

// Prefers the replaced action's destination, then the first frame that does not hold the layer,
// then the first frame. With frames A and B, a layer in A gets B and a layer in B gets A.
std::optional<doc::NodeId> destination_frame(const doc::Document& document, std::optional<doc::NodeId> page,
                                             doc::NodeId layer, const doc::Action* current) {
  const std::vector<doc::NodeId> frames = page ? doc::frames_in_order(document, *page) : std::vector<doc::NodeId>{};
  if (frames.empty()) return std::nullopt;
  if (current) {
    const std::optional<doc::NodeId> kept = destination_of(*current);
    // The old destination may be a plain layer or a variant, or a frame since deleted, so it is
    // kept only if it is among this page's frames.
    if (kept && std::find(frames.begin(), frames.end(), *kept) != frames.end()) return kept;
  }
  const std::optional<doc::NodeId> own = doc::top_level_frame(document, layer);
  if (own) {
    for (const doc::NodeId frame : frames)
      if (frame != *own) return frame;
  }
  // Reached when the layer lies in no frame or its own frame is the only one; the empty test above
  // guarantees there is a front.
  return frames.front();
}

// The enclosing component wins over the instance's main one, so an instance nested in a component
// resolves to the component around it.
std::optional<doc::NodeId> component_of(const doc::Document& document, doc::NodeId layer) {
  if (const std::optional<doc::NodeId> owner = engine::owning_component(document, layer)) return owner;
  const doc::Node* node = document.node(layer);
  const auto* instance = node ? node->as<doc::NodeKind::Instance>() : nullptr;
  if (!instance) return std::nullopt;
  const doc::Node* main = document.node(instance->component);
  // The instance's reference may point at a node that is gone or is no longer a component; neither
  // has variants to offer.
  if (!main || main->type() != doc::NodeType::Component) return std::nullopt;
  return instance->component;
}

std::optional<doc::Action> change_to(const doc::Document& document, doc::NodeId layer) {
  const std::vector<doc::NodeId> variants = variant_choices(document, layer);
  if (variants.empty()) return std::nullopt;
  const std::optional<doc::NodeId> own = engine::owning_component(document, layer);
  // Starting from the first variant lets a component outside a set end up as its own target, since
  // the loop then finds nothing else.
  doc::NodeId target = variants.front();
  for (const doc::NodeId v : variants) {
    if (own && v == *own) continue;
    target = v;
    break;
  }
  return doc::Action{doc::Action::ChangeTo{target}};
}

std::optional<doc::Action> scroll_to(const doc::Document& document, doc::NodeId layer) {
  const std::optional<doc::NodeId> frame = doc::top_level_frame(document, layer);
  if (!frame) return std::nullopt;
  for (const doc::NodeId id : doc::subtree_ids(document, *frame)) {
    // The frame comes up in its own subtree, so it has to be skipped along with the layer that
    // scrolls.
    if (id == *frame || id == layer) continue;
    return doc::Action{doc::Action::ScrollTo{id, geom::Point{0, 0}}};
  }
  return std::nullopt;
}

std::optional<doc::Action> set_variable(const doc::Document& document) {
  const doc::Variables& variables = document.variables;
  if (variables.variables.empty()) return std::nullopt;
  const doc::Variable& first = variables.variables.front();
  return doc::Action{doc::Action::SetVariable{first.id, doc::variable_value_or_default(variables, first), {}}};
}

std::optional<doc::Action> set_variable_mode(const doc::Document& document) {
  for (const doc::Collection& c : document.variables.collections) {
    // A collection without modes is passed over, not treated as a failure. Otherwise the second
    // mode is preferred: m1 and m2 give m2, m1 alone gives m1.
    if (c.modes.empty()) continue;
    const doc::Mode& mode = c.modes.size() >= 2 ? c.modes[1] : c.modes[0];
    return doc::Action{doc::Action::SetVariableMode{c.id, mode.id}};
  }
  return std::nullopt;
}

}  // namespace

std::vector<doc::NodeId> variant_choices(const doc::Document& document, doc::NodeId layer) {
  const std::optional<doc::NodeId> component = component_of(document, layer);
  if (!component) return {};
  const doc::Node* node = document.node(*component);
  const doc::Node* parent = node && node->parent ? document.node(*node->parent) : nullptr;
  // Covers a component without a parent as well as one whose parent is not a set.
  if (!parent || parent->type() != doc::NodeType::ComponentSet) return {*component};
  // The layer's own component is in this list too; change_to does the skipping.
  return {parent->children.begin(), parent->children.end()};
}

std::optional<doc::Action> default_action(std::string_view kind, const doc::Document& document,
                                          std::optional<doc::NodeId> page, doc::NodeId layer,
                                          const doc::Action* current) {
  using A = doc::Action;
  if (kind == "Back") return A{A::Back{}};
  if (kind == "Close overlay") return A{A::CloseOverlay{}};
  if (kind == "Open link") return A{A::OpenUrl{}};
  if (kind == "Conditional") {
    return A{A::Conditional{{doc::ConditionalBlock{doc::default_condition(document.variables), {}}}}};
  }
  if (kind == "Change to") return change_to(document, layer);
  if (kind == "Scroll to") return scroll_to(document, layer);
  if (kind == "Set variable") return set_variable(document);
  if (kind == "Set variable mode") return set_variable_mode(document);
  const bool wants_frame = kind == "Navigate to" || kind == "Open overlay" || kind == "Swap overlay";
  // Unknown labels end here, before any frame is looked up.
  if (!wants_frame) return std::nullopt;
  const std::optional<doc::NodeId> dest = destination_frame(document, page, layer, current);
  if (!dest) return std::nullopt;
  if (kind == "Navigate to") {
    // Only a replaced navigate action carries the scroll setting over; from any other kind, or
    // with no current action, it starts as false.
    const auto* navigate = current ? std::get_if<A::Navigate>(&current->value) : nullptr;
    return A{A::Navigate{*dest, navigate && navigate->preserve_scroll}};
  }
  if (kind == "Open overlay") return A{A::OpenOverlay{*dest, doc::OverlayPosition::Center, true, {}, {}}};
  // Swap overlay is the one label left of the three that wants_frame lets through.
  return A{A::SwapOverlay{*dest}};
}

}  // namespace sketvane::ui
