/*
 * Asks a server about itself, files the reply and turns it into small labels. A request runs as a
 * command whose callback hands the reply to the storing step, which fills the app's cache and, if
 * the address still matches, the publish dialog. Drawing is a separate step that takes whichever
 * answer the caller passes, so it reads no stored state. Members of unexpected type count as
 * absent, so an odd reply shortens the notes instead of failing.
 */
#include "ui/online/server_info.hpp"

#include <imgui.h>

#include <cmath>
#include <limits>

#include "base/utf8.hpp"
#include "engine/core/server_requests.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/command_runner.hpp"
#include "ui/editor_app.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/form_controls.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

std::string_view string_member(const json::Value& answer, std::string_view key) {
  const json::Value* v = answer.is_object() ? answer.find(key) : nullptr;
  return v && v->is_string() ? v->as_string() : std::string_view();
}

// Folds the three number kinds into one double, so 30 and 30.0 read alike. An empty result keeps a
// missing member apart from 0: a missing one draws no idle note, while 0 is shown as 1 day.
std::optional<double> number_member(const json::Value& answer, std::string_view key) {
  const json::Value* v = answer.is_object() ? answer.find(key) : nullptr;
  if (!v) return std::nullopt;
  switch (v->kind()) {
    case json::Kind::U64: return static_cast<double>(v->as_u64());
    case json::Kind::I64: return static_cast<double>(v->as_i64());
    case json::Kind::F64: return v->as_f64();
    default: return std::nullopt;
  }
}

}  // namespace

bool address_has_key(std::string_view address) {
  const std::string_view trimmed = base::utf8::trim_white_space(address);
  const std::size_t query = trimmed.find('?');
  if (query == std::string_view::npos) return false;
  std::string_view rest = trimmed.substr(query + 1);
  constexpr std::string_view kKey = "key=";
  while (true) {
    const std::size_t amp = rest.find('&');
    // Without a further "&", `amp` is npos and the piece is the whole rest, so the last piece is
    // tested before the loop gives up. For "host?a=1&key=x" the pieces are "a=1", then "key=x",
    // which matches; an empty "key=" is passed over and the search goes on.
    const std::string_view piece = rest.substr(0, amp);
    if (piece.starts_with(kKey) && !base::utf8::trim_white_space(piece.substr(kKey.size())).empty()) return true;
    if (amp == std::string_view::npos) return false;
    rest.remove_prefix(amp + 1);
  }
}

bool server_answer_open(const json::Value& answer) {
  const json::Value* open = answer.is_object() ? answer.find("open") : nullptr;
  return open && open->is_bool() && open->as_bool();
}

std::uint64_t idle_days_shown(double idle_days) {
  // std::max returns its first argument when the comparison fails, so a NaN stays NaN; the negated
  // test below then gives it the largest count and it never reaches the cast.
  const double n = std::max(idle_days, 1.0);
  // 2^64 is the first value past the range; the comparison also takes an
  // infinity.
  if (!(n < 18446744073709551616.0)) return std::numeric_limits<std::uint64_t>::max();
  // The cast is defined because n now lies between 1 and just below 2^64. It drops the fraction:
  // 30.9 gives 30, and 0.2 was already raised to 1.
  return static_cast<std::uint64_t>(n);
}

void request_server_info(EditorApp& app, ImGuiContext* ctx, std::string address) {
  // Built before the callback's capture moves `address` away; moving first would send an emptied
  // address.
  json::Value args(json::Object{{"server", json::Value(address)}});
  run_command_then_if_built(app, ctx, kServerInfoCommand, std::move(args),
                            [address = std::move(address)](EditorApp& a, ImGuiContext*, const json::Value& answer) {
                              store_server_info(a, address, answer);
                            });
}

void store_server_info(EditorApp& app, const std::string& address, json::Value answer) {
  // The dialog may have been closed or its address edited while the request ran; the answer then
  // goes to the cache alone. Only the dialog's side is trimmed here, so `address` must arrive
  // trimmed or it can't match.
  if (app.publish_dialog && base::utf8::trim_white_space(app.publish_dialog->address) == address)
    app.publish_dialog->server_info = ServerInfoAnswer{address, answer};
  app.server_info_cache = ServerInfoAnswer{address, std::move(answer)};
}

// Looks for the command by name, so a request about a different address counts too.
bool server_info_asking(const EditorApp& app) { return engine::is_command_waiting(app.engine, kServerInfoCommand); }

void server_info_notes(EditorApp& app, const UiTokens& tokens, const json::Value& answer) {
  if (answer.is_object()) {
    const std::string_view operator_name = string_member(answer, "operator");
    const std::string_view terms = string_member(answer, "terms");
    if (!operator_name.empty() || !terms.empty()) {
      ImGui::BeginGroup();
      server_terms_row(app, operator_name, tokens, terms);
      ImGui::EndGroup();
    }
    if (const std::optional<double> idle = number_member(answer, "idleDays")) {
      const std::string text = tr_plural("Files nobody opens for {n} days are deleted.", idle_days_shown(*idle));
      status_label("live_server_idle", text, tokens.text_secondary);
    }
  }
  // Stands outside the object test, so this note appears even for a null answer.
  status_label("live_server_e2e", tr("Files aren't end-to-end encrypted: the server's operator can read them."),
               tokens.text_secondary);
}

void server_terms_row(EditorApp& app, std::string_view operator_name, const UiTokens& tokens,
                      std::string_view terms) {
  // Narrows the horizontal gap for this row only; the pop at the end must be reached on every
  // path, so don't return early in between.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4.0f, ImGui::GetStyle().ItemSpacing.y));
  bool first = true;
  if (!operator_name.empty()) {
    status_label("live_server_operator", tr_fill("Hosted by {operator}", {{"operator", std::string(operator_name)}}),
                 tokens.text_secondary);
    first = false;
  }
  if (!terms.empty()) {
    // The dot and the same-line calls need an operator label before them. With terms alone, the
    // link starts the row.
    if (!first) {
      ImGui::SameLine();
      small_label("·", tokens.text_secondary);
    }
    if (!first) ImGui::SameLine();
    web_link(app, tr("Terms"), terms);
  }
  ImGui::PopStyleVar();
}

void web_link(EditorApp& app, std::string_view label, std::string_view address) {
  const std::string target(address);
  // The link is drawn before `open_url` is tested, so a host without that function still shows it
  // and a click does nothing.
  if (link_label(label, target) && app.host.open_url) app.host.open_url(target);
}

void status_label(std::string_view id, std::string_view text, Rgba colour) {
  // Drawn first because the accessibility node takes its bounds from the label's rectangle.
  const LabelResponse label = small_label(text, colour);
  A11yNode node;
  node.id = widget_id(id);
  node.role = A11yRole::Status;
  node.bounds = label.rect;
  node.label = std::string(text);
  a11y_publish(widget_memory(ImGui::GetCurrentContext()), std::move(node));
}

}  // namespace sketvane::ui
