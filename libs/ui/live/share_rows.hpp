#pragma once

// Small pieces every section of the share popover builds on: a labelled
// value with a "Copy" button, the note that says when a team server
// deletes a file, the short form of a server address and the "Advanced"
// disclosure row.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/theme.hpp"

namespace sketvane::ui {

class EditorApp;

// The part after the first "://" (the whole text without one), with every
// trailing "/" removed.
std::string short_server_address(std::string_view text);

// The expiry as "YYYY-MM-DD HH:MM UTC" (seconds dropped).
std::string utc_minute_text(std::uint64_t unix_seconds);

// "Copy the " and the whole label in lower case, translated.
std::string copy_hover_text(std::string_view label);

// The label (11 points, secondary text) over the value on one line, cut
// to the row's width minus 64 with "…", and a "Copy" button at the right
// that puts the whole value on the clipboard and shows `notice` once the
// clipboard took it (`EditorApp::copy_text`). `label` and `notice` are
// translated by the caller.
void copy_row(EditorApp& app, std::string_view label, std::string_view value, std::string_view notice);

// "The server deletes this file if nobody opens it before {date}." in
// `colour`; nothing without an expiry.
void deletion_date_note(Rgba colour, std::optional<std::uint64_t> expires);

// A 24-point row with an open or closed chevron and the text at 11 points,
// filled while hovered; true when clicked.
bool disclosure_row(const UiTokens& tokens, std::string_view text, bool open);

}  // namespace sketvane::ui
