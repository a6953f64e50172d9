#pragma once

// What the sharing dialogs know of a team server before they send a file
// to it: whether the address the user typed carries the server's key, the
// server's own answer to "collab.serverInfo" with the address it was asked
// about, and the notes drawn from that answer (who runs the server, its
// terms, how long it keeps files nobody opens). The interface checks only
// what it must to choose a text; the engine judges the address itself.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "ui/online/publish_state.hpp"
#include "ui/theme.hpp"

struct ImGuiContext;

namespace sketvane::ui {

class EditorApp;

inline constexpr std::string_view kServerInfoCommand = "collab.serverInfo";

// Whether the address carries a key: after its first "?", one of the
// pieces between "&" begins with "key=" (lower case) and has text after it
// once that is trimmed.
bool address_has_key(std::string_view address);

// The answer says "open": true. Anything else (no answer, no member, a
// value that is no boolean) is not open.
bool server_answer_open(const base::json::Value& answer);

// The {n} of the idle-days note: at least 1, the fraction dropped, the
// largest count for a value past the range.
std::uint64_t idle_days_shown(double idle_days);

// Asks the server about itself in the background; its answer reaches
// `store_server_info`, a failure is reported by the runner.
void request_server_info(EditorApp& app, ImGuiContext* ctx, std::string address);

// Keeps the answer as the latest one known, and in the open publish dialog
// when it is still about the address the dialog shows.
void store_server_info(EditorApp& app, const std::string& address, base::json::Value answer);

// Whether a server-information request is on its way.
bool server_info_asking(const EditorApp& app);

// The terms row, the idle-days note and the end-to-end note of an answer.
void server_info_notes(EditorApp& app, const UiTokens& tokens, const base::json::Value& answer);

// "Hosted by {operator}", "·" and the "Terms" link, inside the caller's
// horizontal row; parts whose text is empty are left out.
void server_terms_row(EditorApp& app, std::string_view operator_name, const UiTokens& tokens,
                      std::string_view terms);

// The link widget: the label at 11 points, the address as its hover text;
// a click asks the desktop to open the address.
void web_link(EditorApp& app, std::string_view label, std::string_view address);

// A small label that assistive technology reads as a status line, so that
// tests and screen readers find what the form says now.
void status_label(std::string_view id, std::string_view text, Rgba colour);

}  // namespace sketvane::ui
