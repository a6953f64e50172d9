/*
 * Draws two ImGui question dialogs and runs the chain of saves behind the Save choice of the
 * first. The body functions draw a wrapped question and a row of buttons and return what was
 * clicked in that frame, leaving the action to their caller. save_unsaved_tabs saves one tab per
 * call and goes on from the save's callback, so a round can pause while a save waits for an
 * answer. changed_file_dialog puts its body in a window and passes the choice to
 * answer_changed_file.
 */
#include "ui/windows/unsaved_dialog.hpp"

#include <imgui.h>

#include <cfloat>

#include "base/json/value.hpp"
#include "ui/command_runner.hpp"
#include "ui/dialogs/themed_window.hpp"
#include "ui/editor_app.hpp"
#include "ui/file_actions.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

namespace {

constexpr float kBodyWidth = 340.0f;
constexpr float kQuestionGap = 12.0f;

}  // namespace

UnsavedDialogChoice unsaved_dialog_body(const std::vector<std::string>& names, Rgba text_colour) {
  UnsavedDialogChoice choice;
  // An item of full width and no height keeps the content 340 points wide even when the question
  // is short.
  ImGui::Dummy(ImVec2(kBodyWidth, 0));
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kBodyWidth);
  (void)small_label(unsaved_question(names), text_colour);
  ImGui::PopTextWrapPos();
  ImGui::Dummy(ImVec2(0, kQuestionGap));
  const bool save = button(tr("Save"), true).clicked;
  ImGui::SameLine();
  const bool close = button(tr("Close without saving"), false).clicked;
  ImGui::SameLine();
  const bool cancel = button(tr("Cancel"), false).clicked;
  choice.save = save;
  choice.close = !save && close;
  choice.cancel = !save && !close && cancel;
  return choice;
}

// Each call scans from the first tab again, since the tabs may have changed while a save waited.
// With A and C unsaved, the first call saves A, the call from its callback skips A and saves C,
// and the third finds nothing and runs `then`.
void save_unsaved_tabs(EditorApp& app, std::optional<std::uint64_t> window, std::function<void(EditorApp&)> then) {
  namespace json = base::json;
  for (std::size_t i = 0; i < app.engine.tabs.size(); ++i) {
    const engine::OpenDoc& tab = app.engine.tabs[i];
    if (window_of_tab(app.extra_windows, tab.id) != window || !tab.unsaved()) continue;
    // save_active_file works on the active tab, so the switch comes first; a failed switch ends
    // the round without `then`.
    if (!run_command(app, "doc.switch", json::Value(json::Object{{"index", json::Value(i)}}))) return;
    // The next document once this one is saved; one that a save left
    // unsaved ends the round, so that it is not asked for again and again.
    save_active_file(app, [window, then = std::move(then), id = tab.id](EditorApp& a) {
      for (const engine::OpenDoc& t : a.engine.tabs) {
        if (t.id == id && t.unsaved()) return;
      }
      save_unsaved_tabs(a, window, then);
    });
    return;
  }
  if (then) then(app);
}

std::optional<ChangedFileChoice> changed_file_dialog_body(std::string_view name, Rgba text_colour) {
  ImGui::Dummy(ImVec2(kBodyWidth, 0));
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kBodyWidth);
  (void)small_label(tr_fill("{name} was changed by another program since it was opened or saved here. Overwrite "
                            "what the other program saved, or keep both by saving this tab as another file?",
                            {{"name", std::string(name)}}),
                    text_colour);
  ImGui::PopTextWrapPos();
  ImGui::Dummy(ImVec2(0, kQuestionGap));
  std::optional<ChangedFileChoice> choice;
  if (button(tr("Overwrite"), true).clicked) choice = ChangedFileChoice::Overwrite;
  ImGui::SameLine();
  // The button call stands before `&& !choice`: in the other order, short-circuiting would leave
  // the button undrawn in the frame of an earlier click.
  if (button(tr("Save as…"), false).clicked && !choice) choice = ChangedFileChoice::SaveAs;
  ImGui::SameLine();
  if (button(tr("Cancel"), false).clicked && !choice) choice = ChangedFileChoice::Cancel;
  return choice;
}

void changed_file_dialog(EditorApp& app, float centre_x, float centre_y, const UiTokens& tokens) {
  if (!app.changed_file_question) return;
  ImGui::SetNextWindowPos(ImVec2(centre_x, centre_y), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  const float wide = kBodyWidth + 2 * kThemedWindowMargin;
  // Equal minimum and maximum widths fix the width, while FLT_MAX leaves the height open.
  ImGui::SetNextWindowSizeConstraints(ImVec2(wide, 0), ImVec2(wide, FLT_MAX));
  bool open = true;
  std::optional<ChangedFileChoice> choice;
  {
    const ThemedWindow dialog(tr("File changed elsewhere"), "changed_file", &open, tokens, ImGuiWindowFlags_NoMove);
    if (dialog.visible()) choice = changed_file_dialog_body(app.changed_file_question->name, tokens.text);
  }
  // A button clicked in the frame that closes the window wins over the Cancel.
  if (!open && !choice) choice = ChangedFileChoice::Cancel;
  if (choice) answer_changed_file(app, *choice);
}

}  // namespace sketvane::ui
