/*
 * Handles following a peer, cursor chat and spotlight for the active session. Changes are stored
 * in the `LiveSession` first and then, for chat and spotlight, sent to the others as signals
 * through `emit_event`. Setting a value that is already set sends nothing.
 */
#include "engine/live/presence.hpp"

#include <string>
#include <utility>

#include "collab/hub_messages.hpp"
#include "engine/collab/follow.hpp"
#include "engine/live/live.hpp"

namespace sketvane::engine {

namespace {

void send_signal(Engine& engine, SessionId id, collab::Signal signal) {
  emit_event(engine, id, collab::ClientMessage{collab::ClientMessage::SignalMessage{std::move(signal)}});
}

}  // namespace

LiveSession* active_live_session(Engine& engine) {
  const LiveSession* found = find_live_session(engine);
  // The first lookup gives a const session, so it is fetched again by id for a pointer that can be
  // changed. Null when there is no live session, which callers must check.
  return found ? find_session(engine, found->id) : nullptr;
}

std::expected<void, CommandError> follow_peer(Engine& engine, std::uint32_t client) {
  LiveSession* s = active_live_session(engine);
  if (!s || !s->peers.contains(client))
    return std::unexpected(CommandError::invalid_params_with(
        "collab.follow", "nobody with client id " + std::to_string(client) + " is in the session"));
  s->following = client;
  // The view kept from the previously followed peer must go before the new one is applied, or it
  // could be shown as this peer's.
  s->followed_view.reset();
  apply_followed_view(engine, s->id);
  return {};
}

// Empty means signals can be sent. The texts are literals, so the returned view stays valid.
std::optional<std::string_view> signals_unavailable_reason(const Engine& engine) {
  const LiveSession& s = live_session(engine);
  if (s.status.kind != SessionStatus::Kind::Live) return "cursor chat and spotlight need a live session";
  if (!s.signals) return "the session's host runs an older version without cursor chat and spotlight";
  return std::nullopt;
}

std::expected<std::string, CommandError> set_cursor_chat(Engine& engine, std::string_view text) {
  // A text the hub would refuse as a signal (too long with its kind)
  // clears the chat rather than going out cut somewhere else.
  std::optional<collab::Signal> cleaned = collab::sanitize_signal(collab::Signal{"chat", std::string(text)});
  std::string chat = cleaned ? std::move(cleaned->text) : std::string();
  // Clearing a chat that is already empty succeeds even without a live session, as nothing would
  // be sent.
  if (chat.empty() && live_session(engine).chat.empty()) return chat;
  if (auto reason = signals_unavailable_reason(engine))
    return std::unexpected(CommandError::not_available("collab.cursorChat", std::string(*reason)));
  LiveSession* s = active_live_session(engine);
  if (!s) return std::string();
  // Compared after cleaning, so setting "hi" twice sends one signal. The returned text is what was
  // stored, which may differ from the input.
  if (chat == s->chat) return chat;
  s->chat = chat;
  send_signal(engine, s->id, collab::Signal{"chat", chat});
  return chat;
}

std::expected<void, CommandError> set_spotlight(Engine& engine, bool on) {
  if (on == live_session(engine).spotlighting) return {};
  // Only switching on needs signals; switching off works even after they became unavailable.
  if (on) {
    if (auto reason = signals_unavailable_reason(engine))
      return std::unexpected(CommandError::not_available("collab.spotlight", std::string(*reason)));
  }
  LiveSession* s = active_live_session(engine);
  if (!s) return {};
  if (on) {
    // Someone who presents cannot follow at the same time, so following ends and a spotlight held
    // from before is cleared first.
    end_following(*s);
    s->spotlight.reset();
  }
  s->spotlighting = on;
  send_signal(engine, s->id, collab::spotlight_signal(on));
  return {};
}

}  // namespace sketvane::engine
