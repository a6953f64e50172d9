#pragma once

// Team libraries behind a reference: a local library file goes to the
// library loader; a server link is answered from the library cache when it
// can be and otherwise fetched from its server as a waiting request. A
// library once fetched stays in use when its server later fails.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/engine.hpp"
#include "engine/core/library_cache.hpp"
#include "engine/core/server_request.hpp"

namespace sketvane::engine {

using SharedLibrary = std::shared_ptr<const doc::PublishedLibrary>;

// A library answer, or an error text in its place.
using LibraryReply = std::expected<collab::LibraryAnswer, std::string>;

// `refresh` asks the server even when the cache holds the library (sending
// the cached version as the one already known).
[[nodiscard]] std::expected<SharedLibrary, CommandError> fetch_team_library(Engine& engine,
                                                                           std::string_view reference,
                                                                           bool refresh);

// Turns an answer into the cached library; a failure while a library is
// cached is logged and the cached library is kept and returned.
[[nodiscard]] LibraryResult store_library_answer(Engine& engine, std::string_view link, LibraryReply reply);

// Runs one library operation on the link's server: any answer but `Failed`,
// or the error.
[[nodiscard]] std::expected<collab::LibraryAnswer, CommandError> library_request(Engine& engine,
                                                                              std::string_view link,
                                                                              LibraryOperation operation);
[[nodiscard]] std::expected<collab::LibraryAnswer, CommandError> library_server_call(Engine& engine,
                                                                                  std::string_view link,
                                                                                  LibraryOperation operation);

// The link through which the active document is open on a team server.
std::optional<std::string> online_file_of_active(const Engine& engine);

// What a background fetch of the library behind one of the document's
// links asks for: the link, the version the library cache already holds
// under it and the document's local state for that library. None for a
// link that is not on a server.
std::optional<TeamLibraryFetch> team_library_fetch_item(const Engine& engine, const doc::Document& document,
                                                        const doc::LibraryLink& link);

// Fetches every server library of the active document in the background.
void refresh_team_libraries(Engine& engine);

// The published library of a pack a server sent.
[[nodiscard]] LibraryResult read_library_pack(const LibraryServices& services, std::span<const std::uint8_t> pack);

inline constexpr std::string_view kServerAnsweredSomethingElse = "the server answered something else";
inline constexpr std::string_view kLibraryNotOnServer =
    "that file has no library on the server yet: publish it there first (Libraries \u25b8 Publish to server)";
inline constexpr std::string_view kLibraryNotFetched = "the library hasn't been fetched from its server yet";
inline constexpr std::string_view kPackWithoutLibrary = "the server sent a file without a library";

}  // namespace sketvane::engine
