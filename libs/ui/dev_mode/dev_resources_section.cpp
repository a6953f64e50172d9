/*
 * Lists a layer's links to outside resources and lets the user open, add, edit and remove them.
 * The section is rebuilt from the document in each frame; only whether the add field is open and
 * which link is being edited live on, in the widget memory under ids made from the layer. Both are
 * read at the start, changed by the buttons and fields along the way, and written back at the end.
 * Changes to links go out as commands by layer id and index, not as direct writes to the document.
 */
#include "ui/dev_mode/dev_resources_section.hpp"

#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>

#include "base/utf8.hpp"
#include "engine/components/instance_scope.hpp"
#include "engine/devmode/dev_resources.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/dev_mode/dev_mode_widgets_p.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui::dev_mode {

namespace json = base::json;

namespace {

json::Object with_index(doc::NodeId id, std::uint64_t index) {
  return json::Object{{"id", json::Value(id)}, {"index", json::Value(index)}};
}

std::size_t own_links(const doc::Node& node) { return node.rare().dev_resources.size(); }

}  // namespace

bool can_add_dev_resource(const doc::Document& document, doc::NodeId id) {
  const doc::Node* node = document.node(id);
  // The null test must stay first, since the other two conditions need an existing layer.
  return node && !engine::is_inside_instance(document, id) && own_links(*node) < engine::kDevResourcesPerLayer;
}

void open_dev_resource(EditorApp& app, std::string_view url) {
  // What gets opened is the text the check returns, not the one passed in; a refused link ends as
  // a notice with the reason.
  const std::expected<std::string, std::string> checked = engine::check_link(url);
  if (!checked) {
    app.set_notice(checked.error());
    return;
  }
  if (app.host.open_url) app.host.open_url(*checked);
}

void dev_resources_section(EditorApp& app, const doc::Document& document, doc::NodeId id) {
  const doc::Node* layer = document.node(id);
  if (!layer || layer->type() == doc::NodeType::Page) return;
  const UiTokens tokens = ui_tokens(memory());
  WidgetMemory& m = memory();
  // Taken once for the whole frame, so rows after a removed link are still drawn from this list
  // until the next one.
  const std::vector<engine::DevResourceEntry> list = engine::dev_resources_of(document, id);
  const bool can_add = can_add_dev_resource(document, id);
  const std::size_t own = own_links(*layer);
  const WidgetId adding_key = item_id("devres_adding", id);
  const WidgetId editing_key = item_id("devres_editing", id);
  // An open add field closes by itself once the layer can take no more links.
  bool adding = can_add && m.get<bool>(adding_key).value_or(false);
  std::optional<std::uint64_t> editing = m.get<std::uint64_t>(editing_key);
  // The link may have gone since the last frame: with 2 links left, a remembered index of 2 points
  // past the end and is dropped.
  if (editing && *editing >= own) editing.reset();

  separator();
  std::vector<SectionAction> actions;
  if (can_add) actions.push_back({.icon = Icon::Plus, .tooltip = std::string(tr("Add dev resource"))});
  if (section_header(tr("Dev resources"), list.empty() && !adding, actions)) adding = !adding;

  ImDrawList* dl = ImGui::GetWindowDrawList();
  const KitFont name_font = semibold_font(11.0f), link_font = ui_font(10.0f);
  for (const engine::DevResourceEntry& e : list) {
    // Entries without an index are not the layer's own links, so they never turn into edit fields.
    if (e.index && editing && *e.index == *editing) {
      const std::uint64_t i = *e.index;
      const float w = right::standard_field_width();
      list_row(tr("Name"), tr("Link"));
      right::PropertyRow row;
      row.next(w);
      // Each field sends its own command with just the property it changes, so editing the name
      // leaves the link out of the arguments.
      if (const std::optional<std::string> typed = text_field(item_id("devres_name", id, i), e.name, w, tr("Name"))) {
        json::Object args = with_index(id, i);
        args.insert("name", json::Value(*typed));
        (void)run_command(app, "devResource.edit", json::Value(std::move(args)));
      }
      row.next(w);
      if (const std::optional<std::string> typed = text_field(item_id("devres_url", id, i), e.url, w, "https://…")) {
        json::Object args = with_index(id, i);
        args.insert("url", json::Value(*typed));
        (void)run_command(app, "devResource.edit", json::Value(std::move(args)));
      }
      row.next(24.0f);
      // Only closes the fields; there is nothing left to send here, since they send their own
      // edits.
      if (small_icon_button(Icon::Check, tr("Done"))) editing.reset();
      continue;
    }
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 0.0f);
    const Rect r{at.x, at.y, at.x + width, at.y + kDevResourceRowHeight};
    ImGui::Dummy({width, kDevResourceRowHeight});
    const float cy = (r.min_y + r.max_y) / 2;
    // Worked out from the rectangle because the row's own response comes only after its contents,
    // while the background has to lie beneath them.
    const bool row_hovered =
        ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) && ImGui::IsMouseHoveringRect({r.min_x, r.min_y}, {r.max_x, r.max_y});
    if (row_hovered) {
      dl->AddRectFilled({r.min_x + 8, r.min_y + 1}, {r.max_x - 8, r.max_y - 1}, tokens.bg_hover, 4.0f);
    }
    paint_icon(dl, {r.min_x + 16, cy - 7, r.min_x + 30, cy + 7}, Icon::Link, tokens.icon_secondary,
               pixels_per_point());
    // The text starts 38 points in and keeps 16 free at the right, plus 52 for the two buttons. In
    // a row 320 wide an own link gets 214 points and ends at 252, short of the edit button at 263.
    const float text_room = width - 54.0f - (e.index ? 52.0f : 0.0f);
    const float x = r.min_x + 38.0f;
    paint_text_left(dl, fit_label(e.name, text_room, name_font), name_font, kLinkBlue, x, cy - 7, x + text_room);
    std::string second = e.url;
    // A link that comes from another layer shows that layer's name here; its address stays in the
    // tooltip and the description.
    if (!e.index && e.from) {
      if (const doc::Node* from = document.node(*e.from)) second = tr_fill("From {name}", {{"name", from->name}});
    }
    paint_text_left(dl, fit_label(second, text_room, link_font), link_font, tokens.text_secondary, x, cy + 7,
                    x + text_room);
    bool on_button = false;
    if (e.index) {
      const std::uint64_t i = *e.index;
      const float ex = r.max_x - 46.0f, rx = r.max_x - 20.0f;
      const Rect edit{ex - 11, cy - 11, ex + 11, cy + 11}, remove{rx - 11, cy - 11, rx + 11, cy + 11};
      // The buttons lie inside the row's click area, so this is noted to keep a click on one of
      // them from opening the link too.
      on_button = ImGui::IsMouseHoveringRect({edit.min_x, edit.min_y}, {edit.max_x, edit.max_y}) ||
                  ImGui::IsMouseHoveringRect({remove.min_x, remove.min_y}, {remove.max_x, remove.max_y});
      if (icon_button_at(edit, item_id("devres_edit", id, i), Icon::Pencil, tr("Edit dev resource"))) editing = i;
      if (icon_button_at(remove, item_id("devres_del", id, i), Icon::Minus, tr("Remove dev resource"))) {
        (void)run_command(app, "devResource.remove", json::Value(with_index(id, i)));
        // An index is a position, so one kept past a removal could come to mean a different link.
        editing.reset();
      }
    }
    // Entries without an index take 1000000 plus their place in the list, such as 1000002 for the
    // third, which keeps them clear of own indexes below that.
    const ItemResponse response =
        sense_area(r, item_id("devres_row", id, e.index.value_or(1000000 + (&e - list.data()))));
    A11yNode node = a11y_node_for(response, A11yRole::Button, e.name.empty() ? e.url : e.name);
    node.value = second;
    node.description = e.url;
    a11y_publish(m, std::move(node));
    if (response.hovered) {
      ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
      show_tooltip(e.url);
    }
    if (response.clicked && !on_button) open_dev_resource(app, e.url);
  }
  if (adding) {
    right::PropertyRow row;
    const float w = std::max(ImGui::GetContentRegionAvail().x - 32.0f, 40.0f);
    row.next(w);
    if (const std::optional<std::string> typed =
            text_field(item_id("devres_new", id), "", w, tr("Paste a link (https://…)"))) {
      // Blank input is ignored and the field stays open.
      if (!base::utf8::trim_white_space(*typed).empty()) {
        const bool added = run_command(app, "devResource.add",
                                       json::Value(json::Object{{"id", json::Value(id)}, {"url", json::Value(*typed)}}))
                               .has_value();
        // A refused link also leaves the field open, so the user can try again.
        if (added) adding = false;
      }
    }
  } else if (list.empty() && can_add) {
    hint_text(tr("Link docs, code or tickets for developers."), tokens.text_secondary);
  }
  // Written last, after the header, buttons and fields have had their say; the next frame starts
  // from these values.
  m.store<bool>(adding_key, adding);
  if (editing) {
    m.store<std::uint64_t>(editing_key, *editing);
  } else {
    m.remove<std::uint64_t>(editing_key);
  }
  ImGui::Dummy({0.0f, 4.0f});
}

}  // namespace sketvane::ui::dev_mode
