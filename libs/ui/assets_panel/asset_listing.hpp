#pragma once

// What the Assets view lists: the active document's components and styles
// and those of the libraries it uses, kept for a search text, ordered and
// grouped into folders. The listing is built inside the frame and kept,
// shared and unchanged, until its key changes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "doc/variables/style.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::ui {

// One component tile.
struct AssetItem {
  std::string name;
  // The leaf of the folder path, else the name.
  std::string label;
  doc::NodeId id = 0;
  bool is_set = false;
  // The name begins with "." or "_".
  bool hidden = false;
  // The name a search looks in, lower-cased once when the listing is made.
  std::string search_name;
  friend bool operator==(const AssetItem&, const AssetItem&) = default;
};

struct AssetGroup {
  std::string collapse_key;
  std::string folder_label;
  std::vector<AssetItem> items;
  friend bool operator==(const AssetGroup&, const AssetGroup&) = default;
};

// One style row: the kind's preview data with the style's id and name.
struct StyleEntry {
  doc::StyleKind preview;
  std::string id;
  std::string name;
  // As for a tile; a library's style is searched by its published name.
  std::string search_name;
  friend bool operator==(const StyleEntry&, const StyleEntry&) = default;
};

struct LibrarySection {
  std::string library_id;
  std::string name;
  std::optional<std::string> error;
  std::vector<AssetGroup> groups;
  std::vector<StyleEntry> styles;
  // None with no error: the library has not been read yet.
  std::shared_ptr<const doc::Document> document;
};

struct AssetListing {
  std::string filter;
  std::uint64_t change_counter = 0;
  std::uint64_t libraries_key = 0;
  std::uint64_t update_count = 0;
  std::vector<AssetGroup> local_groups;
  std::vector<StyleEntry> local_styles;
  std::vector<LibrarySection> sections;
  // The document it was built from, for telling whether an edit touched
  // anything it lists.
  std::shared_ptr<const doc::Document> document;
};

// What the listing's widgets ask for during a frame; the panel carries it
// out after drawing them.
struct AssetAction {
  struct Place {
    std::optional<std::string> library;
    doc::NodeId component = 0;
  };
  struct StartDrag {
    std::optional<std::string> library;
    doc::NodeId component = 0;
    bool is_set = false;
  };
  struct ApplyStyle {
    std::string style;
    std::optional<std::string> library;
  };
  struct ToggleCollapsed {
    std::string key;
  };
  struct SetHiddenWhenPublishing {
    doc::NodeId component = 0;
    bool on = false;
  };
  std::variant<Place, StartDrag, ApplyStyle, ToggleCollapsed, SetHiddenWhenPublishing> value;
};

// Trimmed of white space and lower-cased.
std::string normalise_asset_filter(std::string_view typed);

// The folder label (the folder parts joined with " / ") and the entry.
std::pair<std::string, AssetItem> asset_component_entry(const doc::Document& document, doc::NodeId id,
                                                        std::string_view name, bool is_set);
StyleEntry asset_style_entry(const doc::Style& style);
// Sorted by lower-cased folder label, lower-cased label, then id; runs of
// one folder label make a group keyed "{library}/{folder}".
std::vector<AssetGroup> group_by_folder(std::vector<std::pair<std::string, AssetItem>> entries,
                                        std::string_view library);

// The main components and component sets of the document in page order,
// variants inside a set left out.
std::vector<doc::NodeId> collect_components(const doc::Document& document);

// Changes whenever a library link of the document or its cache entry does.
std::uint64_t asset_libraries_key(const doc::Document& document, const engine::LibraryCache& cache);

// The listing of the active tab for a normalised filter.
AssetListing build_asset_listing(const engine::Engine& engine, std::string_view filter);

// What `build_asset_listing` gives for a normalised filter, narrowed from
// the unfiltered listing without a look at any document: a search typed
// into a large file costs the names listed, not the layers.
AssetListing filter_asset_listing(const AssetListing& all, std::string_view filter);

// Whether `after` lists the same assets as `before`: its styles, libraries
// and pages are the same and no layer that differs is (or was) a component,
// a component set, or a renamed container a component's folder may name.
// Shared records are skipped without a look.
bool asset_records_unchanged(const doc::Document& before, const doc::Document& after);

}  // namespace sketvane::ui
