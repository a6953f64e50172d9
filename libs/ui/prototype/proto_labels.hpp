#pragma once

// The words the prototype editor shows for prototype values where they are
// listed without their editors: an interaction's trigger, the one-line
// summary of an action, and the transition an English menu label stands
// for. Texts are translated when they are made.

#include <string>
#include <string_view>

#include "doc/prototype/prototype.hpp"
#include "doc/tree/document.hpp"

namespace sketvane::ui {

// "On click", "After delay 1500ms", "Key/Gamepad Enter"; a controller
// button's key text as it is stored, untranslated.
std::string trigger_label(const doc::Trigger& trigger);

// "Navigate to Home", "Open link", "Set count to count + 1", "If x > 2":
// destinations by name ("Missing layer" once deleted), variables,
// collections and modes by name where the document still has them.
std::string action_summary(const doc::Document& document, const doc::Action& action);
// The summaries of the actions, joined with ", ".
std::string actions_summary(const doc::Document& document, const std::vector<doc::Action>& actions);

// The transition of an English transition menu label, compared byte for
// byte ("push" is no label: instant). The direction stays when the previous
// kind moves (move in on), else it is left.
doc::Transition transition_from_label(std::string_view label, const doc::Transition& previous);

}  // namespace sketvane::ui
