/*
 * Draws one export setting as a row of five controls and turns each edit into a command.
 * export_row_frame reserves the band and opens a child window, export_settings_row places the
 * controls in it, and the format and options popups draw their bodies through the functions above
 * it. Edits become an argument object with the layer ids, the setting's index and the change, and
 * go out through one helper that ignores the result. The row shows what it is given, so a refused
 * edit disappears when the stored setting is drawn again.
 */
#include "ui/export_panel/export_row.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>

#include "doc/values/value_text.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/command_runner.hpp"
#include "ui/export_panel/export_options.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui::export_panel {

namespace json = base::json;

namespace {

// The fixed parts of a row add up to 52 + 54 + 2 × 22 + 4 × 4 = 166 points; the suffix field takes
// the rest. Changing one of these shifts that sum, which the tests spell out as numbers.
constexpr float kSizeWidth = 52.0f;
constexpr float kFormatWidth = 54.0f;
constexpr float kButtonSide = 22.0f;
constexpr float kGap = 4.0f;
constexpr float kOptionsPopupWidth = 216.0f;

// The order here is the order of the entries in the format menu.
constexpr std::array<doc::ExportFormat, 5> kFormats{doc::ExportFormat::Png, doc::ExportFormat::Jpg,
                                                    doc::ExportFormat::Svg, doc::ExportFormat::Pdf,
                                                    doc::ExportFormat::Webp};

// These are the values sent as "format", kept apart from the names export_format_name shows. The
// return after the switch covers a value outside the enumerators.
std::string_view format_value(doc::ExportFormat format) {
  switch (format) {
    case doc::ExportFormat::Png:
      return "png";
    case doc::ExportFormat::Jpg:
      return "jpg";
    case doc::ExportFormat::Svg:
      return "svg";
    case doc::ExportFormat::Pdf:
      return "pdf";
    case doc::ExportFormat::Webp:
      return "webp";
  }
  return "png";
}

json::Value id_array(std::span<const doc::NodeId> ids) {
  json::Array out;
  out.reserve(ids.size());
  for (const doc::NodeId id : ids) out.emplace_back(id);
  return json::Value(std::move(out));
}

// The result is dropped on purpose: the row has nothing to undo, since it draws the stored setting
// again. Only the remove button passes another command.
void send(EditorApp& app, const json::Value& args, std::string_view command = "export.update") {
  (void)run_command(app, command, args);
}

}  // namespace

std::string_view export_format_name(doc::ExportFormat format) {
  switch (format) {
    case doc::ExportFormat::Png:
      return "PNG";
    case doc::ExportFormat::Jpg:
      return "JPG";
    case doc::ExportFormat::Svg:
      return "SVG";
    case doc::ExportFormat::Pdf:
      return "PDF";
    case doc::ExportFormat::Webp:
      return "WebP";
  }
  return "PNG";
}

std::span<const std::string> export_size_presets() {
  // The list is built on the first call and kept for the rest of the program, so the returned span
  // stays valid. The scales go through format_export_size and are therefore spelled as the size
  // field shows them.
  static const std::vector<std::string> presets = [] {
    std::vector<std::string> out;
    for (const double scale : {0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0}) {
      out.push_back(doc::format_export_size(doc::ExportByScale{scale}));
    }
    out.emplace_back("512w");
    out.emplace_back("512h");
    return out;
  }();
  return presets;
}

bool export_size_unchanged(std::string_view text, const doc::ExportSize& current) {
  const std::optional<doc::ExportSize> typed = doc::parse_export_size(text);
  // Sizes are compared after parsing, so "2.0x" equals a current 2x. Text that does not parse
  // counts as changed and is sent, which lets the command refuse it with its own message.
  return typed && *typed == current;
}

float export_suffix_width(float available) {
  // 208 points leave 208 - 166 = 42 for the suffix. Below 198 the minimum applies: 180 would leave
  // 14 and gives 32.
  return std::max(32.0f, available - kSizeWidth - kFormatWidth - 2 * kButtonSide - 4 * kGap);
}

json::Value export_update_args(std::span<const doc::NodeId> ids, std::size_t index, std::string_view key,
                               json::Value value) {
  json::Object args{{"ids", id_array(ids)}, {"index", json::Value(static_cast<std::uint64_t>(index))}};
  args.insert(key, std::move(value));
  return json::Value(std::move(args));
}

json::Value export_update_args(std::span<const doc::NodeId> ids, std::size_t index, const json::Value& changes) {
  json::Object args{{"ids", id_array(ids)}, {"index", json::Value(static_cast<std::uint64_t>(index))}};
  // Anything but an object adds nothing, and an empty object leaves just "ids" and "index", which
  // is the form the remove button sends.
  if (auto members = changes.if_object()) {
    for (const json::Member& m : *members) args.insert(m.key, m.value);
  }
  return json::Value(std::move(args));
}

void export_row_frame(float height, const ExportRowContext& row) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  // The row is 24 points high, so a band of 32 starts it 4 points down. A panel 240 wide leaves
  // 208 for the controls.
  ImGui::SetCursorScreenPos({at.x + 16.0f, at.y + (height - 24.0f) / 2});
  ImGui::BeginGroup();
  ImGui::PushItemWidth(std::max(width - 32.0f, 1.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8.0f, 0.0f});
  // The band's width is what the controls may take.
  ImGui::PushID(static_cast<int>(row.index));
  // The width is kept at 1 or more because ImGui gives a child size of zero or below a special
  // meaning. The index pushed just before keeps the children of several rows apart, as they share
  // one name.
  ImGui::BeginChild("export_row_band", {std::max(width - 32.0f, 1.0f), 24.0f}, false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground);
  export_settings_row(row);
  // EndChild is due whatever BeginChild returned, and the pops below undo the pushes in reverse
  // order.
  ImGui::EndChild();
  ImGui::PopID();
  ImGui::PopStyleVar();
  ImGui::PopItemWidth();
  ImGui::EndGroup();
  // Going back to the start and adding a Dummy makes the layout advance by exactly the band,
  // whatever the child window took up.
  ImGui::SetCursorScreenPos(at);
  ImGui::Dummy({width, height});
}

void export_format_menu(EditorApp& app, std::span<const doc::NodeId> ids, std::size_t index) {
  for (const doc::ExportFormat format : kFormats) {
    if (!menu_item(export_format_name(format))) continue;
    send(app, export_update_args(ids, index, "format", json::Value(format_value(format))));
    // The loop goes on after a choice, so the remaining entries are still drawn in this frame.
    ImGui::CloseCurrentPopup();
  }
}

void export_options_popup(const doc::ExportSetting& setting, std::span<const doc::NodeId> ids, std::size_t index,
                          EditorApp& app) {
  // The popup is not closed after a click, so several options can be switched one after another.
  if (auto change = svg_export_options(setting)) send(app, export_update_args(ids, index, *change));
}

void export_settings_row(const ExportRowContext& row) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {kGap, 0.0f});
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float available = ImGui::GetContentRegionAvail().x;
  float x = start.x;
  // Puts the cursor at the next control and moves `x` past it and one gap. With a start of 0 and
  // 208 points available, the controls span 0–52, 56–98, 102–156, 160–182 and 186–208.
  auto place = [&](float width) {
    ImGui::SetCursorScreenPos({x, start.y});
    x += width + kGap;
  };
  // This is a reference, and later controls read it after an earlier one may have run a command.
  // The caller must pass a setting that such a command does not destroy, as the test does by
  // copying the list.
  const doc::ExportSetting& setting = row.setting;

  place(kSizeWidth);
  const std::string size_text = doc::format_export_size(setting.size);
  if (auto typed = export_preset_menu(widget_id("export_size", row.index), size_text, kSizeWidth,
                                      export_size_presets(), tr("Export size"))) {
    if (!export_size_unchanged(*typed, setting.size)) {
      // The text is sent as typed; the command does the parsing and refusing.
      send(row.app, export_update_args(row.ids, row.index, "size", json::Value(*typed)));
    }
  }

  const float suffix_width = export_suffix_width(available);
  place(suffix_width);
  if (auto typed = text_field(widget_id("export_suffix", row.index), setting.suffix, suffix_width, tr("Suffix"))) {
    if (*typed != setting.suffix) send(row.app, export_update_args(row.ids, row.index, "suffix", json::Value(*typed)));
  }

  place(kFormatWidth);
  // The dropdown takes no widget id, so the name and index pushed here tell its id apart from
  // those of other rows.
  ImGui::PushID("export_format");
  ImGui::PushID(static_cast<int>(row.index));
  const ItemResponse format = dropdown(export_format_name(setting.format), kFormatWidth);
  show_popup(popup_below(format), [&] { export_format_menu(row.app, row.ids, row.index); });
  ImGui::PopID();
  ImGui::PopID();

  place(kButtonSide);
  const WidgetId more_id = widget_id("export_more", row.index);
  // `x` already lies one gap past the button, so its left edge is x - kGap - kButtonSide. The
  // added 1 centres 22 points in the row's 24.
  const Rect more{x - kGap - kButtonSide, start.y + 1, x - kGap, start.y + 1 + kButtonSide};
  const bool more_clicked = icon_button_at(more, more_id, Icon::Dots, tr("Export settings"));
  show_popup({.popup_id = popup_id_of(more_id),
              .position = {more.min_x, more.max_y},
              .min_width = kOptionsPopupWidth,
              .toggle = more_clicked,
              .anchor_height = kButtonSide},
             [&] { export_options_popup(setting, row.ids, row.index, row.app); });

  place(kButtonSide);
  const Rect remove{x - kGap - kButtonSide, start.y + 1, x - kGap, start.y + 1 + kButtonSide};
  if (icon_button_at(remove, widget_id("export_remove", row.index), Icon::Minus, tr("Remove export setting"))) {
    send(row.app, export_update_args(row.ids, row.index, json::Value(json::Object{})), "export.remove");
  }

  // The controls were placed by hand, so the cursor returns to the start and one Dummy claims the
  // whole row for the layout.
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy({available, 24.0f});
  ImGui::PopStyleVar();
}

}  // namespace sketvane::ui::export_panel
