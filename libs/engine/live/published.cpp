// What a publication reports: the file kept on the server (recorded among
// the online files when the server gave an owner token, which nothing else
// keeps), the links made for others, and the server's hosting terms.

#include <utility>

#include "base/utf8.hpp"
#include "engine/collab/collab_ops.hpp"
#include "engine/core/services.hpp"
#include "engine/live/live.hpp"
#include "engine/online/online_files.hpp"

namespace sketvane::engine {

namespace {

constexpr std::size_t kLeftPublicationsKept = 16;

bool is_web_link(std::string_view text) {
  if (!(text.starts_with("http://") || text.starts_with("https://"))) return false;
  for (std::size_t i = 0; i < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, i);
    if (d.length == 0 || base::utf8::is_white_space(d.code_point)) return false;
    i += d.length;
  }
  return true;
}

std::uint64_t now_seconds(const Engine& engine) {
  const EngineServices& services = engine.services();
  return unix_seconds(services);
}

}  // namespace

collab::HostInfo sanitize_host_info(collab::HostInfo info) {
  info.operator_name = clean_file_name(info.operator_name, 120);
  info.terms = clean_file_name(info.terms, 500);
  if (!is_web_link(info.terms)) info.terms.clear();
  return info;
}

void apply_published(Engine& engine, LiveSession& s, PublishReply reply) {
  if (!s.share) engine.notice = "Published " + reply.name + " to the server";
  const std::string server = s.server_address;
  (void)record_published_file(engine, server, reply, now_seconds(engine));
  // Edits stay held until the server's copy arrives: the tab then takes
  // it over.
  s.published = std::move(reply);
}

Shared shared_links(const ShareLinks& links) {
  const auto link = [](const ShareLinks::Link& l) {
    CollabState kept{.pending_join_code = l.code};
    take_join_code(kept);
    return SharedLink{.id = l.id, .link = l.link, .code = std::move(kept.pending_join_code)};
  };
  Shared out{.edit = link(links.edit), .view = std::nullopt};
  if (!links.view.link.empty()) out.view = link(links.view);
  return out;
}

void apply_share_links(Engine& engine, LiveSession& s, std::expected<ShareLinks, std::string> links) {
  if (!links) {
    engine.notice = "The file is on the server, but couldn't be shared: " + links.error();
    return;
  }
  const Shared shared = shared_links(*links);
  if (auto at = session_address(s)) {
    record_share_links(engine, at->server, at->file, shared);
    // A session whose file has no record here yet keeps the links itself.
    if (s.share) s.share->links = shared;
  } else if (s.share) {
    s.share->links = shared;
  }
}

void remember_left_publication(Engine& engine, SessionId id, std::string server) {
  auto& left = engine.live.left_publications;
  left.insert_or_assign(id, std::move(server));
  while (left.size() > kLeftPublicationsKept) left.erase(left.begin());
}

bool apply_left_publication(Engine& engine, SessionId id, const NetEvent& event) {
  auto& left = engine.live.left_publications;
  auto it = left.find(id);
  if (it == left.end()) return false;
  if (const auto* published = std::get_if<NetEvent::Published>(&event.value)) {
    (void)record_published_file(engine, it->second, published->reply, now_seconds(engine));
    left.erase(it);
  } else if (std::holds_alternative<NetEvent::Status>(event.value)) {
    // Failed or ended before the file was kept: nothing will follow.
    const auto& state = std::get<NetEvent::Status>(event.value).state;
    if (std::holds_alternative<std::string>(state) ||
        std::holds_alternative<SessionState::Closed>(std::get<SessionState>(state).value))
      left.erase(it);
  }
  return true;
}

}  // namespace sketvane::engine
