/*
 * Keeps the list of files the user has published, newest first, and ties it to the live sessions.
 * A publication's report becomes a record, is checked and cleaned, replaces an older record of the
 * same file and goes to the front; the list is then cut to its limit and marked for saving.
 * Records and sessions are matched by server and file id together, since an id may occur on
 * several servers. A session has such an address once it is published, and through it link changes
 * reach both places and recovery notes are made.
 */
#include "engine/online/online_files.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/utf8.hpp"
#include "collab/history.hpp"
#include "engine/collab/collab_ops.hpp"
#include "engine/collab/join_codes.hpp"

namespace sketvane::engine {

namespace {

constexpr std::size_t kMaxServer = 512;
constexpr std::size_t kMaxFileId = 64;
constexpr std::size_t kMaxOwner = 512;
constexpr std::size_t kMaxLink = 2048;
constexpr std::size_t kMaxLinkId = 64;

// Tests decoded characters, not bytes: 0x80 to 0x9F are control characters as code points, but as
// bytes they also occur inside ordinary UTF-8 letters.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool is_link(std::string_view s) { return is_token_text(s, kMaxLink) && s.find("://") != std::string_view::npos; }

// Malformed UTF-8 counts as a control character. Empty text has none, so link_passes accepts a
// link with an empty id.
bool has_control(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const base::utf8::Decoded d = base::utf8::decode(s, i);
    if (!d.valid || is_control(d.code_point)) return true;
    i += d.length;
  }
  return false;
}

bool link_passes(const SharedLink& l) { return is_link(l.link) && l.id.size() <= kMaxLinkId && !has_control(l.id); }

bool is_file_id(std::string_view s) {
  if (s.empty() || s.size() > kMaxFileId) return false;
  return std::ranges::all_of(s, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// Borrows a temporary CollabState so that stored codes go through the same reading as typed ones,
// and the two can be compared.
std::optional<std::string> join_code(std::optional<std::string> code) {
  CollabState state{.pending_join_code = std::move(code)};
  take_join_code(state);
  return std::move(state.pending_join_code);
}

// The file id must match exactly, while same_server decides whether two spellings of an address
// mean one server.
bool is_record_of(const OnlineFile& record, std::string_view server, std::string_view file) {
  return record.file == file && same_server(record.server, server);
}

}  // namespace

// The limit counts bytes, not characters. Empty text fails, so a field checked with this is also a
// required one.
bool is_token_text(std::string_view text, std::size_t max) {
  if (text.empty() || text.size() > max) return false;
  for (std::size_t i = 0; i < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, i);
    if (!d.valid || is_control(d.code_point) || base::utf8::is_white_space(d.code_point)) return false;
    i += d.length;
  }
  return true;
}

std::string address_without_query(std::string_view address) {
  return std::string(base::utf8::trim_white_space(address.substr(0, address.find('?'))));
}

std::string clean_file_name(std::string_view name, std::size_t max_chars) {
  // The byte ranges of the characters kept: well-formed and not control.
  std::vector<std::pair<std::size_t, std::size_t>> kept;
  // Runs parallel to kept, one entry for each kept character, so trimming can work on character
  // positions instead of bytes.
  std::vector<bool> space;
  for (std::size_t i = 0; i < name.size();) {
    const base::utf8::Decoded d = base::utf8::decode(name, i);
    if (d.valid && !is_control(d.code_point)) {
      kept.emplace_back(i, d.length);
      space.push_back(base::utf8::is_white_space(d.code_point));
    }
    i += d.length;
  }
  // With " ab cd " and a limit of 3, b becomes 1 and e becomes 6. The limit lowers e to 4, which
  // leaves "ab " with its blank, and the second trim gives "ab".
  std::size_t b = 0, e = kept.size();
  while (b < e && space[b]) ++b;
  while (e > b && space[e - 1]) --e;
  // A name cut at the limit is trimmed again, so that it reads back as it
  // was written.
  e = std::min(e, b + max_chars);
  while (e > b && space[e - 1]) --e;
  std::string out;
  for (std::size_t k = b; k < e; ++k) out.append(name.substr(kept[k].first, kept[k].second));
  return out;
}

// Server, file id, owner and edit link are essential, and a bad one rejects the record. The view
// link, the name and the shared links are repaired or dropped instead.
std::optional<OnlineFile> check_online_file(OnlineFile r) {
  // The query goes first, so that the length limit applies to the address as it will be stored.
  r.server = address_without_query(r.server);
  if (!(r.server.starts_with("ws://") || r.server.starts_with("wss://")) || !is_token_text(r.server, kMaxServer))
    return std::nullopt;
  if (!is_file_id(r.file) || !is_token_text(r.owner, kMaxOwner) || !is_link(r.edit)) return std::nullopt;
  if (!is_link(r.view)) r.view.clear();
  r.name = clean_file_name(r.name);
  if (r.shared) {
    // Shared links depend on the edit link: if it fails, the view link goes too, while a bad view
    // link is dropped alone.
    if (!link_passes(r.shared->edit)) {
      r.shared.reset();
    } else {
      if (r.shared->view && !link_passes(*r.shared->view)) r.shared->view.reset();
      r.shared->edit.code = join_code(std::move(r.shared->edit.code));
      if (r.shared->view) r.shared->view->code = join_code(std::move(r.shared->view->code));
    }
  }
  return r;
}

// The server and file passed in must not point into the list, because erasing moves the records
// while they are still being compared.
void forget_same_online_file(std::vector<OnlineFile>& list, std::string_view server, std::string_view file) {
  std::erase_if(list, [&](const OnlineFile& r) { return is_record_of(r, server, file); });
}

std::string server_address_text(std::string_view address) {
  std::string_view s = address.substr(0, address.find('?'));
  if (const auto scheme = s.find("://"); scheme != std::string_view::npos) s.remove_prefix(scheme + 3);
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return std::string(s);
}

// The result is an index, good until the list next changes. Without a server, a second match is an
// error rather than a silent choice of the first.
std::expected<std::size_t, CommandError> online_file_by_id(const std::vector<OnlineFile>& list,
                                                            std::string_view command, std::string_view file,
                                                            std::optional<std::string_view> server) {
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].file != file || (server && !same_server(list[i].server, *server))) continue;
    if (found)
      return std::unexpected(
          CommandError::invalid_params(command, "files on several servers have that id: say which with `server`"));
    found = i;
  }
  if (!found)
    return std::unexpected(CommandError::invalid_params(
        command, "no online file with that id is recorded on this computer (`collab.files` lists them)"));
  return *found;
}

// To be called after a change to the list. New records go in at the front, so the cut takes those
// at the end.
void online_files_changed(Engine& engine) {
  auto& list = engine.prefs.online_files;
  if (list.size() > kMaxOnlineFiles) list.resize(kMaxOnlineFiles);
  engine.prefs_changed = true;
}

// Returns false and leaves the list alone when the reply has no owner token or the record fails
// its check. The server is the caller's address, not the one in the reply.
bool record_published_file(Engine& engine, std::string_view server, const PublishReply& file, std::uint64_t now) {
  if (!file.owner_token) return false;
  OnlineFile record;
  record.server = address_without_query(server);
  record.file = file.file;
  record.name = file.name;
  record.owner = *file.owner_token;
  record.edit = file.edit_link;
  record.view = file.view_link;
  record.expires = file.expires;
  record.created = now;
  record.opened = now;
  record.state = OnlineState::Online;
  auto clean = check_online_file(std::move(record));
  if (!clean) return false;
  auto& list = engine.prefs.online_files;
  // The old record goes with its shared links, and the new one starts without any until
  // record_share_links adds them.
  forget_same_online_file(list, clean->server, clean->file);
  list.insert(list.begin(), std::move(*clean));
  online_files_changed(engine);
  return true;
}

// Gives nothing until the session is published. An online share has its address in share;
// otherwise, local shares included, the session's own server address is used.
std::optional<SessionAddress> session_address(const LiveSession& session) {
  if (!session.published) return std::nullopt;
  const std::string& address =
      session.share && !session.share->local ? session.share->server : session.server_address;
  return SessionAddress{.server = address, .file = session.published->file};
}

const LiveSession* session_of_online_file(const Engine& engine, const OnlineFile& record) {
  for (const auto& [id, session] : engine.live.sessions)
    if (session.status.active() && is_session_of_file(session_address(session), record.server, record.file))
      return &session;
  return nullptr;
}

LiveSession* session_of_online_file(Engine& engine, const OnlineFile& record) {
  // as_const picks the const overload, without which this would call itself. Casting const away is
  // valid because the engine passed in is not const.
  return const_cast<LiveSession*>(session_of_online_file(std::as_const(engine), record));
}

// Links of nullopt clear what was stored. Sessions are updated even when no record exists, and a
// record that already has these links is not marked for saving again.
void record_share_links(Engine& engine, std::string_view server, std::string_view file,
                        const std::optional<Shared>& links) {
  for (auto& [id, session] : engine.live.sessions)
    if (session.share && is_session_of_file(session_address(session), server, file)) session.share->links = links;
  auto& list = engine.prefs.online_files;
  const auto it = std::ranges::find_if(list, [&](const OnlineFile& r) { return is_record_of(r, server, file); });
  if (it == list.end() || it->shared == links) return;
  it->shared = links;
  online_files_changed(engine);
}

void refresh_online_entry(Engine& engine, const std::optional<Shared>& links) {
  const OpenDoc* tab = engine.active_tab();
  const LiveSession& session =
      live_session_or_local(engine.live, tab ? std::optional<TabId>(tab->id) : std::nullopt);
  if (const auto address = session_address(session))
    record_share_links(engine, address->server, address->file, links);
}

// A missing name means the file is gone and its record is removed; a given one renames it.
void update_online_file(Engine& engine, std::string_view server, std::string_view file,
                        std::optional<std::string_view> name) {
  auto& list = engine.prefs.online_files;
  const auto it = std::ranges::find_if(list, [&](const OnlineFile& r) { return is_record_of(r, server, file); });
  if (it == list.end()) return;
  if (name) it->name = clean_file_name(*name);
  else list.erase(it);
  online_files_changed(engine);
}

void stop_online_file_sessions(Engine& engine, std::string_view server, std::string_view file) {
  // Ids are collected first, because erasing from the map inside the loop over it would invalidate
  // the loop's iterator.
  std::vector<SessionId> ids;
  for (const auto& [id, session] : engine.live.sessions)
    if (is_session_of_file(session_address(session), server, file)) ids.push_back(id);
  for (const SessionId id : ids) {
    if (NetServices* net = engine.services().net.get()) net->stop_session(id);
    engine.live.sessions.erase(id);
  }
}

std::optional<RecoveryNote> recovery_note_for_tab(const Engine& engine, TabId document) {
  const LiveSession& session = live_session_or_local(engine.live, document);
  const bool settled =
      session.status.kind == SessionStatus::Kind::Live || session.status.kind == SessionStatus::Kind::Reconnecting;
  // The lookup may fall back to a session that isn't editing this tab, so the tab is compared
  // again. A reconnecting session still counts as settled.
  if (!settled || session.edit_tab != document || !session.history) return std::nullopt;
  const auto address = session_address(session);
  if (!address) return std::nullopt;
  const bool recorded = std::ranges::any_of(engine.prefs.online_files, [&](const OnlineFile& r) {
    return is_record_of(r, address->server, address->file);
  });
  if (!recorded) return std::nullopt;
  return RecoveryNote{.server = address_without_query(address->server),
                      .file = address->file,
                      .session = session.history->session,
                      .client = session.history->client,
                      .seq = session.history->seq};
}

// Server and file id get a line each; session, client and sequence number share the third,
// separated by blanks.
std::string recovery_note_text(const RecoveryNote& note) {
  return fmt::format("{}\n{}\n{} {} {}\n", note.server, note.file, note.session, note.client, note.seq);
}

}  // namespace sketvane::engine
