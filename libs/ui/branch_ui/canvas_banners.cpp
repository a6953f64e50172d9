/*
 * Shows a banner over the canvas for a previewed version or for a branch, and carries out the
 * button pressed in it. Both banners read the active tab anew on each call and return early when
 * there is nothing to show. The button results leave the drawing callback as a return value, and
 * commands run only after banner_area is done. The preview banner acts through engine commands,
 * while the branch banner starts a review by filling `app.branch_review`, which in turn hides it.
 */
#include "ui/branch_ui/canvas_banners.hpp"

#include <imgui.h>

#include <string>

#include "base/json/value.hpp"
#include "ui/editor_app.hpp"
#include "ui/i18n/relative_time.hpp"
#include "ui/icons.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/banner.hpp"
#include "ui/widgets/buttons.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// What the preview banner's callback hands back, so that the command runs after the banner is
// drawn and not in the middle of it.
enum class PreviewChoice : std::uint8_t { None, Back, Restore };

}  // namespace

void version_preview_banner(EditorApp& app, const Rect& canvas) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab || !tab->preview.version_preview) return;
  // Copied: the commands below do not depend on the preview lasting.
  const std::string id = tab->preview.version_preview->id;
  const std::string name = tab->preview.version_preview->name;
  const std::int64_t time = tab->preview.version_preview->time;
  const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  const PreviewChoice choice = banner_area("version_preview_banner", canvas, [&] {
    // The clock takes no room of its own: 20 points are left for it.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    paint_icon(ImGui::GetWindowDrawList(), {at.x, at.y + 5.0f, at.x + 14.0f, at.y + 19.0f}, Icon::Clock,
               token_colour(tokens, 9), ImGui::GetIO().DisplayFramebufferScale.x);
    ImGui::Dummy(ImVec2(20.0f, 24.0f));
    ImGui::SameLine(0, 0);
    banner_text(tr_fill("Viewing “{name}”", {{"name", name}}), 11.0f, token_colour(tokens, 5), true);
    // The sign is tested before the cast: a negative time would wrap to a huge unsigned value.
    // Zero or less gives an empty text instead of an age.
    banner_text(time > 0 ? relative_time_label(static_cast<std::uint64_t>(time)) : std::string(), 11.0f,
                token_colour(tokens, 6), false);
    ImGui::SameLine(0, 8.0f + 4.0f);
    const bool back = button(tr("Back to current"), false).clicked;
    ImGui::SameLine();
    const bool restore = button(tr("Restore this version"), true).clicked;
    return restore ? PreviewChoice::Restore : back ? PreviewChoice::Back : PreviewChoice::None;
  });
  if (choice == PreviewChoice::Back) {
    (void)app.run_command("version.exitPreview", json::Value(json::Object{}));
  } else if (choice == PreviewChoice::Restore) {
    // The toast appears only if the command succeeds, and it uses the copied name because the
    // preview may be gone by then.
    if (app.run_command("version.restore", json::Value(json::Object{{"id", json::Value(id)}})))
      app.set_toast(tr_fill("Restored “{name}”", {{"name", name}}));
  }
}

// Finds the branch's record through the link in the active tab: the link names the main file's tab
// and the branch's id, and the name and state come from the main file's list. The banner therefore
// needs the main file's tab to be open.
std::optional<BranchBannerModel> branch_banner_model(const EditorApp& app) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab || !tab->file.branch_link) return std::nullopt;
  if (tab->edit.dev_focus || tab->preview.version_preview || app.branch_review) return std::nullopt;
  const engine::OpenDoc* main = app.engine.tab_by_id(tab->file.branch_link->main_tab);
  if (!main) return std::nullopt;
  for (const engine::BranchRecord& b : main->file.branches) {
    if (b.id != tab->file.branch_link->branch_id) continue;
    return BranchBannerModel{.branch_id = b.id,
                             .branch_name = b.name,
                             .file_name = main->document->name,
                             .active = b.state == format::BranchState::Active};
  }
  // The link names a branch that the main file has no record of, so there is nothing to show.
  return std::nullopt;
}

void branch_banner(EditorApp& app, const Rect& canvas) {
  const std::optional<BranchBannerModel> model = branch_banner_model(app);
  if (!model) return;
  const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  const bool review = banner_area("branch_banner", canvas, [&] {
    banner_text("“" + model->branch_name + "”", 11.0f, token_colour(tokens, 5), true);
    banner_text(tr_fill(model->active ? "Branch of {file}" : "Branch of {file} · merged or archived",
                        {{"file", model->file_name}}),
                11.0f, token_colour(tokens, 6), false);
    ImGui::SameLine(0, 8.0f + 4.0f);
    return button(tr("Review and merge"), true, model->active).clicked;
  });
  // A model exists only if there is an active tab with a branch link, which is why both are
  // dereferenced here without a test.
  if (review) app.branch_review = fresh_branch_review(model->branch_id, app.engine.active_tab()->file.branch_link->main_tab);
}

}  // namespace sketvane::ui
