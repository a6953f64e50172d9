#pragma once

// Selections that library import, update and swap, the instance-tree
// rebuild, the re-application of text styles, vector editing and plugin
// publishing make from the document before they act. Each is a pure
// function of its inputs; the lists keep duplicates and come out in the
// order given below, and callers that need sets make them.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "doc/text/text.hpp"
#include "doc/tree/document.hpp"
#include "doc/vector/vector_network.hpp"
#include "engine/core/core_types.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {

using IdSet = std::set<std::string, std::less<>>;

// The page that the document's library record names as the home of
// library copies, when it exists, is a page without a parent and is not
// among the shown pages.
std::optional<NodeId> hidden_library_page(const doc::Document& document);
// Whether the layer's first page upwards (itself included, at most 10,000
// layers) is that hidden page; a walk that breaks off keeps the layer. The
// form that takes the page is for walks over many layers, which look the
// page up once.
bool on_library_page(const doc::Document& document, NodeId id, std::optional<NodeId> hidden_page);
bool on_library_page(const doc::Document& document, NodeId id);

// Answers "which page is this layer on?" for many layers of one document:
// the first page upwards from the layer, itself included, looking at 10,000
// layers at most; none when the walk breaks off (a missing record, no
// parent, or the limit). What each walk finds is kept for the layers it
// passed, so asking for every layer of a document looks at each about once.
class PageOfLayers {
 public:
  explicit PageOfLayers(const doc::Document& document) : document_(document) {}
  std::optional<NodeId> page_of(NodeId id);
  // Whether the layer lies on the excluded page; never without one.
  bool on_page(NodeId id, std::optional<NodeId> excluded) { return excluded && page_of(id) == excluded; }

 private:
  struct Found {
    std::optional<NodeId> page;
    std::size_t distance = 0;
  };
  const doc::Document& document_;
  std::unordered_map<NodeId, Found> found_;
  std::vector<NodeId> path_;
};

// Every layer not on the excluded page (every layer without one).
std::vector<NodeId> nodes_off_page(const doc::Document& document, std::optional<NodeId> excluded_page);

// The style ids a layer names, in the order fill, stroke, effect, grid,
// text, then a text's own text style and its runs' in run order: a style
// that only a run names is as much in use as the others (copied with the
// layer, swapped with its library, never dropped from under it).
void append_style_ids(const doc::Node& layer, std::vector<std::string>& out);

// The style ids of each layer in turn (`append_style_ids`).
// Of the roots and their descendants (depth first, roots in order):
std::vector<std::string> style_ids_of_layers(const doc::Document& document, std::span<const NodeId> roots);
// Of every layer in ascending id order:
std::vector<std::string> style_ids_of_document(const doc::Document& document);
// Of every layer not on the hidden library page, ascending id order:
std::vector<std::string> style_ids_off_library_page(const doc::Document& document);

// Variables bound on layers off the hidden library page (each layer's
// bindings in key order), then the alias targets of the document's
// variables whose id is not skipped.
std::vector<std::string> variable_ids_in_use(const doc::Document& document, const IdSet& skipped);

// The text styles by id are collected by `doc::text_styles_by_id`
// (doc/variables/text_styles.hpp), which opening a file uses too.

// Copies of the records of `library` whose local id is used.
std::vector<doc::ImportedRecord> imported_records_in_use(std::span<const doc::ImportedRecord> records,
                                                         std::string_view library, const IdSet& used_local_ids);
// Copies of the document's imported components of `library` whose root
// layer still exists.
std::vector<doc::ImportedComponent> live_imported_components(const doc::Document& document, std::string_view library);

// The entries, in id order, that are neither handled nor layers of the
// document yet. Any map of ids to records and any set of ids will do.
template <class Records, class Handled>
std::vector<std::pair<NodeId, doc::NodeRef>> layers_to_build(const Records& records, const Handled& handled,
                                                            const doc::Document& document) {
  std::vector<std::pair<NodeId, doc::NodeRef>> out;
  for (const auto& [id, record] : records)
    if (!handled.contains(id) && document.node(id) == nullptr) out.emplace_back(id, record);
  std::ranges::sort(out, {}, &std::pair<NodeId, doc::NodeRef>::first);
  return out;
}

enum class SegmentEnd : std::uint8_t { Start, End };
struct TangentChange {
  std::size_t segment = 0;
  SegmentEnd end = SegmentEnd::Start;
  geom::Point tangent;
  friend bool operator==(const TangentChange&, const TangentChange&) = default;
};
// Each segment end at a touched vertex, start before end, with its tangent
// through the transform's linear part.
std::vector<TangentChange> transformed_tangents(std::span<const doc::Segment> segments,
                                                const std::set<std::uint64_t>& touched,
                                                const geom::Transform& transform);

// The regular files of a folder in listing order, as (file name with
// malformed bytes turned into U+FFFD, full path). Unreadable entries and
// folders are skipped, and so are links: a link is taken only when it
// resolves to a regular file inside the folder, so a plugin's folder cannot
// carry out any other file the user can read.
std::vector<std::pair<std::string, std::filesystem::path>> folder_files(const std::filesystem::path& folder);

}  // namespace sketvane::engine
