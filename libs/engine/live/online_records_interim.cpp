/*
 * Keeps the list of online files in the engine's preferences and matches it with the live sessions
 * that have those files open. A file is identified by its id together with its server, compared
 * through `same_server`, because two servers may use the same id. New records pass
 * `sanitize_online_file` before they enter the list, newest first and capped in length. Changes to
 * share links go to the open sessions as well as to the record, so both show the same links.
 */
#include "engine/live/online_records_interim.hpp"

#include <algorithm>
#include <utility>

#include "base/utf8.hpp"
#include "engine/collab/collab_ops.hpp"
#include "engine/live/live.hpp"

namespace sketvane::engine {

namespace {

namespace utf8 = base::utf8;

// Covers 0x00 to 0x1F and 0x7F to 0x9F: a tab (0x09) counts as control, a space (0x20) does not.
bool is_control(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// `max` counts bytes, not characters. Empty text, broken UTF-8, white space and control characters
// all fail. A decoded length of zero must fail too, or the loop would never advance.
bool is_token_text(std::string_view text, std::size_t max) {
  if (text.empty() || text.size() > max) return false;
  for (std::size_t i = 0; i < text.size();) {
    const utf8::Decoded d = utf8::decode(text, i);
    if (d.length == 0 || !d.valid || is_control(d.code_point) || utf8::is_white_space(d.code_point)) return false;
    i += d.length;
  }
  return true;
}

bool is_link(std::string_view text) { return is_token_text(text, 2048) && text.find("://") != std::string_view::npos; }

bool is_file_id(std::string_view id) {
  return !id.empty() && id.size() <= 64 && std::ranges::all_of(id, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

bool link_passes(const SharedLink& link) {
  // Unlike a file id, a share link's id may be empty or hold punctuation; only its length and
  // control characters are checked. The cast matters where `char` is signed: byte 0x85 would
  // otherwise widen to a huge code point and miss the control range.
  return is_link(link.link) && link.id.size() <= 64 &&
         std::ranges::none_of(link.id, [](char c) { return is_control(static_cast<unsigned char>(c)); });
}

// The pointer leads into the preferences' vector, so it must not be used after a record is
// inserted or erased. Null when nothing matches.
OnlineFile* find_record(Engine& engine, std::string_view server, std::string_view file) {
  for (OnlineFile& record : engine.prefs.online_files)
    if (record.file == file && same_server(record.server, server)) return &record;
  return nullptr;
}

// Returns ids rather than references, so callers can erase sessions while they walk the result.
std::vector<SessionId> sessions_of_file(const Engine& engine, std::string_view server, std::string_view file) {
  std::vector<SessionId> ids;
  for (const auto& [id, s] : engine.live.sessions)
    if (auto at = session_address(s); at && at->second == file && same_server(at->first, server)) ids.push_back(id);
  return ids;
}

}  // namespace

std::string clean_file_name(std::string_view name, std::size_t max) {
  const std::string_view trimmed = utf8::trim_white_space(name);
  std::string out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < trimmed.size() && chars < max;) {
    const utf8::Decoded d = utf8::decode(trimmed, i);
    if (d.length == 0) break;
    // Control characters are dropped without counting towards the limit: with a `max` of 3, "a", a
    // tab and "bcd" become "abc". The limit counts code points, so the result can be longer in
    // bytes.
    if (!is_control(d.code_point)) {
      out.append(trimmed.substr(i, d.length));
      ++chars;
    }
    i += d.length;
  }
  return out;
}

std::string address_without_query(std::string_view address) {
  return std::string(utf8::trim_white_space(address.substr(0, address.find('?'))));
}

std::optional<OnlineFile> sanitize_online_file(OnlineFile r) {
  // The query goes first, so the checks and the stored record both see the bare address.
  r.server = address_without_query(r.server);
  if (!(r.server.starts_with("ws://") || r.server.starts_with("wss://")) || !is_token_text(r.server, 512))
    return std::nullopt;
  if (!is_file_id(r.file) || !is_token_text(r.owner, 512) || !is_link(r.edit)) return std::nullopt;
  // From here on a bad field no longer costs the record: an unusable view link is emptied, and the
  // name may end up empty too.
  if (!is_link(r.view)) r.view.clear();
  r.name = clean_file_name(r.name, 256);
  if (r.shared) {
    // A share stands or falls with its edit link; a bad view link removes only that view.
    if (!link_passes(r.shared->edit)) r.shared.reset();
    else if (r.shared->view && !link_passes(*r.shared->view)) r.shared->view.reset();
  }
  return r;
}

bool record_published_file(Engine& engine, std::string_view server, const PublishReply& file, std::uint64_t now) {
  if (!file.owner_token) return false;
  OnlineFile record{.server = address_without_query(server),
                    .file = file.file,
                    .name = file.name,
                    .owner = *file.owner_token,
                    .edit = file.edit_link,
                    .view = file.view_link,
                    .created = now,
                    .opened = now,
                    .shared = std::nullopt,
                    .state = OnlineState::Online,
                    .expires = file.expires};
  auto clean = sanitize_online_file(std::move(record));
  if (!clean) return false;
  std::vector<OnlineFile>& list = engine.prefs.online_files;
  // Runs only once the new record has passed, so a refused one leaves the list untouched. The
  // earlier record goes completely, including its creation time and share links.
  forget_same_online_file(list, clean->server, clean->file);
  list.insert(list.begin(), std::move(*clean));
  // The new record sits in front, so the cut falls on the end of the list: with 200 records
  // already there, the insert makes 201 and the last one drops out.
  if (list.size() > kMaxOnlineFiles) list.resize(kMaxOnlineFiles);
  return true;
}

std::optional<std::pair<std::string, std::string>> session_address(const LiveSession& s) {
  if (!s.published) return std::nullopt;
  // A share that is not local names the server itself; otherwise the session's own server address
  // is used. The pair holds copies, so it stays valid after the session is gone.
  const std::string& address = s.share && !s.share->local ? s.share->server : s.server_address;
  return std::pair{address, s.published->file};
}

void refresh_online_entry(Engine& engine, const std::optional<Shared>& links) {
  if (const auto at = session_address(live_session(engine))) record_share_links(engine, at->first, at->second, links);
}

void forget_same_online_file(std::vector<OnlineFile>& list, std::string_view server, std::string_view file) {
  std::erase_if(list, [&](const OnlineFile& r) { return r.file == file && same_server(r.server, server); });
}

std::expected<std::size_t, CommandError> online_file_by_id(const std::vector<OnlineFile>& records,
                                                           std::string_view command, std::string_view file,
                                                           std::optional<std::string_view> server) {
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].file != file || (server && !same_server(records[i].server, *server))) continue;
    // The scan goes on after a match to notice a second one. If "abc" is recorded on two servers,
    // asking without `server` fails, while naming one of them gives that record's index.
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

void record_share_links(Engine& engine, std::string_view server, std::string_view file,
                        const std::optional<Shared>& links) {
  // Sessions are updated even when the file has no record in the list. Sessions without a share
  // are skipped, and empty `links` clear the stored ones.
  for (SessionId id : sessions_of_file(engine, server, file))
    if (LiveSession* s = find_session(engine, id); s && s->share) s->share->links = links;
  OnlineFile* record = find_record(engine, server, file);
  if (!record || record->shared == links) return;
  record->shared = links;
}

void update_online_file(Engine& engine, std::string_view server, std::string_view file,
                        std::optional<std::string_view> name) {
  std::vector<OnlineFile>& list = engine.prefs.online_files;
  auto it = std::ranges::find_if(list, [&](const OnlineFile& r) { return r.file == file && same_server(r.server, server); });
  if (it == list.end()) return;
  // Only a missing name drops the record; an empty one renames it to empty text.
  if (name) it->name = clean_file_name(*name, 256);
  else list.erase(it);
}

void stop_online_file_sessions(Engine& engine, std::string_view server, std::string_view file) {
  for (SessionId id : sessions_of_file(engine, server, file)) {
    // The network is told while the session still exists, then the entry is erased. Without
    // network services the session is still removed.
    if (NetServices* net = engine.services().net.get()) net->stop_session(id);
    engine.live.sessions.erase(id);
  }
}

}  // namespace sketvane::engine
