/*
 * Draws the form that publishes the open document as a library and manages the libraries that
 * document uses. In each frame publish_form takes its state from widget memory, draws the tick
 * rows, description and buttons, and notes the clicks. Publishing runs once the form part is
 * drawn; removing, swapping and adding a file run after the library rows. Commands that wait on a
 * server answer through callbacks, which reach their state by widget id instead of by reference.
 * Ticks, the typed description and the last usage answer live in widget memory between frames.
 */
#include "ui/assets_panel/publish_form.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <memory>

#include "base/utf8.hpp"
#include "engine/core/library_cache.hpp"
#include "engine/core/library_fetch.hpp"
#include "engine/core/server_requests.hpp"
#include "engine/library/library_copies.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/assets_panel/asset_listing.hpp"
#include "ui/assets_panel/assets_panel.hpp"
#include "ui/assets_panel/asset_tiles.hpp"
#include "ui/command_runner.hpp"
#include "ui/editor_app.hpp"
#include "ui/file_actions.hpp"
#include "ui/i18n/bidi_text.hpp"
#include "ui/icons.hpp"
#include "ui/layers/layers_draw_p.hpp"
#include "ui/layers/layers_panel.hpp"
#include "ui/live/start_sharing.hpp"
#include "ui/text_faces.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui {

namespace json = base::json;
using namespace layers_draw;

namespace {

// The same name starts a command, asks whether it is still waiting and cancels it, so all three
// uses must go through the one constant.
constexpr std::string_view kPublish = "library.publish";
constexpr std::string_view kPublishToServer = "library.publishToServer";
constexpr std::string_view kUsage = "library.usage";
constexpr std::string_view kAdd = "library.add";

// Only the horizontal framebuffer scale is used. A scale of zero or less counts as 1, so that
// icons are not painted for a display of no size.
float pixels_per_point() {
  const ImGuiIO& io = ImGui::GetIO();
  return io.DisplayFramebufferScale.x > 0 ? io.DisplayFramebufferScale.x : 1.0f;
}

// Reserves the space with ItemSize alone and no ItemAdd, so the row itself is no hover target and
// callers can place their own widgets over the returned rectangle. The cursor is read first
// because ItemSize moves it past the row.
Rect take_row(float width, float height) {
  const ImVec2 p = ImGui::GetCursorScreenPos();
  ImGui::ItemSize(ImVec2(width, height));
  return {p.x, p.y, p.x + width, p.y + height};
}

void space(float height) { ImGui::Dummy(ImVec2(1.0f, height)); }

// Starts a row of controls 16 points in from the left.
void indent_row() { ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 16.0f); }

// A missing member, a value that is no object and a number held as another kind all read as 0, so
// callers can add up or print a reply without checking its shape.
std::uint64_t unsigned_member(const json::Value& v, std::string_view key) {
  const json::Value* m = v.is_object() ? v.find(key) : nullptr;
  return m && m->kind() == json::Kind::U64 ? m->as_u64() : 0;
}

// Anything but an array under the key counts as length 0.
std::size_t array_length(const json::Value& v, std::string_view key) {
  const json::Value* m = v.is_object() ? v.find(key) : nullptr;
  return m && m->is_array() ? m->as_array().size() : 0;
}

// The first of `list` whose id or name is `key`.
template <class List>
auto first_by_id_or_name(const List& list, std::string_view key) -> decltype(&list.front()) {
  // List order decides, not the kind of match: an element whose name is the key is returned ahead
  // of a later one whose id is the key.
  for (const auto& e : list)
    if (e.id == key || e.name == key) return &e;
  return nullptr;
}

// The offer of the document it was worked out for: a frame of the view
// looks at the layers only when the document changed.
struct KeptOffer {
  // Holding the document itself, not just its address, keeps it alive, so a newer document cannot
  // take the same address and pass for this one.
  std::shared_ptr<const doc::Document> document;
  std::shared_ptr<const PublishOffer> offer;
};

std::shared_ptr<const PublishOffer> current_offer(WidgetMemory& memory, const engine::DocHandle& document) {
  const WidgetId id = widget_id("asset_publish_offer");
  KeptOffer kept = memory.get<KeptOffer>(id).value_or(KeptOffer{});
  // The comparison is by pointer, not by content, so an edit is noticed here only when it gives
  // the handle another document object.
  if (kept.offer && kept.document == document.shared()) return kept.offer;
  kept.document = document.shared();
  kept.offer = std::make_shared<const PublishOffer>(publish_offer(*document));
  memory.store(id, kept);
  return kept.offer;
}

// The prefix keeps the three kinds apart in the one map of ticks: component 12 becomes "c12",
// while a style with the id "12" becomes "s12".
std::string tick_key(char prefix, std::string_view id) {
  std::string key(1, prefix);
  key += id;
  return key;
}

// The part of the form that picks what to publish; the include list.
json::Array asset_lists(PublishFormState& state, const doc::Document& document, const PublishOffer& offer) {
  // Filled in drawing order, with components as numbers and styles and collections as strings.
  // Only ticked rows are added, so an empty array means that nothing is ticked. A group with
  // nothing to offer draws no heading.
  json::Array include;
  const auto heading = [](std::string_view text) { list_row(text, std::nullopt); };
  const auto row = [&](std::string_view key, bool by_default, std::string_view name) {
    indent_row();
    // Pushed with its end given, since a string_view need not end in a zero. The key tells rows of
    // equal name apart.
    ImGui::PushID(key.data(), key.data() + key.size());
    const bool ticked = publish_check_row(state, key, by_default, name);
    ImGui::PopID();
    return ticked;
  };
  if (!offer.components.empty()) {
    heading(tr("Components"));
    for (doc::NodeId id : offer.components) {
      const doc::Node* node = document.node(id);
      const bool by_default = std::ranges::find(offer.default_components, id) != offer.default_components.end();
      // The temporary string from tick_key lives until this whole condition is evaluated, so the
      // view that row takes of it stays valid. An id without a node is still drawn, with an empty
      // name.
      if (row(tick_key('c', std::to_string(id)), by_default, node ? std::string_view(node->name) : std::string_view()))
        include.push_back(json::Value(std::uint64_t{id}));
    }
  }
  if (!offer.styles.empty()) {
    heading(tr("Styles"));
    for (const std::string& id : offer.styles) {
      const doc::Style* style = first_by_id_or_name(document.styles, id);
      const bool by_default = std::ranges::find(offer.default_styles, id) != offer.default_styles.end();
      if (row(tick_key('s', id), by_default, style ? std::string_view(style->name) : std::string_view()))
        include.push_back(json::Value(id));
    }
  }
  if (!offer.collections.empty()) {
    heading(tr("Variable collections"));
    for (const std::string& id : offer.collections) {
      const doc::Collection* collection = first_by_id_or_name(document.variables.collections, id);
      const bool by_default = std::ranges::find(offer.default_collections, id) != offer.default_collections.end();
      if (row(tick_key('v', id), by_default, collection ? std::string_view(collection->name) : std::string_view()))
        include.push_back(json::Value(id));
    }
  }
  return include;
}

// An online file takes its version from the library cache, not from the document. With version 4
// in the cache the line ends in "version 4 on the server"; with no entry, or one that failed to
// read, it says only that the file is on a server.
std::string status_text(const EditorApp& app, const doc::Document& document, const std::optional<std::string>& online) {
  const std::string& name = document.name;
  if (online) {
    const auto it = app.engine.library_cache.find(*online);
    if (it != app.engine.library_cache.end() && it->second.result)
      return tr_fill("{name} · version {v} on the server",
                     {{"name", name}, {"v", std::to_string((*it->second.result)->manifest.version)}});
    return tr_fill("{name} · on a server", {{"name", name}});
  }
  if (document.published_library)
    return tr_fill("{name} · published version {v}",
                   {{"name", name}, {"v", std::to_string(document.published_library->manifest.version)}});
  return tr_fill("{name} · not published", {{"name", name}});
}

// A secondary button in a row of its own, 16 points in; whether clicked.
bool indented_button(std::string_view text, bool primary = false, bool enabled = true) {
  indent_row();
  return button(text, primary, enabled).clicked;
}

// The reply is read leniently: missing totals show as 0, and without a component array only the
// summary note is drawn.
void usage_rows(float width, const json::Value& usage, const UiTokens& t) {
  const auto files_text = [](std::uint64_t n) { return tr_plural("{n} files", n); };
  const auto instances_text = [](std::uint64_t n) { return tr_plural("{n} instances", n); };
  asset_note(width, tr_fill("Used in {files} · {instances}", {{"files", files_text(array_length(usage, "files"))},
                                                               {"instances", instances_text(unsigned_member(usage, "instances"))}}));
  const json::Value* components = usage.is_object() ? usage.find("components") : nullptr;
  if (!components || !components->is_array()) return;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  std::size_t shown = 0;
  for (const json::Value& entry : components->as_array()) {
    // The counter rises before the body runs, so drawn rows see 1 to 8, which also makes their
    // widget ids distinct. The ninth entry finds 8 and ends the loop.
    if (shown++ == 8) break;
    const std::string counts = tr_fill("{instances} in {files}", {{"instances", instances_text(unsigned_member(entry, "instances"))},
                                                                   {"files", files_text(unsigned_member(entry, "files"))}});
    const json::Value* name = entry.is_object() ? entry.find("name") : nullptr;
    const std::string label =
        name && name->is_string() ? std::string(name->as_string()) : std::string(tr("(no longer published)"));
    const Rect r = take_row(width, 20.0f);
    const float mid = (r.min_y + r.max_y) / 2;
    const float counts_width = text_width(counts, 10.0f, nullptr);
    text_at(dl, r.max_x - 16.0f - counts_width, mid, counts, 10.0f, t.text_secondary, nullptr);
    ImGui::PushFont(ImGui::GetFont());
    // The counts are drawn whole and the name gives way to them: with a width of 280 and counts 70
    // wide, the name gets 280 - 48 - 70 = 162. The floor of 1 keeps the width positive in a narrow
    // panel.
    const Galley shortened = elided_label(label, LabelFont{11.0f, false}, std::max(1.0f, width - 48.0f - counts_width), t.text);
    ImGui::PopFont();
    paint_galley(dl, r.min_x + 16.0f, mid - shortened.height / 2, shortened);
    // The row is painted text, not a widget, so its accessibility node is published by hand. It
    // carries the full label, not the shortened one.
    A11yNode node;
    node.id = widget_id("asset_usage_row", shown);
    node.role = A11yRole::ListItem;
    node.bounds = r;
    node.label = label;
    node.value = counts;
    a11y_publish(memory, std::move(node));
  }
}

// The second line of a library row and its colour.
std::pair<std::string, Rgba> library_line(const EditorApp& app, const doc::LibraryLink& link, const UiTokens& t) {
  // The cases go from least to most known: no entry, a failed read, another library under the same
  // path, and last the version with its counts.
  const auto it = app.engine.library_cache.find(link.path);
  if (it == app.engine.library_cache.end())
    return {std::string(engine::is_server_link(link.path) ? tr("Fetching from the server…") : tr("Not read yet")),
            t.text_secondary};
  // Error text can quote the path, as the loader's own fallback message does, so it goes through
  // hide_token_value just as the path does in library_row.
  if (!it->second.result) return {engine::hide_token_value(it->second.result.error()), t.danger};
  const doc::LibraryManifest& m = (*it->second.result)->manifest;
  // The path alone does not prove that this is the linked library. When the file was replaced by
  // one with another id, its counts would describe the wrong library, so the row says so instead.
  if (m.id != link.id) return {std::string(tr("The file now holds another library")), t.danger};
  // Entries of the manifest that are not marked as published are left out of the counts.
  const auto published = [](const auto& list) {
    return static_cast<std::uint64_t>(std::ranges::count_if(list, [](const auto& e) { return e.published; }));
  };
  return {tr_fill("Version {v} · {components} · {styles} · {variables}",
                  {{"v", std::to_string(m.version)},
                   {"components", tr_plural("{n} components", published(m.components))},
                   {"styles", tr_plural("{n} styles", published(m.styles))},
                   {"variables", tr_plural("{n} variables", published(m.variables))}}),
          t.text_secondary};
}

// A 24-point square with the hover fill and an icon inset 6 points.
bool row_icon_button(const Rect& r, WidgetId id, Icon icon, std::string_view tip, const UiTokens& t) {
  // Sensed before anything is painted, because the hover fill depends on the response and has to
  // lie under the icon.
  const ItemResponse response = sense_area(r, id);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (response.hovered) fill(dl, r, t.bg_hover, 5.0f);
  paint_icon(dl, inset(r, 6.0f), icon, t.icon, pixels_per_point());
  hover_text_with_shortcut(widget_memory(ImGui::GetCurrentContext()), response, tip);
  return response.clicked;
}

// One library in use: its name, what the cache knows of it, remove and,
// with two or more libraries, swap.
void library_row(EditorApp& app, float width, const doc::Document& document, const doc::LibraryLink& link,
                 const UiTokens& t, std::optional<std::string>& remove, std::optional<SwapRequest>& swap) {
  const Rect r = take_row(width, 44.0f);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  ImFont* semibold = semibold_font();
  // Whole, in reading order when it is written right to left.
  const std::string name = row_name_text(link.name, FLT_MAX, semibold);
  dl->AddText(face_for_size(semibold, 11.0f), 11.0f, ImVec2(r.min_x + 16.0f, r.min_y + 6.0f), t.text, name.data(),
              name.data() + name.size());
  const bool several = document.libraries->enabled.size() >= 2;
  const auto [line, colour] = library_line(app, link, t);
  ImFont* font = ImGui::GetFont();
  // The wrap width ends 8 points before the nearest button. At a width of 280 it is 280 - 16 - 44
  // = 220 with the remove button alone, and 280 - 16 - 72 = 192 when the swap button stands to its
  // left.
  dl->AddText(face_for_size(font, 10.0f), 10.0f, ImVec2(r.min_x + 16.0f, r.min_y + 23.0f), colour, line.data(),
              line.data() + line.size(), std::max(1.0f, width - 16.0f - (several ? 72.0f : 44.0f)));
  const float mid = (r.min_y + r.max_y) / 2;
  const Rect remove_box{r.max_x - 12.0f - 24.0f, mid - 12.0f, r.max_x - 12.0f, mid + 12.0f};
  // A click is only noted in remove; the caller runs the command after its loop over the links.
  // Swap works the same way through its own request.
  if (row_icon_button(remove_box, widget_id("asset_lib_remove", link.path), Icon::Close,
                      tr("Remove library from this file"), t))
    remove = link.id;
  if (several) {
    const Rect swap_box{r.max_x - 40.0f - 24.0f, mid - 12.0f, r.max_x - 40.0f, mid + 12.0f};
    const WidgetId swap_id = widget_id("asset_lib_swap", link.path);
    // popup_below takes a full response, while row_icon_button gives back only the click, so one
    // is put together from the button's id and box.
    ItemResponse response;
    response.id = swap_id;
    response.rect = swap_box;
    response.clicked = row_icon_button(swap_box, swap_id, Icon::Swap,
                                       tr("Swap library: use another library's assets of the same names"), t);
    show_popup(popup_below(response), [&] { swap_library_menu(document, link, swap); });
  }
  // Added after the buttons, so that over them the row shows no hover text.
  const WidgetId row_id = widget_id("asset_lib_row", link.path);
  // take_row has already reserved the space, so ItemAdd only registers the rectangle for hover. It
  // returns false for a row that is clipped away, which then gets no tooltip.
  const ImRect bb(r.min_x, r.min_y, r.max_x, r.max_y);
  if (ImGui::ItemAdd(bb, static_cast<ImGuiID>(row_id)) && ImGui::IsItemHovered())
    show_tooltip(engine::hide_token_value(link.path));
  A11yNode node;
  node.id = row_id;
  node.role = A11yRole::ListItem;
  node.bounds = r;
  node.label = link.name;
  node.value = line;
  node.description = engine::hide_token_value(link.path);
  a11y_publish(memory, std::move(node));
}

// "library.add" for a file or link; the notice names what was added.
void add_library(EditorApp& app, ImGuiContext* ctx, const std::string& path, bool later) {
  // A file runs the command at once and uses its result here; a link goes through the callback,
  // which shows the notice when the result arrives. ctx is used only on that second way, so a
  // caller with later = false may pass null. Without a result there is no notice.
  if (!later) {
    if (std::optional<json::Value> result = run_command_if_built(app, kAdd, json::Value(json::Object{{"path", json::Value(path)}})))
      notify_library_added(app, *result);
    return;
  }
  run_command_then_if_built(app, ctx, kAdd, json::Value(json::Object{{"path", json::Value(path)}}),
                            [](EditorApp& a, ImGuiContext*, const json::Value& result) { notify_library_added(a, result); });
}

}  // namespace

PublishOffer publish_offer(const doc::Document& document) {
  // The engine's rule, so that the form offers and ticks exactly what
  // "library.publish" takes without an include list.
  engine::PublishCandidates all = engine::library_contents(document);
  // The published library is null for a document that was not published yet, so the default
  // selection has to be worked out without one.
  engine::PublishSelection ticked = engine::default_publish_selection(document, document.published_library.get());
  return PublishOffer{.components = std::move(all.components),
                      .styles = std::move(all.styles),
                      .collections = std::move(all.collections),
                      .default_components = std::move(ticked.components),
                      .default_styles = std::move(ticked.styles),
                      .default_collections = std::move(ticked.collections)};
}

// The map holds only rows that were clicked; the others follow by_default and change along with
// it. A click on a row ticked by default stores false and returns false in the same frame, so that
// frame's include list already leaves the asset out. A second click stores true; it does not erase
// the entry.
bool publish_check_row(PublishFormState& state, std::string_view key, bool by_default, std::string_view name) {
  const auto it = state.ticks.find(key);
  const bool ticked = it != state.ticks.end() ? it->second : by_default;
  if (!check_row(ticked, name)) return ticked;
  state.ticks.insert_or_assign(std::string(key), !ticked);
  return !ticked;
}

void swap_library_menu(const doc::Document& document, const doc::LibraryLink& link,
                       std::optional<SwapRequest>& pending) {
  for (const doc::LibraryLink& other : document.libraries->enabled) {
    // Left out by id, since swapping a library for itself would change nothing.
    if (other.id == link.id) continue;
    // Two libraries can share a name and so a label; the path tells their menu entries apart.
    ImGui::PushID(other.path.data(), other.path.data() + other.path.size());
    const bool chosen = menu_item(tr_fill("Swap to {name}", {{"name", other.name}}));
    ImGui::PopID();
    if (chosen) {
      pending = SwapRequest{link.id, other.id};
      ImGui::CloseCurrentPopup();
    }
  }
}

// The first few names that "library.swap" left with the old library, for
// the notice: which assets to look at, not only how many.
static std::string unmatched_names(const json::Value& result) {
  constexpr std::size_t kShown = 3;
  const json::Value* list = result.is_object() ? result.find("unmatched") : nullptr;
  if (!list || !list->is_array()) return "";
  std::string out;
  std::size_t shown = 0;
  for (const json::Value& name : list->as_array()) {
    const std::optional<std::string_view> text = name.if_string();
    if (!text) continue;
    // The ellipsis waits for a fourth text: A, B and C give ": A, B, C", and a further D gives ":
    // A, B, C, …". Entries that are not text are skipped and do not use up a place.
    if (shown == kShown) return out + ", …";
    out += (shown++ == 0 ? ": " : ", ") + std::string(*text);
  }
  return out;
}

std::string swap_notice(const json::Value& result) {
  // A reply with 2 components, 1 style, no variables and the unmatched names A and B gives
  // "Swapped 3 assets; 2 had no match and still use the old library: A, B". Members missing from
  // the reply add 0.
  const std::uint64_t n =
      unsigned_member(result, "components") + unsigned_member(result, "styles") + unsigned_member(result, "variables");
  const std::size_t missed = array_length(result, "unmatched");
  const auto count = static_cast<std::int64_t>(n);
  if (missed > 0)
    return tr_plural("Swapped {n} assets; {missed} had no match and still use the old library",
                     "Swapped {n} asset; {missed} had no match and still use the old library", count,
                     {{"missed", std::to_string(missed)}}) +
           unmatched_names(result);
  return tr_plural("Swapped {n} assets", "Swapped {n} asset", count);
}

std::string published_notice(std::uint64_t version, bool saved) {
  const std::string v = std::to_string(version);
  if (saved) return tr_fill("Published version {v}", {{"v", v}});
  return tr_fill("Published version {v}: save the file so other files can use it", {{"v", v}});
}

// Only blank text is refused here. Whether the rest is a link that can be used is left to the
// "library.add" command.
std::optional<std::string> pasted_link(std::string_view typed) {
  const std::string_view text = base::utf8::trim_white_space(typed);
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

void publish_form(EditorApp& app, float width, const engine::DocHandle& document) {
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  WidgetMemory& memory = widget_memory(ctx);
  const UiTokens t = ui_tokens(memory);
  const WidgetId state_id = widget_id("asset_publish_form");
  // This is a copy, so changes to it last only because it is stored again further down. A change
  // made after that store would be lost.
  PublishFormState state = memory.get<PublishFormState>(state_id).value_or(PublishFormState{});
  const std::optional<std::string> online = engine::online_file_of_active(app.engine);

  asset_section_title(width, tr("This file"));
  asset_note(width, status_text(app, *document, online));

  const std::shared_ptr<const PublishOffer> offer = current_offer(memory, document);
  bool publish = false, publish_to_server = false;
  json::Value arguments;
  if (offer->empty()) {
    asset_note(width, tr("Create components, styles or variables to publish them as a library."));
  } else {
    json::Array include = asset_lists(state, *document, *offer);
    // With nothing ticked, the publish button of either kind is drawn disabled.
    const bool any = !include.empty();
    space(8.0f);
    // An unset description follows the one last published. One that is set but empty stays empty,
    // so the published text does not come back after the field was cleared.
    const std::string description = state.description.value_or(
        document->published_library ? document->published_library->manifest.description : std::string());
    {
      const Rect row = take_row(width, 24.0f);
      const Rect field{row.min_x + 16.0f, row.min_y, row.min_x + 16.0f + std::max(1.0f, width - 32.0f), row.max_y};
      if (std::optional<std::string> typed = text_edit(widget_id("asset_publish_description"), description, field,
                                                       tr("Description (optional)"), tr("Description (optional)")))
        state.description = std::move(*typed);
    }
    space(8.0f);
    if (!online) {
      publish = indented_button(document->published_library ? tr("Publish changes") : tr("Publish"), true, any);
    } else if (engine::is_command_waiting(app.engine, kPublishToServer)) {
      // While the command waits, this status and Cancel take the place of the publish button, so
      // the form offers no second start.
      indent_row();
      const LabelResponse label = small_label(tr("Publishing…"), t.text_secondary);
      A11yNode node;
      node.id = widget_id("asset_publishing");
      node.role = A11yRole::Status;
      node.bounds = label.rect;
      node.label = std::string(tr("Publishing…"));
      a11y_publish(memory, std::move(node));
      ImGui::SameLine();
      // The form can show several Cancel buttons at once, for publishing, usage and adding. They
      // share a label, so each gets an id scope of its own.
      ImGui::PushID("publish");
      if (button(tr("Cancel"), false).clicked) cancel_background_command(app, kPublishToServer);
      ImGui::PopID();
    } else {
      publish_to_server = indented_button(tr("Publish to server"), true, any);
    }
    space(12.0f);
    // A file kept only here can be put on a team server first: the note
    // says how its library then reaches the team.
    if (!online && can_host_sessions(app)) {
      asset_note(width, tr("To share this library with your team, publish the file to a server (Share \u25B8 Publish "
                           "to server\u2026), then publish the library there."));
    }
    if (online) {
      const bool fetching = engine::is_command_waiting(app.engine, kUsage);
      ImGui::PushID("usage");
      const bool clicked = indented_button(fetching ? tr("Cancel") : tr("Show usage"));
      ImGui::PopID();
      if (fetching) asset_note(width, tr("Fetching from the server…"));
      // The online file is part of the key, so a late answer is stored under the file that was
      // shown when it was asked for, even if another is open by then.
      const WidgetId usage_id = widget_id("asset_library_usage", *online);
      // fetching was read before the button was drawn, so the click is judged by the label that
      // the button carried in this frame.
      if (clicked && fetching) {
        cancel_background_command(app, kUsage);
      } else if (clicked) {
        // The callback captures just the id and uses the context handed to it, so it depends on
        // nothing local to this frame.
        run_command_then_if_built(app, ctx, kUsage, json::Value(json::Object{}),
                                  [usage_id](EditorApp&, ImGuiContext* c, const json::Value& result) {
                                    widget_memory(c).store(usage_id, result);
                                  });
      }
      // The last answer is drawn whether or not a new one is being fetched, so the rows stay in
      // place until they are replaced.
      if (const std::optional<json::Value> usage = memory.get<json::Value>(usage_id)) {
        usage_rows(width, *usage, t);
        space(8.0f);
      }
    }
    // Filled only when there is something to offer. In the other branch both publish flags stay
    // false, so unfilled arguments are not sent.
    arguments = json::Value(json::Object{{"description", json::Value(description)}, {"include", json::Value(std::move(include))}});
  }

  if (publish) {
    if (std::optional<json::Value> result = run_command_if_built(app, kPublish, arguments)) {
      // Success drops the ticks and the typed description, so the form follows the new defaults.
      // Without a result they are kept for another try.
      state = PublishFormState{};
      // Until the file is saved (a new one asks where, and answers in a
      // later frame), the notice says it must be.
      const std::uint64_t version = unsigned_member(*result, "version");
      app.set_toast(published_notice(version, false));
      save_active_file(app, [version](EditorApp& a) {
        // The tab is looked up when the callback runs, not captured. With no tab, no path or
        // changes still unsaved, the notice goes on asking for a save.
        const engine::OpenDoc* tab = a.engine.active_tab();
        a.set_toast(published_notice(version, tab && tab->path && !tab->unsaved()));
      });
    }
  }
  // Stored before the server command starts, because its callback removes this same state. A store
  // after that would bring the old ticks back.
  memory.store(state_id, state);
  if (publish_to_server) {
    run_command_then_if_built(app, ctx, kPublishToServer, arguments,
                              [state_id](EditorApp& a, ImGuiContext* c, const json::Value& result) {
                                widget_memory(c).remove<PublishFormState>(state_id);
                                a.set_toast(tr_fill("Published version {v} to the server",
                                                    {{"v", std::to_string(unsigned_member(result, "version"))}}));
                              });
  }

  separator();
  asset_section_title(width, tr("Libraries in this file"));
  const std::vector<doc::LibraryLink>& links = document->libraries->enabled;
  if (links.empty())
    asset_note(width, tr("No libraries yet. Add a .sketvane file that was published as a library, or paste a team "
                         "library's link."));
  std::optional<std::string> remove;
  std::optional<SwapRequest> swap;
  for (const doc::LibraryLink& link : links) library_row(app, width, *document, link, t, remove, swap);

  space(4.0f);
  const bool add_file = indented_button(tr("Add library file…"));
  space(4.0f);
  {
    const Rect row = take_row(width, 24.0f);
    const Rect field{row.min_x + 16.0f, row.min_y, row.min_x + 16.0f + std::max(1.0f, width - 32.0f), row.max_y};
    // The field is handed empty text in each frame and the form keeps nothing of it; a link is
    // passed on in the frame in which text_edit returns it.
    if (std::optional<std::string> typed = text_edit(widget_id("asset_add_link"), "", field,
                                                     tr("Paste a team library link (a view link)"),
                                                     tr("Paste a team library link (a view link)"))) {
      if (std::optional<std::string> link = pasted_link(*typed)) add_library(app, ctx, *link, true);
    }
  }
  if (engine::is_command_waiting(app.engine, kAdd)) {
    asset_note(width, tr("Fetching from the server…"));
    ImGui::PushID("add");
    if (indented_button(tr("Cancel"))) cancel_background_command(app, kAdd);
    ImGui::PopID();
  }

  // Run only now that the rows are drawn, so neither command changes the libraries while the loop
  // above walks them. A swap without a result shows no notice.
  if (remove) (void)run_command_if_built(app, "library.remove", json::Value(json::Object{{"id", json::Value(*remove)}}));
  if (swap) {
    if (std::optional<json::Value> result = run_command_if_built(
            app, "library.swap", json::Value(json::Object{{"from", json::Value(swap->from)}, {"to", json::Value(swap->to)}})))
      app.set_toast(swap_notice(*result));
  }
  if (add_file) {
    static const std::vector<std::string> kExtensions = {"sketvane"};
    // The callback captures nothing, so it holds no reference into this frame whenever the path
    // arrives. Passing false picks the direct run, which needs no context.
    ask_open_path(app, "Add library", kExtensions,
                  [](EditorApp& a, const std::string& path) { add_library(a, nullptr, path, false); });
  }
}

}  // namespace sketvane::ui
