#pragma once

// Which items other commands act on: the layers that code-connect entries
// can be linked to by name, and the live sessions that belong to a file on
// a team server. (The files a plugin's assets folder offers are chosen by
// `folder_files` in collectors.hpp.)

#include <optional>
#include <string>
#include <string_view>

#include "doc/tree/document.hpp"

namespace sketvane::engine {

// True for a component set, and for a component whose parent is absent,
// missing or not a component set. A variant inside a set (the set stands
// for it), an instance and every other kind give false.
bool is_listed_component(const doc::Document& document, const doc::Node& layer);

// The server file a live session is tied to.
struct SessionAddress {
  std::string server;
  std::string file;
  friend bool operator==(const SessionAddress&, const SessionAddress&) = default;
};

// Whether a session's server file is the given one: the file ids equal byte
// for byte, the addresses the same server by `same_server`. A session tied
// to no server file never matches.
bool is_session_of_file(const std::optional<SessionAddress>& session, std::string_view server,
                        std::string_view file_id);

}  // namespace sketvane::engine
