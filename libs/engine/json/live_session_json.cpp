/*
 * Turns the live-session records into JSON values, in one direction only. Each json_describe
 * overload ties keys to members, j::to_value builds a value from that description, and
 * shown_record makes its result the plain j::Value that the public functions return. An
 * EditingText has no public function of its own: it comes out inside a Presence.
 */
#include "engine/json/live_session_json.hpp"

#include "base/json/typed.hpp"
#include "base/json/value_helpers.hpp"
#include "engine/json/shown_p.hpp"

namespace sketvane::engine {

namespace j = base::json;

namespace {

// Page and point become one flat array: {3, {NaN, 4.5}} gives [3,null,4.5].
j::Value cursor_value(const decltype(Presence::cursor)& cursor) { return j::opt_id_point_to_value(cursor); }
j::Value viewport_value(const decltype(Presence::viewport)& viewport) {
  return j::opt_id_rect_to_value(viewport);
}

}  // namespace

constexpr auto json_describe(j::Tag<EditingText>) {
  using E = EditingText;
  return j::record<E>("EditingText", j::field("node", &E::node), j::field("caret", &E::caret),
                      j::field("selection", &E::selection).with_codec<Shown<decltype(E::selection)>>());
}

constexpr auto json_describe(j::Tag<Presence>) {
  using P = Presence;
  // A plain optional keeps none and empty apart: an unset selection gives null, an empty one gives
  // []. The order here does not reach the output, where editing_text comes before selection.
  return j::record<P>(
      "Presence", j::field("cursor", &P::cursor).with_codec<ShownBy<decltype(P::cursor), &cursor_value>>(),
      j::field("selection", &P::selection),
      j::field("viewport", &P::viewport).with_codec<ShownBy<decltype(P::viewport), &viewport_value>>(),
      j::field("editing_text", &P::editing_text));
}

constexpr auto json_describe(j::Tag<PageEntry>) {
  return j::record<PageEntry>("PageEntry", j::field("id", &PageEntry::id),
                              j::field("name", &PageEntry::name));
}

constexpr auto json_describe(j::Tag<PublishedFile>) {
  using F = PublishedFile;
  return j::record<F>("PublishedFile", j::field("server", &F::server), j::field("file", &F::file),
                      j::field("name", &F::name), j::field("edit", &F::edit), j::field("view", &F::view),
                      j::field("owner", &F::owner), j::field("expires", &F::expires));
}

// The names come without their enumerators, so their order must follow that of OnlineState.
constexpr auto json_describe(j::Tag<OnlineState>) {
  return j::enumeration<OnlineState>("OnlineState", "unknown", "online", "gone");
}

j::Value presence_to_value(const Presence& presence) { return shown_record(j::to_value(presence)); }
j::Value page_entry_to_value(const PageEntry& page) { return shown_record(j::to_value(page)); }
j::Value published_file_to_value(const PublishedFile& file) { return shown_record(j::to_value(file)); }
j::Value online_status_to_value(OnlineState state) { return shown_record(j::to_value(state)); }

}  // namespace sketvane::engine
