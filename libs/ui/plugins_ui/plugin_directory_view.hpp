#pragma once

// The plugins window's body with its "Browse" view, a team server's plugin
// directory, and the install confirmation. Nothing here talks to a server
// or changes the installed plugins: the views draw what the engine holds
// (the last listing, the installed plugins, the requests still running)
// and report one action per frame, which the window carries out.
// Installing runs a stranger's code here, so the install request leaves
// only from the confirmation, which shows what the plugin may do and the
// digest the engine then checks.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "collab/wire_records.hpp"
#include "ui/plugins_ui/plugins_window.hpp"
#include "ui/theme.hpp"

namespace sketvane::ui {

class EditorApp;

// A download size: the bytes under 1024, whole kilobytes (any part
// counting as one more) under 1 MiB, else megabytes with one decimal.
std::string download_size_text(std::uint64_t bytes);

// The one line under a directory plugin's name: its version, "by
// {author}" when it names one, its size and what it may do with the
// document, joined with " · ".
std::string plugin_entry_subtitle(const collab::PluginEntry& entry);

// The places of the entries the search lets through, in listing order.
// The query is trimmed and lower-cased; an empty one lets every entry
// through, else the name, description, author or id must contain it.
std::vector<std::size_t> directory_matches(const std::vector<collab::PluginEntry>& entries, std::string_view query);

// What a directory row offers: "Install" when no installed plugin has its
// id, "Update" when the listed version is newer than the installed one,
// otherwise "Remove" (equal, older, or versions without an order).
enum class DirectoryRowButton : std::uint8_t { Install, Update, Remove };
DirectoryRowButton directory_row_button(const collab::PluginEntry& entry, const std::vector<InstalledView>& installed);

// The confirmation's lines of what the plugin asks permission to do.
std::vector<std::string> install_permission_lines(const collab::PluginEntry& entry);
// "SHA-256: " with the digest's first 16 characters (nothing when it is
// shorter) and "…".
std::string install_digest_line(std::string_view sha256);

// The first entry of the engine's last listing with exactly this id.
const collab::PluginEntry* listed_entry(const EditorApp& app, std::string_view id);

// What a finished install tells: the confirmation closes and the toast
// says "Installed {name}" or, for an update, "Updated {name}", naming "the
// plugin" when the result has no name.
void install_result_notice(EditorApp& app, const base::json::Value& result, bool update);

// The window's body: the "Installed" / "Browse" strip bound to
// `browse_tab`, then the view it selects; fills `action`.
void plugin_directory_browser(const UiTokens& tokens, bool& browse_tab, EditorApp& app,
                              const std::vector<InstalledView>& installed, PluginsAction& action);

// The install confirmation while one is open: its "Install" or "Update"
// sends the install with the listed version and digest; "Cancel" or its
// close control abandon a running install and close it. A plugin that the
// listing no longer holds closes it silently.
void install_confirmation(EditorApp& app, const UiTokens& tokens, const std::vector<InstalledView>& installed);

}  // namespace sketvane::ui
