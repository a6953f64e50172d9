/*
 * Writes a layer's export settings, prototype interactions, scrolling, flow start, overlay
 * settings and property references as .fig fields. The last function is the entry for one layer:
 * for each interaction it has the trigger event built, then the actions converted one by one, and
 * those that lead to a layer share one routine for target and animation. An empty optional means
 * that a part can't be written: an unknown key drops the whole interaction, an unsupported action
 * just itself. Layer ids, flow starts and overlay settings are read from the export state, so they
 * must be filled in beforehand.
 */
#include "format/fig/export/fig_prototype.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <variant>

#include "base/overloaded.hpp"

#include "base/utf8.hpp"
#include "doc/prototype/key_trigger.hpp"
#include "doc/values/char_scan.hpp"
#include "format/fig/export/fig_component_props.hpp"
#include "format/fig/export/fig_fields.hpp"
#include "format/rest/rest_names.hpp"

namespace sketvane::format {

namespace {

// By kind, and for the directional kinds by direction left, right, top,
// bottom: the "in" kinds name the side the content comes from.
std::string_view transition_type(const doc::Transition& t) {
  using D = std::array<std::string_view, 4>;
  // The direction's numeric value is the index, so the name lists must follow the enumerator
  // order; value 1 gives MOVE_FROM_LEFT for MoveIn and MOVE_OUT_TO_RIGHT for MoveOut. A value
  // beyond the list takes the first name.
  const auto pick = [](const D& names, doc::Direction d) {
    const auto i = static_cast<std::size_t>(d);
    return i < names.size() ? names[i] : names[0];
  };
  return std::visit(
      base::Overloaded{
          [](const doc::Transition::Instant&) -> std::string_view { return "INSTANT_TRANSITION"; },
          [](const doc::Transition::Dissolve&) -> std::string_view { return "DISSOLVE"; },
          [](const doc::Transition::SmartAnimate&) -> std::string_view { return "SMART_ANIMATE"; },
          [&](const doc::Transition::MoveIn& m) {
            return pick(D{"MOVE_FROM_RIGHT", "MOVE_FROM_LEFT", "MOVE_FROM_BOTTOM", "MOVE_FROM_TOP"}, m.direction);
          },
          [&](const doc::Transition::MoveOut& m) {
            return pick(D{"MOVE_OUT_TO_LEFT", "MOVE_OUT_TO_RIGHT", "MOVE_OUT_TO_TOP", "MOVE_OUT_TO_BOTTOM"},
                        m.direction);
          },
          [&](const doc::Transition::Push& m) {
            return pick(D{"PUSH_FROM_RIGHT", "PUSH_FROM_LEFT", "PUSH_FROM_BOTTOM", "PUSH_FROM_TOP"}, m.direction);
          },
          [&](const doc::Transition::SlideIn& m) {
            return pick(D{"SLIDE_FROM_RIGHT", "SLIDE_FROM_LEFT", "SLIDE_FROM_BOTTOM", "SLIDE_FROM_TOP"}, m.direction);
          },
          [&](const doc::Transition::SlideOut& m) {
            return pick(D{"SLIDE_OUT_TO_LEFT", "SLIDE_OUT_TO_RIGHT", "SLIDE_OUT_TO_TOP", "SLIDE_OUT_TO_BOTTOM"},
                        m.direction);
          },
      },
      t.value);
}

// The start of an action without a target layer. It has no transitionType, which tells
// fig_prototype_interaction that the animation wasn't written here.
FigValue connection(std::string_view type) {
  FigValue v = FigValue::object();
  v.add("connectionType", FigValue::enumeration(type));
  return v;
}

std::string_view overlay_position_name(doc::OverlayPosition p) {
  // Indexed by the enumerator's value, so the order must match doc::OverlayPosition; a value above
  // 7 falls back to CENTER.
  static constexpr std::array<std::string_view, 8> kNames = {
      "CENTER", "TOP_LEFT", "TOP_CENTER", "TOP_RIGHT", "BOTTOM_LEFT", "BOTTOM_CENTER", "BOTTOM_RIGHT", "MANUAL"};
  const auto i = static_cast<std::size_t>(p);
  return i < kNames.size() ? kNames[i] : "CENTER";
}

std::string_view image_type(doc::ExportFormat f) {
  switch (f) {
    case doc::ExportFormat::Png:
    // WebP is written as PNG; the note about it comes from fig_export_and_prototype_fields, which
    // has the export state at hand.
    case doc::ExportFormat::Webp: return "PNG";
    case doc::ExportFormat::Jpg: return "JPEG";
    case doc::ExportFormat::Svg: return "SVG";
    case doc::ExportFormat::Pdf: return "PDF";
  }
  return "PNG";
}

FigValue export_setting(const doc::ExportSetting& s) {
  FigValue constraint = FigValue::object();
  // There is no catch-all here, so a new size kind fails to compile until it is given a constraint
  // type.
  std::visit(base::Overloaded{
                 [&](const doc::ExportByScale& v) {
                   constraint.add("type", FigValue::enumeration("CONTENT_SCALE"));
                   constraint.add("value", FigValue::number(v.value));
                 },
                 [&](const doc::ExportByWidth& v) {
                   constraint.add("type", FigValue::enumeration("CONTENT_WIDTH"));
                   constraint.add("value", FigValue::number(v.value));
                 },
                 [&](const doc::ExportByHeight& v) {
                   constraint.add("type", FigValue::enumeration("CONTENT_HEIGHT"));
                   constraint.add("value", FigValue::number(v.value));
                 },
             },
             s.size);
  FigValue out = FigValue::object();
  out.add("suffix", fig_str(s.suffix));
  out.add("imageType", FigValue::enumeration(image_type(s.format)));
  out.add("constraint", std::move(constraint));
  return out;
}

}  // namespace

// Builds the message shared by the actions that lead to a layer; navigation_type tells them apart.
// The animation comes from the interaction, not the action, so each such action of one interaction
// repeats it.
std::optional<FigValue> fig_navigation_action(FigExportState& state, const doc::Interaction& animation,
                                              doc::NodeId dest, std::string_view navigation_type) {
  // A target needs an id in the export. For a destination without one, the action is dropped with
  // a note before anything is built.
  const auto local = state.layer_ids.find(dest);
  if (local == state.layer_ids.end()) {
    note_loss(state, kFigMissingDestinationNote);
    return std::nullopt;
  }
  FigValue out = FigValue::object();
  out.add("transitionNodeID", fig_guid({1, local->second}));
  out.add("connectionType", FigValue::enumeration("INTERNAL_NODE"));
  out.add("navigationType", FigValue::enumeration(navigation_type));
  out.add("transitionType", FigValue::enumeration(transition_type(animation.transition)));
  // Milliseconds become seconds, divided as doubles so that 300 gives 0.3 and not 0.
  out.add("transitionDuration", FigValue::number(static_cast<double>(animation.duration_ms) / 1000.0));
  // Set by the visitor when the easing is a custom curve. It points into animation.easing, which
  // outlives this call, so it can still be read after the visit.
  const doc::Easing::CustomBezier* bezier = nullptr;
  const std::string_view easing = std::visit(
      base::Overloaded{
          [](const doc::Easing::Linear&) -> std::string_view { return "LINEAR"; },
          [](const doc::Easing::EaseIn&) -> std::string_view { return "IN_CUBIC"; },
          [](const doc::Easing::EaseOut&) -> std::string_view { return "OUT_CUBIC"; },
          [](const doc::Easing::EaseInOut&) -> std::string_view { return "INOUT_CUBIC"; },
          [](const doc::Easing::EaseInBack&) -> std::string_view { return "IN_BACK_CUBIC"; },
          [](const doc::Easing::EaseOutBack&) -> std::string_view { return "OUT_BACK_CUBIC"; },
          [](const doc::Easing::EaseInOutBack&) -> std::string_view { return "INOUT_BACK_CUBIC"; },
          [](const doc::Easing::Gentle&) -> std::string_view { return "GENTLE_SPRING"; },
          [&](const doc::Easing::CustomBezier& b) -> std::string_view {
            bezier = &b;
            return "CUSTOM_CUBIC";
          },
          [&](const auto&) -> std::string_view {
            // Easings not named above are approximated by OUT_CUBIC. The generic lambda is chosen
            // when no exact type matches, so a new easing kind would compile and end up here with
            // this note.
            note_loss(state, kFigSpringNote);
            return "OUT_CUBIC";
          },
      },
      animation.easing.value);
  out.add("easingType", FigValue::enumeration(easing));
  if (bezier) {
    FigArray curve{FigValue::number(bezier->x1), FigValue::number(bezier->y1), FigValue::number(bezier->x2),
                   FigValue::number(bezier->y2)};
    out.add("easingFunction", FigValue::array(std::move(curve)));
  }
  return out;
}

std::optional<FigValue> fig_prototype_action(FigExportState& state, const doc::Interaction& interaction,
                                             const doc::Action& action) {
  using A = doc::Action;
  return std::visit(
      base::Overloaded{
          [&](const A::Navigate& a) -> std::optional<FigValue> {
            auto out = fig_navigation_action(state, interaction, a.dest, "NAVIGATE");
            // The result is empty when the destination has no id, so it is tested before the extra
            // field is added.
            if (out) out->add("transitionPreserveScroll", FigValue::boolean(a.preserve_scroll));
            return out;
          },
          [&](const A::Back&) -> std::optional<FigValue> { return connection("BACK"); },
          [&](const A::ScrollTo& a) -> std::optional<FigValue> {
            // Written as negations so that a NaN coordinate counts as an offset; an offset of (0,
            // 0) loses nothing and raises no note.
            if (a.offset && (!(a.offset->x == 0) || !(a.offset->y == 0))) note_loss(state, kFigScrollOffsetNote);
            return fig_navigation_action(state, interaction, a.dest, "SCROLL_TO");
          },
          [&](const A::OpenOverlay& a) -> std::optional<FigValue> {
            auto out = fig_navigation_action(state, interaction, a.dest, "OVERLAY");
            // The offset is written for the Manual position alone; with a named position it is
            // ignored.
            if (out && a.position == doc::OverlayPosition::Manual && a.offset)
              out->add("overlayRelativePosition", fig_vector(a.offset->x, a.offset->y));
            return out;
          },
          [&](const A::SwapOverlay& a) { return fig_navigation_action(state, interaction, a.dest, "SWAP"); },
          [&](const A::CloseOverlay&) -> std::optional<FigValue> { return connection("CLOSE"); },
          [&](const A::OpenUrl& a) -> std::optional<FigValue> {
            FigValue out = connection("URL");
            out.add("connectionURL", fig_str(a.url));
            return out;
          },
          [&](const A::ChangeTo& a) { return fig_navigation_action(state, interaction, a.dest, "SWAP_STATE"); },
          [&](const auto&) -> std::optional<FigValue> {
            // The catch-all takes the action kinds not listed above; the empty result leaves the
            // interaction's other actions in place.
            note_loss(state, kFigVariableActionNote);
            return std::nullopt;
          },
      },
      action.value);
}

std::optional<FigValue> fig_key_trigger(std::string_view key) {
  const std::string_view trimmed = base::utf8::trim_white_space(key);
  FigArray codes;
  std::string_view device = "KEYBOARD";
  // Gamepad names are tried first, against the whole trimmed text and without regard to case; the
  // button's place in the list is its code.
  for (std::size_t i = 0; i < doc::kGamepadButtonNames.size(); ++i)
    if (doc::ascii_lower(trimmed) == doc::ascii_lower(doc::kGamepadButtonNames[i])) {
      codes.push_back(FigValue::integer(static_cast<std::int64_t>(i)));
      device = "UNKNOWN_CONTROLLER";
      break;
    }
  // Still empty means that no gamepad button matched, so the text is read as a key combination.
  if (codes.empty()) {
    const doc::KeyCombo combo = doc::parse_key_trigger(key);
    std::optional<int> code;
    // Finds the code by trying the names of 0 to 255 in turn, so the lowest code wins if two share
    // a name. Codes without a name are passed over.
    for (int c = 0; c < 256 && !code; ++c)
      if (const auto name = key_name_from_code(c); name && doc::ascii_lower(*name) == doc::ascii_lower(combo.key)) code = c;
    // Returns before any modifier is pushed, and without a note: fig_prototype_interaction adds
    // it.
    if (!code) return std::nullopt;
    // Modifiers come first in a fixed order and the key itself last: shift and ctrl with a key of
    // code 65 give 16, 17, 65.
    if (combo.shift) codes.push_back(FigValue::integer(16));
    if (combo.ctrl) codes.push_back(FigValue::integer(17));
    if (combo.alt) codes.push_back(FigValue::integer(18));
    if (combo.cmd) codes.push_back(FigValue::integer(91));
    codes.push_back(FigValue::integer(*code));
  }
  FigValue out = FigValue::object();
  out.add("keyCodes", FigValue::array(std::move(codes)));
  out.add("triggerDevice", FigValue::enumeration(device));
  return out;
}

std::optional<FigValue> fig_prototype_interaction(FigExportState& state, const doc::Interaction& interaction) {
  using T = doc::Trigger;
  FigValue event = FigValue::object();
  // Used by the four mouse triggers. delay_ms is capped at 600,000 and turned into seconds, so
  // 700,000 gives 600; a delay of zero writes no timeout at all.
  const auto delayed = [&](std::string_view type) {
    event.add("interactionType", FigValue::enumeration(type));
    const double d = static_cast<double>(std::min<std::uint32_t>(interaction.delay_ms, 600'000)) / 1000.0;
    if (d > 0) event.add("transitionTimeout", FigValue::number(d));
  };
  // Each branch fills event, and the short ones yield true through the comma operator. KeyPress
  // alone can yield false, when its key has no code.
  bool keep = std::visit(
      base::Overloaded{
          [&](const T::OnClick&) { return event.add("interactionType", FigValue::enumeration("ON_CLICK")), true; },
          [&](const T::OnHover&) { return event.add("interactionType", FigValue::enumeration("ON_HOVER")), true; },
          [&](const T::OnPress&) { return event.add("interactionType", FigValue::enumeration("ON_PRESS")), true; },
          [&](const T::OnDrag&) { return event.add("interactionType", FigValue::enumeration("DRAG")), true; },
          [&](const T::MouseEnter&) { return delayed("MOUSE_IN"), true; },
          [&](const T::MouseLeave&) { return delayed("MOUSE_OUT"), true; },
          [&](const T::MouseDown&) { return delayed("MOUSE_DOWN"), true; },
          [&](const T::MouseUp&) { return delayed("MOUSE_UP"), true; },
          [&](const T::AfterDelay& t) {
            event.add("interactionType", FigValue::enumeration("AFTER_TIMEOUT"));
            // The delay is the trigger itself here, so it comes from t.ms and is written even when
            // it is zero.
            event.add("transitionTimeout", FigValue::number(static_cast<double>(t.ms) / 1000.0));
            return true;
          },
          [&](const T::KeyPress& t) {
            std::optional<FigValue> trigger = fig_key_trigger(t.key);
            if (!trigger) {
              note_loss(state, kFigKeyCodeNote);
              return false;
            }
            event.add("interactionType", FigValue::enumeration("ON_KEY_DOWN"));
            event.add("keyTrigger", std::move(*trigger));
            return true;
          },
      },
      interaction.trigger.value);
  // Leaving before the actions are converted keeps their losses from being noted for an
  // interaction that isn't written.
  if (!keep) return std::nullopt;
  FigArray actions;
  // The format keeps an interaction's animation on its actions that lead
  // to a layer; without one, the animation has no place.
  bool animation_written = false;
  for (const doc::Action& action : interaction.actions)
    if (auto written = fig_prototype_action(state, interaction, action)) {
      const FigObject& fields = *written->as_object();
      // A transitionType field marks a message from fig_navigation_action, where the animation is
      // written. The fields must be searched before the message is moved into the list below.
      animation_written = animation_written || std::any_of(fields.begin(), fields.end(), [](const FigEntry& e) {
                            return e.name == "transitionType";
                          });
      actions.push_back(std::move(*written));
    }
  // An event with no action left is dropped whole, whether the list was empty or each action was
  // lost.
  if (actions.empty()) return std::nullopt;
  // A default interaction supplies the animation to compare with, so nothing is noted when the
  // animation was left at its defaults.
  const doc::Interaction plain;
  if (!animation_written && (!(interaction.transition == plain.transition) ||
                             interaction.duration_ms != plain.duration_ms || !(interaction.easing == plain.easing)))
    note_loss(state, kFigUnplacedAnimationNote);
  FigValue out = FigValue::object();
  out.add("event", std::move(event));
  out.add("actions", FigValue::array(std::move(actions)));
  return out;
}

void fig_export_and_prototype_fields(FigExportState& state, const doc::Node& node, FigObject& fields) {
  const doc::NodeRare& rare = node.rare();
  if (!rare.exports.empty()) {
    FigArray settings;
    for (const doc::ExportSetting& s : rare.exports) {
      if (s.format == doc::ExportFormat::Webp) note_loss(state, kFigWebpNote);
      // An export setting holds a size, a suffix and a format: whatever
      // else differs from what a reader assumes is gone.
      const doc::ExportSetting assumed{.size = s.size, .suffix = s.suffix, .format = s.format};
      // Size, suffix and format were copied over, so a difference can come just from the other
      // options, which have their defaults in assumed.
      if (!(s == assumed)) note_loss(state, kFigExportOptionsNote);
      settings.push_back(export_setting(s));
    }
    fields.push_back({"exportSettings", FigValue::array(std::move(settings))});
  }
  // Interactions that can't be written are skipped, and the field is left out when none remain.
  FigArray interactions;
  for (const doc::Interaction& interaction : rare.interactions)
    if (auto written = fig_prototype_interaction(state, interaction)) interactions.push_back(std::move(*written));
  if (!interactions.empty()) fields.push_back({"prototypeInteractions", FigValue::array(std::move(interactions))});
  switch (rare.overflow) {
    case doc::Overflow::None: break;
    case doc::Overflow::Horizontal: fields.push_back({"scrollDirection", FigValue::enumeration("HORIZONTAL")}); break;
    case doc::Overflow::Vertical: fields.push_back({"scrollDirection", FigValue::enumeration("VERTICAL")}); break;
    case doc::Overflow::Both: fields.push_back({"scrollDirection", FigValue::enumeration("BOTH")}); break;
  }
  if (rare.scroll_position == doc::ScrollPosition::Fixed)
    fields.push_back({"scrollBehavior", FigValue::enumeration("FIXED_WHEN_CHILD_OF_SCROLLING_FRAME")});
  else if (rare.scroll_position == doc::ScrollPosition::Sticky)
    fields.push_back({"scrollBehavior", FigValue::enumeration("STICKY_SCROLLS")});
  if (const auto flow = state.flow_starts.find(node.id); flow != state.flow_starts.end()) {
    FigValue start = FigValue::object();
    start.add("name", fig_str(flow->second.name));
    // The flow's index is written as a position string, not as a number.
    start.add("position", FigValue::text(fig_position_string(flow->second.index)));
    fields.push_back({"prototypeStartingPoint", std::move(start)});
  }
  if (const auto overlay = state.overlay_settings.find(node.id); overlay != state.overlay_settings.end()) {
    const FigOverlaySetting& s = overlay->second;
    fields.push_back({"overlayPositionType", FigValue::enumeration(overlay_position_name(s.position))});
    fields.push_back({"overlayBackgroundInteraction",
                      FigValue::enumeration(s.close_on_outside ? "CLOSE_ON_CLICK_OUTSIDE" : "NONE")});
    FigValue appearance = FigValue::object();
    // Without a background the type is still written, as NONE, and the colour is left out.
    if (s.background) {
      appearance.add("backgroundType", FigValue::enumeration("SOLID_COLOR"));
      appearance.add("backgroundColor", fig_color(*s.background));
    } else {
      appearance.add("backgroundType", FigValue::enumeration("NONE"));
    }
    fields.push_back({"overlayBackgroundAppearance", std::move(appearance)});
  }
  // A reference for which fig_prop_ref_entry gives nothing is skipped; the map is written when at
  // least one entry is left.
  FigArray entries;
  for (const auto& [field, property] : rare.prop_refs)
    if (auto entry = fig_prop_ref_entry(state, field, property)) entries.push_back(std::move(*entry));
  if (!entries.empty()) {
    FigValue map = FigValue::object();
    map.add("entries", FigValue::array(std::move(entries)));
    fields.push_back({"parameterConsumptionMap", std::move(map)});
  }
}

}  // namespace sketvane::format
