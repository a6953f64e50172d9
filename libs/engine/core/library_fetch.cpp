/*
 * Gets the published library behind a reference and keeps the last good copy usable. A fetch looks
 * in the engine's library cache first; when it must ask, it sends the cached version and the
 * document's local state, turns whatever comes back into one reply and hands that to the store
 * step, which decides whether the cache entry is replaced. Single server operations skip the store
 * step, and a background refresh just builds jobs for the network services.
 */
#include "engine/core/library_fetch.hpp"

#include <utility>
#include <variant>

#include <fmt/format.h>

#include "base/log.hpp"
#include "base/quote_input.hpp"
#include "engine/core/server_requests.hpp"
#include "engine/core/services.hpp"

namespace sketvane::engine {

namespace {

// The document's local state for the library with that id.
LibraryLocalState library_local_state(const Engine& engine, const doc::Document& document, const std::string& id) {
  const auto& compute = engine.services().library.local_state;
  if (!compute) return LibraryLocalState{.name = document.name, .components = {}};
  LibraryLocalState state = compute(document, id);
  // The list is cut at its end, so the components the hook puts first are the ones that survive
  // the limit.
  if (state.components.size() > kLocalStateMaxComponents) state.components.resize(kLocalStateMaxComponents);
  return state;
}

// The active document's local state for the library that it links under
// `link` (an empty id when it links none there).
std::optional<LibraryLocalState> local_state_for(const Engine& engine, std::string_view link) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::nullopt;
  const doc::Document& document = *tab->document;
  // The first enabled entry with this path wins. If two entries share the link, the later one's id
  // is not used here.
  std::string id;
  for (const doc::LibraryLink& l : document.libraries->enabled) {
    if (l.path != link) continue;
    id = l.id;
    break;
  }
  return library_local_state(engine, document, id);
}

std::optional<std::uint64_t> cached_version(const Engine& engine, std::string_view link) {
  auto it = engine.library_cache.find(std::string(link));
  // A version needs an entry, a result that is not an error, and a non-null library. A remembered
  // error therefore gives none, and the server is asked as if nothing were known.
  if (it == engine.library_cache.end() || !it->second.result || !*it->second.result) return std::nullopt;
  return (*it->second.result)->manifest.version;
}

// Maps each kind of answer to a library or an error text. `cached` may be null and matters only
// for Unchanged, which brings no archive and so can be met only from what is already held.
LibraryResult result_of(const Engine& engine, LibraryReply reply, const SharedLibrary* cached) {
  if (!reply) return std::unexpected(std::move(reply.error()));
  return std::visit(
      [&](auto& a) -> LibraryResult {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, collab::LibraryAnswer::Library>) {
          return read_library_pack(engine.services().library, a.archive);
        } else if constexpr (std::is_same_v<A, collab::LibraryAnswer::Unchanged>) {
          if (cached) return *cached;
          return std::unexpected(std::string(kLibraryNotFetched));
        } else if constexpr (std::is_same_v<A, collab::LibraryAnswer::Empty>) {
          return std::unexpected(std::string(kLibraryNotOnServer));
        } else if constexpr (std::is_same_v<A, collab::LibraryAnswer::Failed>) {
          // A server's words reach the user: escaped and cut.
          return std::unexpected(base::quote_input(a.reason));
        } else {
          return std::unexpected(unexpected_answer_message(*reply));
        }
      },
      reply->value);
}

}  // namespace

LibraryResult read_library_pack(const LibraryServices& services, std::span<const std::uint8_t> pack) {
  if (!services.read_pack)
    return std::unexpected(std::string("the server sent a library that can't be read (library packs can't be "
                                       "read in this program)"));
  // The reader has three outcomes: an error, success with no library inside, and a library. The
  // double dereference at the end is valid only after both checks.
  LibraryServices::Read read = services.read_pack(pack);
  if (!read)
    return std::unexpected(
        fmt::format("the server sent a library that can't be read ({})", base::quote_input(read.error())));
  if (!*read) return std::unexpected(std::string(kPackWithoutLibrary));
  return std::make_shared<const doc::PublishedLibrary>(std::move(**read));
}

// A good result replaces the entry. An error is stored only when no library is held, so that the
// loader can report it for the link. With version 4 cached and a Failed answer, the entry stays as
// it is and the caller gets version 4, not the error.
LibraryResult store_library_answer(Engine& engine, std::string_view link, LibraryReply reply) {
  SharedLibrary cached;
  if (auto it = engine.library_cache.find(std::string(link));
      it != engine.library_cache.end() && it->second.result)
    cached = *it->second.result;

  LibraryResult result = result_of(engine, std::move(reply), cached ? &cached : nullptr);
  if (result || !cached) {
    cache_library(engine.library_cache, link, result);
    return result;
  }
  base::logger("sketvane_engine::library_server")
      ->info("team library {}: {}; the last version fetched stays in use", hide_link_token(link), result.error());
  return cached;
}

std::expected<SharedLibrary, CommandError> fetch_team_library(Engine& engine, std::string_view reference,
                                                             bool refresh) {
  if (!is_server_link(reference)) {
    LibraryResult loaded = load_library(engine.library_cache, engine.services().library, reference,
                                        kLibrarySizeLimit);
    if (!loaded) return std::unexpected(CommandError::failed(std::move(loaded.error())));
    return std::move(*loaded);
  }

  std::optional<std::uint64_t> known;
  if (auto it = engine.library_cache.find(std::string(reference));
      it != engine.library_cache.end() && it->second.result && *it->second.result) {
    if (!refresh) return *it->second.result;
    // With a version set, the server can reply Unchanged instead of sending the archive again.
    known = (*it->second.result)->manifest.version;
  }

  ServerRequest request{ServerRequest::Library{
      .link = std::string(reference),
      .operation = LibraryFetch{.known_version = known, .local_state = local_state_for(engine, reference)}}};
  auto answer = start_server_request(engine, std::move(request));

  // Starts as the error for an answer of the wrong kind; the branches below overwrite it in the
  // cases they recognise.
  LibraryReply reply = std::unexpected(std::string(kServerAnsweredSomethingElse));
  if (!answer) {
    // Waiting is not a failure. It returns before the store step, which would otherwise leave an
    // error in the cache for a fetch still under way.
    if (std::holds_alternative<CommandError::WaitingForServer>(answer.error().value))
      return std::unexpected(answer.error());
    reply = std::unexpected(answer.error().to_string());
  } else if (auto* library = std::get_if<ServerAnswer::Library>(&answer->value)) {
    reply = std::move(library->answer);
  }

  LibraryResult stored = store_library_answer(engine, reference, std::move(reply));
  if (!stored) return std::unexpected(CommandError::failed(std::move(stored.error())));
  return std::move(*stored);
}

// Leaves the library cache untouched. Request errors, waiting included, pass through as they are,
// while a Failed answer becomes a command error with its reason quoted.
std::expected<collab::LibraryAnswer, CommandError> library_request(Engine& engine, std::string_view link,
                                                                 LibraryOperation operation) {
  ServerRequest request{ServerRequest::Library{.link = std::string(link), .operation = std::move(operation)}};
  auto answer = start_server_request(engine, std::move(request));
  if (!answer) return std::unexpected(std::move(answer.error()));
  auto* library = std::get_if<ServerAnswer::Library>(&answer->value);
  if (!library) return std::unexpected(CommandError::failed(std::string(kServerAnsweredSomethingElse)));
  if (auto* failed = std::get_if<collab::LibraryAnswer::Failed>(&library->answer.value))
    return std::unexpected(CommandError::failed(base::quote_input(failed->reason)));
  return std::move(library->answer);
}

std::expected<collab::LibraryAnswer, CommandError> library_server_call(Engine& engine, std::string_view link,
                                                                     LibraryOperation operation) {
  return library_request(engine, link, std::move(operation));
}

std::optional<std::string> online_file_of_active(const Engine& engine) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::nullopt;
  const LiveSession& session = live_session_or_local(engine.live, tab->id);
  // A tab without a session gets the local record, which is hosting and so gives no link. A
  // session that belongs to the tab but does not edit it gives none either.
  if (session.kind == LiveKind::Hosting || session.edit_tab != tab->id || !session.link || session.view_only)
    return std::nullopt;
  return session.link;
}

std::optional<TeamLibraryFetch> team_library_fetch_item(const Engine& engine, const doc::Document& document,
                                                        const doc::LibraryLink& link) {
  if (!is_server_link(link.path)) return std::nullopt;
  return TeamLibraryFetch{.link = link.path,
                          .known_version = cached_version(engine, link.path),
                          .local_state = library_local_state(engine, document, link.id)};
}

void refresh_team_libraries(Engine& engine) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return;
  std::vector<TeamLibraryFetch> jobs;
  // Entries are not merged: two that name the same link give two jobs, each with the local state
  // for its own id.
  for (const doc::LibraryLink& l : tab->document->libraries->enabled) {
    if (auto item = team_library_fetch_item(engine, *tab->document, l)) jobs.push_back(std::move(*item));
  }
  NetServices* net = engine.services().net.get();
  if (jobs.empty() || !net) return;
  net->fetch_team_libraries(std::move(jobs));
}

}  // namespace sketvane::engine
