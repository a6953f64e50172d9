#pragma once

// The engine's own layer clipboard: one per engine, empty at start, filled
// by copy and cut and read by the pastes. It never touches the operating
// system's clipboard.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"
#include "engine/core/core_types.hpp"
#include "geom/bounds.hpp"

namespace sketvane::engine {

// One copied top-level layer: its id where it was copied from and copies of
// its subtree's records, the layer first, in document order. The first
// record's transform is its page transform, so the entry no longer depends
// on its old parent.
struct ClipEntry {
  NodeId id = 0;
  std::vector<doc::Node> records = {};
};

struct Clipboard {
  // The union of the copied layers' page bounds; none when none has bounds.
  std::optional<geom::Bounds> bounds;
  // One entry per copied top-level layer, back to front.
  std::vector<ClipEntry> entries;
  std::optional<std::string> source_path;
  // The property snapshot of the property copy or of the default
  // properties, whichever was taken last; copies and cuts leave it.
  std::optional<base::json::Value> copied_properties;
  // Every stored image that an image paint of a copied record uses.
  std::map<std::string, doc::ImageValue, std::less<>> images;
  TabId source_tab = 0;
  // The copied tab's document as it was when copied.
  std::optional<DocHandle> source_document;
};

}  // namespace sketvane::engine
