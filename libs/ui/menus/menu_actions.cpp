/*
 * Carries out a menu action by its id, either here or as an engine command. run_menu_action tries
 * the ids that need the clipboard, a dialog or a check first and hands what is left to the command
 * runner. The work reaches the application through the pointers and hooks of MenuActionHost, which
 * menu_action_host fills, and the helpers check these before use. Copy and cut leave their text in
 * `copied_text`, and paste compares it with the system clipboard to recognise the editor's own
 * copy.
 */
#include "ui/menus/menu_actions.hpp"

#include <algorithm>
#include <array>

#include "base/utf8.hpp"
#include "engine/codegen/codegen.hpp"
#include "engine/core/menu_table.hpp"
#include "engine/core/registry.hpp"
#include "engine/export/export_nodes.hpp"
#include "render/encode/image_encode.hpp"
#include "ui/dialogs/export_dialog.hpp"
#include "ui/export_panel/export_actions.hpp"
#include "ui/editor_app.hpp"
#include "ui/file_actions.hpp"
#include "ui/online/publish_dialog.hpp"
#include "ui/plugins_ui/plugins_window.hpp"
#include "ui/shortcuts/shortcut_keys.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// This list only answers which ids exist; run_menu_action has its own chain of comparisons, so a
// new id belongs in both. The array size has to grow with it, since a size larger than the list
// would leave empty ids at the end.
constexpr std::array<std::string_view, 13> kUiSideIds = {
    "file.open",      "file.save",       "file.import",    "file.saveAs",    "file.export",
    "plugin.import",  "edit.copyLink",   "file.exportSvg", "edit.copyAsCss", "edit.copyAsSvg",
    "edit.copyAsPng", "file.placeImage", "edit.copyAsText"};

json::Value empty_args() { return json::Value(json::Object{}); }

void notice(const MenuActionHost& host, std::string text) {
  if (host.set_notice) host.set_notice(std::move(text));
}

void run(const MenuActionHost& host, std::string_view id, const json::Value& args) {
  if (host.run_command) (void)host.run_command(id, args);
}

// Shows the text as a failure: the item did not do what it says.
void fail(const MenuActionHost& host, std::string text) {
  // Without a refuse hook the message still appears, as a plain notice.
  if (host.refuse) {
    host.refuse(std::move(text));
  } else {
    notice(host, std::move(text));
  }
}

// Says that this build has no such action yet.
void refuse(const MenuActionHost& host, std::string_view id) {
  fail(host, tr_fill("This action isn't available in this build yet: {action}", {{"action", std::string(id)}}));
}

// Runs a hook, or refuses.
template <class F, class... A>
void call_or_explain(const MenuActionHost& host, const F& hook, std::string_view id, A&&... args) {
  // Calling an empty std::function would throw, so the hook is tested first and the id is used
  // only for the refusal.
  if (hook) {
    hook(std::forward<A>(args)...);
    return;
  }
  refuse(host, id);
}

// Separators carry an empty command in the table, so an empty id matches here as well.
bool is_menu_table_id(std::string_view id) {
  const auto entries = engine::main_menu_entries();
  return std::any_of(entries.begin(), entries.end(), [id](const engine::MenuEntry& e) { return e.command == id; });
}

// Null without an engine, and callers treat that the same as having no tab open.
const engine::OpenDoc* active_tab(const MenuActionHost& host) {
  return host.engine ? host.engine->active_tab() : nullptr;
}

std::vector<doc::NodeId> selection(const MenuActionHost& host) {
  return host.engine ? engine::current_selection(*host.engine) : std::vector<doc::NodeId>{};
}

// The system clipboard's copy of the editor's own copy or link: the
// shortcut shows no notice, and a clipboard that does not take the text
// keeps what it held, which a paste then takes for outside text.
void put_text(const MenuActionHost& host, std::string_view text) {
  if (host.clipboard) (void)host.clipboard->set_text(text);
}

// A copy that says it copied only when the clipboard took the text.
void copy_noting(const MenuActionHost& host, std::string_view text, std::string_view copied) {
  CopyOutcome outcome = copy_text(host.clipboard, text, copied);
  if (outcome.copied) {
    notice(host, std::move(outcome.notice));
  } else {
    fail(host, std::move(outcome.notice));
  }
}

// Puts the selection's SVG on the system clipboard around the engine's own copy or cut. With no
// tab or no SVG, the text is the link prefix and the number of selected layers, so three layers
// end it in "3". The ids are read before the command too, so a cut still counts the layers it
// removes.
void copy_or_cut(const MenuActionHost& host, std::string_view id) {
  const std::vector<doc::NodeId> ids = selection(host);
  std::optional<std::string> svg;
  // Written before the command runs: a cut removes the layers.
  if (const engine::OpenDoc* tab = active_tab(host)) svg = selection_svg_text(*tab->document, ids);
  run(host, id, empty_args());
  std::string text = svg ? std::move(*svg) : std::string(kClipboardLinkPrefix) + std::to_string(ids.size());
  put_text(host, text);
  // Comes after put_text, because the move gives the string away. It is stored whether or not the
  // clipboard took the text.
  if (host.copied_text) *host.copied_text = std::move(text);
}

// Links to the first selected layer only: a selection of 12 and 15 gives the prefix followed by
// 12. An empty selection gives 0.
void copy_link(const MenuActionHost& host) {
  const std::vector<doc::NodeId> ids = selection(host);
  put_text(host, std::string(kNodeLinkPrefix) + std::to_string(ids.empty() ? 0 : ids.front()));
}

// Covers the first selected layer only. With no tab, no selection or no CSS for the layer it ends
// without a message and leaves the clipboard as it was.
void copy_as_css(const MenuActionHost& host) {
  const engine::OpenDoc* tab = active_tab(host);
  const std::vector<doc::NodeId> ids = selection(host);
  if (!tab || ids.empty()) return;
  if (!host.generate_css) {
    notice(host, std::string(tr("Copy as CSS needs code generation, which this build doesn't have yet")));
    return;
  }
  const auto css = host.generate_css(*tab->document, ids.front());
  if (!css) return;
  copy_noting(host, *css, tr("Copied as CSS"));
}

// Unlike copy_or_cut, this leaves `copied_text` alone, so a later paste still compares the
// clipboard with the last copy or cut.
void copy_as_svg(const MenuActionHost& host) {
  const engine::OpenDoc* tab = active_tab(host);
  if (!tab) return;
  const auto svg = selection_svg_text(*tab->document, selection(host));
  if (!svg) return;
  copy_noting(host, *svg, tr("Copied as SVG"));
}

void copy_as_png(const MenuActionHost& host) {
  const engine::OpenDoc* tab = active_tab(host);
  if (!tab) return;
  const std::vector<doc::NodeId> ids = selection(host);
  auto picture = engine::copy_as_png(*tab->document, ids);
  if (!picture) {
    // An empty selection ends quietly; the message is for layers that were selected but gave no
    // picture.
    if (!ids.empty()) notice(host, std::string(tr("Copy as PNG needs a picture of the selection, and none could be made")));
    return;
  }
  // The colours are converted in place before the next line reads the pixels; in the other order
  // the clipboard would get colours still in the document's profile. The clipboard image takes
  // straight alpha, hence the unpremultiply.
  picture->to_srgb(tab->document->color_profile);
  ClipboardImage image{picture->width, picture->height, render::unpremultiply(*picture)};
  // A clipboard that takes no pictures must not look as if it did.
  if (!host.clipboard || !host.clipboard->set_image(image)) {
    notice(host,
           std::string(tr("Copying pictures to the clipboard isn't available here: this clipboard takes text only")));
    return;
  }
  notice(host, std::string(tr("Copied as PNG")));
}

// Joins the characters of the selected text layers with line breaks, in selection order. Missing
// nodes and other kinds are skipped, and a selected group is not searched for text inside it.
void copy_as_text(const MenuActionHost& host) {
  std::string text;
  bool first = true;
  if (const engine::OpenDoc* tab = active_tab(host)) {
    for (doc::NodeId id : selection(host)) {
      const doc::Node* node = tab->document->node(id);
      if (!node) continue;
      const auto* t = std::get_if<doc::NodeKind::Text>(&node->kind.get().value);
      if (!t) continue;
      // A flag rather than a test for empty text, so an empty first layer keeps its line: "" and
      // "b" give a line break and then "b".
      if (!first) text.push_back('\n');
      text += t->characters;
      first = false;
    }
  }
  copy_noting(host, text, tr("Copied as text"));
}

// A tab with unsaved changes is never closed from here; the notice names the two ways on instead.
// With no tab the command still runs, and the engine answers for it.
void close_tab(const MenuActionHost& host) {
  const engine::OpenDoc* tab = active_tab(host);
  if (tab && tab->unsaved()) {
    // Without a key_label hook the key text is shown as it is written, such as "Alt".
    const auto label = [&](std::string_view keys) { return host.key_label ? host.key_label(keys) : std::string(keys); };
    const std::optional<std::string> save = host.command_shortcut ? host.command_shortcut("file.save") : std::nullopt;
    notice(host, tr_fill("Unsaved changes: save first ({save}), or close the tab with {alt}-click to discard",
                         {{"save", save ? label(*save) : std::string()}, {"alt", label("Alt")}}));
    return;
  }
  run(host, "file.close", empty_args());
}

}  // namespace

// The span points at a constant with static storage, so it stays valid for the whole run.
std::span<const std::string_view> ui_side_action_ids() { return kUiSideIds; }

bool is_menu_action(std::string_view id) {
  if (id.empty()) return false;
  if (engine::find_command(id)) return true;
  return std::find(kUiSideIds.begin(), kUiSideIds.end(), id) != kUiSideIds.end();
}

// Exports at scale 1 with settings made here, so export settings stored on the layers play no part
// in the request.
std::optional<std::string> selection_svg_text(const doc::Document& document, std::span<const doc::NodeId> ids) {
  doc::ExportSetting setting;
  setting.size = doc::ExportByScale{1};
  setting.suffix.clear();
  setting.format = doc::ExportFormat::Svg;
  auto bytes = engine::export_nodes(document, ids, setting, 1.0);
  if (!bytes) return std::nullopt;
  std::string text(bytes->begin(), bytes->end());
  // The export returns raw bytes while callers need text for the clipboard, so invalid UTF-8
  // counts as no result. copy_or_cut then falls back to its link text.
  if (!base::utf8::is_valid(text)) return std::nullopt;
  return text;
}

// Gathers what a paste could draw on, lets plan_paste choose, and runs the command it returns.
// Nothing is decided here except whether to ask the clipboard for an image.
void paste_from_clipboard(const MenuActionHost& host, std::optional<std::string> text) {
  PasteInput in;
  in.event_text = std::move(text);
  if (host.clipboard) {
    in.clipboard_text = host.clipboard->text();
  }
  if (host.copied_text) in.copied_text = *host.copied_text;
  // No engine counts as an empty engine clipboard.
  in.engine_clipboard_empty = !host.engine || host.engine->clipboard.entries.empty();
  // The image is asked for only when the text is not the editor's own copy.
  const bool own = in.copied_text && in.clipboard_text && !in.clipboard_text->empty() &&
                   *in.clipboard_text == *in.copied_text;
  if (host.clipboard && !own) in.image = host.clipboard->image();
  if (const engine::OpenDoc* tab = active_tab(host)) {
    // The paste position is the centre of the active tab's view; without a tab the fields keep
    // their defaults.
    in.paste_x = tab->view.center_x;
    in.paste_y = tab->view.center_y;
  }
  const PasteCommand command = plan_paste(in);
  run(host, command.id, command.args);
}

// The order matters: several of these ids, such as "edit.copy" and "file.close", are also run as
// engine commands by their handlers. If they fell through to the last line, the command would run
// without the clipboard work or the check for unsaved changes.
void run_menu_action(const MenuActionHost& host, std::string_view id) {
  if (id == "edit.copy" || id == "edit.cut") return copy_or_cut(host, id);
  if (id == "edit.paste") return paste_from_clipboard(host, std::nullopt);
  if (id == "edit.copyLink") return copy_link(host);
  if (id == "edit.copyAsCss") return copy_as_css(host);
  if (id == "edit.copyAsSvg") return copy_as_svg(host);
  if (id == "edit.copyAsPng") return copy_as_png(host);
  if (id == "edit.copyAsText") return copy_as_text(host);
  if (id == "file.open") return call_or_explain(host, host.open_file, id);
  if (id == "file.save") return call_or_explain(host, host.save_active_file, id);
  if (id == "file.saveAs") return call_or_explain(host, host.save_as, id);
  // Both ids share one hook, and the flag tells it whether to place the file as an image.
  if (id == "file.import") return call_or_explain(host, host.import_file, id, false);
  if (id == "file.placeImage") return call_or_explain(host, host.import_file, id, true);
  if (id == "file.export" || id == "file.exportSvg") return call_or_explain(host, host.open_export_dialog, id);
  if (id == "file.exportLayers") return call_or_explain(host, host.export_layers, id);
  if (id == "file.close") return close_tab(host);
  // The flag picks the form shown in the version history: false to save a version, true to create
  // a branch.
  if (id == "file.saveVersion") return call_or_explain(host, host.open_version_history, id, false);
  if (id == "branch.create") return call_or_explain(host, host.open_version_history, id, true);
  // The empty code opens the dialog with nothing filled in.
  if (id == "collab.join") return call_or_explain(host, host.open_join_dialog, id, std::string_view());
  if (id == "collab.publish") return call_or_explain(host, host.open_publish_dialog, id);
  if (id == "plugin.import") return call_or_explain(host, host.import_plugin, id);
  if (id == "plugins.manage") return call_or_explain(host, host.open_plugins_window, id);
  if (id == "edit.findReplace") return call_or_explain(host, host.open_find_replace, id);
  // A menu row whose command no module registers (its panel or dialog is
  // still to come) refuses instead of failing as an unknown command.
  if (is_menu_table_id(id) && !engine::find_command(id)) return refuse(host, id);
  run(host, id, empty_args());
}

// The hooks hold `app` by reference and the engine by pointer, so the application must outlive the
// host as well.
MenuActionHost menu_action_host(EditorApp& app, SystemClipboard& clipboard, std::optional<std::string>& copied_text) {
  MenuActionHost host;
  host.engine = &app.engine;
  host.clipboard = &clipboard;
  host.copied_text = &copied_text;
  host.run_command = [&app](std::string_view id, const json::Value& args) { return app.run_command(id, args); };
  host.set_notice = [&app](std::string text) { app.set_notice(std::move(text)); };
  host.key_label = [](std::string_view keys) { return platform_key_label(keys); };
  host.command_shortcut = [](std::string_view command) -> std::optional<std::string> {
    const std::optional<std::string_view> keys = shortcut_for_command(command);
    return keys ? std::optional<std::string>(std::string(*keys)) : std::nullopt;
  };
  host.generate_css = [](const doc::Document& document, doc::NodeId id) -> std::optional<std::string> {
    return engine::generate_code(document, id, engine::CodeLanguage::Css);
  };
  host.open_file = [&app] { open_file(app); };
  host.save_active_file = [&app] { save_active_file(app); };
  host.save_as = [&app] { save_as(app); };
  host.refuse = [&app](std::string text) {
    // The notice takes a copy first and the error then takes the string itself; swapped, the
    // notice would get a string already moved from.
    app.set_notice(text);
    app.last_error = std::move(text);
  };
  host.import_file = [&app](bool place_image) { import_file(app, place_image); };
  host.open_find_replace = [&app] { open_find_replace(app.ui); };
  host.open_export_dialog = [&app] { open_export_dialog(app); };
  // Captures its own copy of the refusal, since `host` is a local about to be returned. This line
  // must stay after the assignment of host.refuse, or the copy would be an empty function.
  host.export_layers = [&app, refuse = host.refuse] { export_panel::export_layers_command(app, refuse); };
  host.import_plugin = [&app] { import_plugin_form(app); };
  // The engine answers "plugins.manage" with the request that opens the
  // window, so scripts and agents open it the same way.
  host.open_plugins_window = [&app] { (void)app.run_command("plugins.manage", empty_args()); };
  host.open_version_history = [&app](bool branch) { open_version_history(app.ui, branch); };
  host.open_join_dialog = [&app](std::string_view code) { open_join_dialog(app.join_dialog, code); };
  host.open_publish_dialog = [&app] { open_publish_dialog(app); };
  return host;
}

}  // namespace sketvane::ui
