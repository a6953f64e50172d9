#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <variant>
#include <vector>

#include "doc/paint/color.hpp"
#include "doc/prototype/easing.hpp"
#include "doc/prototype/prototype_settings.hpp"
#include "doc/variables/expr.hpp"
#include "doc/tree/node_id.hpp"
#include "doc/variables/variable.hpp"
#include "geom/point.hpp"

namespace sketvane::doc {

// What starts an interaction.
struct Trigger {
  struct OnClick { friend bool operator==(const OnClick&, const OnClick&) = default; };
  struct OnHover { friend bool operator==(const OnHover&, const OnHover&) = default; };
  struct OnPress { friend bool operator==(const OnPress&, const OnPress&) = default; };
  struct OnDrag { friend bool operator==(const OnDrag&, const OnDrag&) = default; };
  struct MouseEnter { friend bool operator==(const MouseEnter&, const MouseEnter&) = default; };
  struct MouseLeave { friend bool operator==(const MouseLeave&, const MouseLeave&) = default; };
  struct MouseDown { friend bool operator==(const MouseDown&, const MouseDown&) = default; };
  struct MouseUp { friend bool operator==(const MouseUp&, const MouseUp&) = default; };
  struct AfterDelay {
    std::uint32_t ms = 0;
    friend bool operator==(const AfterDelay&, const AfterDelay&) = default;
  };
  struct KeyPress {
    // A key, key combination or controller button in key-trigger text form.
    std::string key;
    friend bool operator==(const KeyPress&, const KeyPress&) = default;
  };

  std::variant<OnClick, OnHover, OnPress, OnDrag, MouseEnter, MouseLeave, MouseDown, MouseUp, AfterDelay,
               KeyPress>
      value;

  friend bool operator==(const Trigger&, const Trigger&) = default;
};

enum class OverlayPosition : std::uint8_t {
  Center,
  TopLeft,
  TopCenter,
  TopRight,
  BottomLeft,
  BottomCenter,
  BottomRight,
  Manual,
};

enum class Direction : std::uint8_t { Left, Right, Top, Bottom };

// How the change an interaction makes is animated.
struct Transition {
  struct Instant { friend bool operator==(const Instant&, const Instant&) = default; };
  struct Dissolve { friend bool operator==(const Dissolve&, const Dissolve&) = default; };
  struct SmartAnimate { friend bool operator==(const SmartAnimate&, const SmartAnimate&) = default; };
  struct MoveIn {
    Direction direction = Direction::Left;
    friend bool operator==(const MoveIn&, const MoveIn&) = default;
  };
  struct MoveOut {
    Direction direction = Direction::Left;
    friend bool operator==(const MoveOut&, const MoveOut&) = default;
  };
  struct Push {
    Direction direction = Direction::Left;
    friend bool operator==(const Push&, const Push&) = default;
  };
  struct SlideIn {
    Direction direction = Direction::Left;
    friend bool operator==(const SlideIn&, const SlideIn&) = default;
  };
  struct SlideOut {
    Direction direction = Direction::Left;
    friend bool operator==(const SlideOut&, const SlideOut&) = default;
  };

  std::variant<Instant, Dissolve, SmartAnimate, MoveIn, MoveOut, Push, SlideIn, SlideOut> value;

  friend bool operator==(const Transition&, const Transition&) = default;
};

struct ConditionalBlock;

// One step of an interaction. `dest` is always the target layer.
struct Action {
  // No member initialisers here: they would keep the variant below (whose
  // first alternative this is) from being default-constructible while Action
  // is incomplete. Value-initialised, as the variant does, both are zero.
  struct Navigate {
    NodeId dest;
    bool preserve_scroll;
    friend bool operator==(const Navigate&, const Navigate&) = default;
  };
  struct Back { friend bool operator==(const Back&, const Back&) = default; };
  struct ScrollTo {
    NodeId dest = 0;
    // Where dest ends up, from the top-left.
    std::optional<geom::Point> offset;
    friend bool operator==(const ScrollTo&, const ScrollTo&) = default;
  };
  struct OpenOverlay {
    NodeId dest = 0;
    OverlayPosition position = OverlayPosition::Center;
    bool close_on_outside = true;
    // The colour behind the overlay.
    std::optional<Color> background;
    // With position manual: the overlay's top-left from the top-left of the
    // layer that opens it; without, the overlay opens right below that layer.
    std::optional<geom::Point> offset;
    friend bool operator==(const OpenOverlay&, const OpenOverlay&) = default;
  };
  struct SwapOverlay {
    NodeId dest = 0;
    friend bool operator==(const SwapOverlay&, const SwapOverlay&) = default;
  };
  struct CloseOverlay { friend bool operator==(const CloseOverlay&, const CloseOverlay&) = default; };
  struct OpenUrl {
    std::string url;
    friend bool operator==(const OpenUrl&, const OpenUrl&) = default;
  };
  struct ChangeTo {
    // The variant to change to.
    NodeId dest = 0;
    friend bool operator==(const ChangeTo&, const ChangeTo&) = default;
  };
  // Sets a variable to a value, or to the result of an expression.
  struct SetVariable {
    std::string variable;  // variable id
    std::optional<VariableValue> value;
    std::optional<Expr> expr;
    friend bool operator==(const SetVariable&, const SetVariable&) = default;
  };
  struct SetVariableMode {
    std::string collection;
    std::string mode;
    friend bool operator==(const SetVariableMode&, const SetVariableMode&) = default;
  };
  struct Conditional {
    std::vector<ConditionalBlock> blocks;
    friend bool operator==(const Conditional&, const Conditional&);
  };

  std::variant<Navigate, Back, ScrollTo, OpenOverlay, SwapOverlay, CloseOverlay, OpenUrl, ChangeTo, SetVariable,
               SetVariableMode, Conditional>
      value;

  friend bool operator==(const Action&, const Action&) = default;
};

// One branch of a conditional action.
struct ConditionalBlock {
  std::optional<Expr> condition;
  // May hold conditional actions again.
  std::vector<Action> actions;

  friend bool operator==(const ConditionalBlock&, const ConditionalBlock&) = default;
};


// A trigger on a layer, the actions it runs and how the change is animated.
struct Interaction {
  Trigger trigger;
  std::vector<Action> actions;
  Transition transition;
  std::uint32_t duration_ms = 300;
  Easing easing{Easing::EaseOut{}};
  // For the mouse enter, leave, down and up triggers: how long after the
  // gesture the actions run.
  std::uint32_t delay_ms = 0;

  friend bool operator==(const Interaction&, const Interaction&) = default;
};

// Conditional blocks are entered down to this many levels below a top-level list.
inline constexpr std::size_t kMaxConditionalDepth = 15;

// Calls `callback(action)` on every action of the list in order and, right
// after a conditional action, walks the action lists of its blocks one level
// deeper. At a depth above 15 the actions of the list are still visited but
// their blocks are not entered. The callback may change the action it gets.
template <class Callback>
void visit_entries(std::vector<Action>& actions, Callback&& callback, std::size_t depth = 0) {
  for (auto& action : actions) {
    callback(action);
    if (depth > kMaxConditionalDepth) continue;
    if (auto* c = std::get_if<Action::Conditional>(&action.value)) {
      for (auto& block : c->blocks) visit_entries(block.actions, callback, depth + 1);
    }
  }
}

template <class Callback>
void visit_entries(const std::vector<Action>& actions, Callback&& callback, std::size_t depth = 0) {
  for (const auto& action : actions) {
    callback(action);
    if (depth > kMaxConditionalDepth) continue;
    if (const auto* c = std::get_if<Action::Conditional>(&action.value)) {
      for (const auto& block : c->blocks) visit_entries(block.actions, callback, depth + 1);
    }
  }
}

// Removes, in place and keeping the order of the rest, every action for
// which `keep(action)` is false. A conditional action is kept only when,
// after its blocks were pruned the same way, some block still has an action;
// one met at a depth above 15 is removed, and so is one with no blocks.
void prune_actions(std::vector<Action>& actions, const std::function<bool(const Action&)>& keep,
                   std::size_t depth = 0);

}  // namespace sketvane::doc
