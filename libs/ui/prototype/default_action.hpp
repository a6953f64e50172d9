#pragma once

// The complete action of a kind that the prototype editor sends when an
// interaction is made or an action's kind is changed, with its targets
// taken from the document: a frame to go to, a layer to scroll to, a
// variant, a variable, a collection's mode. Never changes the document.

#include <optional>
#include <string_view>
#include <vector>

#include "doc/prototype/prototype.hpp"
#include "doc/tree/document.hpp"

namespace sketvane::ui {

// The variants a layer can change to: the children of the component set
// holding the component the layer is or lies in (else, for an instance, its
// main component), or that component alone outside a set; empty without one.
std::vector<doc::NodeId> variant_choices(const doc::Document& document, doc::NodeId layer);

// The action of the English kind label ("Navigate to", "Back", ...,
// "Conditional"), compared byte for byte; none for another label or a kind
// this document has no target for. `current` is the action being replaced:
// its destination stays while it is still one of the page's frames.
std::optional<doc::Action> default_action(std::string_view kind, const doc::Document& document,
                                          std::optional<doc::NodeId> page, doc::NodeId layer,
                                          const doc::Action* current = nullptr);

}  // namespace sketvane::ui
