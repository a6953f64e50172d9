#pragma once

// What every team-library command stands on: finding the enabled library
// that a command argument names, fetching its published contents, the form
// of a link that messages and logs may show, and forwarding arguments from
// one command to the ordinary command it calls.

#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "doc/tree/document_library.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/library_cache.hpp"      // is_server_link
#include "engine/support/list_resolvers.hpp"  // find_enabled_library

namespace sketvane::engine {

// An enabled library and its published contents, as fetched.
struct ResolvedLibrary {
  // A copy of the document's entry.
  doc::LibraryLink link;
  std::shared_ptr<const doc::PublishedLibrary> library;
};

// Reads the required text argument "library", finds it among the active
// document's enabled libraries and fetches it (from the cache when it holds
// it). Fails with the argument error, NoOpenDocument, "no enabled library
// `…`", the fetch's own error (WaitingForServer included), or Failed when
// the path now serves another library. Changes no document.
[[nodiscard]] std::expected<ResolvedLibrary, CommandError> resolve_library(Engine& engine, std::string_view command,
                                                                          const json::Value& args);

// Copies each key that `source` holds with a value other than null into
// `target` (replacing what it held there), in the order of `keys`.
json::Object copy_args(const json::Value& source, std::span<const std::string_view> keys, json::Object target);

// A server link with its "token=" value replaced by "…"; a path unchanged.
std::string link_token(std::string_view text);

// A library's name as messages show it, in double quotes. The name comes
// from the file that published the library, so control characters are
// escaped and a long name is cut, as for any input a message echoes.
std::string quoted_library_name(std::string_view name);

}  // namespace sketvane::engine
