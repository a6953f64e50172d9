/*
 * Runs the "Local variables" window for one frame and supplies the drawing, rename and caching
 * helpers that its other parts call. variables_window takes the state out of the app, builds the
 * sources from the active document, corrects the selection, and passes everything on in a Frame to
 * the body, the context menus and the details window. The state goes back into the app only if the
 * window is still open, so closing it means not returning it. Row and group lists are kept in the
 * widget memory and rebuilt when the document snapshot or the selection they were made for
 * changes.
 */
#include "ui/variables_panel/variables_window.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "engine/core/registry.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/editor_app.hpp"
#include "ui/file_actions.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/variables_panel/variables_panel_p.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/escape_levels.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace vars {

bool command_available(std::string_view command) { return engine::find_command(command) != nullptr; }

// ImGui's current font, so the result depends on what is pushed at the time of the call.
ImFont* font() { return ImGui::GetFont(); }

// Measures a single line without wrapping; with no face given it uses the same default as text_at,
// so the two agree.
float text_width(std::string_view text, float size, ImFont* face) {
  if (!face) face = font();
  return face->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

void text_at(ImDrawList* dl, float x, float cy, Rgba colour, std::string_view text, float size, ImFont* face,
             const Rect* clip) {
  if (!face) face = font();
  const ImVec2 s = face->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  // The empty vector is only a placeholder: AddText gets a null pointer when there is no clip.
  const ImVec4 clip_rect = clip ? ImVec4(clip->min_x, clip->min_y, clip->max_x, clip->max_y) : ImVec4();
  // Both coordinates are rounded to whole numbers to keep the glyphs sharp: a text 11 points high
  // centred on 50 starts at floor(50 - 5.5 + 0.5) = 45.
  dl->AddText(face_for_size(face, size), size, ImVec2(IM_FLOOR(x + 0.5f), IM_FLOOR(cy - s.y * 0.5f + 0.5f)),
              colour, text.data(), text.data() + text.size(), 0.0f, clip ? &clip_rect : nullptr);
}

void text_right(ImDrawList* dl, float right, float cy, Rgba colour, std::string_view text, float size) {
  text_at(dl, right - text_width(text, size), cy, colour, text, size);
}

void fill_rect(ImDrawList* dl, const Rect& r, Rgba colour, float radius) {
  dl->AddRectFilled(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y), colour, radius);
}

// Insets the path by half a point on each side, 10 to 30 becoming 10.5 to 29.5, so that a
// one-point stroke stays within `r`.
void outline_rect(ImDrawList* dl, const Rect& r, Rgba colour, float radius, float width) {
  dl->AddRect(ImVec2(r.min_x + 0.5f, r.min_y + 0.5f), ImVec2(r.max_x - 0.5f, r.max_y - 0.5f), colour, radius, 0,
              width);
}

void icon_in(const Frame& f, ImDrawList* dl, const Rect& square, Icon icon, Rgba colour) {
  paint_icon(dl, square, icon, colour, f.ppp);
}

doc::Paint swatch_paint(const doc::Color& colour) {
  return doc::Paint{.kind = doc::SolidPaint{doc::Color{colour.r, colour.g, colour.b, 1.0f}}, .opacity = colour.a};
}

void reserve(const Rect& rect) {
  ImGui::SetCursorScreenPos(ImVec2(rect.min_x, rect.min_y));
  ImGui::Dummy(ImVec2(rect.max_x - rect.min_x, rect.max_y - rect.min_y));
}

// There is a single rename slot, so starting one replaces another that is under way without
// committing it.
void start_rename(VariablesWindowState& state, RenameTarget target) {
  state.rename = std::move(target);
  state.rename_focus = true;
}

bool renaming(const VariablesWindowState& state, const RenameTarget& target) {
  return state.rename && *state.rename == target;
}

// Draws the editor and decides whether the rename goes on. It only returns the text; the caller
// runs the command that stores it.
std::optional<std::string> rename_in_place(VariablesWindowState& state, const RenameTarget& target,
                                           std::string_view text, const Rect& rect, float size, FieldChain chain) {
  // The request is used up at once, or the field would take the keyboard back on every frame and
  // could never lose it.
  const bool start = state.rename_focus;
  state.rename_focus = false;
  const RenameOutcome outcome =
      rename_field(rename_editor_id(target), text, rect, start, LabelFont{.size = size, .proportional = true}, chain);
  // On its first frame the field may not report focus yet. Without the test of `start`, a rename
  // would end on the frame it began.
  if (outcome.committed || (!outcome.focused && !start)) state.rename.reset();
  return outcome.committed;
}

void extend_library_collection(EditorApp& app, std::string_view library, std::string_view collection,
                               VariablesWindowState& state) {
  // The selection changes only after the command has returned a string id; on failure the user
  // stays where they were.
  const std::optional<json::Value> result = app.run_command(
      "library.extendCollection",
      json::Value(json::Object{{"library", json::Value(library)}, {"collection", json::Value(collection)}}));
  const json::Value* id = result ? result->find("id") : nullptr;
  if (!id || !id->is_string()) return;
  // The new collection belongs to the document, so the library selection has to go. Group and
  // search were chosen for the old collection and could hide rows in this one.
  state.library.reset();
  state.collection = std::string(id->as_string());
  state.group.reset();
  state.search.clear();
}

void create_collection(Frame& f) {
  // The name is made unique among the first source's collections, so f.sources must not be empty.
  const std::string name = unique_collection_name(f.sources.front().collections);
  const std::optional<json::Value> result = f.app.run_command(
      "variable.createCollection",
      json::Value(json::Object{{"name", json::Value(name)}, {"modes", json::Value(json::Array{json::Value("Mode 1")})}}));
  const json::Value* id = result ? result->find("id") : nullptr;
  if (!id || !id->is_string()) return;
  f.state.library.reset();
  f.state.collection = std::string(id->as_string());
  // The rename begins only if the command that would commit it exists.
  if (command_available("variable.renameCollection"))
    start_rename(f.state, RenameTarget{RenameTarget::Collection{std::string(id->as_string())}});
}

namespace {

// Everything the row list depends on. `owner` is compared by address, not by content, so a new
// snapshot never matches an old one. Holding it also keeps the old snapshot alive, so its address
// cannot be reused while the entry exists.
struct RowsKey {
  std::shared_ptr<const doc::Document> owner;
  std::string collection;
  std::optional<std::string> group;
  std::string search;
  bool operator==(const RowsKey&) const = default;
};
// The list holds plain pointers to variables, which the owner in the key keeps valid.
struct RowsEntry {
  RowsKey key;
  std::shared_ptr<const std::vector<const doc::Variable*>> rows;
};
// Groups do not depend on the chosen group or the search, so typing in the search field does not
// rebuild them.
struct GroupsEntry {
  std::shared_ptr<const doc::Document> owner;
  std::string collection;
  std::shared_ptr<const CollectionGroups> groups;
};

}  // namespace

// Keeps one list under a fixed widget id: the same key on the next frame returns it, a different
// one replaces it. The caller shares ownership, so its list survives a replacement during the
// frame.
std::shared_ptr<const std::vector<const doc::Variable*>> cached_rows(const VariableSource& source,
                                                                     std::string_view collection,
                                                                     const std::optional<std::string>& group,
                                                                     std::string_view search) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const WidgetId id = widget_id("vars_rows_cache");
  RowsKey key{source.owner, std::string(collection), group, std::string(search)};
  // A source without an owner has nothing to tell one snapshot from another, so its rows are built
  // on every call and never stored.
  if (source.owner) {
    if (const auto kept = memory.get<RowsEntry>(id); kept && kept->key == key) return kept->rows;
  }
  auto rows = std::make_shared<const std::vector<const doc::Variable*>>(
      visible_variables(source.variables, collection, group, search));
  if (source.owner) memory.store<RowsEntry>(id, RowsEntry{std::move(key), rows});
  return rows;
}

// Works like cached_rows, with one entry and no caching without an owner, but is keyed by owner
// and collection alone.
std::shared_ptr<const CollectionGroups> cached_groups(const VariableSource& source, std::string_view collection) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const WidgetId id = widget_id("vars_groups_cache");
  if (source.owner) {
    if (const auto kept = memory.get<GroupsEntry>(id);
        kept && kept->owner == source.owner && kept->collection == collection)
      return kept->groups;
  }
  auto made = std::make_shared<CollectionGroups>();
  for (const doc::Variable* v : source.variables)
    if (v->collection == collection) made->variables.push_back(v);
  // Counted from the variables just gathered, so this has to come after the loop.
  made->groups = group_counts(made->variables);
  // From here on the list is shared as const; it must be complete before this line.
  std::shared_ptr<const CollectionGroups> groups = std::move(made);
  if (source.owner) memory.store<GroupsEntry>(id, GroupsEntry{source.owner, std::string(collection), groups});
  return groups;
}

}  // namespace vars

namespace {

using namespace vars;

constexpr float kHeaderHeight = 44.0f;
// Each pair holds the menu label to translate and the format string passed to the command.
constexpr std::string_view kExportFormats[][2] = {{"Variables JSON…", "json"}, {"CSS custom properties…", "css"}};

// Returns references to static lists, so they stay valid after the call. Every format other than
// "css" gets the JSON extension.
const std::vector<std::string>& one_extension(std::string_view format) {
  static const std::vector<std::string> json_ext{"json"};
  static const std::vector<std::string> css_ext{"css"};
  return format == "css" ? css_ext : json_ext;
}

void import_variables(EditorApp& app) {
  // The callback captures nothing and works on the app it is handed.
  ask_open_path(app, "Import variables", one_extension("json"), [](EditorApp& a, const std::string& path) {
    const std::optional<json::Value> result =
        a.run_command("variable.import", json::Value(json::Object{{"variables", json::Value(path)}}));
    // A message appears here only when the command returned a result.
    if (result) a.set_toast(import_toast(*result));
  });
}

void variables_export_action(EditorApp& app, std::string_view format) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  // Without an active tab the name is empty, and export_file_name has to choose a file name from
  // the format alone.
  const std::optional<std::string> name = tab ? std::optional<std::string>(tab->document->name) : std::nullopt;
  // The format is copied into the closure as a string, so it does not rely on the caller's view
  // still being valid when the path arrives.
  ask_save_path(app, "Export variables", export_file_name(name, format), one_extension(format),
                [format = std::string(format)](EditorApp& a, const std::string& path) {
                  const std::optional<json::Value> result = a.run_command(
                      "variable.export",
                      json::Value(json::Object{{"format", json::Value(format)}, {"path", json::Value(path)}}));
                  if (result) a.set_toast(tr_fill("Exported {file}", {{"file", path_file_name(path)}}));
                });
}

// A text button that is drawn disabled with "Not available yet" while the
// engine lacks its command.
ItemResponse command_button(std::string_view text, std::string_view command, std::string_view tip = {}) {
  // An unavailable command shows the "Not available yet" text in place of the button's own tip.
  const bool available = command_available(command);
  const ItemResponse response = button(text, false, available);
  if (response.hovered) {
    if (!available) {
      show_tooltip(tr(right::kNotAvailableYet));
    } else if (!tip.empty()) {
      show_tooltip(tip);
    }
  }
  return response;
}

// Draws the title, the import and export buttons and the close button. `open` is only ever set to
// false here, so the caller must start it as true.
void window_header(Frame& f, const Rect& header, bool& open) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float cy = (header.min_y + header.max_y) * 0.5f;
  text_at(dl, header.min_x + 16.0f, cy, f.tokens.text, tr("Local variables"), 13.0f, semibold_font(13.0f));

  // Right to left: "Export…" ends 40 points before the right edge, "Import…"
  // to its left.
  const std::string export_label(tr("Export…"));
  const std::string import_label(tr("Import…"));
  // The positions depend on the translated labels, so they are measured first. With the right edge
  // at 900 and widths of 60 and 62, "Export…" starts at 900 - 40 - 60 = 800 and "Import…" at 800 -
  // 8 - 62 = 730.
  const float export_w = text_width(export_label, kTextSize, semibold_font()) + 24.0f;
  const float import_w = text_width(import_label, kTextSize, semibold_font()) + 24.0f;
  const float top = header.min_y + 10.0f;
  const float export_x = header.max_x - 40.0f - export_w;
  const float import_x = export_x - 8.0f - import_w;
  ImGui::SetCursorScreenPos(ImVec2(import_x, top));
  if (command_button(import_label, "variable.import", tr("Add or update collections from a variables JSON")).clicked)
    import_variables(f.app);
  ImGui::SetCursorScreenPos(ImVec2(export_x, top));
  const ItemResponse exporter = command_button(export_label, "variable.export");
  // Submitted on every frame so that the menu stays up after the click that opened it.
  show_popup(popup_below(exporter), [&] {
    for (const auto& entry : kExportFormats) {
      if (menu_item(tr(entry[0]))) {
        ImGui::CloseCurrentPopup();
        variables_export_action(f.app, entry[1]);
      }
    }
  });

  // The close button spans 34 to 10 points from the right edge, inside the 40 points kept free
  // beside "Export…".
  const float cx = header.max_x - 22.0f;
  if (icon_button_at({cx - 12.0f, cy - 12.0f, cx + 12.0f, cy + 12.0f}, widget_id("vars_close"), Icon::Close,
                     tr("Close")))
    open = false;
  fill_rect(dl, {header.min_x, header.max_y - 1.0f, header.max_x, header.max_y}, f.tokens.border);
}

// Splits the space under the header into the collections column, a one-point divider and the main
// column.
void window_body(Frame& f, const Rect& body, bool& open) {
  window_header(f, {body.min_x, body.min_y, body.max_x, body.min_y + kHeaderHeight}, open);
  // A body 600 points high leaves 556 for the columns; one of 180 would leave 136 and is raised to
  // 160.
  const float height = std::max(body.max_y - body.min_y - kHeaderHeight, 160.0f);
  const float top = body.min_y + kHeaderHeight;
  // The collections column, the divider and the main column.
  ImGui::SetCursorScreenPos(ImVec2(body.min_x, top));
  // Neither column scrolls as a whole; in the main one, the table scrolls in a child of its own,
  // which keeps the search row in place.
  ImGui::BeginChild("vars_left", ImVec2(kColumnWidth, height), false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  collections_column(f, height);
  ImGui::EndChild();
  // Drawn after EndChild, so it goes to the outer window's draw list and is not clipped to the
  // column.
  fill_rect(ImGui::GetWindowDrawList(), {body.min_x + kColumnWidth, top, body.min_x + kColumnWidth + 1.0f, top + height},
            f.tokens.border);
  ImGui::SetCursorScreenPos(ImVec2(body.min_x + kColumnWidth + 1.0f, top));
  const float main_width = std::max(body.max_x - body.min_x - kColumnWidth - 1.0f, 1.0f);
  ImGui::BeginChild("vars_main", ImVec2(main_width, height), false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  collection_view(f, main_width, height);
  ImGui::EndChild();
}

// Shows the "Edit variable" window while state.editing names a variable of the document. Choosing
// a library, removing the variable or closing the window clears that field.
void details_window(Frame& f) {
  if (!f.state.editing) return;
  if (f.state.library) {
    f.state.editing.reset();
    return;
  }
  const doc::Variable* found = doc::variable_by_id(f.document->variables, *f.state.editing);
  // Only an exact id match is accepted, whatever else the lookup may return.
  if (!found || found->id != *f.state.editing) {
    f.state.editing.reset();
    return;
  }
  const doc::Variable variable = *found;
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  // Applies on first appearance only, so the user can move the window afterwards. The pivot puts
  // its left edge 160 points right of the viewport's centre and centres it vertically.
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f + 160.0f, vp->Pos.y + vp->Size.y * 0.5f),
                          ImGuiCond_FirstUseEver, ImVec2(0.0f, 0.5f));
  // The width is fixed at 280; a height of zero lets ImGui fit it to the content.
  ImGui::SetNextWindowSize(ImVec2(280.0f, 0.0f), ImGuiCond_Always);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::ColorConvertU32ToFloat4(f.tokens.bg_panel));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(16.0f, 16.0f));
  bool open = true;
  // ImGui takes the window's identity from the part after "###", so a translated title does not
  // make it a different window.
  const std::string title = std::string(tr("Edit variable")) + "###variable_details";
  if (ImGui::Begin(title.c_str(), &open,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings |
                       ImGuiWindowFlags_AlwaysAutoResize)) {
    variable_details(f, variable);
  }
  // ImGui requires End whatever Begin returned, so it stays outside the condition.
  ImGui::End();
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();
  if (!open) f.state.editing.reset();
}

}  // namespace

// Called once per frame; does nothing when the window is not open. While it runs,
// app.ui.variables_window is empty and the state is reached through the Frame.
void variables_window(EditorApp& app) {
  std::optional<VariablesWindowState> taken = std::move(app.ui.variables_window);
  // A moved-from optional still counts as holding a value, so it has to be reset explicitly.
  app.ui.variables_window.reset();
  if (!taken) return;
  const engine::OpenDoc* tab = app.engine.active_tab();
  // Returning here also drops the state taken above, so the window closes when no document is
  // active.
  if (!tab) return;
  const engine::DocHandle document = tab->document;
  const std::vector<UsableLibrary> libraries = usable_libraries(*document, app.engine.library_cache);
  const std::vector<VariableSource> sources = variable_sources(*document, libraries, document.shared());
  VariablesWindowState& state = *taken;
  // Has to come before any drawing, since the columns look up their source and collection from
  // this selection.
  normalise_selection(sources, state);

  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const ImGuiIO& io = ImGui::GetIO();
  // The Frame refers to locals of this function and must not be kept beyond it. A display scale of
  // zero or less counts as 1.
  Frame f{app, document, sources, state, ui_tokens(memory),
          io.DisplayFramebufferScale.x > 0 ? io.DisplayFramebufferScale.x : 1.0f};

  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const WindowSize size = variables_window_size(vp->Size.x, vp->Size.y);
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f),
                          ImGuiCond_FirstUseEver, ImVec2(0.5f, 0.5f));
  // Set on every frame so the size follows the viewport, while the position is given only once and
  // can then be changed by dragging.
  ImGui::SetNextWindowSize(ImVec2(size.width, size.height), ImGuiCond_Always);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::ColorConvertU32ToFloat4(f.tokens.bg_panel));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  bool open = true;
  const std::string title = std::string(tr("Local variables")) + "###variables_window";
  if (ImGui::Begin(title.c_str(), nullptr,
                   ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar |
                       ImGuiWindowFlags_NoScrollWithMouse)) {
    // The layout uses the requested size from the window's corner, which matches the window
    // because its padding is zero.
    const ImVec2 at = ImGui::GetWindowPos();
    window_body(f, {at.x, at.y, at.x + size.width, at.y + size.height}, open);
    context_menus(f);
  }
  ImGui::End();
  // Escape closes the window as its Close button does; a cell being typed
  // in takes it first.
  if (escape_closes(widget_id("variables_window"))) open = false;
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();
  // Runs before the state is handed back, so a change to state.editing is kept for the next frame.
  details_window(f);
  // The Close button drops the state with any rename under way unrun.
  if (open) app.ui.variables_window = std::move(taken);
}

}  // namespace sketvane::ui
