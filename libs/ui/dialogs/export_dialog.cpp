/*
 * Draws the Export dialog and turns a click in it into an export. Each frame works out the
 * targets, the planned files and the presets from the active tab; the body only records a click as
 * an ExportChoice, which is carried out once the window has ended. Carrying it out works out the
 * targets again, so a choice need only say which kind of export was picked. Between frames the
 * window's UI state keeps the open flag and the print options.
 */
#include "ui/dialogs/export_dialog.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "doc/tree/tree.hpp"
#include "doc/values/value_text.hpp"
#include "engine/export/export_nodes.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/dialogs/themed_window.hpp"
#include "ui/editor_app.hpp"
#include "ui/export_panel/export_actions.hpp"
#include "ui/export_panel/export_options.hpp"
#include "ui/export_panel/export_row.hpp"
#include "ui/file_actions.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/right/small_widgets.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

constexpr float kBodyWidth = 320.0f;
constexpr std::size_t kListedFiles = 6;

// A text at `size` points in the colour, laid out as one line and
// described with the role.
void text_line(std::string_view text, float size, Rgba colour, A11yRole role) {
  ImFont* font = ImGui::GetFont();
  // The last width makes text wider than the body wrap, so the height may cover several lines;
  // AddText below gets the same width, or the drawing would not match the space reserved.
  const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, kBodyWidth, text.data(), text.data() + text.size());
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float height = std::ceil(extent.y);
  // Drawing through the draw list does not move the cursor, so this reserves the room; the
  // position had to be read first.
  ImGui::Dummy({kBodyWidth, height});
  ImGui::GetWindowDrawList()->AddText(face_for_size(font, size), size, at, colour, text.data(),
                                      text.data() + text.size(), kBodyWidth);
  A11yNode node;
  ImGui::PushID("export_dialog_text");
  // The id is hashed from the text inside the pushed scope, which keeps it apart from a widget
  // elsewhere with the same text.
  node.id = static_cast<WidgetId>(ImGui::GetID(text.data(), text.data() + text.size()));
  ImGui::PopID();
  node.role = role;
  node.bounds = {at.x, at.y, at.x + kBodyWidth, at.y + height};
  node.label = std::string(text);
  a11y_publish(widget_memory(ImGui::GetCurrentContext()), std::move(node));
}

void heading(std::string_view text, const UiTokens& tokens) {
  text_line(text, 11.0f, tokens.text_secondary, A11yRole::Heading);
}

void rule(const UiTokens& tokens) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({kBodyWidth, 1.0f});
  ImGui::GetWindowDrawList()->AddRectFilled(at, {at.x + kBodyWidth, at.y + 1.0f}, tokens.border);
}

// Starts from the format's default setting and overrides the size, suffix and print options;
// whatever else the setting holds stays at its default.
doc::ExportSetting preset(doc::ExportFormat format, double scale, const doc::PrintSettings& print) {
  doc::ExportSetting s = engine::default_export_setting(format);
  s.size = doc::ExportByScale{scale};
  s.suffix.clear();
  s.print = print;
  return s;
}

std::string file_name_of(std::string_view path) { return path_file_name(path); }

void export_whole_file(EditorApp& app, const doc::Document& document) {
  const std::string filter[] = {"fig"};
  // The callback receives the path the user chose and runs the command then; it takes the app as
  // an argument and captures nothing, so it holds no reference to this call's locals.
  ask_save_path(app, "Export", document.name + ".fig", filter, [](EditorApp& a, const std::string& path) {
    const std::optional<json::Value> result = a.run_command(
        "file.export", json::Value(json::Object{{"format", json::Value("fig")}, {"path", json::Value(path)}}));
    if (!result) return;
    const json::Value* warnings = result->is_object() ? result->find("warnings") : nullptr;
    // A result that is no object, or has no warnings array, counts as 0 warnings and gives the
    // plain notice.
    const std::uint64_t n = warnings && warnings->is_array() ? warnings->as_array().size() : 0;
    a.set_notice(n > 0 ? tr_plural("Exported {name}; {n} kinds of content were left out", n,
                                   {{"name", file_name_of(path)}})
                       : export_panel::exported_file_notice(path));
  });
}

}  // namespace

std::vector<doc::ExportSetting> export_dialog_presets(const doc::PrintSettings& print) {
  using F = doc::ExportFormat;
  return {preset(F::Png, 1, print), preset(F::Png, 2, print), preset(F::Png, 3, print), preset(F::Jpg, 2, print),
          preset(F::Webp, 2, print), preset(F::Svg, 1, print), preset(F::Pdf, 1, print)};
}

// The size is added for the raster formats only: a PNG at scale 2 reads "PNG @2x", a PDF at scale
// 1 just "PDF".
std::string export_preset_label(const doc::ExportSetting& setting) {
  std::string label(export_panel::export_format_name(setting.format));
  if (setting.format == doc::ExportFormat::Svg || setting.format == doc::ExportFormat::Pdf) return label;
  return label + " @" + doc::format_export_size(setting.size);
}

ExportDialogIds export_dialog_ids(const doc::Document& document, std::span<const doc::NodeId> selection,
                                  std::optional<doc::NodeId> page) {
  ExportDialogIds out;
  // A selection decides both lists, even when none of its layers has an export setting; the page
  // is not consulted then.
  if (!selection.empty()) {
    out.targets.assign(selection.begin(), selection.end());
    out.layer_settings = out.targets;
    return out;
  }
  const doc::Node* node = page ? document.node(*page) : nullptr;
  // Without a page, or with an id the document does not know, both lists stay empty.
  if (!node) return out;
  out.targets.assign(node->children.begin(), node->children.end());
  out.layer_settings = export_panel::layers_with_exports(document, *page);
  return out;
}

void export_dialog_body(const ExportDialogInput& input, const UiTokens& tokens, doc::PrintSettings& print,
                        ExportChoice& choice) {
  // Vertical item spacing is 0 for the whole body, so the gaps come from the explicit
  // vertical_space calls; the pop at the end must stay paired with this.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8.0f, 0.0f});
  if (!input.files.empty()) {
    heading(tr("With the layers' export settings"), tokens);
    // Eight files list six names followed by "and 2 more"; six or fewer list them all without that
    // line.
    const std::size_t listed = std::min(input.files.size(), kListedFiles);
    for (std::size_t i = 0; i < listed; ++i) text_line(input.files[i].file_name, 12.0f, tokens.text, A11yRole::ListItem);
    if (input.files.size() > kListedFiles) heading(tr_plural("and {n} more", input.files.size() - kListedFiles), tokens);
    right::vertical_space(6.0f);
    // Counts layers, not files, since one layer may have several export settings.
    const std::string label = tr_plural("Export {n} layers", export_panel::planned_layer_count(input.files));
    if (button(label, true).clicked) choice = ExportLayersOwn{};
    right::vertical_space(10.0f);
    rule(tokens);
  }
  heading(tr_plural("{n} layers as one file", input.target_count), tokens);
  right::vertical_space(4.0f);
  for (const doc::ExportSetting& setting : input.presets) {
    if (right::choice_row(tokens.bg_hover, tokens.text, export_preset_label(setting))) choice = setting;
  }
  right::vertical_space(6.0f);
  heading(tr("PDF print options"), tokens);
  // The presets were built before the body ran, so an edit made here reaches them in the next
  // frame.
  if (auto edited = export_panel::print_options(widget_id("export_dialog_print"), print)) print = *edited;
  right::vertical_space(10.0f);
  rule(tokens);
  heading(tr("The whole file"), tokens);
  right::vertical_space(4.0f);
  if (right::choice_row(tokens.bg_hover, tokens.text, tr(".fig (experimental)"))) choice = ExportWholeFile{};
  heading(tr("Other apps may not open every .fig file exported here."), tokens);
  ImGui::PopStyleVar();
}

void export_dialog(EditorApp& app, const UiTokens& tokens) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) {
    app.ui.export_open = false;
    return;
  }
  const engine::DocHandle document = tab->document;
  const ExportDialogIds ids = export_dialog_ids(*document, tab->selection, export_panel::shown_page(app));
  const std::vector<engine::PlannedExportFile> files = engine::plan_export_files(*document, ids.layer_settings);
  // Built from the stored print options, so that a preset picked in the body already carries them.
  const std::vector<doc::ExportSetting> presets = export_dialog_presets(app.ui.export_print);
  ExportChoice choice;
  bool open = true;
  centre_next_window();
  {
    // The inner block ends the window before the choice is carried out. Escape is left to the
    // caller, so this window does not close on it by itself.
    const ThemedWindow window(tr("Export"), "Export dialog", &open, tokens, ImGuiWindowFlags_NoMove,
                              EscapeCloses::Caller);
    if (window.visible()) {
      export_dialog_body({.target_count = ids.targets.size(), .files = files, .presets = presets}, tokens,
                         app.ui.export_print, choice);
    }
  }
  // The window clears `open` when it is closed; that leaves the choice empty unless something was
  // also clicked.
  if (!open) app.ui.export_open = false;
  carry_out_export_choice(app, choice);
}

void carry_out_export_choice(EditorApp& app, const ExportChoice& choice) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  // An empty choice, the usual case in a frame, returns before the flag is cleared, so the dialog
  // stays open.
  if (std::holds_alternative<std::monostate>(choice) || !tab) return;
  app.ui.export_open = false;
  const engine::DocHandle document = tab->document;
  const ExportDialogIds ids = export_dialog_ids(*document, tab->selection, export_panel::shown_page(app));
  if (std::holds_alternative<ExportLayersOwn>(choice)) {
    export_panel::export_layers_button(app, ids.layer_settings, false);
  } else if (const auto* setting = std::get_if<doc::ExportSetting>(&choice)) {
    // Checked after the flag is cleared, so the dialog closes here too and only the toast remains.
    if (ids.targets.empty()) {
      app.set_toast(tr("Nothing to export"));
      return;
    }
    const std::string name = export_panel::default_export_file_name(*document, ids.targets, *setting, "Export");
    export_panel::export_with_save_dialog(app, ids.targets, *setting, name);
  } else {
    // The empty choice, the layers' own settings and a preset are dealt with above, so
    // ExportWholeFile is what remains.
    export_whole_file(app, *document);
  }
}

void open_export_dialog(EditorApp& app) {
  if (app.engine.active_tab()) app.ui.export_open = true;
}

}  // namespace sketvane::ui
