/*
 * Draws the window that compares a layer with its earlier snapshot and carries out what the user
 * picks in it. Each frame moves the stored state out of the app, brings its cache up to date,
 * draws the mode bar, the pictures, the change list and the footer, and puts the state back unless
 * the window is to close. A new document version rebuilds the change list at once and asks the
 * worker for pictures; later frames poll for the reply. The widgets only record an action, which
 * is run after the ImGui window has ended.
 */
#include "ui/dev_mode/compare_window.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "base/json/value.hpp"
#include "doc/tree/geometry.hpp"
#include "engine/devmode/dev_compare.hpp"
#include "ui/a11y/focus_imgui.hpp"
#include "ui/assets_panel/asset_thumbnails.hpp"
#include "ui/command_runner.hpp"
#include "ui/dev_mode/compare_list.hpp"
#include "ui/dev_mode/compare_pictures.hpp"
#include "ui/dev_mode/dev_mode_widgets_p.hpp"
#include "ui/dev_mode/playground.hpp"
#include "ui/editor_app.hpp"
#include "ui/export_panel/layer_thumbnail.hpp"
#include "ui/layout_panel/compare_view.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/change_rows.hpp"
#include "ui/widgets/escape_levels.hpp"

namespace sketvane::ui::dev_mode {

namespace json = base::json;

namespace {

constexpr Rgba kChangedMarker = hex(0xD97A06);

// Turns a rendered picture into a texture with its bounds. The texture sits in a shared pointer,
// so caches that carry the same image over share it, and it lives until the last of them goes. The
// markers are moved out of the picture, which must not be used for them again.
CompareImage uploaded(EditorApp& app, ComparePicture& picture) {
  CompareImage image;
  auto texture = std::make_shared<DevTexture>();
  texture->id = dev_textures(app).create(picture.image);
  texture->owner = app.ui.dev_mode.textures;
  texture->width = picture.image.width;
  texture->height = picture.image.height;
  image.texture = std::move(texture);
  image.min_x = picture.min_x;
  image.min_y = picture.min_y;
  image.max_x = picture.max_x;
  image.max_y = picture.max_y;
  image.markers = std::move(picture.markers);
  return image;
}

ComparePictureWorker& compare_worker(EditorApp& app) {
  // Made on first use and kept with the app's dev mode state, not with the window, so closing the
  // window does not have to join a render that is still running.
  std::shared_ptr<ComparePictureWorker>& worker = app.ui.dev_mode.compare_worker;
  if (!worker) worker = std::make_shared<ComparePictureWorker>(app.host.wake);
  return *worker;
}

// The cache with the pictures of a reply in place of those it showed.
std::shared_ptr<const CompareCache> with_pictures(EditorApp& app, const CompareCache& cache,
                                                  ComparePicturesDone done) {
  // A new cache is built because the stored one is const and may be held by the frame being drawn.
  // A side missing from the reply stays empty here; the old picture is not kept for it.
  auto out = std::make_shared<CompareCache>();
  out->document = cache.document;
  out->compare = cache.compare;
  if (done.before) out->before = uploaded(app, *done.before);
  if (done.now) out->now = uploaded(app, *done.now);
  return out;
}

// Rebuilds the cache for another document version, or takes the pictures
// that arrived for the current one.
void refresh_cache(EditorApp& app, CompareState& state, const engine::DocHandle& document) {
  if (!state.cache || !state.cache->document.same_record(document)) {
    auto cache = std::make_shared<CompareCache>();
    cache->document = document;
    // The list is worked out right here, so it is current in this frame even when the pictures
    // come later.
    cache->compare = engine::dev_compare(*document, state.layer);
    ++state.builds;
    ComparePictureWorker& worker = compare_worker(app);
    // The generation passed in is a placeholder; the worker assigns the real one and returns it.
    state.waiting = worker.request({.generation = 0,
                                    .document = document.shared(),
                                    .layer = state.layer,
                                    .compare = cache->compare});
    // A reply within the frame budget goes straight into the cache, so a quick render never shows
    // the outdated pair.
    if (std::optional<ComparePicturesDone> done = worker.take(state.waiting, app.ui.dev_mode.compare_frame_budget)) {
      state.waiting = 0;
      state.cache = with_pictures(app, *cache, std::move(*done));
      return;
    }
    // Until the new pair is there, the previous one stays.
    if (state.cache) {
      // These copies share the textures of the old cache, which keeps them alive once that cache
      // is replaced below.
      cache->before = state.cache->before;
      cache->now = state.cache->now;
    }
    state.cache = std::move(cache);
    return;
  }
  // Zero means no reply is outstanding. Real generations start at 1, so the two can't be mixed up.
  if (state.waiting == 0) return;
  std::optional<ComparePicturesDone> done =
      compare_worker(app).take(state.waiting, std::chrono::milliseconds(0));
  if (!done) return;
  // Cleared even when the reply has no pictures, so a failed render ends the polling and is not
  // asked for again until the document changes.
  state.waiting = 0;
  state.cache = with_pictures(app, *state.cache, std::move(*done));
}

Rgba marker_colour(const UiTokens& tokens, engine::ChangeKind kind) {
  switch (kind) {
    case engine::ChangeKind::Added:
      return token_colour(tokens, 22);
    case engine::ChangeKind::Removed:
      return token_colour(tokens, 21);
    case engine::ChangeKind::Changed:
      return kChangedMarker;
  }
  // Reached only by a value outside the three kinds.
  return kChangedMarker;
}

// The channels of the colour, alpha included, × 0.18.
Rgba faded(Rgba colour) {
  Rgba out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // The four bytes are treated alike, so their order in the colour does not matter. A byte of
    // 255 gives 45.9 and becomes 46; one of 100 becomes 18.
    const float c = static_cast<float>((colour >> shift) & 0xFF) * 0.18f;
    out |= static_cast<Rgba>(std::clamp(std::lround(c), 0L, 255L)) << shift;
  }
  return out;
}

// Draws the marker frames over a picture that has already been painted. Document coordinates are
// taken relative to the picture's own minimum, scaled and moved to where the picture was fitted,
// then widened by one pixel. With an origin of 100, a scale of 0.5 and a picture starting at 0, a
// layer from 20 to 60 spans 109 to 131.
void paint_markers(const CompareImage& image, const CompareFit& fit, std::optional<doc::NodeId> hovered,
                   const UiTokens& tokens) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  for (const CompareMarker& m : image.markers) {
    const float x0 = fit.origin.x + static_cast<float>(m.min_x - image.min_x) * fit.scale - 1.0f;
    const float y0 = fit.origin.y + static_cast<float>(m.min_y - image.min_y) * fit.scale - 1.0f;
    const float x1 = fit.origin.x + static_cast<float>(m.max_x - image.min_x) * fit.scale + 1.0f;
    const float y1 = fit.origin.y + static_cast<float>(m.max_y - image.min_y) * fit.scale + 1.0f;
    const Rgba colour = marker_colour(tokens, m.kind);
    // An empty optional equals no id, so nothing is highlighted while no row is hovered.
    const bool hot = hovered == m.id;
    if (hot) dl->AddRectFilled({x0, y0}, {x1, y1}, faded(colour));
    const float w = hot ? 2.0f : 1.0f;
    // The frame grows outwards by half its stroke: 109 to 131 becomes 108.5 to 131.5 at width 1
    // and 108 to 132 at width 2.
    dl->AddRect({x0 - w / 2, y0 - w / 2}, {x1 + w / 2, y1 + w / 2}, colour, 0.0f, 0, w);
  }
}

CompareSide side_of(const CompareImage& image, std::string_view caption) {
  return {.texture = image.texture ? image.texture->id : 0,
          .min_x = image.min_x,
          .min_y = image.min_y,
          .max_x = image.max_x,
          .max_y = image.max_y,
          .caption = std::string(caption)};
}

// Fills the area between the mode bar and the footer, pictures or message on the left and the
// change list on the right. When there is a snapshot but one of the pictures is absent, as before
// the first reply, the left side stays empty and the list is still usable.
void body(CompareState& state, const CompareCache& cache, const Rect& area, CompareAction& action) {
  const UiTokens tokens = ui_tokens(memory());
  // The 331 pixels are the list's 330 and one for the dividing line; a window 1120 wide leaves 789
  // for the pictures.
  const Rect left{area.min_x, area.min_y, area.max_x - 331.0f, area.max_y};
  if (!cache.compare.snapshot) {
    const std::string_view message =
        tr(cache.compare.changed
               ? "What this changed from isn't known: it changed before tallowbay UI kept a copy of ready-for-dev "
                 "frames. Resolve the change (or mark it ready again) to compare from now on."
               : "Nothing changed since this was marked ready for dev.");
    message_panel(left, message);
    A11yNode node;
    node.id = widget_id("compare_message");
    node.role = A11yRole::Status;
    node.bounds = left;
    node.label = std::string(message);
    a11y_publish(memory(), std::move(node));
  } else if (cache.before && cache.now) {
    const CompareSide before = side_of(*cache.before, tr("Before")), now = side_of(*cache.now, tr("Now"));
    const bool overlaid = state.mode == 1;
    compare_view({.background = tokens.bg_sunken, .caption = tokens.text_secondary}, left, before, now, overlaid,
                 state.split);
    // Worked out from the same rectangle, sizes and mode as the view, so that the markers land on
    // the pictures it drew.
    const CompareLayout layout =
        compare_layout(left, compare_side_size(before), compare_side_size(now), overlaid, state.split);
    paint_markers(*cache.before, layout.first, state.hovered, tokens);
    paint_markers(*cache.now, layout.second, state.hovered, tokens);
    // The pictures as one node, so that a test or an assistive tool finds
    // the overlay's divider where the pointer drags it.
    A11yNode node;
    node.id = widget_id("compare_pictures");
    node.role = A11yRole::Canvas;
    const CompareFit& fit = layout.first;
    // Overlaid, the node covers just the fitted first picture, so a position along it matches one
    // along the picture; side by side it covers the whole left part.
    node.bounds = overlaid ? Rect{fit.origin.x, fit.origin.y, fit.origin.x + fit.size.x, fit.origin.y + fit.size.y}
                           : left;
    node.label = std::string(tr("Before and now"));
    a11y_publish(memory(), std::move(node));
  }
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddLine({left.max_x + 0.5f, area.min_y}, {left.max_x + 0.5f, area.max_y}, token_colour(tokens, 3));
  ImGui::SetCursorScreenPos({left.max_x + 1.0f, area.min_y});
  ImGui::BeginChild("compare_list_column", {330.0f, area.max_y - area.min_y}, false);
  // The list is drawn after the markers, so a hovered row lights up its marker in the next frame.
  state.hovered = compare_change_list(cache.compare, action);
  ImGui::EndChild();
}

void footer(const CompareCache& cache, const Rect& row, CompareAction& action) {
  const UiTokens tokens = ui_tokens(memory());
  ImGui::GetWindowDrawList()->AddLine({row.min_x, row.min_y + 0.5f}, {row.max_x, row.min_y + 0.5f},
                                      token_colour(tokens, 3));
  const float cy = (row.min_y + 1.0f + row.max_y) / 2;
  float right = row.max_x - 16.0f;
  // Buttons are placed from the right edge inwards, each call moving the edge for the next. With a
  // right edge of 1104 and a text 80 wide, the button takes 104 and starts at 1000, and the next
  // one ends at 992.
  const auto place = [&](std::string_view text) {
    const float w = std::ceil(text_width(text, ui_font(11.0f))) + 24.0f;
    ImGui::SetCursorScreenPos({right - w, cy - 12.0f});
    right -= w + 8.0f;
  };
  const std::string_view resolve_text = tr("Resolve change");
  place(resolve_text);
  const ItemResponse resolve = button(resolve_text, true, cache.compare.changed);
  if (resolve.hovered) show_tooltip(tr("Back to Ready for dev: the next change compares with how it is now"));
  if (resolve.clicked && cache.compare.changed) action = {CompareAction::Kind::Resolve, 0};
  const std::string_view close_text = tr("Close");
  place(close_text);
  if (button(close_text, false).clicked) action = {CompareAction::Kind::Close, 0};
}

}  // namespace

// The lower bound wins, so on a very small screen the window is larger than the screen: 100 by 100
// still gives 560 by 320. A screen of 800 by 600 gives 736 by 504.
Point compare_window_size(float screen_width, float screen_height) {
  const auto clamp = [](float v, float lo, float hi) { return std::max(std::min(v, hi), lo); };
  return {clamp(screen_width - 64.0f, 560.0f, 1120.0f), clamp(screen_height - 96.0f, 320.0f, 700.0f)};
}

bool close_compare_on_escape(EditorApp& app) {
  // The key is asked for only while a state is stored, so Escape is left alone when the window is
  // closed.
  if (!app.ui.dev_compare || !escape_closes(widget_id("dev_compare"), WhileTyping::Closes)) return false;
  app.ui.dev_compare.reset();
  return true;
}

void compare_changes_window(EditorApp& app) {
  if (!app.ui.dev_compare) return;
  // The state is held locally while the window draws. Returning early below therefore closes the
  // window, which is what happens when no tab is active or the layer no longer exists.
  CompareState state = std::move(*app.ui.dev_compare);
  app.ui.dev_compare.reset();
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab || !tab->document->node(state.layer)) return;
  const engine::DocHandle document = tab->document;
  refresh_cache(app, state, document);
  const std::shared_ptr<const CompareCache> cache = state.cache;
  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  const Point size = compare_window_size(screen.x, screen.y);
  ImGui::SetNextWindowPos({screen.x / 2, screen.y / 2}, ImGuiCond_Always, {0.5f, 0.5f});
  ImGui::SetNextWindowSize({size.x, size.y}, ImGuiCond_Always);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0.0f, 0.0f});
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0.0f, 0.0f});
  bool open = true;
  CompareAction action;
  // ImGui takes the window's id from the part after the three hashes, so a translated title still
  // means the same window.
  const std::string title = std::string(tr("Compare changes")) + "###dev_compare_window";
  if (ImGui::Begin(title.c_str(), nullptr,
                   ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar)) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    bool overlay = state.mode == 1;
    compare_mode_bar(tr("Compare changes"), cache->compare.name, overlay, open);
    state.mode = overlay ? 1 : 0;
    const float top = at.y + kCompareBarHeight;
    // Bar and footer together are given 98 pixels, 49 of them for the footer; a window 700 high
    // leaves 602 for the body.
    const Rect area{at.x, top, at.x + size.x, top + std::max(size.y - 98.0f, 0.0f)};
    body(state, *cache, area, action);
    ImGui::SetCursorScreenPos({at.x, area.max_y});
    ImGui::Dummy({size.x, 0.0f});
    footer(*cache, Rect{at.x, area.max_y, at.x + size.x, area.max_y + 49.0f}, action);
  }
  // ImGui wants End for each Begin, even when Begin returned false, so it stands outside the
  // condition.
  ImGui::End();
  ImGui::PopStyleVar(2);
  // Closing from the mode bar replaces an action recorded in the same frame.
  if (!open) action = {CompareAction::Kind::Close, 0};
  bool keep = true;
  switch (action.kind) {
    case CompareAction::Kind::None:
      break;
    case CompareAction::Kind::Select:
      (void)run_command(app, "select.set", json::Value(json::Object{{"ids", json::Value(json::Array{json::Value(action.id)})}}));
      break;
    case CompareAction::Kind::Resolve:
      // The window closes only when the command succeeded; after a failure it stays open with the
      // change still listed.
      if (run_command(app, "dev.resolveChange",
                      json::Value(json::Object{{"ids", json::Value(json::Array{json::Value(state.layer)})}}))) {
        app.set_toast(tr("Change resolved"));
        keep = false;
      }
      break;
    case CompareAction::Kind::Close:
      keep = false;
      break;
  }
  // A command run above may have stored a state of its own: the window's
  // own goes back in its place.
  if (keep) app.ui.dev_compare = std::move(state);
}

}  // namespace sketvane::ui::dev_mode
