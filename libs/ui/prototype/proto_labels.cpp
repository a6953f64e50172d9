/*
 * Builds the one-line texts the prototype editor shows for triggers and actions, and turns a menu
 * label back into a transition. trigger_label and action_summary visit a variant with one lambda
 * for each alternative, so a newly added kind needs a text here before the code builds. The
 * file-local helpers look up layers, variables, collections and modes in the document on each
 * call, and nothing is cached, so a text made before a rename keeps the old name until it is made
 * again. actions_summary strings together what action_summary returns.
 */
#include "ui/prototype/proto_labels.hpp"

#include <span>
#include <variant>

#include "base/overloaded.hpp"
#include "doc/prototype/key_trigger.hpp"
#include "doc/variables/expr_eval.hpp"
#include "ui/i18n/bidi_text.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {

namespace {

using base::Overloaded;

// The label is an English key, translated before the name is added. The name follows it after a
// space in every language, as there is no placeholder a translation could move.
std::string with_dest(std::string_view label, const doc::Document& document, doc::NodeId dest) {
  std::string out(tr(label));
  out += ' ';
  out += layer_name_or_missing(document, dest);
  return out;
}

// A variable that cannot be found is named by the stored text, so "VariableID:77" gives "Set
// variable VariableID:77".
std::string set_variable_summary(const doc::Document& document, const doc::Action::SetVariable& a) {
  const doc::Variable* variable = doc::variable_by_id(document.variables, a.variable);
  const std::string name = variable ? variable->name : a.variable;
  // Without an expression only the name is shown, even when the action stores a plain value:
  // setting count to 3 reads "Set variable count".
  if (!a.expr) return tr_fill("Set variable {name}", {{"name", name}});
  return tr_fill("Set {name} to {value}", {{"name", name}, {"value", doc::display(*a.expr, document.variables)}});
}

std::string set_mode_summary(const doc::Document& document, const doc::Action::SetVariableMode& a) {
  const auto& collections = document.variables.collections;
  const doc::Collection* collection =
      doc::collection_by_id_or_name(std::span(collections.data(), collections.size()), a.collection);
  // The stored text stands until a mode with that id is found. It therefore also serves when the
  // collection is gone ("Set C:9 to m2") or when the action holds a mode's name: "Dark" matches no
  // id and is shown as it is.
  std::string mode = a.mode;
  if (collection) {
    for (const doc::Mode& m : collection->modes) {
      if (m.id != a.mode) continue;
      mode = m.name;
      break;
    }
  }
  return tr_fill("Set {name} to {value}", {{"name", collection ? collection->name : a.collection}, {"value", mode}});
}

}  // namespace

std::string trigger_label(const doc::Trigger& trigger) {
  return std::visit(
      Overloaded{
          [](const doc::Trigger::OnClick&) { return std::string(tr("On click")); },
          [](const doc::Trigger::OnHover&) { return std::string(tr("While hovering")); },
          [](const doc::Trigger::OnPress&) { return std::string(tr("While pressing")); },
          [](const doc::Trigger::OnDrag&) { return std::string(tr("On drag")); },
          [](const doc::Trigger::MouseEnter&) { return std::string(tr("Mouse enter")); },
          [](const doc::Trigger::MouseLeave&) { return std::string(tr("Mouse leave")); },
          [](const doc::Trigger::MouseDown&) { return std::string(tr("Mouse down")); },
          [](const doc::Trigger::MouseUp&) { return std::string(tr("Mouse up")); },
          [](const doc::Trigger::AfterDelay& t) {
            return tr_fill("After delay {ms}ms", {{"ms", std::to_string(t.ms)}});
          },
          [](const doc::Trigger::KeyPress& t) {
            // An empty key has its own text, so that no blank is left after "Key/Gamepad".
            if (t.key.empty()) return std::string(tr("Key/Gamepad"));
            // The whole key text is tested: "Shift+Gamepad A" does not count as a controller
            // button and gets the "Key/Gamepad" prefix.
            if (doc::is_gamepad_key_text(t.key)) return t.key;
            return tr_fill("Key/Gamepad {key}", {{"key", t.key}});
          },
      },
      trigger.value);
}

std::string action_summary(const doc::Document& document, const doc::Action& action) {
  return std::visit(
      Overloaded{
          [&](const doc::Action::Navigate& a) { return with_dest("Navigate to", document, a.dest); },
          [](const doc::Action::Back&) { return std::string(tr("Back")); },
          [&](const doc::Action::ScrollTo& a) { return with_dest("Scroll to", document, a.dest); },
          [&](const doc::Action::OpenOverlay& a) { return with_dest("Open overlay", document, a.dest); },
          [&](const doc::Action::SwapOverlay& a) { return with_dest("Swap overlay", document, a.dest); },
          [](const doc::Action::CloseOverlay&) { return std::string(tr("Close overlay")); },
          [](const doc::Action::OpenUrl& a) {
            if (a.url.empty()) return std::string(tr("Open link"));
            return tr_fill("Open link {url}", {{"url", a.url}});
          },
          [&](const doc::Action::ChangeTo& a) { return with_dest("Change to", document, a.dest); },
          [&](const doc::Action::SetVariable& a) { return set_variable_summary(document, a); },
          [&](const doc::Action::SetVariableMode& a) { return set_mode_summary(document, a); },
          [&](const doc::Action::Conditional& a) {
            // The empty check must come first, since front() on an empty vector is undefined. Only
            // the first block is summarised; later blocks leave no trace in the text.
            if (a.blocks.empty() || !a.blocks.front().condition) return std::string(tr("Conditional"));
            return tr_fill("If {condition}",
                           {{"condition", doc::display(*a.blocks.front().condition, document.variables)}});
          },
      },
      action.value);
}

std::string actions_summary(const doc::Document& document, const std::vector<doc::Action>& actions) {
  std::string out;
  for (const doc::Action& action : actions) {
    // The separator goes before each summary but the first, and an empty list gives an empty
    // string.
    if (!out.empty()) out += ", ";
    out += action_summary(document, action);
  }
  return out;
}

doc::Transition transition_from_label(std::string_view label, const doc::Transition& previous) {
  const std::size_t kind = previous.value.index();
  doc::Direction direction = doc::Direction::Left;
  // The number relies on the order of the variant's alternatives: a kind with a direction placed
  // before index 3 would lose it here and fall back to left.
  if (kind >= 3) {
    std::visit(
        [&](const auto& t) {
          // The lambda is instantiated for every alternative, also those without a direction
          // member. The requires check drops the assignment for them, which would not compile
          // otherwise.
          if constexpr (requires { t.direction; }) direction = t.direction;
        },
        previous.value);
  }
  using T = doc::Transition;
  // Callers must pass the English label, not its translation. Only the direction is taken over
  // from the previous value: "Move out" after a move in from the bottom gives a move out with
  // bottom. "Instant" has no test of its own and shares the last return with unknown labels.
  if (label == "Dissolve") return {T::Dissolve{}};
  if (label == "Smart animate") return {T::SmartAnimate{}};
  if (label == "Move in") return {T::MoveIn{direction}};
  if (label == "Move out") return {T::MoveOut{direction}};
  if (label == "Push") return {T::Push{direction}};
  if (label == "Slide in") return {T::SlideIn{direction}};
  if (label == "Slide out") return {T::SlideOut{direction}};
  return {T::Instant{}};
}

}  // namespace sketvane::ui
