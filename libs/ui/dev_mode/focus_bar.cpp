/*
 * Draws a floating strip over the canvas for the focused layer and turns at most one click per
 * frame into a command. dev_focus_bar refreshes the ready list, derives the counter from it, lays
 * out the widgets inside a banner callback and gets back a single action, which it runs once the
 * banner is done. The list is kept in the app's UI state between frames, keyed by tab and change
 * counter, so the document is walked again only when one of them differs.
 */
#include "ui/dev_mode/focus_bar.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "base/json/value.hpp"
#include "engine/devmode/dev_status.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/command_runner.hpp"
#include "ui/dev_mode/dev_mode_widgets_p.hpp"
#include "ui/editor_app.hpp"
#include "ui/layers/layer_search.hpp"
#include "ui/translate.hpp"
#include "ui/ui_inspect.hpp"
#include "ui/widgets/banner.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui::dev_mode {

namespace json = base::json;

namespace {

constexpr Rgba kChangedColour = hex(0xD97A06);
constexpr Rgba kReadyColour = hex(0x14AE5C);
constexpr Rgba kCompletedColour = hex(0x6E6E73);
constexpr Rgba kWhite = hex(0xFFFFFF);

}  // namespace

// The label is untranslated source text, so callers pass it through tr before showing it. The
// changed flag matters only while the status is ReadyForDev: a completed layer with the flag set
// still reads "Completed".
std::optional<StatusBadge> status_badge(const doc::Node& layer) {
  switch (layer.rare().dev_status) {
    case doc::DevStatus::None:
      return std::nullopt;
    case doc::DevStatus::ReadyForDev:
      if (layer.rare().dev_changed) return StatusBadge{"Changed", kChangedColour};
      return StatusBadge{"Ready for dev", kReadyColour};
    case doc::DevStatus::Completed:
      return StatusBadge{"Completed", kCompletedColour};
  }
  return std::nullopt;
}

// The box adds 5 points on either side of the text and 4 to the font's height. With a font size of
// 10 and `centre_y` 12 it spans 5 to 19. It paints on the draw list and leaves the layout cursor
// alone, so the caller has to reserve the space itself.
std::optional<Rect> dev_status_label(ImDrawList* painter, const doc::Node& layer, float x, float centre_y) {
  const std::optional<StatusBadge> badge = status_badge(layer);
  if (!badge) return std::nullopt;
  const std::string_view text = tr(badge->label);
  const KitFont font = semibold_font(10.0f);
  const float w = text_width(text, font);
  const float h = font.size;
  const Rect r{x, centre_y - (h + 4.0f) / 2, x + w + 10.0f, centre_y + (h + 4.0f) / 2};
  painter->AddRectFilled({r.min_x, r.min_y}, {r.max_x, r.max_y}, badge->colour, 4.0f);
  paint_text_left(painter, text, font, kWhite, r.min_x + 5.0f, (r.min_y + r.max_y) / 2, r.max_x);
  return r;
}

FocusBarAction focus_bar_action(bool previous, bool next, bool compare, bool exit) {
  if (exit) return FocusBarAction::Exit;
  if (next) return FocusBarAction::Next;
  if (previous) return FocusBarAction::Previous;
  if (compare) return FocusBarAction::Compare;
  return FocusBarAction::None;
}

// The position is the one-based index in the list: 6 in {5, 6, 7} is at offset 1 and gives "2 of
// 3". A listed layer needs a second entry before there is a counter, while for a layer outside the
// list one entry is enough, giving "1 ready".
std::optional<std::string> focus_bar_counter(doc::NodeId focused, const std::vector<doc::NodeId>& ready) {
  const auto at = std::find(ready.begin(), ready.end(), focused);
  if (at != ready.end()) {
    if (ready.size() < 2) return std::nullopt;
    return tr_fill("{n} of {total}", {{"n", std::to_string(at - ready.begin() + 1)},
                                      {"total", std::to_string(ready.size())}});
  }
  if (ready.empty()) return std::nullopt;
  return tr_plural("{n} ready", "{n} ready", static_cast<std::int64_t>(ready.size()));
}

// Without an active tab the cache stays as it was. Otherwise the list is rebuilt in the order the
// engine returns, which is the order the counter numbers layers in.
void refresh_focus_ready_list(EditorApp& app) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return;
  ReadyListCache& cache = app.ui.dev_mode.focus_ready;
  // `valid` keeps a cache that was never filled from passing as current because its starting key
  // happens to match. The tab id is compared too, since two tabs can have equal change counters.
  if (cache.valid && cache.tab_id == tab->id && cache.change_counter == tab->change_counter) return;
  cache.ids.clear();
  for (const engine::DevStatusItem& item :
       engine::nodes_by_dev_status(*tab->document, engine::DevStatusFilter::ReadyForDev)) {
    cache.ids.push_back(item.id);
  }
  cache.tab_id = tab->id;
  cache.change_counter = tab->change_counter;
  cache.valid = true;
  // Counts the walks, which lets a test tell a reused list from a rebuilt one.
  ++cache.builds;
}

void dev_focus_bar(EditorApp& app, const Rect& canvas_rect) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab || tab->preview.version_preview) return;
  const std::optional<std::uint64_t> focus = visible_dev_focus(app);
  if (!focus) return;
  // `layer` points into this document, so the handle is held in a local for as long as the pointer
  // is used.
  const engine::DocHandle document = tab->document;
  const doc::Node* layer = document->node(*focus);
  if (!layer) return;
  refresh_focus_ready_list(app);
  const std::vector<doc::NodeId> ready = app.ui.dev_mode.focus_ready.ids;
  const std::optional<std::string> counter = focus_bar_counter(*focus, ready);
  const UiTokens tokens = ui_tokens(memory());
  // These are the same two conditions under which status_badge says "Changed", so the compare
  // button and that badge appear together.
  const bool changed = layer->rare().dev_status == doc::DevStatus::ReadyForDev && layer->rare().dev_changed;
  // The callback only draws and collects clicks; its result comes back through banner_area.
  // Running the command afterwards means that the document cannot change halfway through drawing.
  const FocusBarAction action = banner_area("dev_focus_bar", canvas_rect, [&] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    paint_icon(dl, {at.x, at.y + 5.0f, at.x + 14.0f, at.y + 19.0f}, layer_kind_icon(*document, *focus),
               token_colour(tokens, 9), pixels_per_point());
    // The icon is painted without taking layout space. This reserves its 14 points and a gap of 6,
    // in a row 24 high.
    ImGui::Dummy({20.0f, 24.0f});
    ImGui::SameLine(0, 0);
    const KitFont name_font = semibold_font(11.0f);
    banner_text(fit_label(layer->name, 260.0f, name_font), 11.0f, token_colour(tokens, 5), true);
    const ImVec2 badge_at = ImGui::GetCursorScreenPos();
    if (const std::optional<Rect> badge = dev_status_label(dl, *layer, badge_at.x, badge_at.y + 12.0f)) {
      // Reserves the painted badge's width, rounded to 1/32 of a point: 61.30 becomes 1962 / 32 =
      // 61.3125. A layer without a status skips the block and leaves no gap.
      ImGui::Dummy({std::round((badge->max_x - badge->min_x) * 32.0f) / 32.0f, 24.0f});
      A11yNode node;
      node.id = widget_id("dev_focus_badge");
      node.role = A11yRole::Status;
      node.bounds = *badge;
      // The badge can be dereferenced here because dev_status_label returns a rectangle only when
      // status_badge has a value.
      node.label = std::string(tr(status_badge(*layer)->label));
      a11y_publish(memory(), std::move(node));
      ImGui::SameLine();
    }
    // These start false because their buttons are drawn only under a condition; the exit button is
    // drawn whenever the bar is.
    bool compare = false, previous = false, next = false;
    if (changed) {
      compare = button(tr("Compare changes"), true).clicked;
      ImGui::SameLine();
    }
    if (counter) {
      ImGui::SameLine(0, 8.0f + 4.0f);
      previous = small_icon_button(Icon::ChevronLeft, tr("Previous ready for dev"));
      ImGui::SameLine();
      const ImVec2 counter_at = ImGui::GetCursorScreenPos();
      banner_text(*counter, 11.0f, token_colour(tokens, 6), false);
      A11yNode node;
      node.id = widget_id("dev_focus_counter");
      node.role = A11yRole::Status;
      node.bounds = {counter_at.x, counter_at.y, counter_at.x + text_width(*counter, ui_font(11.0f)),
                     counter_at.y + 24.0f};
      node.label = *counter;
      a11y_publish(memory(), std::move(node));
      next = small_icon_button(Icon::ChevronRight, tr("Next ready for dev"));
      ImGui::SameLine();
    }
    const bool exit = small_icon_button(Icon::Close, tr("Exit focus view (Esc)"));
    return focus_bar_action(previous, next, compare, exit);
  });
  // Steps send a direction and no target id, so choosing the neighbour is left to the command.
  // Command results are dropped here.
  switch (action) {
    case FocusBarAction::None:
      return;
    case FocusBarAction::Previous:
      (void)run_command(app, "dev.focus", json::Value(json::Object{{"direction", json::Value("previous")}}));
      return;
    case FocusBarAction::Next:
      (void)run_command(app, "dev.focus", json::Value(json::Object{{"direction", json::Value("next")}}));
      return;
    case FocusBarAction::Compare:
      (void)run_command(app, "dev.compare",
                        json::Value(json::Object{{"id", json::Value(*focus)}, {"show", json::Value(true)}}));
      return;
    case FocusBarAction::Exit:
      (void)run_command(app, "dev.unfocus", json::Value(json::Object{}));
      return;
  }
}

}  // namespace sketvane::ui::dev_mode
