/*
 * Lays out the rows for font family, style and size, line height and letter spacing, and sends
 * what the user changes to the text target. font_commons first reduces the styles to their common
 * values, and a missing one is shown as "Mixed". Changes go through the `set` callback to
 * run_text_style, except for scrubbing the size of whole layers, which runs as a gesture command.
 * MetricsRow places the controls by hand and gives the layout back when its scope ends, so each
 * row sits in its own block.
 */
#include "ui/typography/metrics_fields.hpp"

#include <imgui.h>

#include <algorithm>

#include "ui/a11y/describe.hpp"
#include "ui/editor_app.hpp"
#include "ui/translate.hpp"
#include "ui/typography/field_controls.hpp"
#include "ui/typography/font_menus.hpp"
#include "ui/typography/glyph_field.hpp"
#include "ui/typography/typography_values.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/property_field.hpp"
#include "ui/widgets/scrub_field.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

constexpr float kRow = 32.0f;

// A 32-point strip across the available width; the cursor at the content
// area's top-left corner, items `spacing` apart, centred vertically.
class MetricsRow {
 public:
  explicit MetricsRow(float available) : available_(available) {
    start_ = ImGui::GetCursorScreenPos();
    // 16 points are the side margin; 4 points centre a 24-point control in the 32-point strip.
    ImGui::SetCursorScreenPos({start_.x + 16.0f, start_.y + 4.0f});
  }
  // Goes back to the start and reserves the strip as one item, so the next row begins below it
  // however the cursor was moved in between.
  ~MetricsRow() {
    ImGui::SetCursorScreenPos(start_);
    ImGui::Dummy({available_, kRow});
  }
  // A copy would run the destructor a second time and reserve the strip twice.
  MetricsRow(const MetricsRow&) = delete;
  MetricsRow& operator=(const MetricsRow&) = delete;
  // Moves the cursor right of what was just drawn, `gap` further on.
  void after(float right, float gap) { ImGui::SetCursorScreenPos({right + gap, start_.y + 4.0f}); }

 private:
  ImVec2 start_;
  float available_ = 0;
};

}  // namespace

ItemResponse popup_dropdown(std::string_view key, std::string_view caption, std::string_view shown, float width,
                            float popup_width, PopupClose close,
                            const std::function<void(bool just_opened)>& body) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  // Keeps the ids made inside apart between dropdowns; the matching PopID has to stay after
  // show_popup, whose body also runs under this key.
  ImGui::PushID(key.data(), key.data() + key.size());
  const ItemResponse response = dropdown(shown, width);
  describe_combo(memory, response, caption, shown, is_popup_open(response));
  PopupSettings settings = popup_below(response);
  settings.min_width = popup_width;
  settings.close = close;
  // True just for a click that finds the popup closed. It is worked out before show_popup, which
  // may change the open state.
  const bool opening = response.clicked && !is_popup_open(response);
  show_popup(settings, [&] { body(opening); });
  ImGui::PopID();
  return response;
}

void text_metrics_fields(EditorApp& app, const std::vector<doc::NodeId>& text_layers,
                         std::span<const doc::TextStyle> styles, bool text_editing, const TextTarget& target,
                         const FamilyPreview& preview) {
  const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  const FontCommons common = font_commons(styles);
  // Captures by reference, so it must not be kept beyond this call.
  const TextSetter set = [&](std::string_view key, const json::Value& value) {
    run_text_style(target, app, key, value);
  };
  const std::string mixed(tr("Mixed"));
  const float A = ImGui::GetContentRegionAvail().x;
  // Two equal columns after two margins of 16 and a gap of 8: with A = 240 each is (240 - 40) / 2
  // = 100 wide.
  const float W = (A - 32.0f - 8.0f) * 0.5f;

  {
    MetricsRow row(A);
    popup_dropdown("ty_family", tr("Font family"), common.family.value_or(mixed), A - 32.0f,
                   std::max(A - 32.0f, 240.0f), PopupClose::OnClickOutside, [&](bool just_opened) {
                     // Hands over the optional itself and not the caption, so that the popup can
                     // tell "no common family" from a family's name.
                     font_family_popup(app, common.family, just_opened, set, preview);
                   });
  }
  {
    MetricsRow row(A);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    popup_dropdown("ty_style", tr("Font style"), common.style.value_or(mixed), W, 200.0f, PopupClose::OnAnyClick,
                   [&](bool) { font_style_popup(app, common.family, tokens.text_tertiary, common.style, set, target); });
    row.after(at.x + W, 8.0f);
    const WidgetId size_id = widget_id("ty_size");
    // Leaves 20 points of the column for the chevron button: a column of 100 holds a field of 80
    // and the button.
    const float size_width = std::max(W - 20.0f, 1.0f);
    const FieldLead lead = LeadHidden{std::string(tr("Font size"))};
    FieldResponse response;
    // During text editing the size goes through a plain scrub field that cannot be bound;
    // otherwise property_field works on the layers' "fontSize".
    if (text_editing) {
      response = scrub_field(size_id, lead, common.size, "", size_width, 1.0, NotBindable{}, mixed).change;
    } else {
      response = property_field(app, text_layers, "fontSize", size_id, lead, common.size, "", size_width, mixed);
    }
    if (const std::optional<double> size = font_size_of(response)) {
      const FieldEdit* edit = std::get_if<FieldEdit>(&response);
      // A drag on whole layers is sent as a gesture, with `released` passed along to tell when the
      // drag has ended. Typed sizes, and drags during text editing, go through `set` instead.
      if (edit && edit->scrubbing && !text_editing) {
        json::Object props;
        props.insert("fontSize", json::Value::f64_or_null(*size));
        json::Object args;
        args.insert("props", json::Value(std::move(props)));
        run_gesture_command(app, "Font size", "node.set", text_range_args(text_layers, {}, std::move(args)),
                            edit->released);
      } else {
        set("fontSize", json::Value::f64_or_null(*size));
      }
    }
    // No gap here, so the chevron touches the size field and ends flush with the column.
    row.after(at.x + W + 8.0f + size_width, 0.0f);
    const ItemResponse chevron = icon_button(widget_id("ty_size_menu"), Icon::Chevron, 20.0f, std::nullopt,
                                             tr("Font size"));
    PopupSettings settings = popup_below(chevron);
    settings.min_width = 90.0f;
    settings.close = PopupClose::OnAnyClick;
    show_popup(settings, [&] { font_size_popup(common.size, set); });
  }
  {
    MetricsRow row(A);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const MetricFieldDescriptor lh{"lineHeight", "ty_lh", std::string(tr("Line height")), 0};
    if (const auto typed =
            bindable_glyph_field(app, text_layers, lh, line_height_text(common.line_height), W, text_editing)) {
      // The current unit and value go along to help read the entry. When the parser returns
      // nothing, no command runs and the line height stays as it was.
      if (auto value = parse_line_height_entry(*typed, line_height_unit(common.line_height),
                                               line_height_value(common.line_height))) {
        set("lineHeight", *value);
      }
    }
    // Placed from the saved `at.x`, so the second column does not depend on where the first field
    // left the cursor.
    row.after(at.x + W, 8.0f);
    const MetricFieldDescriptor ls{"letterSpacing", "ty_ls", std::string(tr("Letter spacing")), 1};
    if (const auto typed = bindable_glyph_field(app, text_layers, ls, letter_spacing_text(common.letter_spacing), W,
                                                text_editing)) {
      // Same path as the line height: an entry that gives no value leaves the spacing unchanged.
      if (auto value = parse_letter_spacing_entry(*typed, letter_spacing_unit(common.letter_spacing),
                                                  letter_spacing_value(common.letter_spacing))) {
        set("letterSpacing", *value);
      }
    }
  }
}

}  // namespace sketvane::ui
