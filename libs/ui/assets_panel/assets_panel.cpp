/*
 * Draws the Assets view once per frame and afterwards carries out what the pointer asked for.
 * assets_panel checks on the libraries, draws the search box, takes a listing that is kept between
 * frames and hands it to the tile code, which fills in the wanted thumbnails and at most one
 * pending action. Only then does it update the thumbnails, run the action and advance a drag. What
 * must outlast a frame (filter text, listing, collapsed set, drag, timers) lives in the widget
 * memory under string ids, so code that shares a value must use the same id. Placing, swapping and
 * styling go through named commands, with separate ones for library assets.
 */
#include "ui/assets_panel/assets_panel.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "base/utf8.hpp"
#include "doc/tree/tree.hpp"
#include "engine/canvas/layout_queries.hpp"
#include "engine/components/instance_swap.hpp"
#include "engine/core/library_fetch.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/a11y/focus_imgui.hpp"
#include "ui/assets_panel/asset_listing.hpp"
#include "ui/assets_panel/asset_thumbnails.hpp"
#include "ui/assets_panel/asset_tiles.hpp"
#include "ui/assets_panel/library_loader.hpp"
#include "ui/assets_panel/publish_form.hpp"
#include "ui/command_runner.hpp"
#include "ui/editor_app.hpp"
#include "ui/i18n/bidi_text.hpp"
#include "ui/icons.hpp"
#include "ui/layers/layers_draw_p.hpp"
#include "ui/text_faces.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"

namespace sketvane::ui {

namespace json = base::json;
using namespace layers_draw;

namespace {

using ListingPtr = std::shared_ptr<const AssetListing>;
using CachePtr = std::shared_ptr<ThumbnailCache>;

// The window's thumbnail cache and its render thread, made on first use.
ThumbnailCache& thumbnail_cache(EditorApp& app, WidgetMemory& memory) {
  // The widget memory holds a shared pointer to the cache, so the returned reference outlives the
  // local pointer and stays good for as long as the memory keeps that entry.
  const WidgetId id = widget_id("asset_thumbs");
  CachePtr cache = memory.get<CachePtr>(id).value_or(nullptr);
  if (!cache) {
    cache = std::make_shared<ThumbnailCache>();
    cache->worker = std::make_shared<ThumbnailWorker>(component_thumbnail, app.host.wake);
    cache->textures = gl_thumbnail_textures();
    memory.store(id, cache);
  }
  return *cache;
}

// The returned function refers to the cache and looks the key up when it is called, so it must not
// outlive the cache. An entry that has no texture yet answers the same as an unknown key, and the
// caller then draws something else, as drag_step does with its icon.
TileImages tile_images(const ThumbnailCache& cache) {
  return [&cache](const WantedThumbnail& key) -> std::optional<TileImage> {
    const auto it = cache.entries.find(key);
    if (it == cache.entries.end() || !it->second.texture) return std::nullopt;
    return TileImage{*it->second.texture, it->second.width, it->second.height};
  };
}

// Only the horizontal scale is read. A scale of 0, as before a backend has set one, counts as 1,
// so callers get a positive number.
float pixels_per_point() {
  const ImGuiIO& io = ImGui::GetIO();
  return io.DisplayFramebufferScale.x > 0 ? io.DisplayFramebufferScale.x : 1.0f;
}

json::Value coordinate(double v) { return json::Value::f64_or_null(v); }

// Anything but an unsigned integer under the key counts as 0: a result that is no object, a
// missing key, or a text such as "many". The toast can therefore be written from an incomplete
// result.
std::uint64_t count_of(const json::Value& result, std::string_view key) {
  const json::Value* v = result.is_object() ? result.find(key) : nullptr;
  return v && v->kind() == json::Kind::U64 ? v->as_u64() : 0;
}

// The team-library commands come with the libraries' own part of the
// engine; until this build has one, the control that would run it says so
// instead of failing as an unknown command.
std::optional<json::Value> run_library_command(EditorApp& app, std::string_view command, json::Value args) {
  return run_command_if_built(app, command, args);
}

// Only ItemAdd is called, not ItemSize, so the button takes no room in the layout and may sit at a
// fixed place. When ItemAdd reports the item as clipped, the response stays neither hovered nor
// clicked.
bool icon_button(ImGuiID id, const Rect& r, Icon icon, float icon_inset, std::string_view tip, const UiTokens& t) {
  const ImRect bb(r.min_x, r.min_y, r.max_x, r.max_y);
  ItemResponse response;
  response.id = id;
  response.rect = r;
  bool held = false;
  if (ImGui::ItemAdd(bb, id)) {
    note_focusable_item();
    response.clicked = ImGui::ButtonBehavior(bb, id, &response.hovered, &held);
  }
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The hover colour goes down before the icon; in the other order it would cover it.
  if (response.hovered) fill(dl, r, t.bg_hover, 5.0f);
  paint_icon(dl, inset(r, icon_inset), icon, t.icon, pixels_per_point());
  hover_text_with_shortcut(widget_memory(ImGui::GetCurrentContext()), response, tip);
  return response.clicked;
}

// Every 2 seconds the library files are looked at again on the loader's
// thread (read only when they changed); team libraries are asked for every
// 30 seconds, and at once when one was never fetched.
void refresh_libraries(EditorApp& app, WidgetMemory& memory, double now) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab || tab->document->libraries->enabled.empty()) return;
  const engine::DocHandle document = tab->document;
  const WidgetId loader_id = widget_id("asset_library_loader");
  std::shared_ptr<LibraryLoader> loader = memory.get<std::shared_ptr<LibraryLoader>>(loader_id).value_or(nullptr);
  // One loader is kept in the widget memory for later frames, since a check started now may have
  // its result only in a later one. What has arrived is put into the cache before the lookups
  // below, so they work with the newest entries.
  if (!loader) {
    loader = std::make_shared<LibraryLoader>(app.engine.services().library, app.host.wake);
    memory.store(loader_id, loader);
  }
  (void)loader->deliver(app.engine.library_cache);
  // This time holds back only the checks, not the delivery above. With the last round at 10.0, the
  // next starts in the first frame at 12.0 or later; with no time stored yet, it starts at once.
  const WidgetId files_checked = widget_id("asset_libraries_checked");
  const std::optional<double> files = memory.get<double>(files_checked);
  if (!files || now - *files >= 2.0) {
    for (const doc::LibraryLink& link : document->libraries->enabled) {
      if (engine::is_server_link(link.path)) continue;
      // The loader gets its own copy of the cache entry rather than a reference into the map,
      // which this thread goes on changing. A file that has no entry yet is passed as nullopt.
      const auto it = app.engine.library_cache.find(link.path);
      loader->check(link.path, it == app.engine.library_cache.end()
                                   ? std::nullopt
                                   : std::optional<engine::LibraryCacheEntry>(it->second));
    }
    memory.store(files_checked, now);
  }
  // A document with file libraries only leaves `server` false and never asks for team libraries.
  // Only the presence of a cache entry counts here, so an entry that holds a failed read is not
  // "unfetched" and waits for the 30 seconds.
  bool server = false, unfetched = false;
  for (const doc::LibraryLink& link : document->libraries->enabled) {
    if (!engine::is_server_link(link.path)) continue;
    server = true;
    unfetched = unfetched || !app.engine.library_cache.contains(link.path);
  }
  const WidgetId server_checked = widget_id("asset_server_libraries_checked");
  const std::optional<double> asked = memory.get<double>(server_checked);
  if (server && (unfetched || !asked || now - *asked >= 30.0)) {
    engine::refresh_team_libraries(app.engine);
    // One time serves all team libraries together, because the request above covers them in a
    // single call.
    memory.store(server_checked, now);
  }
}

// The search box and the libraries button; the filter as typed.
void top_bar(EditorApp& app, const Rect& bar, const UiTokens& t) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // For a bar from 0 to 240 and 40 high, the box runs from x = 12 to 196 and y = 8 to 36, with its
  // middle at 22. The 44 points kept free on the right hold the libraries button, placed around x
  // = 214.
  const Rect box{bar.min_x + 12.0f, bar.min_y + 8.0f, bar.max_x - 44.0f, bar.max_y - 4.0f};
  fill(dl, box, t.bg_field, 5.0f);
  const float mid = (box.min_y + box.max_y) / 2;
  paint_icon(dl, square(box.min_x + 12.0f, mid, 12.0f), Icon::Search, t.icon_secondary, pixels_per_point());
  const Rect field{box.min_x + 24.0f, mid - 7.0f, box.max_x - 6.0f, mid + 7.0f};
  std::string text = memory.get<std::string>(widget_id("asset_filter")).value_or(std::string());
  // The cursor starts 2 above the field because the frame padding pushed below adds 2 above the
  // text; together they put the text at the top of `field`.
  ImGui::SetCursorScreenPos(ImVec2(field.min_x, field.min_y - 2.0f));
  BidiFieldResponse response;
  {
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0.0f, 2.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    // The three frame colours are fully transparent so that the rounded box painted above shows
    // through the edit field. With the text colour that makes four colours and two style
    // variables, and the pops below must match these counts.
    ImGui::PushStyleColor(ImGuiCol_FrameBg, 0u);
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, 0u);
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, 0u);
    ImGui::PushStyleColor(ImGuiCol_Text, t.text);
    response = bidi_text_edit("##asset_filter_field", text, LabelFont{11.0f, true}, field.max_x - field.min_x);
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar(2);
  }
  A11yNode node;
  // This reads the id of the item submitted last, so it has to stay right after the edit field,
  // before another item is added.
  node.id = ImGui::GetItemID();
  node.role = A11yRole::Button;
  node.bounds = field;
  node.label = std::string(tr("Search assets"));
  node.value = text;
  a11y_publish(memory, std::move(node));
  if (text.empty() && !response.has_focus) text_at(dl, field.min_x, mid, tr("Search assets"), 11.0f, t.text_tertiary, nullptr);
  if (response.has_focus) outline(dl, box, t.focus, 5.0f);
  // Losing the focus is tested as well, since Escape can take the focus off the field in the very
  // frame it is pressed. The field has already been drawn by now, so it shows empty from the next
  // frame on.
  if ((response.has_focus || response.lost_focus) && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false))
    text.clear();
  // assets_panel reads the text back under this id right after the bar is drawn, so a typed
  // character or an Escape already filters this frame's listing.
  memory.store(widget_id("asset_filter"), std::move(text));

  if (icon_button(ImGui::GetID("asset_libraries_btn"), square(bar.max_x - 26.0f, mid, 24.0f), Icon::Library, 4.0f,
                  tr("Libraries"), t)) {
    // assets_panel tested this flag before it called top_bar, so the current frame still draws the
    // assets and the libraries view comes with the next one.
    app.ui.assets_libraries_open = true;
  }
}

// The unfiltered listing with the document and library state it holds for,
// and the last search's narrowing of it. An edit that touched nothing
// listed moves the key on without copying the listing.
struct KeptListing {
  // Built with an empty filter, so each new search can start from it. Null until the first build,
  // which makes the key count as not holding.
  ListingPtr all;
  std::uint64_t change_counter = 0;
  std::uint64_t libraries_key = 0;
  // Shares ownership of the document the listing was last matched with, so its records can still
  // be compared after the tab has moved on to an edited one.
  std::shared_ptr<const doc::Document> document;
  // Null until something is searched for. The listing's own `filter` says which search it answers.
  ListingPtr searched;
};

// The listing for this frame: the kept one while its key holds, or while
// the edits since touched nothing it lists; a search narrows the kept
// listing and never walks the document.
ListingPtr current_listing(const engine::Engine& engine, WidgetMemory& memory, const std::string& filter) {
  // Without an active tab there is no document to key on, so the listing is built anew and not
  // kept.
  const engine::OpenDoc* tab = engine.active_tab();
  if (!tab) return std::make_shared<const AssetListing>(build_asset_listing(engine, filter));
  const WidgetId id = widget_id("asset_listing");
  KeptListing kept = memory.get<KeptListing>(id).value_or(KeptListing{});
  const std::uint64_t libraries = asset_libraries_key(*tab->document, engine.library_cache);
  // The tests run from cheap to dear: first the libraries key, then the counter and the document
  // pointer, and only when one of those two differs the comparison of the records. In an idle
  // frame the last step is skipped.
  bool holds = kept.all && kept.libraries_key == libraries;
  // Another tab's document, or this one's edited: a look at what changed.
  if (holds && (kept.change_counter != tab->change_counter || kept.document != tab->document.shared()))
    holds = kept.document && asset_records_unchanged(*kept.document, *tab->document);
  if (!holds) {
    // Starting from an empty value also drops the last search, which was narrowed from the old
    // listing and could show components that are gone.
    kept = KeptListing{};
    kept.all = std::make_shared<const AssetListing>(build_asset_listing(engine, ""));
    kept.libraries_key = libraries;
  }
  // The key moves on even when the listing was kept. If an edit took the counter from 7 to 8
  // without touching a listed record, the next frame finds 8 equal to 8 and need not compare the
  // records again.
  kept.change_counter = tab->change_counter;
  kept.document = tab->document.shared();
  if (!filter.empty() && (!kept.searched || kept.searched->filter != filter)) {
    // A character typed onto the search can only narrow what it found.
    const bool narrower = kept.searched && filter.find(kept.searched->filter) != std::string::npos;
    // Going from "l" to "ll", the new text contains the old one, so the smaller listing is
    // searched. Going from "ng" to "n" it does not, and the search starts again from the whole
    // listing, since "n" may match more.
    kept.searched = std::make_shared<const AssetListing>(
        filter_asset_listing(narrower ? *kept.searched : *kept.all, filter));
  }
  // An empty filter leaves the last search in place, so typing the same text again needs no new
  // pass. The pointer to return is taken before `kept` is moved into the memory.
  ListingPtr shown = filter.empty() ? kept.all : kept.searched;
  memory.store(id, std::move(kept));
  return shown;
}

// The banner takes up 44 points, the same amount by which assets_panel moves the list down; the
// two numbers must change together. The box inside is 36 high.
void updates_banner(EditorApp& app, float width, std::uint64_t count, const UiTokens& t) {
  const ImVec2 p = ImGui::GetCursorScreenPos();
  ImGui::ItemSize(ImVec2(width, 44.0f));
  const Rect box{p.x + 12.0f, p.y + 4.0f, p.x + width - 12.0f, p.y + 40.0f};
  ImDrawList* dl = ImGui::GetWindowDrawList();
  fill(dl, box, t.bg_selected, 6.0f);
  const ImGuiID id = ImGui::GetID("asset_updates");
  // The hover area for the tooltip ends 70 points before the box's right edge and the button
  // starts 68 before it, so the two don't overlap. At a width of 240 they meet around x = 158 and
  // 160.
  const ImRect bb(box.min_x, box.min_y, box.max_x - 70.0f, box.max_y);
  if (ImGui::ItemAdd(bb, id) && ImGui::IsItemHovered())
    show_tooltip(tr_plural("{n} components and styles have newer versions", count));
  const float mid = (box.min_y + box.max_y) / 2;
  text_at(dl, box.min_x + 10.0f, mid, tr("Library updates available"), 11.0f, t.text, semibold_font());
  ImGui::SetCursorScreenPos(ImVec2(box.max_x - 68.0f, mid - 12.0f));
  // Without a result from the command no toast is set here, so a message the command put up itself
  // is not replaced.
  if (button(tr("Update"), true).clicked) {
    if (std::optional<json::Value> result = run_library_command(app, "library.acceptUpdates", json::Value(json::Object{})))
      app.set_toast(updates_accepted_text(*result));
  }
  ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + 44.0f));
}

// The dragged component's set name: its own for a set, else the set it is a
// variant of.
std::optional<std::string> drag_set_name(const EditorApp& app, const AssetListing& listing, const AssetDrag& drag) {
  // A component id has a meaning only in its own document, so the document is picked first: the
  // active tab's, or that of the library's section in the listing. If the library has no section
  // or no document there, the answer is nullopt.
  std::shared_ptr<const doc::Document> source;
  if (!drag.library) {
    if (const engine::OpenDoc* tab = app.engine.active_tab()) source = tab->document.shared();
  } else {
    for (const LibrarySection& s : listing.sections)
      if (s.library_id == *drag.library) source = s.document;
  }
  if (!source) return std::nullopt;
  const doc::Node* node = source->node(drag.component);
  if (!node) return std::nullopt;
  if (node->is(doc::NodeType::ComponentSet)) return node->name;
  return engine::component_set_name_of(*source, drag.component);
}

// The overlay belongs to the engine and keeps its values between frames. drag_step therefore
// clears all three before it sets what the pointer's new place calls for, or a swap target would
// stay lit next to a drop target.
void clear_drop_preview(EditorApp& app) {
  app.engine.overlay.drop_target.reset();
  app.engine.overlay.swap_target.reset();
  app.engine.overlay.insert_line.reset();
}

// One frame of an asset drag: the preview over the canvas, the ghost, and
// the place or swap when the button is let go.
void drag_step(EditorApp& app, WidgetMemory& memory, const AssetListing& listing, const UiTokens& t,
               const TileImages& images, const LayersPanelFrame& frame) {
  const WidgetId id = widget_id("asset_drag");
  // The drag is stored by run_action, which assets_panel calls just before this function, so a
  // drag is first stepped in the frame that starts it.
  const std::optional<AssetDrag> drag = memory.get<AssetDrag>(id);
  if (!drag) return;
  const ImGuiIO& io = ImGui::GetIO();
  const bool known = ImGui::IsMousePosValid(&io.MousePos);
  // Letting go of any mouse button ends the drag, not only the left one.
  const bool released = std::any_of(std::begin(io.MouseReleased), std::end(io.MouseReleased), [](bool b) { return b; });
  const engine::OpenDoc* tab = app.engine.active_tab();
  // `over` includes that there is a tab; the code under it uses the tab without a further test.
  const bool over = known && tab && app.canvas_rect.contains(io.MousePos.x, io.MousePos.y);
  const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
  double x = NAN, y = NAN;
  bool swap = false;
  clear_drop_preview(app);
  if (over) {
    const engine::ViewState& view = tab->view;
    // The lower limit keeps the divisions below from dividing by zero.
    const double zoom = std::max(view.zoom, 1e-9);
    // Screen to page: the offset from the middle of the canvas, divided by the zoom, is added to
    // the view's centre. With the canvas starting at x = 300, a view 900 wide and a centre of 450,
    // the pointer at 500 gives 450 + (500 - 300 - 450) / 1 = 200; at zoom 2 it gives 325.
    x = view.center_x + (io.MousePos.x - app.canvas_rect.min_x - view.view_width / 2) / zoom;
    y = view.center_y + (io.MousePos.y - app.canvas_rect.min_y - view.view_height / 2) / zoom;
    const doc::NodeId page = tab->page.value_or(0);
    // A component of this file is looked through, as the swap on release
    // looks through it; a library's ids name nothing in this file.
    const std::optional<doc::NodeId> dragged =
        drag->library ? std::nullopt : std::optional<doc::NodeId>(drag->component);
    // Alt and the target are looked at anew in each frame, so what counts is the state at the
    // release. With Alt held but no instance found under the pointer, `swap` stays false and the
    // drag previews and does a normal placing.
    if (io.KeyAlt) {
      if (std::optional<doc::NodeId> target =
              engine::instance_at_point(*tab->document, page, x, y, drag_set_name(app, listing, *drag), dragged)) {
        app.engine.overlay.swap_target = *target;
        swap = true;
      }
    }
    if (!swap) {
      const AssetDropPreview preview = asset_drop_preview(*tab->document, page, x, y, dragged);
      app.engine.overlay.drop_target = preview.target;
      app.engine.overlay.insert_line = preview.insert_line;
    }
  }
  if (known && !escape) {
    // The foreground list is drawn over all windows, so the ghost stays visible when it leaves the
    // panel for the canvas.
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    const Rect ghost = square(io.MousePos.x, io.MousePos.y, 64.0f);
    const Rgba base = t.bg_panel;
    // Each colour channel is taken to nine tenths by itself in whole numbers, so 255 becomes 229.
    // The top byte, the alpha, is put back unchanged below.
    const auto dim = [](Rgba c, int shift) { return static_cast<Rgba>(((c >> shift) & 0xFF) * 9 / 10) << shift; };
    fill(dl, ghost, dim(base, 0) | dim(base, 8) | dim(base, 16) | (base & 0xFF000000u), 6.0f);
    outline(dl, ghost, kPurple, 6.0f);
    const std::optional<TileImage> image = images({drag->library, drag->component});
    if (image && image->width > 0 && image->height > 0) {
      // The picture is fitted into 56 of the ghost's 64 points and keeps its shape: 112 by 56
      // pixels gets the scale 0.5 and is drawn 56 by 28. Smaller pictures are scaled up. The test
      // for zero sizes above keeps the divisions defined.
      const float scale = std::min(56.0f / static_cast<float>(image->width), 56.0f / static_cast<float>(image->height));
      const float hw = static_cast<float>(image->width) * scale / 2, hh = static_cast<float>(image->height) * scale / 2;
      dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(image->texture)),
                   ImVec2(io.MousePos.x - hw, io.MousePos.y - hh), ImVec2(io.MousePos.x + hw, io.MousePos.y + hh),
                   ImVec2(0, 0), ImVec2(1, 1), IM_COL32(217, 217, 217, 217));
    } else {
      paint_icon(dl, square(io.MousePos.x, io.MousePos.y, 20.0f), drag->is_set ? Icon::ComponentSet : Icon::Component,
                 kPurple, pixels_per_point());
    }
  }
  // Escape is tested before the release, so it wins when both come in the same frame. The preview
  // set earlier in this frame has to be cleared again.
  if (escape) {
    // The drag ends without a command.
    memory.remove<AssetDrag>(id);
    clear_drop_preview(app);
    return;
  }
  if (!released) {
    // Asks for another frame without delay while the button is held. The callback may be empty, so
    // it is tested first.
    if (frame.repaint) frame.repaint(0.0);
    return;
  }
  // The drag is taken out of the memory before a command runs, so it is over whether or not the
  // command succeeds.
  memory.remove<AssetDrag>(id);
  clear_drop_preview(app);
  // A release outside the canvas ends the drag and places nothing. Past this point x and y have
  // been worked out and are no longer NAN.
  if (!over) return;
  if (swap) {
    json::Object args{{"component", json::Value(std::uint64_t{drag->component})},
                      {"x", coordinate(x)},
                      {"y", coordinate(y)}};
    if (drag->library) {
      args.insert("library", json::Value(*drag->library));
      (void)run_library_command(app, "library.swapAt", json::Value(std::move(args)));
    } else {
      (void)app.run_command("instance.swapAt", json::Value(std::move(args)));
    }
    return;
  }
  place_component(app, drag->library, drag->component, x, y);
}

void run_action(EditorApp& app, WidgetMemory& memory, const AssetAction& action) {
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        // The kind of action is chosen at compile time. The last branch takes whatever is not
        // named before it, so a new kind of action needs its own branch ahead of that one.
        if constexpr (std::is_same_v<A, AssetAction::Place>) {
          if (const engine::OpenDoc* tab = app.engine.active_tab())
            place_component(app, a.library, a.component, tab->view.center_x, tab->view.center_y);
        } else if constexpr (std::is_same_v<A, AssetAction::StartDrag>) {
          // drag_step reads this entry later in the same frame. It holds the library id and
          // component rather than pointers, since the document may change while the drag lasts.
          memory.store(widget_id("asset_drag"), AssetDrag{a.library, a.component, a.is_set});
        } else if constexpr (std::is_same_v<A, AssetAction::ApplyStyle>) {
          // The selection is tested before the command is chosen, so with nothing selected neither
          // kind of style runs one and the document stays as it is.
          if (engine::current_selection(app.engine).empty()) {
            app.set_toast(tr("Select layers to apply the style to"));
          } else if (!a.library) {
            (void)app.run_command("style.apply", json::Value(json::Object{{"style", json::Value(a.style)}}));
          } else {
            (void)run_library_command(app, "library.applyStyle", json::Value(json::Object{{"library", json::Value(*a.library)},
                                                                                  {"style", json::Value(a.style)}}));
          }
        } else if constexpr (std::is_same_v<A, AssetAction::ToggleCollapsed>) {
          memory.update<CollapsedSet>(widget_id("asset_collapsed_libraries"), [&](CollapsedSet& set) {
            // erase returns how many keys it removed. With 0 the group was open and its key goes
            // in; with 1 it was collapsed and is now open. The listing of this frame was drawn
            // from a copy of the set, so the change shows in the next.
            if (!set.erase(a.key)) set.insert(a.key);
          });
        } else {
          (void)app.run_command("component.hideWhenPublishing",
                                json::Value(json::Object{{"ids", json::Value(json::Array{json::Value(std::uint64_t{a.component})})},
                                                         {"on", json::Value(a.on)}}));
        }
      },
      action.value);
}

void libraries_view(EditorApp& app, const Rect& area, const UiTokens& t) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const Rect bar{area.min_x, area.min_y, area.max_x, area.min_y + 40.0f};
  const float mid = (bar.min_y + bar.max_y) / 2;
  if (icon_button(ImGui::GetID("asset_libraries_back"), square(bar.min_x + 24.0f, mid, 24.0f), Icon::ChevronLeft, 5.0f,
                  tr("Back to assets"), t)) {
    app.ui.assets_libraries_open = false;
  }
  text_at(dl, bar.min_x + 42.0f, mid, tr("Libraries"), 12.0f, t.text, semibold_font());
  dl->AddLine(ImVec2(area.min_x, bar.max_y - 0.5f), ImVec2(area.max_x, bar.max_y - 0.5f), t.border, 1.0f);
  const engine::OpenDoc* tab = app.engine.active_tab();
  // With no height left below the bar the child is not begun, because ImGui takes a child size of
  // zero or less as an instruction to use the space that remains.
  if (!tab || area.max_y <= bar.max_y) return;
  const engine::DocHandle document = tab->document;
  ImGui::SetCursorScreenPos(ImVec2(area.min_x, bar.max_y));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  if (ImGui::BeginChild("asset_libraries_scroll", ImVec2(area.max_x - area.min_x, area.max_y - bar.max_y), false,
                        ImGuiWindowFlags_NoBackground)) {
    // The request to show the form's top is read and cleared in one step. If it stayed set, each
    // frame would scroll back up and the user could not move the list.
    if (std::exchange(app.ui.assets_publish_form_first, false)) ImGui::SetScrollY(0.0f);
    publish_form(app, ImGui::GetContentRegionAvail().x, document);
  }
  // ImGui wants EndChild even when BeginChild returned false, so it stands outside the block, and
  // the style variables are popped after it.
  ImGui::EndChild();
  ImGui::PopStyleVar(2);
}

}  // namespace

AssetDropPreview asset_drop_preview(const doc::Document& document, doc::NodeId page, double x, double y,
                                    std::optional<doc::NodeId> local_component) {
  const engine::Placement placement = engine::place_at_point(document, page, x, y);
  if (placement.target == page) return {};
  // Placing a component inside itself would make it contain its own instance. The test covers the
  // component and what lies within it; for a library's component there is no local id and the test
  // is skipped.
  if (local_component && doc::is_ancestor_or_self(document, *local_component, placement.target)) return {};
  AssetDropPreview out{.target = placement.target};
  const doc::Node* target = document.node(placement.target);
  const bool grid = target && target->layout && target->layout->mode == doc::LayoutMode::Grid;
  if (placement.insertion && !grid) out.insert_line = placement.insertion->line;
  return out;
}

void place_component(EditorApp& app, const std::optional<std::string>& library, doc::NodeId component, double x,
                     double y) {
  // Both commands take the same three arguments. The library id is added only for the library
  // command, because the component id then counts in that library's document and not in the active
  // one.
  json::Object args{{"component", json::Value(std::uint64_t{component})}, {"x", coordinate(x)}, {"y", coordinate(y)}};
  if (!library) {
    (void)app.run_command("instance.place", json::Value(std::move(args)));
    return;
  }
  args.insert("library", json::Value(*library));
  (void)run_library_command(app, "library.place", json::Value(std::move(args)));
}

void notify_library_added(EditorApp& app, const json::Value& result) {
  const json::Value* name = result.is_object() ? result.find("name") : nullptr;
  // A result without a text under "name" leaves the name empty; the notice is still shown.
  const std::string text = name && name->is_string() ? std::string(name->as_string()) : std::string();
  app.set_toast(tr_fill("Added the library \"{name}\"", {{"name", text}}));
}

std::string updates_accepted_text(const json::Value& result) {
  // Each count gets its own plural form before it goes into the sentence, as 2 components and 1
  // style need different ones.
  return tr_fill("Updated {components} and {styles}",
                 {{"components", tr_plural("{n} components", count_of(result, "components"))},
                  {"styles", tr_plural("{n} styles", count_of(result, "styles"))}});
}

void assets_panel(EditorApp& app, const Rect& area, const LayersPanelFrame& frame) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens t = ui_tokens(memory);
  // This comes before the choice of view, so the libraries are kept up to date on the libraries
  // page too.
  if (const engine::OpenDoc* tab = app.engine.active_tab(); tab && !tab->document->libraries->enabled.empty()) {
    refresh_libraries(app, memory, frame.time);
    // The timers run while the user is idle.
    if (frame.repaint) frame.repaint(2.0);
  }
  if (app.ui.assets_libraries_open) {
    libraries_view(app, area, t);
    return;
  }
  // The libraries view above draws its bar without a document; from here on an active tab is
  // needed.
  if (!app.engine.active_tab()) return;
  top_bar(app, {area.min_x, area.min_y, area.max_x, area.min_y + 40.0f}, t);
  const std::string filter =
      normalise_asset_filter(memory.get<std::string>(widget_id("asset_filter")).value_or(std::string()));
  const ListingPtr listing = current_listing(app.engine, memory, filter);
  float top = area.min_y + 40.0f;
  const float width = area.max_x - area.min_x;
  if (listing->update_count > 0) {
    ImGui::SetCursorScreenPos(ImVec2(area.min_x, top));
    updates_banner(app, width, listing->update_count, t);
    top += 44.0f;
  }
  const CollapsedSet collapsed = memory.get<CollapsedSet>(widget_id("asset_collapsed_libraries")).value_or(CollapsedSet{});
  std::vector<WantedThumbnail> wanted;
  std::optional<AssetAction> action;
  ThumbnailCache& cache = thumbnail_cache(app, memory);
  // `images` refers to `cache` and serves both the tiles and the ghost of a drag, so a component
  // looks the same in the two places.
  const TileImages images = tile_images(cache);
  if (area.max_y > top) {
    ImGui::SetCursorScreenPos(ImVec2(area.min_x, top));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    if (ImGui::BeginChild("asset_scroll", ImVec2(width, area.max_y - top), false, ImGuiWindowFlags_NoBackground)) {
      local_asset_lists(ImGui::GetContentRegionAvail().x, *listing, filter, collapsed, images, wanted, action);
    }
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
  }
  // This has to follow the listing, because drawing the tiles is what fills `wanted`. When the
  // list is not drawn, `wanted` is empty.
  update_thumbnails(cache, *listing, app.engine.active_tab()->document.shared(), wanted,
                    {frame.time, width, pixels_per_point(), cache.textures.get(), frame.repaint});
  // The mark is dropped once the left button is up, so it lasts no longer than one press.
  if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) memory.remove<bool>(widget_id("asset_drag_started"));
  // The action waits until the drawing is done, since it can change the document the listing came
  // from. drag_step comes last so that it sees a drag this action has just stored.
  if (action) run_action(app, memory, *action);
  drag_step(app, memory, *listing, t, images, frame);
}

}  // namespace sketvane::ui
