/*
 * Draws the body of the canvas context menu anew in each ImGui frame and turns a click into one
 * call on the host. Plain functions first build the row list from two static tables plus an
 * optional section or guide row, so that list can be checked without drawing anything. The anchor,
 * a screen point, is mapped to the page to find the layers for the submenu and the spot where a
 * paste lands. Whether the submenu is open is kept in the ImGui context's widget memory between
 * frames. A chosen row or layer sets `close`, which is not cleared here, so the caller has to
 * start it at false.
 */
#include "ui/menus/context_menu.hpp"

#include <imgui.h>

#include <algorithm>

#include "doc/tree/hit_testing.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/layer_outlines.hpp"
#include "engine/support/result_rows.hpp"
#include "ui/canvas/view_state.hpp"
#include "ui/menus/menu_rows.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// The command strings are also keys: `run_row` looks for "edit.paste", `context_menu_rows` for
// "object.toggleLock", and `context_row_applies` for "object.ungroup" and "component.detach".
// Renaming one here alone silently turns off its special case.
constexpr ContextRow kSelectionRows[] = {
    {"Copy", "edit.copy"},
    {"Paste here", "edit.paste"},
    {"Paste to replace", "edit.pasteReplace"},
    {"-", ""},
    {"Bring to front", "arrange.front"},
    {"Bring forward", "arrange.forward"},
    {"Send backward", "arrange.backward"},
    {"Send to back", "arrange.back"},
    {"-", ""},
    {"Group selection", "object.group"},
    {"Frame selection", "object.frameSelection"},
    {"Wrap in new section", "object.wrapInSection"},
    {"Ungroup", "object.ungroup"},
    {"Flatten", "vector.flatten"},
    {"Outline stroke", "vector.outlineStroke"},
    {"Use as mask", "object.mask"},
    {"-", ""},
    {"Add auto layout", "layout.add"},
    {"Create component", "component.create"},
    {"Detach instance", "component.detach"},
    {"-", ""},
    {"Show/Hide", "object.toggleVisible"},
    {"Lock/Unlock", "object.toggleLock"},
    {"-", ""},
    {"Flip horizontal", "object.flipH"},
    {"Flip vertical", "object.flipV"},
    {"-", ""},
    {"Copy as CSS", "edit.copyAsCss"},
    {"Copy as SVG", "edit.copyAsSvg"},
    {"Copy as PNG", "edit.copyAsPng"},
    {"-", ""},
    {"Delete", "edit.delete"},
};

constexpr ContextRow kNothingRows[] = {
    {"Paste here", "edit.paste"}, {"-", ""},           {"Select all", "select.all"},
    {"-", ""},                    {"Show/Hide UI", "view.toggleUi"}, {"Zoom to fit", "view.zoomFit"},
    {"Rulers", "view.rulers"},    {"Pixel grid", "view.pixelGrid"},
};

constexpr std::string_view kSectionCommand = "section.toggleContents";
// Given to both `submenu_origin` and `submenu_flip`, so the submenu keeps the same distance on
// whichever side it opens.
constexpr float kSubmenuGap = 4.0f;

bool inside(const Rect& r, std::array<float, 2> p) { return r.contains(p[0], p[1]); }

// The page point under the anchor through the active tab's view.
PagePoint anchor_on_page(const engine::OpenDoc& tab, const Rect& canvas, std::array<float, 2> anchor) {
  // The canvas's top left corner is the origin of the view. With a 400 × 300 view centred on page
  // (0, 0) at zoom 2, the anchor (120, 80) becomes (120 / 2 − 100, 80 / 2 − 75) = (−40, −35).
  return screen_to_page(tab.view, {canvas.min_x, canvas.min_y}, {anchor[0], anchor[1]});
}

// The "Select layer" row and its submenu; the layer picked there, if any.
std::optional<doc::NodeId> select_layer_row(const engine::OpenDoc& tab, std::span<const LayerMenuEntry> layers,
                                            const UiTokens& tokens) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const ItemResponse row = submenu_row(tr("Select layer"), tokens.menu_text, tokens.menu_hover);
  // Hovering only opens the submenu and leaving the row does not close it here, so the pointer can
  // travel from the row into the submenu.
  if (row.hovered) set_select_layer_submenu(memory, true);
  std::optional<doc::NodeId> picked;
  // A row rectangle without width gives no edge to place the submenu at, so the submenu waits for
  // a frame that has one.
  if (select_layer_submenu(memory) && row.rect.max_x > row.rect.min_x) {
    const std::vector<doc::NodeId> selection = tab.selection;
    const auto [x, y] = submenu_origin(row.rect, kSubmenuGap);
    const MenuFrameResponse frame = menu_frame(
        "ctx_select_layer", x, y, kMinMenuWidth, [&] { picked = select_layer_menu(layers, selection, tokens); },
        submenu_flip(row.rect, kSubmenuGap));
    note_submenu_rect(memory, ImGui::GetFrameCount(), frame.rect);
  }
  menu_separator();
  return picked;
}

// A paste of copied layers goes out as a command with the page point, since `run_action` takes an
// id and no position. Everything else, including a paste while the engine's layer clipboard is
// empty, takes the `run_action` route.
void run_row(const MenuBodyHost& host, const ContextRow& row, const engine::OpenDoc* tab, std::array<float, 2> anchor) {
  const bool layers_copied = host.engine && !host.engine->clipboard.entries.empty();
  if (row.command == "edit.paste" && layers_copied && host.run_command) {
    const PagePoint p = tab ? anchor_on_page(*tab, host.canvas_rect, anchor) : PagePoint{};
    (void)host.run_command(row.command, json::Value(json::Object{{"x", json::Value::f64_or_null(p.x)},
                                                                 {"y", json::Value::f64_or_null(p.y)}}));
    // Without this return the paste would run a second time through `run_action`.
    return;
  }
  if (host.run_action) host.run_action(row.command);
}

}  // namespace

std::span<const ContextRow> context_rows_for_selection() { return kSelectionRows; }
std::span<const ContextRow> context_rows_for_nothing() { return kNothingRows; }

// Two flags are needed because "no section at all" and "every section hidden" both leave
// `any_shown` false. Ids of removed layers and of other layer types are skipped.
std::optional<ContextRow> section_row(const doc::Document& document, std::span<const doc::NodeId> ids) {
  bool any = false, any_shown = false;
  for (doc::NodeId id : ids) {
    const doc::Node* node = document.node(id);
    const auto* section = node ? node->as<doc::NodeKind::Section>() : nullptr;
    if (!section) continue;
    any = true;
    any_shown = any_shown || !section->contents_hidden;
  }
  if (!any) return std::nullopt;
  return ContextRow{any_shown ? "Hide section contents" : "Show section contents", kSectionCommand};
}

// One fitting layer is enough, so a mixed selection keeps the row. An empty `ids` gives false for
// the two restricted commands, which is why the menu asks only when it has layers.
bool context_row_applies(const doc::Document& document, std::span<const doc::NodeId> ids, std::string_view command) {
  const auto any_of_type = [&](std::initializer_list<doc::NodeType> types) {
    return std::ranges::any_of(ids, [&](doc::NodeId id) {
      const doc::Node* node = document.node(id);
      return node && std::ranges::any_of(types, [&](doc::NodeType t) { return node->is(t); });
    });
  };
  using doc::NodeType;
  if (command == "object.ungroup") return any_of_type({NodeType::Group, NodeType::BooleanOp, NodeType::Section});
  if (command == "component.detach") return any_of_type({NodeType::Instance});
  return true;
}

std::vector<ContextRow> context_menu_rows(bool has_ids, const std::optional<ContextRow>& section, bool guide_selected) {
  const std::span<const ContextRow> base = has_ids ? context_rows_for_selection() : context_rows_for_nothing();
  std::vector<ContextRow> rows;
  if (!has_ids && guide_selected) {
    rows.push_back({"Remove guide", "guide.remove"});
    rows.push_back({"-", ""});
  }
  for (const ContextRow& row : base) {
    rows.push_back(row);
    // The row goes in right after "Lock/Unlock" and before the separator there, making 33 rows out
    // of 32. A section passed without ids is ignored.
    if (has_ids && section && row.command == "object.toggleLock") rows.push_back(*section);
  }
  return rows;
}

// `tolerance` is in page units, so a caller thinking in screen points divides by the zoom first.
// The order of the hits is kept, and a hit that yields no menu entry is left out.
std::vector<LayerMenuEntry> layers_at_point(const engine::OpenDoc& tab, doc::NodeId page, double x, double y,
                                            double tolerance) {
  std::vector<LayerMenuEntry> rows;
  const doc::Document& document = *tab.document;
  for (const auto& [id, depth] :
       doc::nodes_at_point(document, page, {x, y}, tolerance, engine::hit_outline_hook(tab))) {
    if (auto entry = layer_menu_entry(document, LayerHit{id, depth})) rows.push_back(std::move(*entry));
  }
  return rows;
}

float layer_row_indent(std::size_t depth) { return 12.0f * static_cast<float>(std::min<std::size_t>(depth, 8)); }

std::optional<doc::NodeId> select_layer_menu(std::span<const LayerMenuEntry> layers,
                                             std::span<const doc::NodeId> selection, const UiTokens& tokens) {
  menu_width_setup();
  std::optional<doc::NodeId> picked;
  for (const LayerMenuEntry& layer : layers) {
    // An ImGui integer id has 32 bits while a layer id is wider, so both halves are pushed. Layers
    // with the same text then still get separate rows, and each push needs its own pop below.
    ImGui::PushID(static_cast<int>(layer.id));
    ImGui::PushID(static_cast<int>(layer.id >> 32));
    const bool checked = std::find(selection.begin(), selection.end(), layer.id) != selection.end();
    // The loop goes on after a pick so that the remaining rows are still drawn in the frame of the
    // click.
    if (menu_row(layer.text, "", true, checked, layer_row_indent(layer.depth), tokens)) picked = layer.id;
    ImGui::PopID();
    ImGui::PopID();
  }
  return picked;
}

void canvas_context_menu(const MenuBodyHost& host, const UiTokens& tokens, std::array<float, 2> anchor,
                         std::span<const doc::NodeId> ids, bool& close) {
  menu_width_setup();
  const engine::OpenDoc* tab = host.engine ? host.engine->active_tab() : nullptr;

  // A point off the canvas still maps to some page position, so without this test the submenu
  // would offer layers that do not lie under the click.
  if (tab && tab->page && inside(host.canvas_rect, anchor)) {
    const PagePoint p = anchor_on_page(*tab, host.canvas_rect, anchor);
    // Two screen points expressed in page units: 1 at zoom 2, 4 at zoom 0.5. The lower bound keeps
    // a zoom of 0 from dividing by zero.
    const double tolerance = 2.0 / std::max(tab->view.zoom, 0.000001);
    const std::vector<LayerMenuEntry> layers = layers_at_point(*tab, *tab->page, p.x, p.y, tolerance);
    if (!layers.empty()) {
      if (const std::optional<doc::NodeId> picked = select_layer_row(*tab, layers, tokens)) {
        if (host.run_command) {
          (void)host.run_command("select.set", json::Value(json::Object{{"ids", json::Value(json::Array{
                                                                                    json::Value(*picked)})}}));
        }
        close = true;
      }
    }
  }

  // Read from the layers the menu was opened with, not from the tab's current selection.
  const std::optional<ContextRow> section = tab && !ids.empty() ? section_row(*tab->document, ids) : std::nullopt;
  const bool guide = tab && ids.empty() && engine::selected_guide(*tab).has_value();
  for (const ContextRow& row : context_menu_rows(!ids.empty(), section, guide)) {
    if (row.label == "-") {
      menu_separator();
      continue;
    }
    // A row that has nothing to act on among the menu's layers is shown
    // disabled.
    const bool enabled = menu_command_enabled(host, row.command) &&
                         (!tab || ids.empty() || context_row_applies(*tab->document, ids, row.command));
    const std::string shortcut = menu_shortcut(host, row.command).value_or(std::string());
    // `menu_row` is called for disabled rows too, so they are drawn and keep their place; the
    // second test then discards a click on one.
    if (!menu_row(tr(row.label), shortcut, enabled, false, 0, tokens) || !enabled) continue;
    run_row(host, row, tab, anchor);
    close = true;
    break;  // the command may have changed the tabs the rows were made for
  }
}

}  // namespace sketvane::ui
