/*
 * Draws the plugin window's two tabs, the plugins a server offers and the dialogue that confirms
 * an install, together with the texts they show. Clicks in the tabs are reported through a
 * PluginsAction for the caller to carry out, while install_confirmation starts and cancels the
 * install command itself. The address draft, the search text, the listing and the pending id live
 * in EditorApp between frames. Whether a command is still waiting is asked anew in each frame and
 * decides which buttons are offered.
 */
#include "ui/plugins_ui/plugin_directory_view.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <compare>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "base/version.hpp"
#include "engine/core/server_requests.hpp"
#include "engine/plugins/plugins.hpp"
#include "ui/command_runner.hpp"
#include "ui/dialogs/themed_window.hpp"
#include "ui/editor_app.hpp"
#include "ui/plugins_ui/window_text_p.hpp"
#include "ui/translate.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/segmented_tabs.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui {

namespace json = base::json;
using plugin_text::describe_last_item;
using plugin_text::label;
using plugin_text::space;
using plugin_text::status_line;

namespace {

constexpr std::string_view kDot = " \xC2\xB7 ";  // " · "
constexpr std::string_view kList = "plugin.directory.list";
// The same name starts the install, tells whether it is waiting and cancels it, so all three uses
// must agree.
constexpr std::string_view kInstall = "plugin.directory.install";

constexpr float kBodyWidth = 400.0f;
// The least height of the window's body, tabs included.
constexpr float kMinBodyHeight = 120.0f;
// With the 12 point gap after it, the column leaves 400 - 312 = 88 points of the body for the
// row's button.
constexpr float kColumnWidth = 300.0f;
constexpr float kListHeight = 360.0f;

// Returns the first match as a pointer into `installed`, valid only while that vector is
// unchanged; null when the id is not installed.
const InstalledView* installed_with_id(const std::vector<InstalledView>& installed, std::string_view id) {
  for (const InstalledView& p : installed) {
    if (p.manifest.id == id) return &p;
  }
  return nullptr;
}

// The left column of a row, and the row's one button at its right.
template <class Column>
bool row_with_button(std::size_t i, Column column, std::string_view button_text, bool primary, bool enabled) {
  // Rows repeat the same button text, so the row index keeps their identities apart.
  ImGui::PushID(static_cast<int>(i));
  const ImVec2 top = ImGui::GetCursorPos();
  ImGui::BeginGroup();
  column();
  ImGui::EndGroup();
  const ImVec2 after = ImGui::GetCursorPos();
  // Goes back up to the row's top, so the button stands beside the column and not below it.
  ImGui::SetCursorPos(ImVec2(top.x + kColumnWidth + 12.0f, top.y));
  const bool clicked = button(button_text, primary, enabled).clicked;
  // The next row starts below the taller of the two. With a column ending at 50 and a button at 28
  // it starts at 50; without this the rows would overlap.
  ImGui::SetCursorPos(ImVec2(after.x, std::max(after.y, ImGui::GetCursorPos().y)));
  ImGui::PopID();
  return clicked;
}

// The directory rows in a scroll area no higher than the list allows: the
// area takes the height its rows had in the last frame.
void directory_rows(const UiTokens& tokens, const std::vector<collab::PluginEntry>& entries,
                    const std::vector<std::size_t>& shown, const std::vector<InstalledView>& installed,
                    bool installing, PluginsAction& action) {
  // Fetched before BeginChild, because the child has a storage and an identity stack of its own
  // and the height must be found again from the parent next frame.
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID height_key = ImGui::GetID("directory_rows_height");
  // The first frame has no stored height and takes the full 360. The lower bound is 1 because the
  // toolkit reads a child height of 0 as all the space that is left.
  const float height = std::clamp(storage->GetFloat(height_key, kListHeight), 1.0f, kListHeight);
  ImGui::BeginChild("directory_rows", ImVec2(kBodyWidth, height), false, ImGuiWindowFlags_NoBackground);
  for (std::size_t k = 0; k < shown.size(); ++k) {
    // `shown` holds indices into `entries`, so both must come from the same listing.
    const collab::PluginEntry& entry = entries[shown[k]];
    if (k > 0) space(10.0f);
    const DirectoryRowButton offer = directory_row_button(entry, installed);
    const std::string subtitle = plugin_entry_subtitle(entry);
    const std::string_view text = offer == DirectoryRowButton::Install  ? tr("Install")
                                  : offer == DirectoryRowButton::Update ? tr("Update")
                                                                        : tr("Remove");
    const bool clicked = row_with_button(
        k,
        [&] {
          label(entry.name, tokens.text, 12.0f, semibold_font(12.0f), kColumnWidth);
          label(subtitle, tokens.text_secondary, 11.0f, nullptr, kColumnWidth);
          if (!entry.description.empty()) label(entry.description, tokens.text, 11.0f, nullptr, kColumnWidth);
        },
        text, offer != DirectoryRowButton::Remove, !installing);
    // Keyed by the plugin's id and not by its row, so the description stays with the plugin when a
    // search moves it.
    describe_last_item(A11yRole::ListItem, "directory/" + entry.id, entry.name, subtitle);
    if (clicked) {
      // Update takes the same AskInstall path as Install; install_confirmation works out by itself
      // which of the two it is.
      if (offer == DirectoryRowButton::Remove) {
        action.value = PluginsAction::Remove{entry.id};
      } else {
        action.value = PluginsAction::AskInstall{entry.id};
      }
    }
  }
  storage->SetFloat(height_key, ImGui::GetCursorPosY() + ImGui::GetScrollY());
  ImGui::EndChild();
}

// Runs from the address line down and stops early while a fetch is waiting or when there is no
// listing yet. During a fetch an older listing is therefore hidden, not shown as current.
void browse_view(const UiTokens& tokens, EditorApp& app, const std::vector<InstalledView>& installed,
                 PluginsAction& action) {
  // The draft wins over the saved preference even when it is empty, so clearing the field does not
  // bring the saved address back.
  const std::string shown_address =
      app.ui.directory_server_draft.value_or(app.engine.prefs.plugin_directory.value_or(std::string()));
  const std::optional<std::string> committed =
      text_field(widget_id("plugin_directory_server"), shown_address, 310.0f, tr("Server address (ws://host:47900/)"));
  // A commit without Enter only updates the draft; it takes the key in the same frame to start
  // browsing.
  const bool entered = committed && (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
                                     ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter)));
  // Stored before the Browse button is handled, so a click in the frame of the commit already uses
  // the new text.
  if (committed) app.ui.directory_server_draft = *committed;
  const bool fetching = engine::is_command_waiting(app.engine, kList);
  ImGui::SameLine();
  bool browse = entered;
  if (fetching) {
    if (button(tr("Cancel"), false).clicked) action.value = PluginsAction::CancelFetch{};
  } else {
    // The button call stands first on purpose: with `browse` in front, the short circuit would
    // skip drawing the button in the frame Enter is pressed.
    browse = button(tr("Browse"), true).clicked || browse;
  }
  if (browse) {
    const std::string address(base::utf8::trim_white_space(
        app.ui.directory_server_draft.value_or(app.engine.prefs.plugin_directory.value_or(std::string()))));
    // An address of nothing but white space asks for nothing.
    if (!address.empty()) action.value = PluginsAction::Browse{address};
  }
  space(8.0f);
  if (fetching) {
    status_line("fetching", tr("Fetching from the server…"), tokens);
    return;
  }
  if (!app.engine.directory_listing) {
    status_line("no_listing",
                tr("Enter the address of a sketvane-server and press Browse to see the plugins it offers."), tokens);
    return;
  }
  const engine::DirectoryListing& listing = *app.engine.directory_listing;
  if (std::optional<std::string> query =
          text_field(widget_id("plugin_directory_query"), app.ui.directory_query, kBodyWidth, tr("Search plugins"))) {
    app.ui.directory_query = std::move(*query);
  }
  space(8.0f);
  const std::vector<std::size_t> shown = directory_matches(listing.entries, app.ui.directory_query);
  // Covers an empty listing as well as a search that finds nothing.
  if (shown.empty()) {
    status_line("no_match", tr_fill("No plugins on {server}.", {{"server", listing.server}}), tokens);
  }
  // While any install is waiting, the buttons of all rows are disabled, Remove included.
  const bool installing = engine::is_command_waiting(app.engine, kInstall);
  directory_rows(tokens, listing.entries, shown, installed, installing, action);
}

}  // namespace

// Kilobytes round up, so 1024 bytes give "1 KB" and 1025 give "2 KB"; 1048575 still gives "1024
// KB". From 1048576 on there is one decimal, as in "1.5 MB" for 1572864.
std::string download_size_text(std::uint64_t bytes) {
  constexpr std::uint64_t kKilo = 1024, kMega = 1024 * 1024;
  if (bytes < kKilo) return fmt::format("{} B", bytes);
  if (bytes < kMega) return fmt::format("{} KB", (bytes + kKilo - 1) / kKilo);
  return fmt::format("{:.1f} MB", static_cast<double>(bytes) / static_cast<double>(kMega));
}

// Without an author that part goes together with its dot, as in "1.2.0 · 2 KB · reads the
// document".
std::string plugin_entry_subtitle(const collab::PluginEntry& entry) {
  std::string out = entry.version;
  if (!entry.author.empty()) out += std::string(kDot) + tr_fill("by {author}", {{"author", entry.author}});
  out += std::string(kDot) + download_size_text(entry.bytes);
  // Only the exact text "write" counts as editing. install_permission_lines makes the same test,
  // and the two must agree or the row and the dialogue would tell different stories.
  out += std::string(kDot) +
         std::string(entry.access == "write" ? tr("can edit the document") : tr("reads the document"));
  return out;
}

// Returns indices in listing order. Case and outer white space are ignored, and a blank search
// keeps every entry. Each field is searched on its own, so a search cannot match across the end of
// the name and the start of the description.
std::vector<std::size_t> directory_matches(const std::vector<collab::PluginEntry>& entries, std::string_view query) {
  const std::string needle = base::utf8::to_lower(base::utf8::trim_white_space(query));
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const collab::PluginEntry& e = entries[i];
    const std::array<const std::string*, 4> fields = {&e.name, &e.description, &e.author, &e.id};
    if (needle.empty() || std::any_of(fields.begin(), fields.end(), [&](const std::string* field) {
          return base::utf8::to_lower(*field).find(needle) != std::string::npos;
        })) {
      out.push_back(i);
    }
  }
  return out;
}

DirectoryRowButton directory_row_button(const collab::PluginEntry& entry, const std::vector<InstalledView>& installed) {
  const InstalledView* found = installed_with_id(installed, entry.id);
  if (!found) return DirectoryRowButton::Install;
  const std::optional<std::strong_ordering> order = base::compare_versions(entry.version, found->manifest.version);
  // Update needs a strictly newer version on offer: 1.3.0 over an installed 1.2.0. An equal or
  // older one gives Remove, and so do versions that cannot be compared, since an empty optional
  // never equals `greater`.
  return order == std::strong_ordering::greater ? DirectoryRowButton::Update : DirectoryRowButton::Remove;
}

std::vector<std::string> install_permission_lines(const collab::PluginEntry& entry) {
  std::vector<std::string> out;
  out.emplace_back(entry.access == "write" ? tr("read and edit the document") : tr("read the document"));
  // An empty command list means no limit beyond the access level, not that no command may be
  // called.
  if (entry.commands.empty()) {
    out.emplace_back(tr("call any command its access allows"));
  } else {
    std::string joined;
    for (const std::string& c : entry.commands) joined += (joined.empty() ? "" : ", ") + c;
    out.push_back(tr_fill("call only: {commands}", {{"commands", joined}}));
  }
  if (entry.widget) out.emplace_back(tr("put a widget on the canvas"));
  return out;
}

std::string install_digest_line(std::string_view sha256) {
  // A digest shorter than 16 characters is left out whole, and only the ellipsis follows the
  // colon.
  const std::string_view start = sha256.size() >= 16 ? sha256.substr(0, 16) : std::string_view();
  return tr_fill("SHA-256: {sha}…", {{"sha", std::string(start)}});
}

// The pointer leads into the current listing and dangles once that is replaced; a caller that goes
// on to run commands should copy the entry. Null without a listing or a match.
const collab::PluginEntry* listed_entry(const EditorApp& app, std::string_view id) {
  if (!app.engine.directory_listing) return nullptr;
  for (const collab::PluginEntry& e : app.engine.directory_listing->entries) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

// Clearing the pending id is what closes the confirmation. An answer without a text "name" still
// gets a notice, with a general wording in its place.
void install_result_notice(EditorApp& app, const json::Value& result, bool update) {
  app.ui.pending_install_id.reset();
  const json::Value* name = result.is_object() ? result.find("name") : nullptr;
  const std::string shown = name && name->is_string() ? std::string(name->as_string()) : std::string(tr("the plugin"));
  app.set_toast(tr_fill(update ? "Updated {name}" : "Installed {name}", {{"name", shown}}));
}

void plugin_directory_browser(const UiTokens& tokens, bool& browse_tab, EditorApp& app,
                              const std::vector<InstalledView>& installed, PluginsAction& action) {
  // An item without height that holds the body at 400 points, so the width does not depend on the
  // chosen tab.
  ImGui::Dummy(ImVec2(kBodyWidth, 0.0f));
  const float top = ImGui::GetCursorScreenPos().y;
  static constexpr std::array<TabOption, 2> kTabs = {TabOption{0, "Installed"}, TabOption{1, "Browse"}};
  std::uint8_t tab = browse_tab ? 1 : 0;
  segmented_tabs(tokens, kTabs, tab);
  // Read back before the body is drawn, so a click on a tab shows its view in the same frame.
  browse_tab = tab == 1;
  space(12.0f);
  if (browse_tab) {
    browse_view(tokens, app, installed, action);
  } else {
    installed_plugins_body(installed, tokens, action);
  }
  // Either view takes at least the same room: the window stands centred on
  // the screen, and views of different heights moved its tabs when the
  // other one was chosen.
  const float used = ImGui::GetCursorScreenPos().y - top;
  // A view 90 points high gets 30 more; one of 120 or more gets nothing.
  if (used < kMinBodyHeight) ImGui::Dummy(ImVec2(0.0f, kMinBodyHeight - used));
}

// Call only while pending_install_id is set, since it is read without a check. The dialogue stays
// up from frame to frame for as long as that id is set and the listing still has the entry.
void install_confirmation(EditorApp& app, const UiTokens& tokens, const std::vector<InstalledView>& installed) {
  const collab::PluginEntry* found = listed_entry(app, *app.ui.pending_install_id);
  // The listing may have changed since the user asked. Without the entry there is nothing to
  // confirm, so the request is dropped.
  if (!found) {
    app.ui.pending_install_id.reset();
    return;
  }
  // A copy: the install's answer may replace the listing in this frame.
  const collab::PluginEntry entry = *found;
  // A match from listed_entry proves that there is a listing, so this needs no check of its own.
  // It is copied for the same reason as the entry.
  const std::string server = app.engine.directory_listing->server;
  // Depends only on the id being installed, not on which version is newer.
  const bool update = installed_with_id(installed, entry.id) != nullptr;
  const bool installing = engine::is_command_waiting(app.engine, kInstall);
  bool open = true, confirm = false, cancel = false;
  centre_next_window();
  {
    // The enclosing block ends the window object's life before the flags are acted on. If the
    // window is not visible, `confirm` and `cancel` keep their false.
    const ThemedWindow window(tr(update ? "Update plugin" : "Install plugin"), "plugin_install_confirm", &open, tokens,
                              ImGuiWindowFlags_NoMove);
    if (window.visible()) {
      ImGui::Dummy(ImVec2(340.0f, 0.0f));
      const std::string heading = entry.name + " " + entry.version;
      label(heading, tokens.text, 13.0f, semibold_font(13.0f), 340.0f);
      describe_last_item(A11yRole::Heading, "confirm/heading", heading);
      status_line("confirm/from", tr_fill("From {server}", {{"server", server}}), tokens);
      space(10.0f);
      label(tr("It asks permission to:"), tokens.text, 11.0f, semibold_font(11.0f), 340.0f);
      const std::vector<std::string> lines = install_permission_lines(entry);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = "\xE2\x80\xA2  " + lines[i];
        label(line, tokens.text, 11.0f, nullptr, 340.0f);
        // Described without the bullet, which is only for the eye.
        describe_last_item(A11yRole::ListItem, "confirm/permission/" + std::to_string(i), lines[i]);
      }
      space(8.0f);
      status_line("confirm/sandbox",
                  tr("Plugins run in tallowbay UI's sandbox, without files, network or clock. Install only plugins "
                     "you trust."),
                  tokens);
      space(4.0f);
      status_line("confirm/sha", install_digest_line(entry.sha256), tokens);
      space(12.0f);
      // The text takes the button's place while the command waits, so a second click cannot start
      // the install again. Cancel stays available.
      if (installing) {
        status_line("confirm/installing", tr("Installing…"), tokens);
      } else {
        confirm = button(tr(update ? "Update" : "Install"), true).clicked;
      }
      ImGui::SameLine();
      cancel = button(tr("Cancel"), false).clicked;
    }
  }
  // Closing the window counts as Cancel. Both are handled before `confirm`, and both stop a
  // waiting install as well as dropping the request.
  if (!open || cancel) {
    cancel_background_command(app, kInstall);
    app.ui.pending_install_id.reset();
    return;
  }
  // Confirming leaves the pending id set, so the dialogue stays and can show the progress until
  // install_result_notice clears it.
  if (!confirm) return;
  // Version, digest and server come from the copies the dialogue has just shown, so the command
  // gets what the user agreed to even if the listing changes.
  json::Value args(json::Object{{"id", json::Value(entry.id)},
                                {"version", json::Value(entry.version)},
                                {"sha256", json::Value(entry.sha256)},
                                {"server", json::Value(server)},
                                {"confirm", json::Value(true)}});
  // The callback captures only `update`, by value, as the answer may come after this function's
  // locals are gone; the app is handed to it as an argument.
  run_command_then(app, ImGui::GetCurrentContext(), kInstall, std::move(args),
                   [update](EditorApp& a, ImGuiContext*, const json::Value& result) {
                     install_result_notice(a, result, update);
                   });
}

}  // namespace sketvane::ui
