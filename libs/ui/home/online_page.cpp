// The Online page: the files this computer shared or published to team
// servers, as the preferences record them, with their actions. Every action
// is an engine command; a command this build does not have yet is refused
// by the runner with its text.

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "engine/collab/join_codes.hpp"
#include "ui/a11y/focus_imgui.hpp"
#include "ui/command_runner.hpp"
#include "ui/dialogs/themed_window.hpp"
#include "ui/editor_app.hpp"
#include "ui/home/home_draw_p.hpp"
#include "ui/home/home_page.hpp"
#include "ui/home/home_pages_p.hpp"
#include "ui/home/online_rows.hpp"
#include "ui/home/search_box.hpp"
#include "ui/icons.hpp"
#include "ui/translate.hpp"
#include "ui/text_faces.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/text_fields.hpp"
#include "ui/widgets/escape_levels.hpp"

namespace sketvane::ui {

namespace json = base::json;
using namespace home_draw;

namespace {

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// Matches by command id alone, not by file or server, so one waiting "collab.manageFile" makes
// every row of the page busy.
bool command_pending(const EditorApp& app, std::string_view id) {
  return std::any_of(app.continuations.begin(), app.continuations.end(),
                     [&](const PendingContinuation& c) { return c.command == id; });
}

// Asks at most once at a time: while an earlier "collab.files" still waits for its answer, or when
// no file is remembered, nothing is sent.
void refresh_online_files(EditorApp& app) {
  if (app.engine.prefs.online_files.empty() || command_pending(app, "collab.files")) return;
  // A build without the server file commands shows what the preferences
  // remember, without a notice at every visit.
  if (!command_is_built(app, "collab.files")) return;
  // The continuation is empty because the page reads the remembered files and the server problems
  // from the engine again on each frame; its entry in the waiting list is what command_pending
  // finds.
  run_command_then(app, ImGui::GetCurrentContext(), "collab.files",
                   json::Value(json::Object{{"refresh", json::Value(true)}}), [](EditorApp&, ImGuiContext*, const json::Value&) {});
}

// A file is addressed by its id together with its server; both go into each command about it.
json::Value target_args(const engine::OnlineFile& f) {
  return json::Value(json::Object{{"file", json::Value(f.file)}, {"server", json::Value(f.server)}});
}

// Ends in one of two ways: a document that is already open just takes the window off the home
// screen, while anything else leaves the started session's number in pending_join, for which the
// page draws the join status line.
void open_online_file(EditorApp& app, const engine::OnlineFile& f) {
  auto result = run_command_if_built(app, "collab.openFile", target_args(f));
  if (!result) return;
  const json::Value* already = result->find("alreadyOpen");
  const json::Value* document = result->find("document");
  // Both members must agree: "alreadyOpen" has to be true and "document" present and not null,
  // otherwise the answer is read as a newly started session.
  if (already && already->is_bool() && already->as_bool() && document && !document->is_null()) {
    app.ui.home_forced = false;
    return;
  }
  app.ui.pending_join = unsigned_member(*result, "session");
}

// Reads f again after the command has run, for the toast, so f must not refer into a list that the
// command may change; the page passes an element of its own copy.
void forget_online_file(EditorApp& app, const engine::OnlineFile& f) {
  if (!run_command_if_built(app, "collab.forgetFile", target_args(f))) return;
  if (f.state == engine::OnlineState::Gone) {
    app.set_toast(tr_fill("{name} cleared from the list", {{"name", f.name}}));
  } else {
    app.set_toast(tr_fill("{name} is forgotten on this computer; the file stays on {server}",
                          {{"name", f.name}, {"server", server_address_text(f.server)}}));
  }
}

// The answer can arrive in a later frame, when the caller's row or dialog state is gone. The toast
// is therefore composed beforehand and moved into the continuation, which owns it until it is
// shown.
void manage_online_file(EditorApp& app, const std::string& server, const std::string& file, std::string_view action,
                        std::string toast) {
  json::Value args(json::Object{{"action", json::Value(std::string(action))},
                                {"file", json::Value(file)},
                                {"server", json::Value(server)}});
  run_command_then_if_built(app, ImGui::GetCurrentContext(), "collab.manageFile", std::move(args),
                            [toast = std::move(toast)](EditorApp& a, ImGuiContext*, const json::Value&) {
                              a.set_toast(toast);
                            });
}

// Offers what the file's state allows: a file gone from its server can just be cleared from the
// list. While busy, the entries that send "collab.manageFile" themselves or lead to a dialog that
// does are left out, so a second change is not started from here before the first is answered.
void shared_file_menu(EditorApp& app, const engine::OnlineFile& f, bool busy) {
  bool done = false;
  if (f.state == engine::OnlineState::Gone) {
    if (menu_item(tr("Clear from this list"))) {
      forget_online_file(app, f);
      done = true;
    }
    if (done) ImGui::CloseCurrentPopup();
    return;
  }
  if (menu_item(tr("Open"))) {
    open_online_file(app, f);
    done = true;
  }
  if (!busy && menu_item(tr(f.shared ? "Stop sharing" : "Start sharing"))) {
    manage_online_file(app, f.server, f.file, f.shared ? "unshare" : "share",
                       std::string(tr(f.shared ? "Sharing stopped: the file stays on the server, open only to you"
                                               : "Shared: copy its code from the file's menu")));
    done = true;
  }
  // A share may have a link without a code, so the code is tested separately and such a file
  // offers "Copy link" alone.
  if (f.shared && f.shared->edit.code && menu_item(tr("Copy code"))) {
    app.copy_text(engine::format_join_code(*f.shared->edit.code), tr("Join code copied"));
    done = true;
  }
  if (f.shared && menu_item(tr("Copy link"))) {
    app.copy_text(f.shared->edit.link, tr("Invite link copied"));
    done = true;
  }
  separator();
  if (!busy && menu_item(tr("Rename on the server…"))) {
    // The last member is focus_pending, which makes the dialog open its field for typing on its
    // first drawn frame. Server and file are copied, since the dialog outlives this menu and the
    // row's f.
    app.ui.online_rename = OnlineRename{f.server, f.file, f.name, true};
    done = true;
  }
  if (!busy && menu_item(tr("Remove from server…"))) {
    app.ui.online_remove_confirm = OnlineRemoveConfirm{f.server, f.file, f.name};
    done = true;
  }
  // Stays available while busy, because it goes through "collab.forgetFile" rather than
  // "collab.manageFile".
  if (menu_item(tr("Forget on this computer"))) {
    forget_online_file(app, f);
    done = true;
  }
  if (done) ImGui::CloseCurrentPopup();
}

// One 36 point row: a click on it opens the file, and the button at its right end opens the menu.
// In a row from 0 to 720 the button covers 690 to 714 and the painted part ends at 686, so the
// hover fill stops short of the button.
void online_file_actions(EditorApp& app, const UiTokens& t, const engine::OnlineFile& f, bool busy) {
  const Rect row = allocate(ImGui::GetContentRegionAvail().x, 36);
  const bool gone = f.state == engine::OnlineState::Gone;
  const std::string detail = online_file_row(f);
  const float cy = (row.min_y + row.max_y) / 2;
  const Rect more{row.max_x - 18 - 12, cy - 12, row.max_x - 18 + 12, cy + 12};
  // The more button first: the toolkit gives the pointer to the first of
  // two widgets under it.
  const ItemResponse more_r = sense_area(more, widget_id("online_more", f.server + "\n" + f.file));
  const ItemResponse r = sense_area(row, widget_id("online_row", f.server + "\n" + f.file));
  describe_button(memory(), r, f.name + ", " + detail);
  const Rect painted{row.min_x, row.min_y, more.min_x - 4, row.max_y};
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (r.hovered) fill(dl, painted, t.bg_hover, 5);
  const Icon icon = gone ? Icon::Close : (f.shared ? Icon::LiveShared : Icon::LivePrivate);
  const Rgba icon_colour = f.shared && !gone ? t.success : t.icon_secondary;
  paint_icon(dl, {painted.min_x + 8, cy - 8, painted.min_x + 24, cy + 8}, icon, icon_colour, pixels_per_point());
  const KitFont sec = ui_font(11.0f);
  text_right(dl, sec, painted.max_x - 8, cy, t.text_secondary, detail);
  const KitFont name_font = ui_font(12.0f);
  // The name gets what the detail text leaves over. With a painted width of 686 and a detail 100
  // wide, that is 686 - 32 - 100 - 44 = 510 points; a long detail cannot push it below 40.
  const float room = std::max(painted.max_x - painted.min_x - 32 - text_width(sec, detail) - 44, 40.0f);
  text_left(dl, name_font, painted.min_x + 32, cy, gone ? t.text_tertiary : t.text, fit_label(f.name, room, name_font));
  const std::string more_label = tr_fill("Actions for {name}", {{"name", f.name}});
  describe_combo(memory(), more_r, more_label, "", is_popup_open(more_r));
  if (more_r.hovered) {
    show_tooltip(more_label);
    fill(dl, more, t.bg_pressed, 5);
  }
  paint_icon(dl, {more.min_x + 5, more.min_y + 5, more.max_x - 5, more.max_y - 5}, Icon::Dots, t.icon,
             pixels_per_point());
  PopupSettings settings = popup_below(more_r);
  settings.min_width = 240;
  show_popup(settings, [&] { shared_file_menu(app, f, busy); });
  // A gone file's row still hovers and is described, but a click on it does nothing, as there is
  // nothing left on the server to open.
  if (r.clicked && !gone) open_online_file(app, f);
}

// One server the last refresh could not reach: what the page shows
// instead, and the way to ask again. True when "Try again" was clicked.
bool server_unreachable_note(std::string_view server, const UiTokens& t) {
  small_label(tr_fill("Couldn't reach {server}: showing what this computer remembers.", {{"server", std::string(server)}}),
              t.danger);
  ImGui::SameLine();
  return button(tr("Try again"), false).clicked;
}

// Shows one thing at a time: a running refresh first, then a running change, and the problems per
// server when neither is waiting. The unreachable notes thus disappear as soon as "Try again" has
// started a refresh.
void online_files_status(EditorApp& app, const UiTokens& t) {
  if (command_pending(app, "collab.files")) {
    small_label(tr("Checking the server…"), t.text_secondary);
    return;
  }
  if (command_pending(app, "collab.manageFile")) {
    small_label(tr("Asking the server…"), t.text_secondary);
    return;
  }
  bool retry = false;
  for (const auto& [address, problem] : app.engine.online_problems) {
    const std::string server = server_address_text(address);
    if (problem.kind == engine::ServerProblem::Kind::Offline) {
      // Each note has a button with the same label, so the server's address is pushed as an id to
      // keep the buttons apart.
      ImGui::PushID(address.c_str());
      // The note is called before the "or": with retry first, a click on one server's button would
      // skip drawing the notes after it for that frame.
      retry = server_unreachable_note(server, t) || retry;
      ImGui::PopID();
    } else {
      small_label(tr_fill("{server} can't say what became of your files (it is older than this app).",
                          {{"server", server}}),
                  t.text_secondary);
    }
  }
  // Runs after the loop, so the refresh cannot change online_problems while it is being walked.
  // The command names no server, so one click asks again for the whole list.
  if (retry) refresh_online_files(app);
}

}  // namespace

void online_files_page(EditorApp& app, const UiTokens& t, const Rect& rect) {
  const std::uint64_t frame = static_cast<std::uint64_t>(ImGui::GetFrameCount());
  // Refreshes once per visit: a gap in the frame numbers means the page was not drawn in the frame
  // before. Drawn at 100 and 101, it asks nothing at 101 (100 + 1 < 101 is false); shown again at
  // 150 it does, since 101 + 1 < 150.
  if (!app.ui.online_files_refreshed_frame || *app.ui.online_files_refreshed_frame + 1 < frame) {
    refresh_online_files(app);
  }
  // Has to be stored on every drawn frame, not just after a refresh, or the gap test would succeed
  // again two frames later.
  app.ui.online_files_refreshed_frame = frame;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const KitFont title = semibold_font(18.0f);
  text_left(dl, title, rect.min_x, rect.min_y + 12, t.text, tr("Online files"));
  publish_heading(tr("Online files"),
                  {rect.min_x, rect.min_y, rect.min_x + text_width(title, tr("Online files")), rect.min_y + 24});
  const float width = std::min(rect.max_x - rect.min_x, 720.0f);
  ImGui::SetCursorScreenPos(v(rect.min_x, rect.min_y + 40));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, v(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, v(8, 6));
  // ImGui takes a child size of zero or less as "fill what remains", so both sides are held at 1
  // or more when the area is too small.
  const bool shown = ImGui::BeginChild("online_files", v(std::max(width, 1.0f), std::max(rect.max_y - rect.min_y - 40, 1.0f)),
                                       false, ImGuiWindowFlags_NoBackground);
  if (shown) {
    ImGui::PushTextWrapPos(0.0f);
    small_label(tr("The files you shared or published online from this computer. They stay on their server until you "
                   "remove them."),
                t.text_secondary);
    ImGui::PopTextWrapPos();
    online_files_status(app, t);
    if (app.ui.pending_join) join_status_line(app, t, *app.ui.pending_join);
    // A copy, because a command run from a row or its menu may change the preferences' list while
    // this loop still holds references to its elements.
    const std::vector<engine::OnlineFile> files = app.engine.prefs.online_files;
    if (files.empty()) {
      space(8);
      small_label(tr("Nothing online yet. Use Share on a file to put it online and it is listed here."),
                  t.text_secondary);
    } else {
      const bool busy = command_pending(app, "collab.manageFile");
      ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, v(8, 2));
      for (const engine::OnlineFile& f : files) online_file_actions(app, t, f, busy);
      ImGui::PopStyleVar();
    }
  }
  // EndChild is due even when BeginChild returned false, and the two style variables are popped
  // after it because they were pushed before the child began.
  ImGui::EndChild();
  ImGui::PopStyleVar(2);
}

// With neither dialog open it returns before asking for the Escape, which leaves the key to
// whatever else wants it. Both dialogs share one id here and close together.
bool close_online_file_dialogs_on_escape(EditorApp& app) {
  UiState& ui = app.ui;
  if (!ui.online_remove_confirm && !ui.online_rename) return false;
  if (!escape_closes(widget_id("online_file_dialog"), WhileTyping::Closes)) return false;
  ui.online_remove_confirm.reset();
  ui.online_rename.reset();
  return true;
}

// Each dialog's state is moved out, drawn, and put back only if the dialog stays open; closing is
// simply not putting it back. Removing or renaming therefore closes the dialog at once, before the
// server's answer, which is later told by a toast.
void online_file_dialogs(EditorApp& app) {
  UiState& ui = app.ui;
  if (close_online_file_dialogs_on_escape(app)) return;
  if (!ui.online_remove_confirm && !ui.online_rename) return;
  const UiTokens t = ui_tokens(memory());
  if (ui.online_remove_confirm) {
    OnlineRemoveConfirm state = std::move(*ui.online_remove_confirm);
    ui.online_remove_confirm.reset();
    bool open = true, remove = false, cancel = false;
    centre_next_window();
    ImGui::SetNextWindowSize(v(380 + 40, 0));
    {
      ThemedWindow window(tr("Remove from server"), "Remove online file", &open, t, 0, EscapeCloses::Caller);
      if (window.visible()) {
        ImGui::PushTextWrapPos(0.0f);
        small_label(tr_fill("Remove {name} from {server}?",
                            {{"name", state.name}, {"server", server_address_text(state.server)}}),
                    t.text);
        small_label(tr("The file is deleted from the server: nobody can open or join it from there again, and this "
                       "can't be undone. Copies that are open stay with whoever has them."),
                    t.danger);
        ImGui::PopTextWrapPos();
        space(4);
        remove = button(tr("Remove"), true).clicked;
        ImGui::SameLine();
        cancel = button(tr("Cancel"), false).clicked;
      }
    }
    if (remove) {
      manage_online_file(app, state.server, state.file, "remove",
                         tr_fill("{name} was removed from the server", {{"name", state.name}}));
    } else if (open && !cancel) {
      ui.online_remove_confirm = std::move(state);
    }
  }
  if (ui.online_rename) {
    OnlineRename state = std::move(*ui.online_rename);
    ui.online_rename.reset();
    bool open = true, rename = false, cancel = false;
    centre_next_window();
    ImGui::SetNextWindowSize(v(380 + 40, 0));
    {
      ThemedWindow window(tr("Rename on the server"), "Rename online file", &open, t, 0, EscapeCloses::Caller);
      if (window.visible()) {
        ImGui::PushTextWrapPos(0.0f);
        small_label(tr("The name in your online files and on the server. The document inside keeps its own name."),
                    t.text_secondary);
        ImGui::PopTextWrapPos();
        // The dialog opens ready for the new name: no click into the field.
        const WidgetId field = widget_id("online_rename");
        // Done on one drawn frame only: focus_pending is cleared below, since opening the edit on
        // every frame would keep taking the keyboard back to the field.
        if (state.focus_pending) open_text_edit(field);
        // Only Enter confirms from the field: the keyboard leaving it (a
        // press on "Cancel" or the close button) keeps the dialog's own say.
        if (search_box(field, state.text, 380, tr("File name")).entered) {
          // Enter on a blank name does not confirm, and the dialog stays open.
          rename = !base::utf8::trim_white_space(state.text).empty();
        }
        state.focus_pending = false;
        space(4);
        // Tested after the field was drawn, so the button follows the text as this frame's typing
        // left it.
        const bool can = !base::utf8::trim_white_space(state.text).empty();
        // The button comes first in the "or" so that it is drawn even when Enter has already
        // confirmed; the earlier result is kept, not overwritten.
        rename = button(tr("Rename"), true, can).clicked || rename;
        ImGui::SameLine();
        cancel = button(tr("Cancel"), false).clicked;
      }
    }
    if (rename) {
      // The trimmed text is what gets sent and shown: "  Plan " becomes "Plan". The continuation
      // copies it, because state ends with this block.
      const std::string name(base::utf8::trim_white_space(state.text));
      json::Value args(json::Object{{"action", json::Value("rename")},
                                    {"file", json::Value(state.file)},
                                    {"name", json::Value(name)},
                                    {"server", json::Value(state.server)}});
      run_command_then_if_built(app, ImGui::GetCurrentContext(), "collab.manageFile", std::move(args),
                                [name](EditorApp& a, ImGuiContext*, const json::Value&) {
                                  a.set_toast(tr_fill("Renamed to {name}", {{"name", name}}));
                                });
    } else if (open && !cancel) {
      ui.online_rename = std::move(state);
    }
  }
}

// Reports the list as the preferences hold it now, without asking a server. "confirmRemove" and
// "rename" are null while their dialog is closed, otherwise the file's name and the text typed so
// far. "open" tells whether the Online section is picked, not whether the home screen is showing,
// and "problems" counts servers of both kinds, unreachable or too old to answer.
json::Value online_files_state_json(const EditorApp& app) {
  json::Array files;
  for (const engine::OnlineFile& f : app.engine.prefs.online_files) files.push_back(online_file_json(f));
  json::Value confirm = app.ui.online_remove_confirm ? json::Value(app.ui.online_remove_confirm->name) : json::Value();
  json::Value rename = app.ui.online_rename ? json::Value(app.ui.online_rename->text) : json::Value();
  return json::Value(json::Object{
      {"checking", json::Value(command_pending(app, "collab.files"))},
      {"confirmRemove", std::move(confirm)},
      {"files", json::Value(std::move(files))},
      {"open", json::Value(app.ui.home_section == 1)},
      {"problems", json::Value(static_cast<std::uint64_t>(app.engine.online_problems.size()))},
      {"rename", std::move(rename)},
  });
}

}  // namespace sketvane::ui
