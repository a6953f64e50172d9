/*
 * Shows and edits the visibility, mask, opacity, corner and blend settings of the selected layers.
 * AppearanceStep folds the layers into AppearanceValues, where an empty optional stands for
 * differing values; the caller passes these to appearance_section with the ids they were made
 * from. Edits leave as a command or as property writes on those ids. Whether the corner fields and
 * the blend row are open is kept in the widget memory of the current ImGui context, not in the
 * document, so it carries over from one selection to the next.
 */
#include "ui/right/appearance_section.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "base/json/value.hpp"
#include "engine/props/node_props.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/blend_mode_menu.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/right/per_layer_edit.hpp"
#include "ui/shortcuts/shortcut_keys.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/typography/bound_property_row.hpp"
#include "ui/variable_ui/picker_state.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/property_field.hpp"
#include "ui/widgets/scrub_field.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

using doc::NodeType;

// A selection is offered the four corner fields if all its layers have one of these types; a
// single other type hides them.
bool has_individual_corners(NodeType t) {
  return t == NodeType::Frame || t == NodeType::Section || t == NodeType::Rectangle || t == NodeType::Component ||
         t == NodeType::ComponentSet || t == NodeType::Instance;
}

// Turns a stored fraction into the number shown. Opacities of 0.501 and 0.504 both give 50, so
// they count as equal.
double whole_percent(double fraction) { return std::round(fraction * 100.0); }
double hundredths(double v) { return std::round(v * 100.0) / 100.0; }

// The first layer's value, kept while every later one equals it.
template <class T>
class Agreement {
 public:
  // After a disagreement value_ is empty while seen_ stays true, so neither branch can fill it
  // again: 1, 2, 1 ends with no value.
  void add(const T& value) {
    if (!seen_) {
      value_ = value;
      seen_ = true;
    } else if (value_ && !(*value_ == value)) {
      value_.reset();
    }
  }
  // For a layer that has no single value of its own. seen_ must be set too, or the next add would
  // be taken for the first and bring a value back.
  void spoil() {
    seen_ = true;
    value_.reset();
  }
  std::optional<T> result() const { return seen_ ? value_ : std::nullopt; }

 private:
  bool seen_ = false;
  std::optional<T> value_;
};

// The common radius of the four corners, else the largest, at least 0.
double layer_radius(const doc::Node& node) {
  const auto& r = node.cold().corners.radii;
  double largest = 0;
  for (const double v : r) largest = std::max(largest, v);
  return largest;
}

// Indexed by the numeric value of the mask type when drawing the row, and side by side with
// kMaskValues in the menu, so the two lists and the enum must keep one order.
constexpr std::string_view kMaskNames[] = {"Alpha", "Vector", "Luminance"};
constexpr std::string_view kMaskValues[] = {"alpha", "vector", "luminance"};

struct CornerField {
  std::string_view label;
  std::string_view key;
};
// Entry i belongs to radii[i], clockwise from the top left. Reordering this table alone would make
// a field show one corner and write another.
constexpr CornerField kCorners[] = {{"Top left radius", "topLeftRadius"},
                                    {"Top right radius", "topRightRadius"},
                                    {"Bottom right radius", "bottomRightRadius"},
                                    {"Bottom left radius", "bottomLeftRadius"}};

// Needs a current ImGui context, so the state helpers below can be called only while one is set.
WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// A drop-down whose popup `body` draws, at least `popup_width` wide.
void menu_dropdown(std::string_view key, std::string_view caption, std::string_view shown, float width, Icon icon,
                   float popup_width, const std::function<void()>& body) {
  // dropdown is given no id here, so the pushed key is what tells two drop-downs apart when both
  // show the same text.
  ImGui::PushID(key.data(), key.data() + key.size());
  const ItemResponse response = dropdown(shown, width, DropdownIcon{icon});
  describe_combo(memory(), response, caption, shown, is_popup_open(response));
  if (response.hovered) show_tooltip(caption);
  PopupSettings popup = popup_below(response);
  // popup_width can widen the popup but never narrow it; passing 0 keeps the width popup_below
  // chose.
  popup.min_width = std::max(popup.min_width, popup_width);
  show_popup(popup, body);
  ImGui::PopID();
}

}  // namespace

AppearanceValues appearance_values(const doc::Document& document, std::span<const doc::NodeId> ids) {
  return appearance_values(selected_records(document, ids));
}

namespace {

// The values layer by layer.
class AppearanceStep {
 public:
  // A missing node is counted but adds no values. It clears all_present_, which switches off the
  // mask and corner rows, while opacity and blend still reflect the layers that exist.
  void add(const SelectedLayer& layer) {
    ++count_;
    const doc::Node* node = layer.node;
    if (!node) {
      all_present_ = false;
      return;
    }
    any_ = true;
    all_hidden_ = all_hidden_ && !node->visible;
    all_masks_ = all_masks_ && node->is_mask;
    corner_kinds_ = corner_kinds_ && engine::props::has_corner_radius(node->type());
    corner_sets_ = corner_sets_ && has_individual_corners(node->type());
    mask_.add(node->mask_type);
    if (opacity_raw_.changed(node->opacity)) opacity_.add(whole_percent(node->opacity));
    // Layers made alike share the record that holds their corners.
    if (cold_raw_.changed(&node->cold())) {
      const auto& r = node->cold().corners.radii;
      // Compares the raw radii within one layer. Two layers with 4, 8, 0, 2 each leave the single
      // radius mixed, yet their corners agree and the four fields show numbers.
      if (r[0] == r[1] && r[1] == r[2] && r[2] == r[3]) {
        radius_.add(hundredths(r[0]));
      } else {
        radius_.spoil();
      }
      // Stored without rounding, so uniform radii of 4.001 and 4.004 agree as one radius of 4 but
      // differ as corners.
      corners_.add(r);
      smoothing_.add(whole_percent(node->cold().corners.smoothing));
    }
    blend_.add(node->blend);
  }

  AppearanceValues result() const {
    AppearanceValues out;
    // The all_ flags start as true, so the count is needed to keep an empty selection from passing
    // as all masks.
    const bool all_present = count_ > 0 && all_present_;
    // Asks for one existing layer, not for all of them: a hidden layer next to a missing one still
    // counts as all hidden.
    out.all_hidden = any_ && all_hidden_;
    out.all_masks = all_present && all_masks_;
    // Set for a selection made up of masks alone; otherwise it stays at its default.
    if (out.all_masks) out.mask_type = mask_.result();
    out.opacity = opacity_.result();
    out.corner_radius = all_present && corner_kinds_;
    out.individual_corners = all_present && corner_sets_;
    out.radius = radius_.result();
    out.corners = corners_.result();
    out.smoothing = smoothing_.result();
    out.blend = blend_.result();
    return out;
  }

 private:
  Agreement<doc::MaskType> mask_;
  Agreement<double> opacity_, radius_, smoothing_;
  Agreement<std::array<double, 4>> corners_;
  Agreement<doc::BlendMode> blend_;
  ChangedRaw<double> opacity_raw_;
  ChangedRaw<const doc::NodeCold*> cold_raw_;
  std::size_t count_ = 0;
  bool any_ = false, all_hidden_ = true, all_present_ = true, all_masks_ = true;
  bool corner_kinds_ = true, corner_sets_ = true;
};

}  // namespace

AppearanceValues appearance_values(std::span<const SelectedLayer> layers) {
  return fold_layers(layers, AppearanceStep{});
}

// Uses the same step as the span overload above, so layers fed one by one follow the same rules as
// a whole selection.
std::unique_ptr<LayerFold<AppearanceValues>> appearance_fold() {
  return std::make_unique<FoldOf<AppearanceValues, AppearanceStep>>();
}

// Differing modes leave values.blend empty, so a mixed selection shows no row until it is toggled
// open. A common mode other than the two plain ones shows the row even when it is toggled closed.
bool blend_row_shown(const AppearanceValues& values, bool blend_open) {
  if (blend_open) return true;
  return values.blend && *values.blend != doc::BlendMode::Normal && *values.blend != doc::BlendMode::PassThrough;
}

// Empty until the first toggle; the code here reads that as closed.
std::optional<bool> indep_corners_state() { return memory().get<bool>(widget_id("indep_corners")); }
std::optional<bool> blend_open_state() { return memory().get<bool>(widget_id("blend_open")); }
// Takes the state that was on screen and stores its opposite, whereas toggle_blend_open looks up
// the stored state itself.
void toggle_indep_corners(bool current) { memory().store<bool>(widget_id("indep_corners"), !current); }
void toggle_blend_open() { memory().store<bool>(widget_id("blend_open"), !blend_open_state().value_or(false)); }

void mask_type_menu(EditorApp& app, const std::vector<doc::NodeId>& ids) {
  for (std::size_t i = 0; i < std::size(kMaskNames); ++i) {
    if (!menu_item(tr(kMaskNames[i]))) continue;
    json::Object props;
    // Writes the lower-case value from the parallel list, not the label, which may be translated.
    props.insert("maskType", json::Value(kMaskValues[i]));
    set_node_props(app, ids, json::Value(std::move(props)));
    ImGui::CloseCurrentPopup();
  }
}

void layer_blend_menu(EditorApp& app, const std::vector<doc::NodeId>& ids) {
  // Empty in a frame where no mode was picked, and then nothing may be written.
  const std::optional<doc::BlendMode> mode = blend_mode_menu(true);
  if (!mode) return;
  // The engine reads the menu's own English label.
  json::Object props;
  props.insert("blend", json::Value(doc::blend_mode_label(*mode)));
  set_node_props(app, ids, json::Value(std::move(props)));
}

void appearance_section(EditorApp& app, const doc::Document& document, const std::vector<doc::NodeId>& ids,
                        const AppearanceValues& values) {
  const std::string_view mixed = tr("Mixed");
  const float width = right::standard_field_width();
  // Two fields and the 8 between them: fields of 90 give 188, so a full-width row ends level with
  // a row of two.
  const float wide = 2 * width + 8;

  // 1. Header.
  const std::vector<SectionAction> actions = {
      {values.all_hidden ? Icon::EyeOff : Icon::Eye,
       std::string(label_with_shortcut(tr("Show/Hide"), "object.toggleVisible"))},
      {Icon::Variable, std::string(tr("Apply variable to visibility"))},
      {Icon::Blend, std::string(tr("Blend mode"))}};
  // The index returned follows the order of the actions list, so inserting an action means
  // renumbering the branches below.
  if (const auto clicked = section_header(tr("Appearance"), false, actions)) {
    if (*clicked == 0) {
      json::Array list;
      for (const doc::NodeId id : ids) list.emplace_back(id);
      (void)app.run_command("object.toggleVisible", json::Value(json::Object{{"ids", json::Value(std::move(list))}}));
    } else if (*clicked == 1) {
      const ImVec2 pointer = ImGui::GetIO().MousePos;
      // ImGui marks a missing mouse with far negative coordinates; the picker is then opened at
      // the origin instead.
      const Point at = ImGui::IsMousePosValid(&pointer) ? Point{pointer.x, pointer.y} : Point{0, 0};
      open_binding_picker(memory(), ids, "visible", PickerType::Boolean, at);
    } else if (*clicked == 2) {
      toggle_blend_open();
    }
  }

  // 2. The variable the visibility is bound to, when there is one.
  bound_property_row(app, document, ids, "visible", PickerType::Boolean,
                     ChipLabel{ChipLabel::IconLabel{Icon::Eye, std::string(tr("Visible"))}}, wide);

  // 3. Mask.
  if (values.all_masks) {
    list_row(tr("Mask"), std::nullopt);
    right::PropertyRow row;
    row.next(wide);
    const std::string_view shown =
        values.mask_type ? tr(kMaskNames[static_cast<std::size_t>(*values.mask_type)]) : mixed;
    menu_dropdown("ap_mask", tr("Mask"), shown, wide, Icon::Mask, 0.0f, [&] { mask_type_menu(app, ids); });
  }

  // 4. Opacity and corner radius.
  list_row(tr("Opacity"), values.corner_radius ? std::optional<std::string_view>(tr("Corner radius")) : std::nullopt);
  // Read once, before the button can toggle it. Both the button and the corner rows use this
  // value, so a click shows its effect from the next draw on.
  const bool indep = indep_corners_state().value_or(false);
  {
    right::PropertyRow row;
    row.next(width);
    const FieldResponse opacity =
        property_field(app, ids, "opacity", widget_id("ap_op"), LeadIcon{Icon::Opacity, std::string(tr("Opacity"))},
                       values.opacity, "%", width, mixed);
    // The getter answers in percent, the unit of the field: 45 for a stored 0.45.
    commit_per_layer_edit(app, document, ids, "opacity", node_set_args_percent, opacity,
                          [](const doc::Node& n) { return whole_percent(n.opacity); });
    if (values.corner_radius) {
      row.next(width);
      const FieldResponse radius = property_field(app, ids, "cornerRadius", widget_id("ap_rad"),
                                                  LeadIcon{Icon::CornerRadius, std::string(tr("Corner radius"))},
                                                  values.radius, "", width, mixed);
      commit_per_layer_edit(app, document, ids, "cornerRadius", node_set_args_non_negative, radius, layer_radius);
    }
    if (values.individual_corners) {
      row.next(24.0f);
      if (icon_button(widget_id("ap_indep"), Icon::IndependentCorners, 24.0f, indep, tr("Individual corners"))
              .clicked) {
        toggle_indep_corners(indep);
      }
    }
  }

  // 5. Individual corners and smoothing.
  if (values.individual_corners && indep) {
    // Top left, top right; then bottom right, bottom left.
    for (std::size_t first = 0; first < 4; first += 2) {
      right::PropertyRow row;
      for (std::size_t i = first; i < first + 2; ++i) {
        row.next(width);
        // The corners agree or differ as a whole. Layers with 4, 4, 0, 0 and 4, 4, 8, 0 show mixed
        // in all four fields, although three of the corners match.
        const std::optional<double> shown = values.corners ? std::optional<double>((*values.corners)[i]) : std::nullopt;
        const FieldResponse edit =
            property_field(app, ids, kCorners[i].key, widget_id("corner", i),
                           LeadIcon{Icon::CornerRadius, std::string(tr(kCorners[i].label))}, shown, "", width, mixed);
        // The index is captured by value, so the getter keeps reading the corner of this field
        // after the loop moves on.
        commit_per_layer_edit(app, document, ids, kCorners[i].key, node_set_args_non_negative, edit,
                              [i](const doc::Node& n) { return n.cold().corners.radii[i]; });
      }
    }
    list_row(tr("Corner smoothing"), std::nullopt);
    right::PropertyRow row;
    row.next(width);
    // Drawn with scrub_field as not bindable, so unlike the fields above it returns a result whose
    // change member is what gets committed.
    const ScrubResult smoothing =
        scrub_field(widget_id("smoothing"), LeadHidden{std::string(tr("Corner smoothing"))}, values.smoothing, "%",
                    width, 1.0, NotBindable{}, mixed);
    commit_per_layer_edit(app, document, ids, "cornerSmoothing", node_set_args_percent, smoothing.change,
                          [](const doc::Node& n) { return whole_percent(n.cold().corners.smoothing); });
    row.next(80.0f);
    // Text only, in the lightest grey; shown as written.
    small_label("iOS: 60%", ui_tokens(memory()).text_tertiary);
  }

  // 6. Blend mode.
  if (blend_row_shown(values, blend_open_state().value_or(false))) {
    list_row(tr("Blend mode"), std::nullopt);
    right::PropertyRow row;
    row.next(wide);
    // The same English label serves as the translation key here and as the value layer_blend_menu
    // writes.
    const std::string_view shown = values.blend ? tr(doc::blend_mode_label(*values.blend)) : mixed;
    menu_dropdown("ap_blend", tr("Blend mode"), shown, wide, Icon::Blend, 200.0f,
                  [&] { layer_blend_menu(app, ids); });
  }
  right::vertical_space(8.0f);
}

}  // namespace sketvane::ui
