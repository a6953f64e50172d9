#pragma once

// The records inside the live status of a shared document and inside the
// list of online files, as callers see them: what a peer shows of itself,
// the text it edits, the pages of the document, the file published to a
// server, and what became of an online file. Written only; objects keep
// their keys in byte order, floats that are not finite are null, and an
// absent value is null (never left out).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/prefs_defaults.hpp"

namespace sketvane::engine {

// The text a peer is editing: the layer, the caret and the selected range
// (character indices).
struct EditingText {
  NodeId node = 0;
  std::uint64_t caret = 0;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> selection;
  friend bool operator==(const EditingText&, const EditingText&) = default;
};

// What a peer shows of itself. The cursor is (page, [x, y]); the viewport
// (page, [x, y, w, h]).
struct Presence {
  std::optional<std::pair<NodeId, std::array<double, 2>>> cursor;
  std::optional<std::vector<NodeId>> selection;
  std::optional<std::pair<NodeId, std::array<double, 4>>> viewport;
  std::optional<EditingText> editing_text;
  friend bool operator==(const Presence&, const Presence&) = default;
};

struct PageEntry {
  NodeId id = 0;
  std::string name;
  friend bool operator==(const PageEntry&, const PageEntry&) = default;
};

// A document the user has published to a server. The owner token is kept
// only for a file published without the server's key; `expires` is in
// seconds since 1970.
struct PublishedFile {
  std::string server;
  std::string file;
  std::string name;
  std::string edit;
  std::string view;
  std::optional<std::string> owner;
  std::optional<std::uint64_t> expires;
  friend bool operator==(const PublishedFile&, const PublishedFile&) = default;
};

// {"cursor": [page, x, y] | null, "selection": [ids] | null,
//  "viewport": [page, x, y, w, h] | null,
//  "editing_text": {"node", "caret", "selection": [start, end] | null} | null}.
base::json::Value presence_to_value(const Presence& presence);
// {"id", "name"}.
base::json::Value page_entry_to_value(const PageEntry& page);
// {"server", "file", "name", "edit", "view", "owner", "expires"}, all written.
base::json::Value published_file_to_value(const PublishedFile& file);
// What became of an online file on its server: "unknown", "online" or "gone".
base::json::Value online_status_to_value(OnlineState state);

}  // namespace sketvane::engine
