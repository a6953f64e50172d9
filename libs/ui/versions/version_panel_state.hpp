#pragma once

// The version history panel's state, kept per window and never saved: its
// one inline form (a new version, a new name for a saved one, or a new
// branch), the version whose deletion waits for a confirmation, the
// autosave runs the user unfolded, and whether the panel is open. Beside it
// the panel's copies of the versions and branches for one frame and the
// one action a frame may ask for, which the panel carries out after drawing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "format/branches.hpp"

namespace sketvane::engine {
struct OpenDoc;
class Engine;
}  // namespace sketvane::engine

namespace sketvane::ui {

class EditorApp;
struct UiState;

// The panel's inline form. The save form has neither `version_id` nor
// `branch`; the rename form names the version it renames in `version_id`;
// the branch form creates a branch and uses only `name`.
struct VersionForm {
  std::string name;
  std::string description;
  std::optional<std::string> version_id;
  bool branch = false;
  // The name field asks for the keyboard in the next frame; cleared once
  // it has asked.
  bool focus = false;
  bool is_save() const { return !version_id && !branch; }
  friend bool operator==(const VersionForm&, const VersionForm&) = default;
};

struct VersionHistoryPanel {
  std::optional<VersionForm> form;
  std::optional<std::string> confirm_delete;
  // The keys (the newest version's id) of the autosave runs shown unfolded.
  std::set<std::string, std::less<>> unfolded_autosaves;
  bool open = false;
  friend bool operator==(const VersionHistoryPanel&, const VersionHistoryPanel&) = default;
};

// One version of the active tab's history, newest first.
struct VersionRow {
  std::string id;
  std::string name;
  std::string description;
  std::uint64_t time = 0;
  bool autosave = false;
  friend bool operator==(const VersionRow&, const VersionRow&) = default;
};

// One branch of the file, in the file's stored order.
struct BranchRow {
  std::string id;
  std::string name;
  std::uint64_t time = 0;
  format::BranchState state = format::BranchState::Active;
  friend bool operator==(const BranchRow&, const BranchRow&) = default;
};

namespace version_action {
struct Close {};
struct Preview { std::string id; };
struct ExitPreview {};
struct ToggleAutosaves { std::string key; };
struct NewVersion {};
struct Confirm {};
struct Cancel {};
struct Restore { std::string id; };
struct Rename { std::string id; };
struct Duplicate { std::string id; };
struct AskDelete { std::string id; };
struct Delete { std::string id; };
struct CancelDelete {};
struct NewBranch {};
struct OpenBranch { std::string id; };
struct ReviewBranch { std::string id; };
struct ArchiveBranch { std::string id; };
}  // namespace version_action

using VersionPanelAction =
    std::variant<version_action::Close, version_action::Preview, version_action::ExitPreview,
                 version_action::ToggleAutosaves, version_action::NewVersion, version_action::Confirm,
                 version_action::Cancel, version_action::Restore, version_action::Rename,
                 version_action::Duplicate, version_action::AskDelete, version_action::Delete,
                 version_action::CancelDelete, version_action::NewBranch, version_action::OpenBranch,
                 version_action::ReviewBranch, version_action::ArchiveBranch>;

// What one frame of the panel shows, copied from the engine.
struct VersionPanelCopies {
  std::vector<VersionRow> versions;  // newest first
  std::vector<BranchRow> branches;   // of the file `file_tab_index` names
  std::optional<std::string> previewed;
};

VersionPanelCopies version_panel_copies(const engine::Engine& engine);

// A rename form holding copies of the version's texts, asking for focus.
VersionForm rename_form(std::string name, std::string description, std::string version_id);

// The form's confirm button and Enter are allowed: always for a new
// version or branch (an empty name is sent as ""), for a rename only with
// a name that is not blank.
bool version_form_valid(const VersionForm& form);

// Opens the panel in the left panel (shown again if collapsed, back on the
// layers), with a fresh save form or, for `branch`, a fresh branch form.
void open_version_history(UiState& ui, bool branch);

// Closes the panel as the left rail does: no form, no confirmation, every
// run folded again. A version preview stays.
void close_version_history(VersionHistoryPanel& panel);

// One entry of the timeline below "Current version".
struct TimelineEntry {
  enum class Kind : std::uint8_t { Version, Run };
  Kind kind = Kind::Version;
  std::size_t first = 0;  // index into the versions
  std::size_t count = 1;  // versions in the run
  bool unfolded = false;  // for a run
  friend bool operator==(const TimelineEntry&, const TimelineEntry&) = default;
};

// Two or more autosaves in a row fold into one run keyed by its newest
// version's id; the run is unfolded when that key was unfolded or when it
// holds the previewed version, and an unfolded run's versions follow it.
std::vector<TimelineEntry> timeline_entries(const std::vector<VersionRow>& versions,
                                            const std::set<std::string, std::less<>>& unfolded,
                                            const std::optional<std::string>& previewed);

// Carries out the frame's action for the window's panel, running commands
// through the application's command runner. `copies` is this frame's copy,
// from which the toasts take the version's name as it was before.
void carry_out_version_action(EditorApp& app, VersionHistoryPanel& panel, const VersionPanelAction& action,
                              const VersionPanelCopies& copies);

}  // namespace sketvane::ui
