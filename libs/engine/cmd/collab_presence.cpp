// The presence commands of a live session: following a participant's view,
// the user's pointer, cursor chat and spotlight. They change nothing in the
// document; what they set goes out with the presence or as signals.

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "base/json/value.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/collab/follow.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/live/live.hpp"
#include "engine/live/presence.hpp"

namespace sketvane::engine {

namespace {

using json::Object;
using json::Value;

// Each handler checks its arguments first, then acts on the live session of the active tab, and
// builds its answer from the state that results rather than from what was asked. Without a
// session, stopping to follow and setting the cursor change nothing and still succeed, because
// live_session can be read where active_live_session gives null. Starting to follow, setting a
// chat text and switching the spotlight can be refused by the functions they call, and that error
// is passed on.
constexpr std::string_view kFollow = "collab.follow";
constexpr std::string_view kCursor = "collab.cursor";
constexpr std::string_view kCursorChat = "collab.cursorChat";
constexpr std::string_view kSpotlight = "collab.spotlight";

// A client id as JSON writes one: a whole number without fraction or
// exponent that fits 32 bits.
std::optional<std::uint32_t> client_id_of(const Value& v) {
  // A whole number may arrive as either integer kind, so both are taken. A negative number or
  // another kind leaves `n` empty.
  std::optional<std::uint64_t> n;
  if (v.kind() == json::Kind::U64) n = v.as_u64();
  else if (v.kind() == json::Kind::I64 && v.as_i64() >= 0) n = static_cast<std::uint64_t>(v.as_i64());
  // 4294967295 still passes and 4294967296 is refused, so the cast below can't cut off bits.
  if (!n || *n > 0xFFFF'FFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(*n);
}

Value optional_client(const std::optional<std::uint32_t>& client) { return client ? Value(*client) : Value(); }

// Leaving out `client` is the request to stop, while a `client` that can't be read is an error and
// leaves the current following as it is.
CommandResult collab_follow(Engine& engine, const Value& args) {
  if (const Value* given = arg_value(args, "client")) {
    const std::optional<std::uint32_t> client = client_id_of(*given);
    if (!client) return std::unexpected(CommandError::invalid_params(kFollow, "`client` must be a client id"));
    if (auto followed = follow_peer(engine, *client); !followed) return std::unexpected(std::move(followed.error()));
  } else if (LiveSession* s = active_live_session(engine)) {
    end_following(*s);
  }
  return Value(Object{{"follow", optional_client(live_session(engine).following)}});
}

// A coordinate counts as given when it reads as a number, also written as
// text with a unit ("10px").
std::optional<double> coordinate(const Value& args, std::string_view key) {
  // Booleans are turned away before the number conversion, so `true` counts as not given.
  const Value* v = arg_value(args, key);
  if (!v || v->is_bool()) return std::nullopt;
  return value_as_number(*v);
}

CommandResult collab_cursor(Engine& engine, const Value& args) {
  const std::optional<double> x = coordinate(args, "x");
  const std::optional<double> y = coordinate(args, "y");
  // A value that doesn't read as a number counts as missing: {"x": 10, "y": true} is refused here,
  // not taken as half a position.
  if (x.has_value() != y.has_value())
    return std::unexpected(CommandError::invalid_params(
        kCursor, "give both `x` and `y` (page coordinates), or neither to hide the cursor"));
  if (LiveSession* s = active_live_session(engine)) {
    // Testing `x` alone is enough, because the check above made sure that `y` is set exactly when
    // `x` is.
    if (x) s->cursor = std::pair{*x, *y};
    else s->cursor.reset();
  }
  // The new pointer goes out now rather than with the next frame.
  live_tick(engine);
  // Read again after the tick, so the answer is the session's pointer and not the arguments. A
  // coordinate that isn't finite is written as null.
  const auto& cursor = live_session(engine).cursor;
  if (!cursor) return Value(Object{{"cursor", Value()}});
  return Value(Object{{"cursor", Value(json::Array{Value::f64_or_null(cursor->first), Value::f64_or_null(cursor->second)})}});
}

CommandResult collab_cursor_chat(Engine& engine, const Value& args) {
  if (const Value* text = arg_value(args, "text")) {
    if (!text->is_string())
      return std::unexpected(CommandError::invalid_params(kCursorChat, "`text` must be a string (empty closes the chat)"));
    // The answer carries the text that set_cursor_chat returns, which is the stored one, rather
    // than the argument.
    auto stored = set_cursor_chat(engine, text->as_string());
    if (!stored) return std::unexpected(std::move(stored.error()));
    return Value(Object{{"chat", Value(std::move(*stored))}});
  }
  // Without a text the editor opens its chat box, where the session can
  // carry one.
  const bool open = !signals_unavailable_reason(engine).has_value();
  if (open) request_ui(engine, "dialog.cursorChat", Value(Object{}));
  return Value(Object{{"chat", Value(live_session(engine).chat)}, {"open", Value(open)}});
}

CommandResult collab_spotlight(Engine& engine, const Value& args) {
  // The opposite of the current state is the default, so a call without `on` toggles; a given `on`
  // replaces it.
  bool on = !live_session(engine).spotlighting;
  if (const Value* given = arg_value(args, "on")) {
    if (!given->is_bool()) return std::unexpected(CommandError::invalid_params(kSpotlight, "`on` must be true or false"));
    on = given->as_bool();
  }
  if (auto set = set_spotlight(engine, on); !set) return std::unexpected(std::move(set.error()));
  return Value(Object{{"spotlighting", Value(live_session(engine).spotlighting)}});
}

}  // namespace

// None of these commands is marked as editing the document, and all of them are marked as reaching
// outside the app.
void register_collab_presence_commands(CommandRegistry& r) {
  r.add({.id = kFollow,
         .label = "Follow",
         .params_help = "{client? (a peer's id; omit to stop following)} → {follow}",
         .handler = collab_follow,
         .reaches_outside = true});
  r.add({.id = kCursor,
         .label = "Show cursor at",
         .params_help = "{x?, y? (page coordinates on the current page; omit both to hide)} → {cursor} (agents; in "
                        "the app the pointer drives it): your pointer in the open file's session (null when the file "
                        "isn't in one)",
         .handler = collab_cursor,
         .reaches_outside = true});
  r.add({.id = kCursorChat,
         .label = "Cursor chat",
         .params_help = "{text? (shown next to your cursor for everyone, at most 100 characters; empty closes it; "
                        "omit to open the chat box in the app)} → {chat} (or {open}); others see it fade after 5 s "
                        "without changes",
         .handler = collab_cursor_chat,
         .reaches_outside = true});
  r.add({.id = kSpotlight,
         .label = "Spotlight me",
         .params_help = "{on? (default: toggle)} → {spotlighting}: everyone in the session follows your view and page "
                        "until they move theirs",
         .handler = collab_spotlight,
         .reaches_outside = true});
}

}  // namespace sketvane::engine
