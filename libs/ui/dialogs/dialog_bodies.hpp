#pragma once

// The bodies the dialog host draws inside its windows. Each draws from the
// state it is given, writes the user's edits back into it and reports what
// the host is to do; none runs a command itself.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "doc/paint/color.hpp"
#include "doc/tree/document.hpp"
#include "engine/support/rename_rule.hpp"
#include "ui/dialogs/dialog_state.hpp"
#include "ui/theme.hpp"

namespace sketvane::ui {

class EditorApp;

// ---- Find and replace

enum class FindAction : std::uint8_t { Nothing, Find, ReplaceAll };

// Two fields and the buttons "Find" and "Replace all" (replace all wins
// when both were clicked in one frame).
void find_replace_body(FindReplaceState& state, FindAction& action);

// ---- Rename layers

struct PreviewRow {
  std::string current;
  std::string renamed;
  friend bool operator==(const PreviewRow&, const PreviewRow&) = default;
};

using RuleOrError = std::expected<engine::RenameRule, std::string>;

// The rule of the dialog's fields, built by the batch rename's own builder.
RuleOrError rename_rule_of(const RenameLayersState& state);

// A rule was built and "Match" or "Rename to" is not empty.
bool rename_condition(const RenameLayersState& state, const RuleOrError& rule);

// The first five ids of the list that still name a layer, each with its
// current name and the name the rule gives it at its position in the
// whole list.
std::vector<PreviewRow> rename_preview_rows(const doc::Document& document, const engine::RenameRule& rule,
                                            const std::vector<doc::NodeId>& ids);

struct RenameBodyFlags {
  bool cancel = false;
  bool rename = false;
};

void rename_layers_body(RenameLayersState& state, const UiTokens& tokens, const RuleOrError& rule,
                        const std::vector<PreviewRow>& rows, bool condition, RenameBodyFlags& flags);

// ---- Colour profile

enum class ProfileDecision : std::uint8_t { KeepAppearance, KeepValues };

void colour_profile_body(const UiTokens& tokens, doc::ColorProfile current, doc::ColorProfile& choice,
                         std::optional<ProfileDecision>& result);

// ---- Preferences

// The page of switches and rows; every change runs its command.
void preferences_toggles(EditorApp& app, Rgba note_colour);

// Whether a stored preference text selects an option: equal without
// regard to ASCII letter case.
bool option_selected(std::string_view stored, std::string_view option);

}  // namespace sketvane::ui
