/*
 * Builds the next version of a team library from the active document and stores it in that
 * document or on a server. Both commands read the choice of items first, hand it to
 * `library_changes` with the publication it follows, and report the outcome through
 * `publish_result`. The server command makes up to three requests in a fixed order: keep the file,
 * fetch the library held under its link, send the new pack. A failed request ends the command
 * before the library cache is changed.
 */
#include "engine/cmd/library/library_publish.hpp"

#include "engine/cmd/library/library_commands_p.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "engine/cmd/library/library_versions.hpp"
#include "engine/core/args.hpp"
#include "engine/core/default_document.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/library_fetch.hpp"
#include "engine/core/server_requests.hpp"
#include "engine/library/library_copies.hpp"
#include "format/container.hpp"

namespace sketvane::engine {

namespace {

constexpr std::string_view kPublish = "library.publish";
constexpr std::string_view kToServer = "library.publishToServer";

using SharedLibrary = std::shared_ptr<const doc::PublishedLibrary>;

// A text of nothing but white space counts as no argument, so a blank `server` takes the same path
// as a missing one.
std::optional<std::string> trimmed_arg(const json::Value& args, std::string_view name) {
  std::optional<std::string> text = arg_str(args, name);
  if (!text) return std::nullopt;
  const std::string_view trimmed = base::utf8::trim_white_space(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// Unlike `trimmed_arg`, keeps a blank text as an empty description: none leaves the last
// publication's description in place, while an empty one replaces it.
std::optional<std::string> read_description(const json::Value& args) {
  std::optional<std::string> text = arg_str(args, "description");
  if (!text) return std::nullopt;
  std::string trimmed(base::utf8::trim_white_space(*text));
  // The limit counts characters, so it is turned into a byte offset first and the cut splits no
  // character: 2500 two-byte characters become 2000, which is 4000 bytes.
  if (auto cut = base::utf8::char_to_byte(trimmed, kMaxLibraryDescription)) trimmed.resize(*cut);
  return trimmed;
}

// Removes each match, repeats included, and leaves the rest in the order chosen. An excluded id
// that wasn't chosen has no effect: `Red` twice less `Button` is still `Red` twice.
void drop_excluded(PublishSelection& items, const PublishSelection& excluded) {
  std::erase_if(items.components, [&](NodeId id) {
    return std::ranges::find(excluded.components, id) != excluded.components.end();
  });
  std::erase_if(items.styles, [&](const std::string& id) {
    return std::ranges::find(excluded.styles, id) != excluded.styles.end();
  });
  std::erase_if(items.collections, [&](const std::string& id) {
    return std::ranges::find(excluded.collections, id) != excluded.collections.end();
  });
}

// The file as kept on a server: its id there and its two links.
struct KeptFile {
  std::string file;
  std::string edit;
  std::string view;
};

// Sends the active document under its own name and sorts a failure three ways: errors that aren't
// `Failed` pass through untouched, a missing key becomes an invalid argument, and other messages
// are quoted.
std::expected<KeptFile, CommandError> keep_file_on_server(Engine& engine, const OpenDoc& tab,
                                                          std::string server,
                                                          std::optional<std::string> key) {
  ServerRequest request{ServerRequest::Publish{.server = std::move(server),
                                               .name = tab.document->name,
                                               .note = {},
                                               .key = std::move(key),
                                               .document = tab.document.shared()}};
  auto answer = start_server_request(engine, std::move(request));
  if (!answer) {
    // A server address without its key is a wrong argument, not a failure
    // of the server; the server's own words are shown escaped and cut.
    const auto* failed = std::get_if<CommandError::Failed>(&answer.error().value);
    if (!failed) return std::unexpected(std::move(answer.error()));
    if (failed->message == kNeedsServerKey)
      return std::unexpected(CommandError::invalid_params_with(kToServer, std::string(kNeedsServerKey)));
    return std::unexpected(CommandError::failed(base::quote_input(failed->message)));
  }
  if (const auto* kept = std::get_if<ServerAnswer::Published>(&answer->value))
    return KeptFile{kept->reply.file, kept->reply.edit_link, kept->reply.view_link};
  return std::unexpected(CommandError::failed(std::string(kServerAnsweredSomethingElse)));
}

// The publication the server keeps under the link; none when it keeps none
// yet.
std::expected<SharedLibrary, CommandError> fetch_server_library(Engine& engine, std::string_view link) {
  auto answer = library_server_call(engine, link,
                                    LibraryFetch{.known_version = std::nullopt, .local_state = std::nullopt});
  if (!answer) return std::unexpected(std::move(answer.error()));
  // Success with a null pointer: the caller must check the pointer as well as the result before
  // reading through it.
  if (std::holds_alternative<collab::LibraryAnswer::Empty>(answer->value)) return SharedLibrary();
  const auto* library = std::get_if<collab::LibraryAnswer::Library>(&answer->value);
  if (!library) return std::unexpected(CommandError::failed(unexpected_answer_message(*answer)));
  LibraryResult read = read_library_pack(engine.services().library, library->archive);
  if (!read) return std::unexpected(CommandError::failed(std::move(read.error())));
  return std::move(*read);
}

// The request whose recorded answer a run repeated in the background gets
// for `request`: the one sent first. None in a plain run.
std::optional<ServerRequest> recorded_request(const Engine& engine, const ServerRequest& request) {
  if (!engine.request_context) return std::nullopt;
  const RequestContext& run = *engine.request_context;
  // The two lists are read in step, so the loop stops at the shorter one. Entries already used are
  // skipped. The stored request is returned, not `request`: the two can match although their packs
  // were built at different times.
  for (std::size_t i = 0; i < run.answers.size() && i < run.used.size(); ++i)
    if (!run.used[i] && same_request(run.answers[i].first, request)) return run.answers[i].first;
  return std::nullopt;
}

// Sends the pack; the publication the server stored: the one sent first
// when the command ran again in the background, else this one.
std::expected<SharedLibrary, CommandError> send_library(Engine& engine, const std::string& link,
                                                        SharedLibrary publication) {
  auto pack = pack_library(*publication);
  if (!pack) return std::unexpected(std::move(pack.error()));
  ServerRequest request{ServerRequest::Library{.link = link, .operation = LibraryPublish{std::move(*pack)}}};
  // Has to come before the next line, which moves `request` away.
  const std::optional<ServerRequest> sent = recorded_request(engine, request);
  auto answer = start_server_request(engine, std::move(request));
  if (!answer) return std::unexpected(std::move(answer.error()));
  const auto* library = std::get_if<ServerAnswer::Library>(&answer->value);
  if (!library) return std::unexpected(CommandError::failed(std::string(kServerAnsweredSomethingElse)));
  if (const auto* failed = std::get_if<collab::LibraryAnswer::Failed>(&library->answer.value))
    return std::unexpected(CommandError::failed(base::quote_input(failed->reason)));
  if (!std::holds_alternative<collab::LibraryAnswer::Published>(library->answer.value))
    return std::unexpected(CommandError::failed(unexpected_answer_message(library->answer)));
  if (!sent) return publication;
  // A repeated run builds its publication anew with the time of that run, so it can differ from
  // the one sent. Reading back the pack of the first request gives what the server got.
  LibraryResult read =
      read_library_pack(engine.services().library,
                        std::get<LibraryPublish>(std::get<ServerRequest::Library>(sent->value).operation).pack);
  if (!read) return std::unexpected(CommandError::failed(std::move(read.error())));
  return std::move(*read);
}

}  // namespace

// Resolves `include` before `exclude` against the same candidates, so a wrong entry in either one
// fails the command, with `include` reported first. The document is only read.
std::expected<PublishChoice, CommandError> read_publish_selection(std::string_view command,
                                                                  const doc::Document& document,
                                                                  const json::Value& args,
                                                                  const doc::PublishedLibrary* last) {
  const PublishCandidates candidates = library_contents(document);
  PublishChoice choice;
  // An explicit null counts as absent and gives the default selection, but an empty array is a
  // choice of nothing.
  if (arg_value(args, "include")) {
    auto chosen = read_publish_selection(command, args, "include", candidates, document);
    if (!chosen) return std::unexpected(std::move(chosen.error()));
    choice.items = std::move(*chosen);
  } else {
    choice.items = default_publish_selection(document, last);
  }
  // Checked against the whole document, not against what was chosen, so excluding an item outside
  // `choice.items` is no error.
  auto excluded = read_publish_selection(command, args, "exclude", candidates, document);
  if (!excluded) return std::unexpected(std::move(excluded.error()));
  drop_excluded(choice.items, *excluded);
  choice.description = read_description(args);
  return choice;
}

json::Object publish_result(const PublishChoice& selection, const doc::PublishedLibrary& publication) {
  // A manifest can also carry variables that aren't offered; those are left out of the count.
  std::uint64_t variables = 0;
  for (const doc::LibraryVariable& v : publication.manifest.variables) variables += v.published ? 1 : 0;
  return json::Object{{"id", publication.manifest.id},
                      {"version", publication.manifest.version},
                      {"components", static_cast<std::uint64_t>(selection.items.components.size())},
                      {"styles", static_cast<std::uint64_t>(selection.items.styles.size())},
                      {"collections", static_cast<std::uint64_t>(selection.items.collections.size())},
                      {"variables", variables}};
}

std::expected<std::vector<std::uint8_t>, CommandError> pack_library(
    const doc::PublishedLibrary& publication) {
  // Starts from a default document, so the file's own pages don't go out with the pack; only the
  // name and the publication are filled in.
  doc::Document pack = default_document(publication.manifest.name);
  pack.published_library = std::make_shared<const doc::PublishedLibrary>(publication);
  auto bytes = format::write_document_file(pack, std::nullopt, {}, {});
  if (!bytes)
    return std::unexpected(CommandError::failed("couldn't pack the library: " + bytes.error().text()));
  return std::move(*bytes);
}

// Stores the next version in the active document. Write access is asked for last, so a wrong
// selection or a library without changes leaves the document as it was.
CommandResult publish_library(Engine& engine, const json::Value& args) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& document = *tab->document;
  const doc::PublishedLibrary* previous = document.published_library.get();
  auto selection = read_publish_selection(kPublish, document, args, previous);
  if (!selection) return std::unexpected(std::move(selection.error()));
  auto next = library_changes(document, previous, selection->items, selection->description, tab->id,
                              unix_seconds(engine.services()));
  if (!next) return std::unexpected(std::move(next.error()));
  // Built while `next` still holds the publication, which is moved into the document below.
  json::Object result = publish_result(*selection, *next);
  auto writable = active_doc_mut(engine);
  if (!writable) return std::unexpected(std::move(writable.error()));
  (*writable)->published_library = std::make_shared<const doc::PublishedLibrary>(std::move(*next));
  return json::Value(std::move(result));
}

// Settles the link, fetches what the server holds under it, builds the next version on that and
// sends it. The file's own publication stays as it is.
CommandResult publish_library_to_server(Engine& engine, const json::Value& args) {
  std::optional<std::string> key = trimmed_arg(args, "key");
  std::optional<std::string> server = trimmed_arg(args, "server");
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());

  // Where the server keeps this file, keeping it there first when asked.
  std::string link;
  bool keep = false;
  if (!server) {
    std::optional<std::string> online = online_file_of_active(engine);
    if (!online) return std::unexpected(CommandError::invalid_params(kToServer, kNoServerToPublishTo));
    link = std::move(*online);
    key.reset();
  } else if (key) {
    keep = true;
  } else if (server->find("key=") != std::string::npos && server->find("token=") == std::string::npos) {
    // The address carries a key but no token, so the file is kept there first. With both parts
    // present it is used as a link below.
    keep = true;
  } else {
    link = *server;
  }
  // Comes after the arguments, so a missing `server` is reported as such even without a network,
  // and before the first request.
  if (!engine.services().net) return std::unexpected(CommandError::failed(std::string(kNoTeamLibraries)));

  std::optional<KeptFile> kept;
  if (keep) {
    auto file = keep_file_on_server(engine, *tab, *server, key);
    if (!file) return std::unexpected(std::move(file.error()));
    // Copied before `file` is moved. The requests that follow use this edit link, not the address
    // given.
    link = file->edit;
    kept = std::move(*file);
  }

  auto on_server = fetch_server_library(engine, link);
  if (!on_server) return std::unexpected(std::move(on_server.error()));
  const doc::Document& document = *tab->document;
  // The server's library is the base when there is one: a server at version 3 gets version 4. The
  // file's own publication counts only when the server has none.
  const doc::PublishedLibrary* previous = *on_server ? on_server->get() : document.published_library.get();

  auto selection = read_publish_selection(kToServer, document, args, previous);
  if (!selection) return std::unexpected(std::move(selection.error()));
  SharedLibrary publication;
  // `next` stays in scope through the `else` branches, which is how the last one can return its
  // error.
  if (auto next = library_changes(document, previous, selection->items, selection->description, tab->id,
                              unix_seconds(engine.services()))) {
    publication = std::make_shared<const doc::PublishedLibrary>(std::move(*next));
  } else if (document.published_library && !*on_server && !selection->offers_nothing()) {
    // The file's own publication, unchanged, reaches a server that has
    // none yet under its own id, version and time.
    publication = document.published_library;
  } else {
    // A server that already holds a library, or a choice that offers nothing, gets no fallback:
    // the refusal of `library_changes` stands.
    return std::unexpected(std::move(next.error()));
  }

  auto stored = send_library(engine, link, std::move(publication));
  if (!stored) return std::unexpected(std::move(stored.error()));
  // Reports what `send_library` returned, since `publication` was moved and may not be the one the
  // server got.
  json::Object result = publish_result(*selection, **stored);
  // Done only once the server has accepted the pack, so a failed command leaves no entry under the
  // link.
  cache_library(engine.library_cache, link, *stored);
  if (kept) {
    result.insert("file", kept->file);
    result.insert("edit", kept->edit);
    result.insert("view", kept->view);
  }
  return json::Value(std::move(result));
}

}  // namespace sketvane::engine
