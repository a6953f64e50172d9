/*
 * Plans which files some layers export to, asks for a file name or a folder depending on how many
 * there are, and runs the export when the dialog answers. The menu command settles on the layers
 * and refuses an empty plan, then hands over to the button function, which plans again and picks
 * the dialog. The work after a dialog sits in callbacks, so they hold their own copies of the
 * layers and settings instead of references to the caller's.
 */
#include "ui/export_panel/export_actions.hpp"

#include <algorithm>
#include <vector>

#include "doc/tree/tree.hpp"
#include "doc/values/value_text.hpp"
#include "engine/json/arg_writers.hpp"
#include "ui/editor_app.hpp"
#include "ui/export_panel/export_options.hpp"
#include "ui/file_actions.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui::export_panel {

namespace json = base::json;

namespace {

// The planned files of the active document, with the document they come
// from; none without an active tab.
struct Plan {
  engine::DocHandle document;
  std::vector<engine::PlannedExportFile> files;
};

// Both branches plan against the active tab's document. With `assets` the ids are first widened to
// their export assets; without it they are planned as given. A missing tab gives none, while a tab
// with nothing to export gives a plan with an empty file list, so callers test for both.
std::optional<Plan> plan_of(const EditorApp& app, std::span<const doc::NodeId> ids, bool assets) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return std::nullopt;
  Plan plan{tab->document, {}};
  if (assets) {
    plan.files = engine::export_layers_files(engine::collect_export_assets(*plan.document, ids), *plan.document);
  } else {
    plan.files = engine::plan_export_files(*plan.document, ids);
  }
  return plan;
}

}  // namespace

std::size_t planned_layer_count(std::span<const engine::PlannedExportFile> files) {
  std::vector<doc::NodeId> layers;
  layers.reserve(files.size());
  for (const engine::PlannedExportFile& file : files) layers.push_back(file.node);
  // std::unique drops only neighbouring duplicates, so the ids are sorted first: files from layers
  // 7, 3, 7 become 3, 7, 7 and count as 2.
  std::ranges::sort(layers);
  return static_cast<std::size_t>(std::distance(layers.begin(), std::unique(layers.begin(), layers.end())));
}

std::vector<doc::NodeId> layers_with_exports(const doc::Document& document, doc::NodeId page) {
  std::vector<doc::NodeId> out;
  for (const doc::NodeId id : doc::subtree_ids(document, page)) {
    // The page's own id is passed over, so export settings on the page itself do not put it in the
    // list.
    if (id == page) continue;
    const doc::Node* layer = document.node(id);
    if (layer && !layer->rare().exports.empty()) out.push_back(id);
  }
  return out;
}

std::string_view planned_leaf_name(std::string_view file_name) {
  const std::size_t slash = file_name.rfind('/');
  // For "icons/home.png" the slash is at 5 and the result starts at 6, "home.png". The view points
  // into the caller's text and is valid only as long as that text.
  return slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
}

std::string default_export_file_name(const doc::Document& document, std::span<const doc::NodeId> ids,
                                     const doc::ExportSetting& setting, std::string_view fallback) {
  // Several ids, no id, or one id the document does not know all leave `node` null and lead to
  // `fallback`.
  const doc::Node* node = ids.size() == 1 ? document.node(ids.front()) : nullptr;
  std::string name = node ? node->name : std::string(fallback);
  name += doc::export_suffix(setting);
  name += '.';
  name += engine::export_extension(setting.format);
  return name;
}

std::optional<json::Value> export_with_setting_args(const doc::ExportSetting& setting,
                                                    std::span<const doc::NodeId> ids, std::string_view path) {
  // The setting is copied because only the sent bleed is limited: a stored 200 goes out as 144,
  // and the caller's setting keeps 200.
  doc::ExportSetting sent = setting;
  sent.print.bleed = limited_bleed(setting.print.bleed);
  auto args = engine::file_export_args(sent, ids, path);
  if (!args) return std::nullopt;
  return std::move(*args);
}

void export_with_save_dialog(EditorApp& app, std::span<const doc::NodeId> ids, const doc::ExportSetting& setting,
                             std::string_view default_name) {
  const std::string filter[] = {std::string(engine::export_extension(setting.format))};
  // The ids are copied out of the span and the setting is captured by value, because the callback
  // may run after the caller's storage is gone. export_layers_button, for one, passes a local
  // array and a setting from its local plan.
  std::vector<doc::NodeId> layers(ids.begin(), ids.end());
  ask_save_path(app, "Export", default_name, filter,
                [layers = std::move(layers), setting](EditorApp& a, const std::string& path) {
                  // The arguments are built here and not before the dialog, since the path is
                  // known only now.
                  const std::optional<json::Value> args = export_with_setting_args(setting, layers, path);
                  if (!args) return;
                  if (!a.run_command("file.export", *args)) return;
                  a.set_toast(exported_file_notice(path));
                });
}

void export_layers_button(EditorApp& app, std::span<const doc::NodeId> ids, bool assets) {
  const std::optional<Plan> plan = plan_of(app, ids, assets);
  if (!plan || plan->files.empty()) return;
  if (plan->files.size() == 1) {
    const engine::PlannedExportFile& file = plan->files.front();
    const doc::NodeId only[] = {file.node};
    // The dialog is offered the leaf name only, so folders in the planned name are dropped and the
    // person picks the place.
    export_with_save_dialog(app, only, file.setting, planned_leaf_name(file.file_name));
    return;
  }
  // The folder export sends the ids and the `assets` flag, not the planned files; the plan made
  // above only decides which dialog to show.
  ask_folder(app, "Export", [ids = node_ids_value(ids), assets](EditorApp& a, const std::string& folder) {
    const std::optional<json::Value> result = a.run_command(
        "file.exportLayers",
        json::Value(json::Object{{"ids", ids}, {"dir", json::Value(folder)}, {"assets", json::Value(assets)}}));
    if (!result) return;
    const json::Value* files = result->is_object() ? result->find("files") : nullptr;
    // A result without a "files" array counts as 0 files, and the notice still appears.
    const std::uint64_t n = files && files->is_array() ? files->as_array().size() : 0;
    a.set_toast(exported_files_notice(n));
  });
}

void export_layers_command(EditorApp& app, const std::function<void(std::string)>& refuse) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return;
  std::vector<doc::NodeId> ids = engine::current_selection(app.engine);
  if (ids.empty()) {
    // The page is searched only when nothing is selected. A selection without export settings is
    // not widened to the page; it ends in the refusal below.
    if (const std::optional<doc::NodeId> page = shown_page(app)) ids = layers_with_exports(*tab->document, *page);
  }
  const std::optional<Plan> plan = plan_of(app, ids, false);
  // An empty plan is caught here because export_layers_button would return on it without a word.
  if (!plan || plan->files.empty()) {
    if (refuse) refuse(std::string(tr("Nothing to export: no export settings. Add export settings in the Design tab.")));
    return;
  }
  export_layers_button(app, ids, false);
}

std::string exported_file_notice(std::string_view path) {
  return tr_fill("Exported {name}", {{"name", path_file_name(path)}});
}

std::string exported_files_notice(std::uint64_t n) { return tr_plural("Exported {n} files", n); }

std::optional<doc::NodeId> shown_page(const EditorApp& app) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return std::nullopt;
  // The tab's own page comes first, then the document's current page, then its first page; a
  // document without pages gives none.
  if (tab->page) return tab->page;
  if (tab->document->current_page) return tab->document->current_page;
  if (!tab->document->pages.empty()) return tab->document->pages.front();
  return std::nullopt;
}

}  // namespace sketvane::ui::export_panel
