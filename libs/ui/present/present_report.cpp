/*
 * Turns the player's state into the JSON object that control clients read. What depends on the
 * document is worked out first: the current frame's node, its device preset, the chosen colour,
 * the hotspots and the scroll values. The keys then go in one by one, in alphabetical order.
 * Without a shown document, the keys that need one are null or, for landscape, false, while the
 * rest still come from the state. The helpers at the top fix how numbers, pairs and lists of frame
 * ids look.
 */
#include "ui/present/present_report.hpp"

#include <array>
#include <cmath>

#include "doc/prototype/device_preset.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// A value that is not finite becomes null, since JSON has no infinity or NaN; its neighbours in an
// array are not affected.
json::Value number(double v) { return json::Value::f64_or_null(v); }

json::Value pair(double x, double y) { return json::Value(json::Array{number(x), number(y)}); }
json::Value pair(ScrollPair p) { return pair(p.x, p.y); }

// `frame_of` picks the value to report from an entry. The list's order is kept, so in the overlays
// the last id is the topmost one.
json::Value ids(const auto& list, auto frame_of) {
  json::Array out;
  out.reserve(list.size());
  for (const auto& e : list) out.emplace_back(frame_of(e));
  return json::Value(std::move(out));
}

json::Value optional_id(const std::optional<NodeId>& id) { return id ? json::Value(*id) : json::Value(); }

}  // namespace

// The position in this table is the stored mode, so the order has to match the table in
// present_scale_from_name. A mode past the end, such as 7, reads as "fit".
std::string_view zoom_mode_name(std::uint8_t mode) {
  static constexpr std::array<std::string_view, 4> kNames = {"fit", "fitWidth", "fill", "actual"};
  return kNames[mode < kNames.size() ? mode : 0];
}

json::Value present_state_json(const PresentState& state) {
  const doc::Document* shown = state.shown_document.get();
  const doc::Node* frame = shown ? shown->node(state.current_frame) : nullptr;
  std::optional<doc::PrototypeSettings> settings;
  std::optional<doc::DevicePreset> preset;
  if (shown) {
    // Settings exist whenever a document is shown, and a preset only together with them. That is
    // why the colour loop may read `settings` after testing the preset alone.
    settings = page_prototype_settings(*shown, state.current_frame);
    preset = doc::device_preset(*settings);
  }
  json::Value device_color;
  if (preset && !preset->colors.empty()) {
    // The preset's first colour stands in when no name matches exactly: "teal" on a device that
    // has "Teal" reports the first one, "Black".
    const doc::DeviceColor* chosen = &preset->colors.front();
    for (const doc::DeviceColor& c : preset->colors) {
      if (c.name == settings->color) {
        chosen = &c;
        break;
      }
    }
    device_color = json::Value(chosen->name);
  }
  json::Array hotspots;
  // The rectangle is written as two corners, minimum then maximum, not as a position and a size.
  for (const Hotspot& h : state.hotspots) {
    hotspots.emplace_back(json::Object{
        {"id", json::Value(h.layer)},
        {"rect", json::Value(json::Array{number(h.rect.min_x), number(h.rect.min_y), number(h.rect.max_x),
                                         number(h.rect.max_y)})}});
  }
  const auto scroll = state.scroll_offsets.find(state.current_frame);
  const auto viewport = shown ? frame_viewport_size(*shown, state.current_frame) : std::nullopt;
  // Until the user pans, the view sits at the middle of the horizontal range and at the top: a
  // range of 300 by 80 gives 150, 0. scroll_offset_of uses the same default.
  const ScrollPair pan = state.pan ? *state.pan : ScrollPair{state.pan_range.x * 0.5, 0.0};
  json::Object out;
  out.insert("comments", json::Value(state.show_comments));
  out.insert("current", json::Value(state.current_frame));
  out.insert("device", preset ? json::Value(preset->name) : json::Value());
  out.insert("deviceColor", std::move(device_color));
  out.insert("deviceFrame", json::Value(state.device_frame));
  out.insert("flinging", json::Value(state.fling.has_value()));
  out.insert("frameSize", frame ? pair(frame->width, frame->height) : json::Value());
  out.insert("gamepad", json::Value(state.uses_gamepad));
  out.insert("history", ids(state.history, [](const HistoryEntry& e) { return json::Value(e.frame); }));
  // The flash ends by comparison with the state's own clock, so the answer belongs to the last
  // frame, not to the moment of the request.
  out.insert("hotspotFlash", json::Value(state.hint_flash_until > state.clock));
  out.insert("hotspotHints", json::Value(state.hotspot_hints));
  out.insert("hotspots", json::Value(std::move(hotspots)));
  out.insert("inspect", json::Value(state.inspect));
  out.insert("inspected", optional_id(state.inspected));
  out.insert("landscape", json::Value(settings && settings_landscape(*settings)));
  out.insert("name", frame ? json::Value(frame->name) : json::Value());
  out.insert("overlays", ids(state.overlays, [](const OverlayEntry& e) { return json::Value(e.frame); }));
  out.insert("pan", pair(pan));
  out.insert("panRange", pair(state.pan_range));
  out.insert("responsive", state.responsive_size ? pair(*state.responsive_size) : json::Value());
  out.insert("scale", json::Value(zoom_mode_name(state.zoom_mode)));
  // A frame that was never scrolled has no entry and counts as being at 0, 0.
  out.insert("scroll", scroll == state.scroll_offsets.end() ? pair(0.0, 0.0) : pair(scroll->second));
  out.insert("scrollRange", shown ? pair(scroll_range(*shown, state.current_frame, viewport)) : json::Value());
  out.insert("start", json::Value(state.start_frame));
  out.insert("viewport", viewport ? pair(*viewport) : json::Value());
  out.insert("waiting", json::Value(state.timers.size()));
  out.insert("zoom", number(state.zoom));
  return json::Value(std::move(out));
}

}  // namespace sketvane::ui
