/*
 * Builds a JSON snapshot of the active document's live session together with the chat box,
 * cursors, dialogs and share popover. live_state_json gathers the values and leaves the sharing,
 * its code and the peers' chats to small helpers. What does not apply is written as null instead
 * of being left out, so the top-level members are the same in every state.
 */
#include "ui/live/live_inspect.hpp"

#include "engine/live/live.hpp"
#include "engine/collab/join_codes.hpp"
#include "ui/editor_app.hpp"
#include "ui/online/publish_dialog.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

template <class T>
json::Value or_null(const std::optional<T>& v) {
  return v ? json::Value(*v) : json::Value();
}

// The code of the credentials the sharing's access gives, as people read it.
json::Value share_code(const engine::LiveSession& s) {
  // Null for no sharing, a sharing without its links, or no usable code for the chosen access.
  if (!s.share || !s.share->links) return json::Value();
  const engine::Shared& links = *s.share->links;
  // Stays null when view access has no view link. The edit code is not used in its place, since it
  // belongs to a different access than the one chosen.
  const std::optional<std::string>* code = nullptr;
  if (s.share->access == collab::Access::View) {
    if (links.view) code = &links.view->code;
  } else {
    code = &links.edit.code;
  }
  // Three separate cases: no link for this access, a link without a code, and an empty code.
  if (!code || !*code || (*code)->empty()) return json::Value();
  return json::Value(engine::format_join_code(**code));
}

// `shared` tells whether the links are there yet; a sharing without them still reports its access
// and its route.
json::Value share_json(const engine::LiveSession& s) {
  if (!s.share) return json::Value();
  return json::Value(json::Object{{"access", json::Value(s.share->access == collab::Access::View ? "view" : "edit")},
                                  {"shared", json::Value(s.share->links.has_value())},
                                  {"via", json::Value(s.share->local ? "local" : "online")}});
}

}  // namespace

json::Value peer_chats_json(const std::map<std::uint32_t, std::string>& chats) {
  json::Object out;
  // The number becomes a text key, and the object orders its keys as text: client 10 comes before
  // client 2.
  for (const auto& [client, text] : chats) {
    if (!text.empty()) out.insert(std::to_string(client), json::Value(text));
  }
  return json::Value(std::move(out));
}

json::Value live_state_json(const EditorApp& app) {
  const engine::LiveSession& s = engine::live_session(app.engine);
  const LiveOverlayState& overlay = app.live_overlay;
  json::Value chat_box;
  if (overlay.chat_box)
    chat_box = json::Value(json::Object{{"editing", json::Value(overlay.chat_box->editing)},
                                        {"text", json::Value(overlay.chat_box->text)}});
  json::Array shown;
  for (const auto& entry : overlay.cursor_positions) shown.push_back(json::Value(entry.first));
  // Stays null both without an active document and when editing is allowed; otherwise it carries
  // the reason.
  json::Value read_only;
  if (const engine::OpenDoc* tab = app.engine.active_tab()) {
    if (auto reason = engine::edit_block_reason_for(app.engine, tab->id)) read_only = json::Value(std::string(*reason));
  }
  const SharePopover& popover = app.share_popover;
  // A session id of 0 stands for no session and reads as null. `report` keeps null and the empty
  // string apart: null is a closed form, the empty string an open one with nothing typed. `peers`
  // and `sessions` are counts, while `cursorsShown` lists client numbers.
  return json::Value(json::Object{
      {"session", s.id ? json::Value(s.id) : json::Value()},
      {"sessions", json::Value(static_cast<std::uint64_t>(app.engine.live.sessions.size()))},
      {"state", json::Value(engine::live_status_name(s.status.kind))},
      {"role", s.connection ? json::Value(s.connection->guest ? "guest" : "host") : json::Value()},
      {"peers", json::Value(static_cast<std::uint64_t>(s.peers.size()))},
      {"following", or_null(s.following)},
      {"signals", json::Value(s.signals)},
      {"spotlight", or_null(s.spotlight)},
      {"spotlighting", json::Value(s.spotlighting)},
      {"chat", json::Value(s.chat)},
      {"chats", peer_chats_json(s.peer_chats)},
      {"chatBox", std::move(chat_box)},
      {"cursorsShown", json::Value(std::move(shown))},
      {"joinDialog", json::Value(app.join_dialog.text.has_value())},
      {"joinField", json::Value(app.join_field)},
      {"code", share_code(s)},
      {"share", share_json(s)},
      {"local", json::Value(popover.local)},
      {"advanced", json::Value(popover.advanced)},
      {"publishDialog", json::Value(app.publish_dialog.has_value())},
      {"publishInfo", publish_info_json(app)},
      {"ownerDialog", json::Value(owner_dialog_shown(app))},
      {"report", popover.report_text ? json::Value(*popover.report_text) : json::Value()},
      {"readOnly", std::move(read_only)},
  });
}

}  // namespace sketvane::ui
