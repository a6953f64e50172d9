/*
 * Draws one frame of the start-sharing controls and turns the choices made there into the
 * arguments of the share command. start_sharing_section runs the frame: the name row first, then
 * either only the join row, when the program cannot host, or the choice of network, the start
 * button, the join row and the Advanced part. The choices live in the caller's SharePopover and
 * the port's text in the app, so they outlast the frame. Port text goes through parse_port_text
 * twice, once when the field keeps it and once when the arguments are built.
 */
#include "ui/live/start_sharing.hpp"

#include <imgui.h>

#include <array>

#include "base/utf8.hpp"
#include "engine/core/server_request.hpp"
#include "engine/core/services.hpp"
#include "ui/command_runner.hpp"
#include "ui/editor_app.hpp"
#include "ui/home/join_code.hpp"
#include "ui/home/search_box.hpp"
#include "ui/live/share_rows.hpp"
#include "ui/online/publish_dialog.hpp"
#include "ui/online/server_info.hpp"
#include "ui/right/paint_texts.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/form_controls.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

constexpr float kJoinRowWidth = 196.0f;
constexpr std::string_view kLocalNote = "People on your network join with a code. Nothing goes through a server.";

void user_name_row(EditorApp& app, const UiTokens& tokens) {
  small_label(tr("Your name"), tokens.text);
  ImGui::SameLine();
  // A fresh copy of the preference every frame: the command stores the
  // name trimmed (or "You"), and the field shows what it stored.
  const std::string stored = app.engine.prefs.user_name;
  // A text equal to the stored name runs no command, so confirming the field unchanged has no
  // effect.
  if (std::optional<std::string> typed = text_field(widget_id("live_name"), stored, 160.0f, tr("Your name"));
      typed && *typed != stored)
    (void)app.run_command("pref.userName", json::Value(json::Object{{"name", json::Value(std::move(*typed))}}));
}

// The field keeps the cleaned form, not the typed one: "+0047" becomes "47", and "65536" leaves it
// empty. It is app state, so it survives a switch to online sharing and back.
void port_row(EditorApp& app, const UiTokens& tokens) {
  small_label(tr("Port"), tokens.text);
  ImGui::SameLine();
  if (std::optional<std::string> typed = plain_text_field(widget_id("live_port"), app.port_text, 70.0f, tr("Port")))
    app.port_text = port_text_kept(*typed);
}

void join_with_a_code(EditorApp& app, const UiTokens& tokens) {
  small_label(tr("Join with a code"), tokens.text);
  // The group makes the join row one item for the layout, so what follows starts below the whole
  // row.
  ImGui::BeginGroup();
  (void)join_code_row(app, kJoinRowWidth);
  ImGui::EndGroup();
}

// The notes on the server for online sharing: its answer when one is known
// for exactly this address, else a way to ask.
void online_server_notes(EditorApp& app, const UiTokens& tokens, const std::string& server) {
  status_label("live_share_online_note",
               tr_fill("People join from anywhere with a code. The file is kept on {server} while you share it.",
                       {{"server", short_server_address(server)}}),
               tokens.text_secondary);
  // The addresses must match as text. The caller passes the preference already trimmed, and
  // request_server_info below gets the same string. After a change of server, the answer for the
  // old one no longer matches and the link shows again.
  if (app.server_info_cache && app.server_info_cache->address == server) {
    const json::Value& answer = app.server_info_cache->answer;
    if (server_answer_open(answer)) {
      server_info_notes(app, tokens, answer);
    } else {
      status_label("live_share_needs_key", tr("This server takes files only with its key: see Advanced."),
                   tokens.danger);
    }
    return;
  }
  // Checked after the cache, so a known answer wins over a request still under way. While asking,
  // the link is not drawn, which keeps a second click from asking again.
  if (server_info_asking(app)) {
    status_label("live_share_asking", tr("Asking the server…"), tokens.text_secondary);
    return;
  }
  if (link_label(tr("About this server"), tr("Who runs it, its terms and how long it keeps files")))
    request_server_info(app, ImGui::GetCurrentContext(), server);
}

}  // namespace

bool can_host_sessions(const EditorApp& app) {
  // The services pointer may be null, which counts as being unable to host.
  const std::shared_ptr<engine::NetServices>& net = app.engine.services().net;
  return net && net->can_host();
}

std::optional<std::uint16_t> parse_port_text(std::string_view text) {
  std::string_view s = base::utf8::trim_white_space(text);
  // Only one sign is taken off. In "++1" the second "+" then fails the digit test, and a lone "+"
  // leaves nothing and names no port.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    // The value is at most 65535 before this step, so the largest result is 655359, far inside 32
    // bits. For "65536" it goes 6, 65, 655, 6553, 65536, and the check after the last digit
    // refuses it.
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Checked at every digit, so a long run of digits cannot wrap round.
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// Printing the parsed number drops blanks, sign and leading zeros, so a kept text parses to the
// same port again. "0" stays "0": zero is a port here, distinct from no port at all.
std::string port_text_kept(std::string_view typed) {
  const std::optional<std::uint16_t> port = parse_port_text(typed);
  return port ? std::to_string(*port) : std::string();
}

// Online sharing drops the local options even when they are set, since the popover keeps them
// while the other choice shows. On the local network, a port text that does not parse leaves
// "port" out altogether; "0" is sent as 0.
json::Value start_sharing_args(bool via_local, bool this_computer_only, std::string_view port_text) {
  json::Object args{{"via", json::Value(via_local ? "local" : "online")}};
  if (via_local && this_computer_only) args.insert("bind", json::Value("local"));
  if (via_local) {
    if (const std::optional<std::uint16_t> port = parse_port_text(port_text))
      args.insert("port", json::Value(std::uint64_t{*port}));
  }
  return json::Value(std::move(args));
}

bool start_sharing_section(EditorApp& app, const UiTokens& tokens, SharePopover& popover) {
  // Wraps the long notes at the window's right edge. Each way out of this method must pop it
  // again, the early return included.
  ImGui::PushTextWrapPos(0.0f);
  bool close = false;
  ImGui::BeginGroup();
  user_name_row(app, tokens);
  ImGui::EndGroup();
  // Decided before the server preference is read: without hosting, neither way of sharing is
  // offered, and the popover's choices stay as they were.
  if (!can_host_sessions(app)) {
    small_label(tr("Sharing a file needs the desktop app; here you can join one."), tokens.text_secondary);
    join_with_a_code(app, tokens);
    small_label(tr(kBrowserJoinNote), tokens.text_secondary);
    ImGui::PopTextWrapPos();
    return false;
  }
  // An address of blanks only counts as no server. The copy is owned because trimming gives just a
  // view into the preference.
  const std::string server(base::utf8::trim_white_space(app.engine.prefs.publish_server));
  // Without a server the local network is used whatever the popover holds. popover.local itself is
  // not changed, so the user's earlier choice returns once a server is set.
  const bool via_local = server.empty() || popover.local;
  if (server.empty()) {
    small_label(tr("Sharing on the local network (online sharing is off: no server is set in Preferences)."),
                tokens.text_secondary);
    small_label(tr(kLocalNote), tokens.text_secondary);
  } else {
    const std::array<std::string_view, 2> choices{tr("Online"), tr("Local network")};
    // Segment 0 is online and 1 the local network. The picker returns a value only when a segment
    // is picked; otherwise the choice stands.
    if (const std::optional<std::size_t> picked =
            segment_picker(choices, popover.local ? 1 : 0, ImGui::GetContentRegionAvail().x))
      popover.local = *picked == 1;
    if (popover.local) {
      small_label(tr(kLocalNote), tokens.text_secondary);
    } else {
      online_server_notes(app, tokens, server);
    }
  }
  if (button(tr("Start sharing"), true).clicked)
    (void)run_command_if_built(app, kShareCommand, start_sharing_args(via_local, popover.this_computer_only,
                                                                      app.port_text));
  ImGui::Separator();
  join_with_a_code(app, tokens);
  // The flag flips before the test below, so the part opens or closes in the frame of the click.
  if (disclosure_row(tokens, tr("Advanced"), popover.advanced)) popover.advanced = !popover.advanced;
  if (popover.advanced) {
    // The choice of this frame: a segment clicked above already counts.
    if (server.empty() || popover.local) {
      if (check_row(popover.this_computer_only, tr("This computer only")))
        popover.this_computer_only = !popover.this_computer_only;
      ImGui::BeginGroup();
      port_row(app, tokens);
      ImGui::EndGroup();
    } else {
      small_label(tr("Another server, or one that needs its key. The usual server is set in Preferences."),
                  tokens.text_secondary);
      if (button(tr("Publish to another server…"), false).clicked) {
        // The dialog takes the popover's place, so the caller is told to close. The rest of the
        // frame still runs, because the wrap position has to be popped.
        open_publish_dialog(app);
        close = true;
      }
    }
  }
  ImGui::PopTextWrapPos();
  return close;
}

}  // namespace sketvane::ui
