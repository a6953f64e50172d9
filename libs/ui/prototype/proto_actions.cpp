/*
 * Draws the actions of one interaction as nested lists and sends each edit as a command instead of
 * changing the action it was given. action_list makes a row per action, action_row draws the
 * header, and action_body picks the editor under an open row. A path of list positions addresses
 * an action, and one open path per layer and interaction is kept in the widget memory of the ImGui
 * context. Whatever adds, moves or removes an action has to run its command first and adjust that
 * open path only when the command succeeds, because the old positions then name other actions.
 */
#include "ui/prototype/proto_actions.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/utf8.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "doc/variables/expr_eval.hpp"
#include "doc/variables/variable.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/editor_app.hpp"
#include "ui/i18n/bidi_text.hpp"
#include "ui/prototype/default_action.hpp"
#include "ui/prototype/proto_conditions.hpp"
#include "ui/prototype/proto_labels.hpp"
#include "ui/prototype/proto_writers.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/translate.hpp"
#include "ui/variable_ui/prototype_variables.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/reorder.hpp"
#include "ui/widgets/scrub_field.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

using A = doc::Action;

// Looked up again on each call, so an ImGui context must be current wherever this is used.
WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// The order of the menu, which differs from the order of the action variant. The labels stay in
// English because a picked label is also the key passed to default_action and action_problem; tr
// is applied only when an entry is drawn.
constexpr ProtoMenuEntry kKindEntries[] = {
    {"Navigate to", false},  {"Change to", false},     {"Back", true},         {"Scroll to", false},
    {"Open link", true},     {"Open overlay", true},   {"Swap overlay", false}, {"Close overlay", false},
    {"Set variable", true},  {"Set variable mode", false}, {"Conditional", true},
};

// Indexed by action.value.index(), so the order must follow the alternatives of the variant: index
// 3 is "Open overlay". A new alternative needs its label at the same position, or later kinds get
// the wrong name and the last one reads past the end.
constexpr std::string_view kKindLabels[] = {"Navigate to",  "Back",      "Scroll to",    "Open overlay",
                                            "Swap overlay", "Close overlay", "Open link", "Change to",
                                            "Set variable", "Set variable mode", "Conditional"};

// The text separates the widgets of one action (its X field from its Y field), and the address
// separates the same field on two actions.
WidgetId address_id(std::string_view text, const ProtoAddress& address) {
  return widget_id(text, action_address_key(address));
}

void label_row(std::string_view english) { list_row(tr(english), std::nullopt); }

// Changes nothing itself: on_change runs in the frame of the click and must send the flipped
// value, which comes back as `checked` on a later draw.
void check_setting(std::string_view english, bool checked, const std::function<void()>& on_change) {
  // The second number centres a 24-point control in the row height: (28 - 24) / 2 = 2, and
  // likewise 4 for the rows of 32.
  right::PropertyRow row(28.0f, 2.0f);
  // Leaves 32 points free beside the control. The lower bound of 1 keeps the width positive in a
  // very narrow panel.
  row.next(std::max(ImGui::GetContentRegionAvail().x - 32.0f, 1.0f));
  if (check_row(checked, tr(english))) on_change();
}

// The picker of a target layer: the current one's name in the field, the
// candidates as a menu; a pick writes the action with every other field kept.
void layer_picker(EditorApp& app, const doc::Document& document, std::string_view english_label,
                  std::optional<doc::NodeId> current, std::span<const doc::NodeId> candidates,
                  const ProtoAddress& address, const doc::Action& action, DestinationKind kind) {
  const std::string shown = current ? layer_name_or_missing(document, *current) : std::string(tr("None"));
  // The frame mark tells a layer picker from the drop-downs of settings.
  dropdown_row(
      32.0f, fmt::format("proto_target/{}", action_address_key(address)), tr(english_label), shown,
      [&] { destination_menu(candidates, document, current, address, action, kind, app); },
      DropdownIcon{Icon::Frame});
}

// The X and Y fields of an offset. `value` gives the shown value of an
// axis (none shows "Auto"); `send` the action a new value of it makes.
void offset_fields(std::string_view x_id, std::string_view y_id, const ProtoAddress& address,
                   const std::function<std::optional<double>(int)>& value,
                   const std::function<doc::Action(int, double)>& send, EditorApp& app) {
  right::PropertyRow row(32.0f, 4.0f);
  // With 238 points available the control area is 206, and each field gets (206 - 6) / 2 = 100.
  const float width = offset_field_width(std::max(ImGui::GetContentRegionAvail().x - 32.0f, 1.0f));
  for (int axis = 0; axis < 2; ++axis) {
    row.next(width);
    const std::optional<double> shown = value(axis);
    const ScrubResult result =
        scrub_field(address_id(axis == 0 ? x_id : y_id, address), LeadText{axis == 0 ? "X" : "Y"}, shown, "", width,
                    1.0, NotBindable{}, tr("Auto"), 0.0);
    const std::optional<FieldEdit> edit = direct_edit(result.change);
    // A drag sends where it ends: one command, one undo step.
    if (!edit || (edit->scrubbing && !edit->released)) continue;
    // A value that is not finite gives nothing to send, so the action keeps its old offset; 250000
    // is sent as 100000.
    const std::optional<double> next = offset_to_send(edit->value);
    if (!next) continue;
    set_proto_action(app, address, send(axis, *next));
  }
}

void link_field(EditorApp& app, const ProtoAddress& address, const A::OpenUrl& link) {
  right::PropertyRow row(32.0f, 4.0f);
  const float width = std::max(ImGui::GetContentRegionAvail().x - 32.0f, 1.0f);
  row.next(width);
  const std::optional<std::string> typed = text_field(address_id("proto_url", address), link.url, width, "https://");
  // Compares the text as typed, so an unchanged field sends no command. Trimming comes afterwards
  // in link_action: typing only spaces over a link stores an empty one.
  if (typed && *typed != link.url) set_proto_action(app, address, link_action(*typed));
}

void mode_dropdown(EditorApp& app, const ProtoAddress& address, const A::SetVariableMode& action,
                   const doc::Collection* collection) {
  // Stays null both when the collection was not matched and when it has no mode with the stored
  // id; either way the field reads "Choose mode".
  const doc::Mode* mode = nullptr;
  if (collection) {
    const auto it = std::find_if(collection->modes.begin(), collection->modes.end(),
                                 [&](const doc::Mode& m) { return m.id == action.mode; });
    if (it != collection->modes.end()) mode = &*it;
  }
  // The mode's name is document text and is shown as it is, while the fallback goes through tr.
  const std::string_view shown = mode ? std::string_view(mode->name) : tr("Choose mode");
  dropdown_row(32.0f, fmt::format("proto_mode/{}", action_address_key(address)), tr("Mode"), shown,
               [&] { variable_mode_menu(app, address, action, collection); });
}

void overlay_rows(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> frames,
                  const ProtoAddress& address, const doc::Action& action, const A::OpenOverlay& overlay) {
  label_row("Overlay");
  layer_picker(app, document, "Overlay", overlay.dest, frames, address, action, DestinationKind::OpenOverlay);
  label_row("Overlay position");
  // The label used when no entry of the table matches the stored position.
  std::string_view position = "Center";
  for (const auto& [label, value] : kOverlayPositionEntries)
    if (value == overlay.position) position = label;
  dropdown_row(32.0f, fmt::format("proto_ov_pos/{}", action_address_key(address)), tr("Overlay position"), tr(position),
               [&] { overlay_position_list(app, address, overlay); });
  // The offset fields appear for the manual position alone. Choosing another position hides them,
  // whatever offset the action holds.
  if (overlay.position == doc::OverlayPosition::Manual) {
    offset_fields(
        "proto_ov_x", "proto_ov_y", address,
        [&](int axis) -> std::optional<double> {
          // A missing offset leaves both fields without a value, so they read "Auto". The
          // scroll-to fields differ: they show 0 in that case.
          if (!overlay.offset) return std::nullopt;
          return axis == 0 ? overlay.offset->x : overlay.offset->y;
        },
        [&](int axis, double v) { return overlay_with_offset(overlay, axis, v); }, app);
  }
  check_setting("Close when clicking outside", overlay.close_on_outside, [&] {
    // Copying the whole overlay and changing one field keeps the destination, position, offset and
    // background in the command.
    A::OpenOverlay next = overlay;
    next.close_on_outside = !overlay.close_on_outside;
    set_proto_action(app, address, A{next});
  });
  check_setting("Add background behind overlay", overlay.background.has_value(), [&] {
    A::OpenOverlay next = overlay;
    // Switching the background off drops its colour. Switching it on again starts from the
    // default, not from the colour it had before.
    next.background = overlay.background ? std::nullopt : std::optional(default_overlay_background());
    set_proto_action(app, address, A{next});
  });
  if (overlay.background) overlay_background_row(app, address, overlay);
}

// Appends depth first, each section before those inside it, and leaves out `parent` itself. The
// walk goes down through sections only, so a section held by any other type of layer is not found.
// Ids without a node are skipped.
void collect_sections(const doc::Document& document, doc::NodeId parent, std::vector<doc::NodeId>& out) {
  const doc::Node* node = document.node(parent);
  if (!node) return;
  for (const doc::NodeId child : node->children) {
    const doc::Node* c = document.node(child);
    if (!c || c->type() != doc::NodeType::Section) continue;
    out.push_back(child);
    collect_sections(document, child, out);
  }
}

// ---- rows

struct RowInput {
  // The one action of the interaction's own list. Such a row has no chevron and no "More" menu and
  // is always open.
  bool single = false;
  // True for a single row whatever the stored open path says.
  bool open = false;
  ProtoAddress address;
  // The position in its own list, equal to the last entry of address.path.
  std::size_t index = 0;
  std::size_t count = 0;
  // False for the last remaining action of the interaction's own list, so this menu cannot empty
  // that list. A list inside a conditional may become empty.
  bool removable = false;
};

void kind_change(EditorApp& app, const ActionScope& scope, const RowInput& in, const doc::Action& action,
                 std::string_view label) {
  // The current action goes along as a starting point for the new kind; add_action_row has none to
  // pass.
  const std::optional<doc::Action> next = default_action(label, *scope.document, scope.page, scope.layer, &action);
  // No default can be made for this kind here, so the user gets a notice and the action stays as
  // it was.
  if (!next) {
    app.set_notice(std::string(tr(action_problem(label))));
    return;
  }
  set_proto_action(app, in.address, *next);
}

void more_menu(EditorApp& app, const RowInput& in) {
  // `to` is the index the action ends up at, counted with the action already taken out of its old
  // place. Moving row 1 down therefore sends 2.
  const auto move = [&](std::size_t to) {
    const std::optional<json::Value> result =
        run_proto_edit(app, in.address, "proto.action.move", json::Value(json::Object{{"to", json::Value(to)}}));
    // On a failed command neither the open path nor the popup is touched.
    if (!result) return;
    if (in.open) {
      // Takes the new path from the command's answer. If the answer holds no readable path, the
      // stored one is left alone.
      if (std::optional<std::vector<std::size_t>> path = moved_action_path(*result))
        set_open_action(memory(), in.address.layer, in.address.interaction, std::move(*path));
    }
    ImGui::CloseCurrentPopup();
  };
  // The first row gets no "Move up" and the last no "Move down": in a list of 3, row 2 fails the
  // test 3 < 3.
  if (in.index > 0 && menu_item(tr("Move up"))) move(in.index - 1);
  if (in.index + 1 < in.count && menu_item(tr("Move down"))) move(in.index + 1);
  if (!in.removable) return;
  // With two or more actions at least one move entry stands above, so the separator never opens
  // the menu.
  if (in.count >= 2) ImGui::Separator();
  if (!menu_item(tr("Remove"))) return;
  // After a removal the conditional around the action becomes the open one: removing {1, 0, 2}
  // leaves {1} open. For a top-level action the path becomes empty and no row is open.
  if (run_proto_edit(app, in.address, "proto.action.remove", json::Value(json::Object{})))
    set_open_action(memory(), in.address.layer, in.address.interaction, enclosing_path(in.address.path));
  ImGui::CloseCurrentPopup();
}

void action_row(EditorApp& app, const ActionScope& scope, const RowInput& in, const doc::Action& action) {
  const UiTokens tokens = ui_tokens(memory());
  const std::string key = action_address_key(in.address);
  right::PropertyRow row(32.0f, 4.0f);
  // The width shared by all parts of the row. A single row gives all of it to the kind drop-down.
  const float inner = std::max(ImGui::GetContentRegionAvail().x - 32.0f, 1.0f);
  float middle = inner;
  if (!in.single) {
    row.next(12.0f);
    // Read before Dummy moves the cursor. Dummy only reserves the space in the layout; the click
    // and the painting use this rectangle.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const Rect chevron{at.x, at.y, at.x + 12.0f, at.y + 24.0f};
    ImGui::Dummy({12.0f, 24.0f});
    const ItemResponse response = sense_area(chevron, widget_id("proto_action_chevron", key));
    const std::string_view tip = tr(in.open ? "Close" : "Open");
    describe_button(memory(), response, tip);
    if (response.hovered) show_tooltip(tip);
    const float cy = (chevron.min_y + chevron.max_y) / 2;
    paint_icon(ImGui::GetWindowDrawList(), {chevron.min_x, cy - 6.0f, chevron.max_x, cy + 6.0f},
               in.open ? Icon::Chevron : Icon::ChevronRight, tokens.icon, ImGui::GetIO().DisplayFramebufferScale.x);
    if (item_pressed(response)) {
      // Closing falls back to the enclosing conditional, so the list this row stands in stays
      // visible. Opening replaces the whole path, which closes any open sibling.
      set_open_action(memory(), in.address.layer, in.address.interaction,
                      in.open ? enclosing_path(in.address.path) : in.address.path);
    }
    // Keeps 52 points for the chevron, the "More" button and the spaces between: an inner width of
    // 212 leaves 160 for the middle part, which never goes below 24.
    middle = std::max(inner - 12.0f - 8.0f - 32.0f, 24.0f);
  }
  row.next(middle);
  const std::string_view kind = action_kind_label(action);
  if (in.open) {
    // The drop-down is given only its text and width, so this id keeps two actions of the same
    // kind apart. The popup belongs inside the same id scope, hence the PopID after it.
    ImGui::PushID(fmt::format("proto_kind/{}", key).c_str());
    const ItemResponse field = dropdown(tr(kind), middle);
    describe_combo(memory(), field, tr("Action"), tr(kind), is_popup_open(field));
    (void)show_popup(popup_below(field), [&] {
      if (const std::optional<std::string_view> picked = action_kind_menu()) {
        kind_change(app, scope, in, action, *picked);
        // Closes the menu even when kind_change could only show a notice.
        ImGui::CloseCurrentPopup();
      }
    });
    ImGui::PopID();
  } else {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const Rect strip{at.x, at.y, at.x + middle, at.y + 24.0f};
    ImGui::Dummy({middle, 24.0f});
    const ItemResponse response = sense_area(strip, widget_id("proto_action_summary", key));
    // The full text is what gets described for accessibility, even when the painted line is cut.
    const std::string summary = action_summary(*scope.document, action);
    describe_button(memory(), response, summary);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (response.hovered) dl->AddRectFilled({strip.min_x, strip.min_y}, {strip.max_x, strip.max_y}, tokens.bg_hover, 5.0f);
    // The text has 6 points of padding on each side, 12 in all. The cut text is kept so that it
    // can be compared with the full one below.
    const std::string cut = fit_label(summary, std::max(middle - 12.0f, 1.0f), KitFont{ImGui::GetFont(), 11.0f});
    const Galley line = elided_label(cut, LabelFont{11.0f, false}, std::max(middle - 12.0f, 1.0f), tokens.text);
    paint_galley(dl, strip.min_x + 6.0f, (strip.min_y + strip.max_y) / 2 - line.height / 2, line);
    // The tooltip appears only when something was cut off, since it would otherwise repeat the
    // visible line.
    if (response.hovered && cut != summary) show_tooltip(summary);
    if (item_pressed(response)) set_open_action(memory(), in.address.layer, in.address.interaction, in.address.path);
  }
  // A single action can be neither moved nor removed, so its menu would have no entries.
  if (in.single) return;
  row.next(24.0f);
  const ItemResponse more = icon_button(widget_id("proto_action_more", key), Icon::Dots, 24.0f, std::nullopt, tr("More"));
  PopupSettings popup = popup_below(more);
  popup.min_width = 180.0f;
  (void)show_popup(popup, [&] { more_menu(app, in); });
}

// Conditionals and variable assignments have editors of their own; each other kind falls through
// to action_target.
void action_body(EditorApp& app, const ActionScope& scope, const ProtoAddress& address, const doc::Action& action) {
  if (const auto* conditional = std::get_if<A::Conditional>(&action.value)) {
    conditional_editor(app, scope, address, *conditional);
    return;
  }
  if (const auto* set = std::get_if<A::SetVariable>(&action.value)) {
    set_variable_editor(app, scope, address, *set);
    return;
  }
  action_target(app, scope, address, action);
}

}  // namespace

// Layer 12, interaction 0 and path {1, 0, 2} give "12/0/1,0,2". The separators keep {1, 12} and
// {11, 2} distinct. The key names a position and not an action, so after a move the same key
// belongs to whichever action now stands there.
std::string action_address_key(const ProtoAddress& address) {
  return fmt::format("{}/{}/{}", address.layer, address.interaction, fmt::join(address.path, ","));
}

bool item_pressed(const ItemResponse& response) {
  // The drag test uses the farthest distance since the press, so a drag that returns to its start
  // is still no click. Without it, dropping a dragged row would also open or close the row under
  // the pointer.
  const bool released = ImGui::IsMouseReleased(ImGuiMouseButton_Left) &&
                        !ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Left);
  return response.clicked || (response.hovered && released);
}

bool action_row_open(std::span<const std::size_t> open, std::span<const std::size_t> row) {
  // The size test must come first: std::equal reads row.size() entries from `open` without
  // checking its end.
  return open.size() >= row.size() && std::equal(row.begin(), row.end(), open.begin());
}

std::vector<std::size_t> enclosing_path(std::span<const std::size_t> path) {
  // A path alternates between an action's position and a block's position, so one level of nesting
  // takes two entries. The test also keeps end() - 2 from going before the start.
  if (path.size() <= 2) return {};
  return {path.begin(), path.end() - 2};
}

std::vector<std::size_t> open_path_after_move(std::span<const std::size_t> open, std::span<const std::size_t> parent,
                                              std::size_t from, std::size_t to) {
  std::vector<std::size_t> out(open.begin(), open.end());
  // The open path must be longer than the parent to have an entry in this list. If it equals the
  // parent or is shorter, the move cannot shift it.
  if (open.size() <= parent.size() || !std::equal(parent.begin(), parent.end(), open.begin())) return out;
  // Only the entry for this list changes. Deeper entries stay, so an action open inside a moved
  // conditional remains open.
  std::size_t& e = out[parent.size()];
  if (e == from) {
    e = to;
    return out;
  }
  // Removal first, then insertion, because `to` counts positions after the removal. With 1 open
  // and a move from 0 to 1, e drops to 0 and 1 <= 0 fails, giving 0. In the other order e would go
  // to 2 and back to 1, the wrong row.
  if (from < e) --e;
  if (to <= e) ++e;
  return out;
}

std::optional<std::vector<std::size_t>> moved_action_path(const json::Value& result) {
  const json::Value* path = result.find("path");
  if (!path || !path->is_array()) return std::nullopt;
  std::vector<std::size_t> out;
  for (const json::Value& entry : path->as_array()) {
    // One bad entry rejects the whole path, so callers never open a partial one.
    if (entry.kind() != json::Kind::U64) return std::nullopt;
    out.push_back(static_cast<std::size_t>(entry.as_u64()));
  }
  return out;
}

std::span<const ProtoMenuEntry> action_kind_entries() { return kKindEntries; }

// Reads the table without a bounds check and relies on it having one label per alternative.
std::string_view action_kind_label(const doc::Action& action) { return kKindLabels[action.value.index()]; }

std::optional<std::string_view> action_kind_menu() {
  std::optional<std::string_view> picked;
  // The loop goes on after a pick, so the rest of the menu is still drawn in that frame. The
  // returned view points into the static table and stays valid.
  for (const ProtoMenuEntry& entry : kKindEntries) {
    if (entry.separator_before) ImGui::Separator();
    if (menu_item(tr(entry.label))) picked = entry.label;
  }
  return picked;
}

std::vector<doc::NodeId> navigate_candidates(const doc::Document& document, std::optional<doc::NodeId> page) {
  if (!page) return {};
  // Sections are appended to this same vector, which puts them after all the frames.
  std::vector<doc::NodeId> out = doc::frames_in_order(document, *page);
  collect_sections(document, *page, out);
  return out;
}

std::vector<doc::NodeId> scroll_candidates(const doc::Document& document, doc::NodeId layer) {
  const std::optional<doc::NodeId> frame = doc::top_level_frame(document, layer);
  if (!frame) return {};
  std::vector<doc::NodeId> ids = doc::subtree_ids(document, *frame);
  // Erasing begin() of an empty vector is undefined, so an empty result must leave here.
  if (ids.empty()) return {};
  // The subtree starts with the frame itself. It is removed before the cut to the limit, so the
  // frame does not use up one of the 400 places.
  ids.erase(ids.begin());
  if (ids.size() > kMaxScrollCandidates) ids.resize(kMaxScrollCandidates);
  return ids;
}

std::optional<double> offset_to_send(double value) {
  // Needed before the clamp: infinity would otherwise become 100000, and NaN would pass through
  // unchanged.
  if (!std::isfinite(value)) return std::nullopt;
  // The limits are whole numbers, so rounding after the clamp cannot leave the range. For example,
  // -12.5 becomes -13.
  return std::round(std::clamp(value, -100000.0, 100000.0));
}

// A control area of 206 gives 100 for each field. At 70 the half would be 32, so the minimum of 36
// applies and the two fields are wider than the area.
float offset_field_width(float control_width) { return std::max((control_width - 6.0f) / 2, 36.0f); }

doc::Color default_overlay_background() { return doc::Color{0, 0, 0, 0.25f}; }

// The action with one axis of its offset set; a missing offset starts at (0, 0).
template <class Kind>
doc::Action with_offset_axis(const Kind& kind, int axis, double value) {
  Kind next = kind;
  geom::Point offset = kind.offset.value_or(geom::Point{0, 0});
  (axis == 0 ? offset.x : offset.y) = value;
  // The offset is now set for both axes: giving Y the value 40 on an "Auto" overlay stores (0,
  // 40), and X then shows 0.
  next.offset = offset;
  return A{next};
}

doc::Action scroll_with_offset(const A::ScrollTo& scroll, int axis, double value) {
  return with_offset_axis(scroll, axis, value);
}

doc::Action overlay_with_offset(const A::OpenOverlay& overlay, int axis, double value) {
  return with_offset_axis(overlay, axis, value);
}

// The trim also covers Unicode spaces such as the no-break space. An empty link is allowed, and
// the text is not checked for being a valid address.
doc::Action link_action(std::string_view typed) { return A{A::OpenUrl{std::string(base::utf8::trim_white_space(typed))}}; }

// Kinds without a branch, such as "Back" and "Close overlay", have nothing to set and draw no
// rows.
void action_target(EditorApp& app, const ActionScope& scope, const ProtoAddress& address, const doc::Action& action) {
  const doc::Document& document = *scope.document;
  // Shared by the two overlay kinds. Without a page their menus have no candidates.
  const std::vector<doc::NodeId> frames =
      scope.page ? doc::frames_in_order(document, *scope.page) : std::vector<doc::NodeId>{};
  if (const auto* navigate = std::get_if<A::Navigate>(&action.value)) {
    label_row("Destination");
    const std::vector<doc::NodeId> candidates = navigate_candidates(document, scope.page);
    layer_picker(app, document, "Destination", navigate->dest, candidates, address, action, DestinationKind::Navigate);
    check_setting("Preserve scroll position", navigate->preserve_scroll, [&] {
      // Lists the fields by position instead of copying the action, so a field added to Navigate
      // has to be added here too or this toggle resets it.
      set_proto_action(app, address, A{A::Navigate{navigate->dest, !navigate->preserve_scroll}});
    });
  } else if (const auto* scroll = std::get_if<A::ScrollTo>(&action.value)) {
    label_row("Scroll to layer");
    // Depends on the layer and not on the page: the targets come from the frame around the layer
    // that owns the interaction.
    const std::vector<doc::NodeId> candidates = scroll_candidates(document, scope.layer);
    layer_picker(app, document, "Scroll to layer", scroll->dest, candidates, address, action,
                 DestinationKind::ScrollTo);
    label_row("Offset");
    offset_fields(
        "proto_scroll_x", "proto_scroll_y", address,
        [&](int axis) -> std::optional<double> {
          const geom::Point offset = scroll->offset.value_or(geom::Point{0, 0});
          return axis == 0 ? offset.x : offset.y;
        },
        [&](int axis, double v) { return scroll_with_offset(*scroll, axis, v); }, app);
  } else if (const auto* overlay = std::get_if<A::OpenOverlay>(&action.value)) {
    overlay_rows(app, document, frames, address, action, *overlay);
  } else if (const auto* swap = std::get_if<A::SwapOverlay>(&action.value)) {
    label_row("Overlay");
    layer_picker(app, document, "Overlay", swap->dest, frames, address, action, DestinationKind::SwapOverlay);
  } else if (const auto* link = std::get_if<A::OpenUrl>(&action.value)) {
    label_row("Link");
    link_field(app, address, *link);
  } else if (const auto* change = std::get_if<A::ChangeTo>(&action.value)) {
    label_row("Variant");
    const std::vector<doc::NodeId> candidates = variant_choices(document, scope.layer);
    layer_picker(app, document, "Variant", change->dest, candidates, address, action, DestinationKind::ChangeTo);
  } else if (const auto* mode = std::get_if<A::SetVariableMode>(&action.value)) {
    const auto& collections = document.variables.collections;
    // The action's text may hold the collection's id or its name, so both are compared, and the
    // first collection that matches either is taken.
    const auto it = std::find_if(collections.begin(), collections.end(), [&](const doc::Collection& c) {
      return c.id == mode->collection || c.name == mode->collection;
    });
    label_row("Collection");
    {
      // The block ends this row's object before the "Mode" label begins a row of its own.
      right::PropertyRow row(32.0f, 4.0f);
      const float width = std::max(ImGui::GetContentRegionAvail().x - 32.0f, 1.0f);
      row.next(width);
      collection_choice(app, address, *mode, collections, width);
    }
    label_row("Mode");
    // An unmatched collection is passed as null: the field then reads "Choose mode" and its menu
    // stays empty.
    mode_dropdown(app, address, *mode, it != collections.end() ? &*it : nullptr);
  }
}

void variable_mode_menu(EditorApp& app, const ProtoAddress& address, const A::SetVariableMode& action,
                        const doc::Collection* collection) {
  if (!collection) return;
  for (const doc::Mode& mode : collection->modes) {
    // Two modes may share a name, so the id and not the name tells their entries apart.
    ImGui::PushID(mode.id.c_str());
    const bool picked = menu_item(mode.name);
    ImGui::PopID();
    if (!picked) continue;
    set_proto_action(app, address, A{A::SetVariableMode{action.collection, mode.id}});
    ImGui::CloseCurrentPopup();
  }
}

ItemResponse proto_add_button(WidgetId id, Icon icon, std::string_view label) {
  const UiTokens tokens = ui_tokens(memory());
  const KitFont font{ImGui::GetFont(), 11.0f};
  // A string_view need not end in a zero byte, so both ends of the text are passed here and to
  // AddText.
  const ImVec2 size = font.font->CalcTextSizeA(font.size, FLT_MAX, 0.0f, label.data(), label.data() + label.size());
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The 28 extra points hold the icon from 5 to 17, the text from 22 and 6 points after it: a text
  // 40 wide makes a button of 68.
  const Rect area{at.x, at.y, at.x + size.x + 28.0f, at.y + 24.0f};
  ImGui::Dummy({area.max_x - area.min_x, 24.0f});
  const ItemResponse response = sense_area(area, id);
  describe_button(memory(), response, label);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (response.hovered) dl->AddRectFilled({area.min_x, area.min_y}, {area.max_x, area.max_y}, tokens.bg_hover, 5.0f);
  const Rgba colour = response.hovered ? tokens.text : tokens.text_secondary;
  const float cy = (area.min_y + area.max_y) / 2;
  paint_icon(dl, {area.min_x + 5.0f, cy - 6.0f, area.min_x + 17.0f, cy + 6.0f}, icon, colour,
             ImGui::GetIO().DisplayFramebufferScale.x);
  // The text's top is rounded to a whole number to keep the glyphs from blurring between pixels.
  dl->AddText(font.font, font.size, {area.min_x + 22.0f, IM_FLOOR(cy - size.y / 2 + 0.5f)}, colour, label.data(),
              label.data() + label.size());
  return response;
}

namespace {

// The key of one action list in the toolkit's ids.
std::string action_list_key(const ActionScope& scope, std::span<const std::size_t> parent) {
  // Names the list and not an action: the list at {1, 0} gives "12/0/1,0", and the interaction's
  // own list ends after the second slash.
  return fmt::format("{}/{}/{}", scope.layer, scope.interaction, fmt::join(parent, ","));
}

// "Add action" under a list: a picked kind's default action goes to the end
// of the list, which holds `count` actions, and opens there.
void add_action_row(float row_height, EditorApp& app, const ActionScope& scope, std::span<const std::size_t> parent,
                    std::size_t count) {
  const std::string list_key = action_list_key(scope, parent);
  right::PropertyRow row(row_height, (row_height - 24.0f) / 2);
  row.next(std::max(ImGui::GetContentRegionAvail().x - 32.0f, 1.0f));
  const ItemResponse add = proto_add_button(widget_id("proto_add_action", list_key), Icon::Plus, tr("Add action"));
  PopupSettings popup = popup_below(add);
  popup.min_width = 200.0f;
  (void)show_popup(popup, [&] {
    const std::optional<std::string_view> picked = action_kind_menu();
    if (!picked) return;
    // Closed before the action is built, so the menu also goes away when only a notice follows.
    ImGui::CloseCurrentPopup();
    const std::optional<doc::Action> action = default_action(*picked, *scope.document, scope.page, scope.layer);
    if (!action) {
      app.set_notice(std::string(tr(action_problem(*picked))));
      return;
    }
    ProtoAddress at{scope.layer, scope.interaction, {parent.begin(), parent.end()}};
    // `count` is one past the last position, so the new action is appended: parent {1, 0} with 2
    // actions gives {1, 0, 2}. The same path opens it once the command succeeds.
    at.path.push_back(count);
    if (run_proto_edit(app, at, "proto.action.add",
                       json::Value(json::Object{{"action", action_to_value_in_ui(*action)}})))
      set_open_action(memory(), scope.layer, scope.interaction, at.path);
  });
}

}  // namespace

void action_list(EditorApp& app, const ActionScope& scope, std::span<const doc::Action> actions,
                 std::span<const std::size_t> parent) {
  // A copy taken before any row is drawn. A click in a row changes the stored path at once, and
  // the copy lets all rows of this frame agree on what is open.
  const std::vector<std::size_t> open = open_action(memory(), scope.layer, scope.interaction);
  // Only the interaction's own list has the reduced form. A sole action inside a conditional keeps
  // its chevron and menu, so it can be closed and removed.
  const bool single = parent.empty() && actions.size() == 1;
  const std::string list_key = action_list_key(scope, parent);
  std::optional<ReorderList> drag;
  if (!single) drag = begin_reorder_list(widget_id("list_drag", fmt::format("proto_actions/{}", list_key)), false);
  for (std::size_t i = 0; i < actions.size(); ++i) {
    RowInput in;
    in.single = single;
    in.address = ProtoAddress{scope.layer, scope.interaction, {parent.begin(), parent.end()}};
    in.address.path.push_back(i);
    in.open = single || action_row_open(open, in.address.path);
    in.index = i;
    in.count = actions.size();
    in.removable = actions.size() > 1 || in.address.path.size() > 1;
    // The top edge is taken before the header and the bottom edge after the body, so the drag
    // rectangle of an open row includes its editor.
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::PushID(static_cast<int>(i));
    action_row(app, scope, in, actions[i]);
    if (in.open) {
      const float indent = single ? 0.0f : 12.0f;
      // ImGui::Indent(0) does not mean no indent but the default spacing of the style, so the call
      // is skipped for a single row.
      if (indent > 0) ImGui::Indent(indent);
      action_body(app, scope, in.address, actions[i]);
      if (indent > 0) ImGui::Unindent(indent);
    }
    ImGui::PopID();
    if (drag) {
      const Rect whole{top.x, top.y, top.x + width, ImGui::GetCursorScreenPos().y};
      const doc::Action& action = actions[i];
      reorder_row(*drag, i, whole, whole, [&] { return action_summary(*scope.document, action); });
    }
  }
  if (drag) {
    // Handled after the loop, so all rows have been registered with their positions from before
    // the move.
    if (const std::optional<ReorderMove> move = reorder_drop(*drag)) {
      // The key is the `i` given to reorder_row; the index is the place the row ends up at, which
      // is what the command and open_path_after_move both expect.
      const std::size_t from = move->key, to = move->index;
      ProtoAddress moved{scope.layer, scope.interaction, {parent.begin(), parent.end()}};
      moved.path.push_back(from);
      if (run_proto_edit(app, moved, "proto.action.move", json::Value(json::Object{{"to", json::Value(to)}})))
        set_open_action(memory(), scope.layer, scope.interaction, open_path_after_move(open, parent, from, to));
    }
  }
  add_action_row(28.0f, app, scope, parent, actions.size());
}

}  // namespace sketvane::ui
