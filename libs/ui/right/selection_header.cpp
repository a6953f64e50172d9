/*
 * Works out what the selection has in common and draws the row that names it and acts on it.
 * selection_kinds feeds the layers one by one to KindsStep, whose result is a SelectionKinds.
 * selection_header then takes its label, chevron, kind menu, swap button and boolean icon from
 * that value alone. Edits leave through named commands, or through set_node_props for a preset
 * size. The ids passed along must be the ones the kinds were made from, because the controls act
 * on those ids without checking the layers again.
 */
#include "ui/right/selection_header.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <string>
#include <vector>

#include "engine/cmd/frame_presets.hpp"
#include "engine/support/boolean_ops.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/component_panel/component_section.hpp"
#include "ui/editor_app.hpp"
#include "ui/icons.hpp"
#include "ui/menus/panel_menus.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/shortcuts/shortcut_keys.hpp"
#include "ui/text_faces.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// Indexed by the numeric value of a boolean layer's operation in kind_name, so the order must
// follow doc::BoolOp and a new operation needs an entry here.
constexpr std::array<std::string_view, 4> kOpNames = {"Union", "Subtract", "Intersect", "Exclude"};

json::Value ids_args(std::span<const doc::NodeId> ids) {
  json::Array list;
  list.reserve(ids.size());
  for (const doc::NodeId id : ids) list.emplace_back(id);
  return json::Value(json::Object{{"ids", json::Value(std::move(list))}});
}

// An empty object, not a null value, for commands that are handed no ids.
json::Value no_args() { return json::Value(json::Object{}); }

// Falls back to ImGui's current font when there is no semibold one, so callers can use the result
// without a null check.
ImFont* label_font() {
  ImFont* font = semibold_font();
  return font ? font : ImGui::GetFont();
}

float text_width(ImFont* font, float size, std::string_view text) {
  return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

// `x` is the left edge of the text and `cy` its vertical centre. Both coordinates are rounded to
// whole points by adding 0.5 and flooring: a text 13 high centred on 20 starts at 20 - 6.5 + 0.5 =
// 14.
void draw_label(ImDrawList* dl, ImFont* font, float size, float x, float cy, Rgba colour,
                std::string_view text) {
  const float h = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).y;
  dl->AddText(face_for_size(font, size), size, {IM_FLOOR(x + 0.5f), IM_FLOOR(cy - h / 2 + 0.5f)}, colour,
              text.data(), text.data() + text.size());
}


// A category title of the frame menu: semibold 11 points in the secondary
// text colour, 22 points high.
void menu_title(std::string_view text, const UiTokens& tokens) {
  // The position is read before Dummy moves the cursor on. Dummy reserves the row in the layout,
  // since text added straight to the draw list takes up no space; its centre is 11 points down,
  // half of 22.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  ImGui::Dummy({width, 22.0f});
  draw_label(ImGui::GetWindowDrawList(), label_font(), 11.0f, at.x + 8.0f, at.y + 11.0f,
             tokens.text_secondary, text);
}

// Passes false because this menu opens only when every selected layer is a group, so "Group" gets
// the tick.
void frame_group_items(EditorApp& app, std::span<const doc::NodeId> ids) {
  convert_frame_group_items(ids, app, false);
}

void frame_type_menu(EditorApp& app, std::span<const doc::NodeId> ids, const UiTokens& tokens) {
  // The height is fixed, so a long preset list scrolls inside the popup instead of stretching it.
  // EndChild is due whatever BeginChild returns, which is why the result is not looked at.
  ImGui::BeginChild("##frame_menu", {260.0f - 8.0f, 420.0f}, false, ImGuiWindowFlags_NoBackground);
  convert_frame_group_items(ids, app, true);
  separator();
  std::string_view category;
  for (const engine::FramePreset& preset : engine::frame_presets()) {
    // A title is drawn whenever the category differs from that of the preset before, so presets of
    // one category must stand next to each other or their title appears again.
    if (preset.category != category) {
      category = preset.category;
      menu_title(tr(category), tokens);
    }
    const std::string size = preset_size_text(preset.width, preset.height);
    if (menu_item(preset.name, size)) {
      // Width and height travel in one property object, so a preset is applied as a single change.
      set_node_props(app, ids,
                     json::Value(json::Object{{"width", json::Value::f64_or_null(preset.width)},
                                              {"height", json::Value::f64_or_null(preset.height)}}));
      ImGui::CloseCurrentPopup();
    }
  }
  ImGui::EndChild();
}

}  // namespace

std::string_view kind_name(const doc::Node& node) {
  switch (node.type()) {
    case doc::NodeType::Page:
      return "Page";
    case doc::NodeType::Frame:
      return "Frame";
    case doc::NodeType::Group:
      return "Group";
    case doc::NodeType::Section:
      return "Section";
    case doc::NodeType::Rectangle:
      return "Rectangle";
    case doc::NodeType::Ellipse:
      return "Ellipse";
    case doc::NodeType::Polygon:
      return "Polygon";
    case doc::NodeType::Star:
      return "Star";
    case doc::NodeType::Line:
      return "Line";
    case doc::NodeType::Vector:
      return "Vector";
    case doc::NodeType::Text:
      return "Text";
    case doc::NodeType::BooleanOp:
      return kOpNames[static_cast<std::size_t>(node.as<doc::NodeKind::BooleanOp>()->op)];
    case doc::NodeType::Component:
      return "Component";
    case doc::NodeType::ComponentSet:
      return "Component set";
    case doc::NodeType::Instance:
      return "Instance";
    case doc::NodeType::Slice:
      return "Slice";
  }
  // Reached only by a type value that matches no case above; the switch has no default.
  return "Mixed";
}

SelectionKinds selection_kinds(const doc::Document& document, std::span<const doc::NodeId> ids) {
  return selection_kinds(document, ids, selected_records(document, ids));
}

namespace {

// The kinds layer by layer.
class KindsStep {
 public:
  // Takes the next layer in selection order. A layer without a node rules out the group menu but
  // leaves the name gathered so far as it is.
  void add(const SelectedLayer& layer) {
    const doc::Node* node = layer.node;
    // Remembers the first layer even when its node is null; result() checks for that before asking
    // its type.
    if (count_++ == 0) head_ = node;
    if (!node) {
      all_groups_ = false;
      return;
    }
    if (!node->is(doc::NodeType::Group)) all_groups_ = false;
    // Once two names have differed nothing can undo it, so later layers skip the naming.
    if (mixed_) return;
    // A layer of the type of the one before has its name, but for a boolean
    // group, named by its operation.
    if (!type_raw_.changed(node->type()) && !node->is(doc::NodeType::BooleanOp)) return;
    // Union followed by Subtract has one node type but two names, so the second layer sets mixed_.
    // Two Union layers keep the reference "Union".
    const std::string_view name = kind_name(*node);
    if (!reference_) {
      reference_ = name;
    } else if (*reference_ != name) {
      mixed_ = true;
    }
  }

  // Builds the label from the one name found: a lone frame gives "Frame", two frames "Frames", and
  // no name or differing names "Mixed". The count comes from `ids`, so it must be the same
  // selection that went through add().
  SelectionKinds result(const doc::Document& document, std::span<const doc::NodeId> ids) const {
    SelectionKinds out;
    // all_groups_ starts out true, so the check for empty ids keeps an empty selection from
    // counting as groups.
    out.all_groups = !ids.empty() && all_groups_;
    if (!reference_ || mixed_) {
      out.label = "Mixed";
    } else if (ids.size() == 1) {
      out.label = std::string(*reference_);
    } else {
      out.label = std::string(*reference_) + "s";
    }
    if (ids.size() == 1) out.single_frame = head_ && head_->is(doc::NodeType::Frame);
    // The shared operation is asked of the document, not gathered in add().
    out.shared_op = engine::active_boolean_op(document, ids);
    return out;
  }

 private:
  std::size_t count_ = 0;
  const doc::Node* head_ = nullptr;
  // The name of the first layer that has a node; later names are compared with it. kind_name
  // returns views of literals, so the view does not depend on the node.
  std::optional<std::string_view> reference_;
  ChangedRaw<doc::NodeType> type_raw_;
  bool mixed_ = false;
  bool all_groups_ = true;
};

}  // namespace

SelectionKinds selection_kinds(const doc::Document& document, std::span<const doc::NodeId> ids,
                               std::span<const SelectedLayer> layers) {
  return fold_layers(document, ids, layers, KindsStep{});
}

// Wraps the same KindsStep as selection_kinds, so both ways follow the same naming rules.
std::unique_ptr<LayerFold<SelectionKinds>> kinds_fold() {
  return std::make_unique<FoldOf<SelectionKinds, KindsStep>>();
}

// The gap of 6 plus half of the 10-point box. A label at 16 that is 40 wide puts the centre at 67
// and the box from 62 to 72.
float chevron_centre_x(float label_x, float label_width) { return label_x + label_width + 6.0f + 5.0f; }

std::string preset_size_text(double width, double height) {
  // The escaped bytes are the UTF-8 form of the multiplication sign. A fractional size keeps its
  // decimals, as in 392.5.
  return fmt::format("{}\xC3\x97{}", width, height);
}

// `is_frame` speaks for all the ids, so the caller must know that they share one kind. Picking the
// ticked entry runs no command.
void convert_frame_group_items(std::span<const doc::NodeId> ids, EditorApp& app, bool is_frame) {
  if (check_menu_item(is_frame, tr("Frame"))) {
    if (!is_frame) (void)app.run_command("object.convertToFrame", ids_args(ids));
    ImGui::CloseCurrentPopup();
  }
  if (check_menu_item(!is_frame, tr("Group"))) {
    if (is_frame) (void)app.run_command("object.convertToGroup", ids_args(ids));
    ImGui::CloseCurrentPopup();
  }
}

void selection_header(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids) {
  selection_header(app, document, ids, selection_kinds(document, ids));
}

void selection_header(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids,
                      const SelectionKinds& kinds) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Falls back to 1 while the display scale is not positive, so icons are not painted at scale
  // zero.
  const float ppp =
      ImGui::GetIO().DisplayFramebufferScale.x > 0 ? ImGui::GetIO().DisplayFramebufferScale.x : 1.0f;

  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  // Reserves the whole row at once; the areas and icons below are placed by absolute coordinates
  // inside it.
  ImGui::Dummy({width, 40.0f});
  const float L = at.x, R = at.x + width, cy = at.y + 20.0f;

  // The kind area.
  const Rect kind_rect{L + 8.0f, cy - 12.0f, L + 128.0f, cy + 12.0f};
  const ItemResponse kind = sense_area(kind_rect, ImGui::GetID("typedd"));
  if (kind.hovered)
    dl->AddRectFilled({kind_rect.min_x, kind_rect.min_y}, {kind_rect.max_x, kind_rect.max_y}, tokens.bg_hover,
                      5.0f);
  const std::string_view label = tr(kinds.label);
  ImFont* font = label_font();
  draw_label(dl, font, 13.0f, L + 16.0f, cy, tokens.text, label);
  // These two facts alone decide whether the name acts as a drop-down; for other selections it has
  // neither chevron nor popup.
  const bool has_menu = kinds.all_groups || kinds.single_frame;
  if (has_menu) {
    const float x = chevron_centre_x(L + 16.0f, text_width(font, 13.0f, label));
    paint_icon(dl, {x - 5.0f, cy - 5.0f, x + 5.0f, cy + 5.0f}, Icon::Chevron, tokens.icon_secondary, ppp);
  }
  describe_combo(memory, kind, label, label, has_menu && is_popup_open(kind));
  if (has_menu) {
    PopupSettings settings = popup_below(kind);
    // 260 leaves room for the child of 252 that frame_type_menu opens.
    settings.min_width = kinds.single_frame ? 260.0f : 180.0f;
    show_popup(settings, [&] {
      if (kinds.single_frame) {
        frame_type_menu(app, ids, tokens);
      } else {
        frame_group_items(app, ids);
      }
    });
  }

  // The swap button.
  if (kinds.single_frame) {
    const Rect swap{L + 132.0f, cy - 12.0f, L + 156.0f, cy + 12.0f};
    const ItemResponse r = sense_area(swap, ImGui::GetID("swap_orient"));
    hover_text_with_shortcut(memory, r, tr("Swap orientation"));
    if (r.hovered)
      dl->AddRectFilled({swap.min_x, swap.min_y}, {swap.max_x, swap.max_y}, tokens.bg_hover, 5.0f);
    paint_icon(dl, {swap.min_x + 5, swap.min_y + 5, swap.max_x - 5, swap.max_y - 5}, Icon::Rotate,
               tokens.icon, ppp);
    if (r.clicked) (void)app.run_command("frame.swapOrientation", ids_args(ids));
  }

  // The quick actions, the last one rightmost.
  struct QuickAction {
    std::string_view label;
    Icon icon;
    std::string_view command;
  };
  // Steps from Icon::Union by the operation's numeric value, so the boolean icons must be
  // consecutive and in the order of doc::BoolOp. Without a shared operation the union icon is
  // shown.
  const Icon bool_icon =
      kinds.shared_op ? static_cast<Icon>(static_cast<int>(Icon::Union) + static_cast<int>(*kinds.shared_op))
                      : Icon::Union;
  // The position matters: index 2 opens a menu instead of running its command, and its
  // "bool.union" only supplies the widget id.
  const std::array<QuickAction, 3> actions = {
      QuickAction{"Create component", Icon::Component, "component.create"},
      QuickAction{"Use as mask", Icon::Mask, "object.mask"},
      QuickAction{"Boolean groups", bool_icon, "bool.union"}};
  // Counts down through 2, 1, 0; the test comes before the decrement, so the unsigned index never
  // wraps inside the body. The right edges fall at R - 8, R - 34 and R - 60, which leaves 2 points
  // between squares 24 wide.
  for (std::size_t i = actions.size(); i-- > 0;) {
    const QuickAction& a = actions[i];
    const float right = R - 8.0f - 26.0f * static_cast<float>(actions.size() - 1 - i);
    const Rect square{right - 24.0f, cy - 12.0f, right, cy + 12.0f};
    ImGui::PushID("qa");
    const ItemResponse r =
        sense_area(square, ImGui::GetID(a.command.data(), a.command.data() + a.command.size()));
    ImGui::PopID();
    const std::string_view tip = i == 2 ? tr(a.label) : label_with_shortcut(tr(a.label), a.command);
    hover_text_with_shortcut(memory, r, tip);
    if (r.hovered)
      dl->AddRectFilled({square.min_x, square.min_y}, {square.max_x, square.max_y}, tokens.bg_hover, 5.0f);
    paint_icon(dl, {square.min_x + 5, square.min_y + 5, square.max_x - 5, square.max_y - 5}, a.icon,
               tokens.icon, ppp);
    if (i == 2) {
      PopupSettings settings = popup_below(r);
      settings.min_width = 180.0f;
      show_popup(settings, [&] { boolean_menu(app, kinds.shared_op); });
    } else if (r.clicked) {
      (void)app.run_command(a.command, no_args());
    }
  }

  // Follows the row for every selection, whatever its kinds.
  component_panel::component_section(app, document, ids);
}

}  // namespace sketvane::ui
