// Presence in a live session, driven from both sides: the presence commands
// as agents send them, and what other participants send as the network
// reports it (their presence with any viewport, signals, joining and
// leaving). The input is a JSON array of [name, arguments] steps; the
// presence commands, the status, leaving and the view commands run through
// the dispatcher, the other names are events of a participant. After every step the view must stay
// one the canvas can draw, the cursor chat must be a clean text of at most
// 100 characters, nobody is followed who is not in the session, no view is
// recorded without someone followed, and the live status must be written.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/writer.hpp"
#include "base/utf8.hpp"
#include "command_script.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/live/live.hpp"
#include "fuzz_check.hpp"

namespace json = sketvane::base::json;
namespace doc = sketvane::doc;
namespace engine = sketvane::engine;
namespace collab = sketvane::collab;
namespace utf8 = sketvane::base::utf8;

namespace {

constexpr std::size_t kMaxSteps = 64;
constexpr engine::SessionId kSession = 1;

doc::Document script_document() {
  fuzz_script::ScriptDocument d;
  d.add(1, doc::NodeType::Frame, 0, 0, 100, 100);
  doc::add_page(d.document, "Two").value_or(0);
  return d.finish();
}

// A live session of the tab whose host relays signals, with two others.
void add_session(engine::Engine& e) {
  engine::LiveSession s;
  s.id = kSession;
  s.home_tab = e.active_tab()->id;
  s.status.kind = engine::SessionStatus::Kind::Live;
  s.signals = true;
  for (std::uint32_t client : {2u, 3u}) s.peers[client] = collab::Peer{client, "P", "#000000"};
  e.live.sessions[kSession] = std::move(s);
}

bool is_presence_command(std::string_view id) {
  for (std::string_view c : {"collab.follow", "collab.cursor", "collab.cursorChat", "collab.spotlight",
                             "collab.peers", "collab.leave", "collab.stop"})
    if (id == c) return true;
  return false;
}

// Any number names a client; the few in the session are the ones met.
std::uint32_t client_of(const json::Value& args) {
  const double n = engine::arg_number_or(args, "client", 2);
  return std::isfinite(n) && n >= 0 && n <= 0xFFFF'FFFFu ? static_cast<std::uint32_t>(n) : 0;
}

double number(const json::Value& args, std::string_view key) { return engine::arg_number_or(args, key, 0); }

std::optional<engine::NetEvent> event_of(const engine::Engine& e, const std::string& name, const json::Value& args) {
  using engine::NetEvent;
  const std::uint32_t client = client_of(args);
  if (name == "presence") {
    collab::Presence p;
    const doc::NodeId page =
        engine::arg_number_or(args, "other", 0) != 0 ? e.active_tab()->document->pages.back() : e.active_tab()->document->pages.front();
    p.viewport = collab::Presence::Viewport{
        .page = page, .x = number(args, "x"), .y = number(args, "y"), .width = number(args, "w"), .height = number(args, "h")};
    p.cursor = collab::Presence::Cursor{.page = page, .x = number(args, "cx"), .y = number(args, "cy")};
    return NetEvent{NetEvent::Presence{client, std::move(p)}};
  }
  if (name == "signal")
    return NetEvent{NetEvent::Signal{client, collab::Signal{engine::arg_str(args, "kind").value_or(""),
                                                            engine::arg_str(args, "text").value_or("")}}};
  if (name == "joined") return NetEvent{NetEvent::PeerJoined{collab::Peer{client, "Q", "#111111"}}};
  if (name == "left") return NetEvent{NetEvent::PeerLeft{client}};
  return std::nullopt;
}

void check_state(const engine::Engine& e) {
  const engine::OpenDoc* tab = e.active_tab();
  SKETVANE_FUZZ_CHECK(tab != nullptr);
  const engine::ViewState& v = tab->view;
  SKETVANE_FUZZ_CHECK(std::isfinite(v.center_x) && std::isfinite(v.center_y));
  SKETVANE_FUZZ_CHECK(v.zoom >= 0.02 && v.zoom <= 256);
  const auto it = e.live.sessions.find(kSession);
  if (it != e.live.sessions.end()) {
    const engine::LiveSession& s = it->second;
    SKETVANE_FUZZ_CHECK(utf8::is_valid(s.chat));
    std::size_t chars = 0;
    for (std::size_t at = 0; at < s.chat.size(); ++chars) {
      const utf8::Decoded d = utf8::decode(s.chat, at);
      SKETVANE_FUZZ_CHECK(d.length > 0);
      SKETVANE_FUZZ_CHECK(!(d.code_point < 32 || (d.code_point >= 127 && d.code_point <= 159)));
      at += d.length;
    }
    SKETVANE_FUZZ_CHECK(chars <= 100);
    if (s.following) SKETVANE_FUZZ_CHECK(s.peers.contains(*s.following));
    if (s.followed_view) SKETVANE_FUZZ_CHECK(s.following.has_value());
    for (const auto& [client, text] : s.peer_chats) SKETVANE_FUZZ_CHECK(utf8::is_valid(text));
  }
  SKETVANE_FUZZ_CHECK(!json::to_string(engine::live_status(e)).empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto script = fuzz_script::parse_script(data, size);
  if (!script) return 0;
  engine::Engine e = fuzz_script::engine_with(script_document());
  add_session(e);
  fuzz_script::for_each_step(*script, kMaxSteps, [&](const std::string& name, const json::Value& args) {
    if (is_presence_command(name) || name.starts_with("view.")) {
      (void)engine::execute_command(e, name, args);
    } else if (auto event = event_of(e, name, args)) {
      if (!e.live.sessions.contains(kSession)) return;
      engine::apply_session_event(e, kSession, std::move(*event));
      // As the frame does after the network's results.
      engine::apply_followed_view(e, kSession);
    } else if (name == "tick") {
      engine::live_tick(e);
    }
    check_state(e);
  });
  return 0;
}
