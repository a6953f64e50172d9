/*
 * Draws the open dialogs of a window for one frame and turns their buttons into editor commands.
 * Each dialog function hands a body the state to show, lets the window end and then acts on what
 * was reported. For Find and replace, Rename layers and the colour profile, the body edits a local
 * copy that is written back while the dialog stays open. Resetting the optional field, or clearing
 * the flag, is what closes a dialog. The argument builders and the toast text are free functions,
 * so they work without a window.
 */
#include "ui/dialogs/dialog_host.hpp"

#include <imgui.h>

#include "ui/dialogs/about_page.hpp"
#include "ui/dialogs/dialog_bodies.hpp"
#include "ui/dialogs/export_dialog.hpp"
#include "ui/branch_ui/review_window.hpp"
#include "ui/dialogs/themed_window.hpp"
#include "ui/dev_mode/compare_window.hpp"
#include "ui/editor_app.hpp"
#include "ui/home/home_page.hpp"
#include "ui/home/join_code.hpp"
#include "ui/online/publish_dialog.hpp"
#include "ui/plugins_ui/plugins_window.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

void about_dialog(EditorApp& app, const UiTokens& tokens) {
  bool open = true;
  centre_next_window();
  {
    // The inner block ends the window's lifetime before the flag is examined.
    const ThemedWindow window(tr("About tallowbay UI"), "About tallowbay UI", &open, tokens,
                              ImGuiWindowFlags_NoMove, EscapeCloses::Caller);
    if (window.visible()) about_page(app, tokens, app.ui.about_tab);
  }
  if (!open) app.ui.about_open = false;
}

void preferences_dialog(EditorApp& app, const UiTokens& tokens) {
  bool open = true;
  centre_next_window();
  {
    const ThemedWindow window(tr("Preferences"), "Preferences", &open, tokens, ImGuiWindowFlags_NoMove,
                              EscapeCloses::Caller);
    if (window.visible()) preferences_toggles(app, tokens.text_secondary);
  }
  if (!open) app.ui.preferences_open = false;
}

void find_replace_dialog(EditorApp& app, const UiTokens& tokens) {
  // A copy, because the command run below works on the same application and may change the field
  // while the texts are still needed.
  FindReplaceState state = *app.ui.find_replace;
  FindAction action = FindAction::Nothing;
  bool open = true;
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  // Set on each frame, so the dialog keeps its offset of 260 and 120 from the main viewport's
  // corner when that viewport moves.
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + 260.0f, vp->Pos.y + 120.0f), ImGuiCond_Always);
  // Begin paints the background, so the colour has to be pushed before it and can be popped
  // straight after.
  ImGui::PushStyleColor(ImGuiCol_WindowBg, tokens.panel_fill());
  const std::string title = window_title(tr("Find and replace"), "Find and replace");
  const bool visible = ImGui::Begin(title.c_str(), &open,
                                    ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize);
  ImGui::PopStyleColor();
  if (visible) find_replace_body(state, action);
  // ImGui requires End for each Begin, even when Begin returned false.
  ImGui::End();
  if (action != FindAction::Nothing) {
    // An empty find text gives no arguments, so neither a command nor a toast follows. A failed
    // command sets no toast here either.
    if (auto args = find_replace_args(state, action == FindAction::ReplaceAll)) {
      if (auto result = app.run_command("edit.findReplace", *args)) app.set_toast(matches_toast(*result));
    }
  }
  // The texts are written back only if the field still holds a value, so a dialog closed during
  // the command is not opened again.
  if (!open) {
    app.ui.find_replace.reset();
  } else if (app.ui.find_replace) {
    *app.ui.find_replace = std::move(state);
  }
}

void rename_dialog(EditorApp& app, const UiTokens& tokens) {
  RenameLayersState state = *app.ui.rename_layers;
  // Rule, condition and rows come from the state before the body edits it, so a character typed in
  // this frame reaches the preview in the next one.
  const RuleOrError rule = rename_rule_of(state);
  const bool condition = rename_condition(state, rule);
  std::vector<PreviewRow> rows;
  const engine::OpenDoc* tab = app.engine.active_tab();
  // The rule is dereferenced only under the condition, which is false for a rule in error.
  if (tab && condition) rows = rename_preview_rows(*tab->document, *rule, state.ids);
  RenameBodyFlags flags;
  bool open = true;
  centre_next_window();
  {
    const ThemedWindow window(tr("Rename layers"), "Rename layers", &open, tokens, ImGuiWindowFlags_NoMove,
                              EscapeCloses::Caller);
    if (window.visible()) rename_layers_body(state, tokens, rule, rows, condition, flags);
  }
  // The result is dropped: the dialog closes after Rename whether or not the command succeeded.
  if (flags.rename) (void)app.run_command("object.batchRename", rename_command_args(state));
  if (!open || flags.cancel || flags.rename) {
    app.ui.rename_layers.reset();
  } else if (app.ui.rename_layers) {
    *app.ui.rename_layers = std::move(state);
  }
}

void colour_profile_dialog(EditorApp& app, const UiTokens& tokens) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  // The dialog compares the choice with the document's profile, so without a document it closes
  // before any window is begun.
  if (!tab) {
    app.ui.colour_profile_choice.reset();
    return;
  }
  const doc::ColorProfile current = tab->document->color_profile;
  doc::ColorProfile choice = *app.ui.colour_profile_choice;
  std::optional<ProfileDecision> result;
  bool open = true;
  centre_next_window();
  {
    const ThemedWindow window(tr("Color profile"), "Color profile", &open, tokens, ImGuiWindowFlags_NoMove,
                              EscapeCloses::Caller);
    if (window.visible()) colour_profile_body(tokens, current, choice, result);
  }
  // Keeps a newly picked profile for the next frame, or closes the dialog if the window was
  // closed.
  app.ui.colour_profile_choice = open ? std::optional(choice) : std::nullopt;
  if (!result) return;
  // Built from the local choice, so the write above has no effect on it. Picking Display P3 and
  // keeping the values sends "displayP3" with convert false.
  const json::Value args(json::Object{
      {"profile", json::Value(choice == doc::ColorProfile::DisplayP3 ? "displayP3" : "srgb")},
      {"convert", json::Value(*result == ProfileDecision::KeepAppearance)}});
  (void)app.run_command("file.colorProfile", args);
  // A decision closes the dialog even though the line above may just have stored the choice again.
  app.ui.colour_profile_choice.reset();
}

}  // namespace

json::Value rename_command_args(const RenameLayersState& state) {
  json::Array ids;
  for (doc::NodeId id : state.ids) ids.push_back(json::Value(id));
  json::Object args{{"ids", json::Value(std::move(ids))},
                    {"regex", json::Value(state.regex)},
                    {"start", json::Value(static_cast<std::uint64_t>(state.start))}};
  // The same text travels under two keys: without a find text "Card $n" is the new name, with one
  // it is the replacement for the match.
  if (state.find.empty()) {
    args.insert("name", json::Value(state.to));
  } else {
    args.insert("find", json::Value(state.find));
    args.insert("replace", json::Value(state.to));
  }
  return json::Value(std::move(args));
}

std::optional<json::Value> find_replace_args(const FindReplaceState& state, bool replace_all) {
  if (state.find.empty()) return std::nullopt;
  if (!replace_all) {
    return json::Value(json::Object{{"find", json::Value(state.find)}, {"layerNames", json::Value(true)}});
  }
  return json::Value(json::Object{{"find", json::Value(state.find)},
                                  {"replace", json::Value(state.replace)},
                                  {"layerNames", json::Value(false)}});
}

std::string matches_toast(const json::Value& result) {
  std::uint64_t n = 0;
  // A result that is no object is ruled out before the lookup, and then counts as 0 like a missing
  // or mistyped "matches".
  if (const json::Value* matches = result.is_object() ? result.find("matches") : nullptr;
      matches && matches->is_array()) {
    n = matches->as_array().size();
  }
  return tr_plural("{n} matches", n);
}

void dialog_host(EditorApp& app, const std::function<void()>& shortcuts_window) {
  // Read anew on each call from the current context's memory, so an ImGui context must be current
  // here.
  const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  // Each field is tested just before its dialog is drawn, so a change made by an earlier dialog's
  // command already counts for the later ones in the same frame.
  if (app.ui.about_open) about_dialog(app, tokens);
  if (app.ui.preferences_open) preferences_dialog(app, tokens);
  // An empty function is allowed and skipped.
  if (shortcuts_window) shortcuts_window();
  if (app.ui.find_replace) find_replace_dialog(app, tokens);
  if (app.ui.rename_layers) rename_dialog(app, tokens);
  // Later windows lie over earlier ones: the colour profile dialog, which
  // asks one short question, over the export dialog.
  dev_mode::compare_changes_window(app);
  branch_review_window(app);
  if (app.ui.export_open) export_dialog(app, tokens);
  if (app.ui.colour_profile_choice) colour_profile_dialog(app, tokens);
  // These four are called without a test here.
  plugins_window(app);
  join_dialog(app);
  publish_dialog(app);
  online_file_dialogs(app);
}

}  // namespace sketvane::ui
