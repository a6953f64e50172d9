/*
 * Gathers ids, records and files by reading the document or a folder and returning fresh lists.
 * The selections that leave out library copies first settle which page is hidden, then filter all
 * layers through one `PageOfLayers`, whose memory keeps the many upward walks short. The style
 * collectors share `append_style_ids`, so they agree on what counts as a use.
 */
#include "engine/support/collectors.hpp"

#include <algorithm>
#include <system_error>

#include "base/utf8.hpp"
#include "doc/tree/tree.hpp"
#include "doc/tree/walk_limits.hpp"
#include "doc/variables/style.hpp"

namespace sketvane::engine {
namespace {

// Bounds the upward walk, so parent links that form a loop end in "not on the page" instead of
// running on.
constexpr std::size_t kPageWalkLimit = 10'000;

// Calls f(node) for every layer off the hidden library page, ascending ids.
template <class F>
void for_each_off_library_page(const doc::Document& document, F&& f) {
  // The ids are collected in full before the first call of `f`.
  for (NodeId id : nodes_off_page(document, hidden_library_page(document)))
    if (const doc::Node* n = document.node(id)) f(*n);
}

std::string file_name_text(const std::filesystem::path& name) {
  const std::string bytes = name.string();
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const base::utf8::Decoded d = base::utf8::decode(bytes, i);
    if (d.valid) {
      out.append(bytes, i, d.length);
    } else {
      base::utf8::append(out, U'\uFFFD');
    }
    // Moves on by at least one byte, so the loop ends even if a malformed sequence is reported
    // with length 0.
    i += std::max<std::size_t>(d.length, 1);
  }
  return out;
}

// Whether `inner` lies below `folder` (both canonical).
bool is_below(const std::filesystem::path& folder, const std::filesystem::path& inner) {
  // Compares whole path components, not characters: /a/bc is not below /a/b, though its text
  // starts the same way.
  auto f = folder.begin();
  auto i = inner.begin();
  for (; f != folder.end(); ++f, ++i)
    if (i == inner.end() || *f != *i) return false;
  // Equal paths leave no component over, so the folder does not count as below itself.
  return i != inner.end();
}

}  // namespace

std::optional<NodeId> hidden_library_page(const doc::Document& document) {
  const std::optional<NodeId> store = document.libraries->store;
  if (!store) return std::nullopt;
  const doc::Node* n = document.node(*store);
  if (n == nullptr || !n->is(doc::NodeType::Page) || n->parent) return std::nullopt;
  if (std::find(document.pages.begin(), document.pages.end(), *store) != document.pages.end()) return std::nullopt;
  return store;
}

bool on_library_page(const doc::Document& document, NodeId id, std::optional<NodeId> hidden_page) {
  if (!hidden_page) return false;
  NodeId at = id;
  for (std::size_t step = 0; step < kPageWalkLimit; ++step) {
    const doc::Node* n = document.node(at);
    if (n == nullptr) return false;
    // The first page met decides, whether or not it is the hidden one; the walk does not look
    // above it.
    if (n->is(doc::NodeType::Page)) return at == *hidden_page;
    if (!n->parent) return false;
    at = *n->parent;
  }
  return false;
}

bool on_library_page(const doc::Document& document, NodeId id) {
  return on_library_page(document, id, hidden_library_page(document));
}

// Walks up until it meets a page, a break or a layer already answered, then stores the result for
// the layers passed. Entries are never dropped, so the object must not be used across edits that
// change parents, pages or the set of layers.
std::optional<NodeId> PageOfLayers::page_of(NodeId id) {
  if (const auto it = found_.find(id); it != found_.end()) return it->second.page;
  path_.clear();
  // Every layer on the path learns what the walk found at index `at_index`,
  // at its own distance; a page beyond the limit from a layer is none for it.
  auto settle = [&](std::size_t at_index, Found end) {
    for (std::size_t j = 0; j < path_.size(); ++j) {
      // With path {7, 5, 1} and page 1 at index 2, the distances are 2, 1 and 0. If layer 9 below
      // 7 is asked next, its path is {9}, the walk stops at index 1 on the stored entry of 7, and
      // 9 gets 1 - 0 + 2 = 3.
      const std::size_t distance = at_index - j + end.distance;
      // A walk looks at `kMaxAncestors` layers including its start, so the farthest page it can
      // reach is at distance `kMaxAncestors - 1`. The test keeps answers pieced together from
      // stored entries equal to those of a full walk.
      const bool within = end.page && distance < doc::kMaxAncestors;
      found_[path_[j]] = Found{within ? end.page : std::nullopt, distance};
    }
  };
  NodeId at = id;
  while (true) {
    // Tested before the stored entries are consulted, so the walk cannot look at one layer more
    // than allowed. This is also what ends a loop of parents.
    if (path_.size() == doc::kMaxAncestors) {
      // Only the first layer is known to find nothing: the others may reach
      // a page within their own limit.
      found_[id] = Found{};
      return std::nullopt;
    }
    if (const auto it = found_.find(at); it != found_.end()) {
      settle(path_.size(), it->second);
      break;
    }
    const doc::Node* n = document_.node(at);
    if (!n) {
      // The missing layer was not put on the path; only the layers below it are stored as having
      // no page.
      settle(path_.size(), Found{});
      break;
    }
    path_.push_back(at);
    if (n->is(doc::NodeType::Page)) {
      settle(path_.size() - 1, Found{at, 0});
      break;
    }
    if (!n->parent) {
      settle(path_.size() - 1, Found{});
      break;
    }
    at = *n->parent;
  }
  // When `id` itself has no record the path is empty and nothing was stored, so this lookup
  // inserts an empty entry and returns none.
  return found_[id].page;
}

std::vector<NodeId> nodes_off_page(const doc::Document& document, std::optional<NodeId> excluded_page) {
  std::vector<NodeId> out;
  out.reserve(document.nodes().size());
  PageOfLayers pages(document);
  for (const auto& [id, n] : document.nodes()) {
    // Without an excluded page `on_page` returns before walking, so every id is kept at little
    // cost.
    if (!pages.on_page(id, excluded_page)) out.push_back(id);
  }
  return out;
}

void append_style_ids(const doc::Node& layer, std::vector<std::string>& out) {
  const doc::StyleRefs& s = layer.rare().styles;
  for (const std::optional<std::string>* ref : {&s.fill, &s.stroke, &s.effect, &s.grid, &s.text})
    if (*ref) out.push_back(**ref);
  const auto* text = layer.as<doc::NodeKind::Text>();
  if (!text) return;
  if (text->style.style_id) out.push_back(*text->style.style_id);
  for (const doc::StyleRun& run : text->runs)
    if (run.style.style_id) out.push_back(*run.style.style_id);
}

// A root that lies below another root is visited once for each, and its ids are repeated. Ids
// without a layer add nothing.
std::vector<std::string> style_ids_of_layers(const doc::Document& document, std::span<const NodeId> roots) {
  std::vector<std::string> out;
  for (NodeId root : roots)
    for (NodeId id : doc::subtree_ids(document, root))
      if (const doc::Node* n = document.node(id)) append_style_ids(*n, out);
  return out;
}

std::vector<std::string> style_ids_of_document(const doc::Document& document) {
  std::vector<std::string> out;
  document.nodes().for_each([&](const NodeId&, const doc::NodeRef& n) { append_style_ids(*n, out); });
  return out;
}

std::vector<std::string> style_ids_off_library_page(const doc::Document& document) {
  std::vector<std::string> out;
  for_each_off_library_page(document, [&](const doc::Node& n) { append_style_ids(n, out); });
  return out;
}

std::vector<std::string> variable_ids_in_use(const doc::Document& document, const IdSet& skipped) {
  std::vector<std::string> out;
  for_each_off_library_page(document, [&](const doc::Node& n) {
    for (const auto& [key, variable] : n.rare().bound) out.push_back(variable);
  });
  for (const doc::Variable& v : document.variables.variables) {
    // Skipping drops only the aliases this variable points to. Its own id still appears if a layer
    // binds it or another variable aliases it.
    if (skipped.contains(v.id)) continue;
    for (const auto& [mode, value] : v.values)
      if (const auto* alias = std::get_if<doc::VariableValue::Alias>(&value.value)) out.push_back(alias->id);
  }
  return out;
}

std::vector<doc::ImportedRecord> imported_records_in_use(std::span<const doc::ImportedRecord> records,
                                                         std::string_view library, const IdSet& used_local_ids) {
  std::vector<doc::ImportedRecord> out;
  for (const doc::ImportedRecord& r : records)
    if (r.library == library && used_local_ids.contains(r.local)) out.push_back(r);
  return out;
}

std::vector<doc::ImportedComponent> live_imported_components(const doc::Document& document, std::string_view library) {
  std::vector<doc::ImportedComponent> out;
  for (const doc::ImportedComponent& c : document.libraries->components)
    if (c.library == library && document.node(c.root) != nullptr) out.push_back(c);
  return out;
}

std::vector<TangentChange> transformed_tangents(std::span<const doc::Segment> segments,
                                                const std::set<std::uint64_t>& touched,
                                                const geom::Transform& t) {
  // Leaves out the translation e and f, because a tangent is an offset from its vertex and does
  // not change when the vertex merely moves.
  auto linear = [&](geom::Point p) { return geom::Point{t.a * p.x + t.c * p.y, t.b * p.x + t.d * p.y}; };
  std::vector<TangentChange> out;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const doc::Segment& s = segments[i];
    // The two ends are tested separately, so a segment that starts and ends at the same touched
    // vertex yields two entries.
    if (touched.contains(s.a)) out.push_back({i, SegmentEnd::Start, linear(s.ta)});
    if (touched.contains(s.b)) out.push_back({i, SegmentEnd::End, linear(s.tb)});
  }
  return out;
}

std::vector<std::pair<std::string, std::filesystem::path>> folder_files(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::vector<std::pair<std::string, fs::path>> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return out;
  std::optional<fs::path> canonical_folder;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // A listing that fails midway still returns the files gathered so far.
    if (ec) break;
    const fs::directory_entry& entry = *it;
    // Kept apart from `ec`, so one unreadable entry is skipped without ending the whole listing.
    std::error_code entry_ec;
    // Looks at the entry itself without following it; a status that followed links would report
    // the target's type, and the link branch would never run.
    const fs::file_status own = entry.symlink_status(entry_ec);
    if (entry_ec) continue;
    if (fs::is_symlink(own)) {
      // Follow a link only to a regular file inside the folder itself.
      if (!canonical_folder) {
        canonical_folder = fs::canonical(folder, entry_ec);
        if (entry_ec) {
          // A failed `canonical` returns an empty path, and `is_below` would accept any target for
          // an empty folder. Resetting also makes the next link try again.
          canonical_folder.reset();
          continue;
        }
      }
      // Resolving fully removes ".." and intermediate links before the comparison; a dangling link
      // fails here and is skipped.
      const fs::path target = fs::canonical(entry.path(), entry_ec);
      if (entry_ec || !is_below(*canonical_folder, target)) continue;
      if (!fs::is_regular_file(fs::status(target, entry_ec)) || entry_ec) continue;
    } else if (!fs::is_regular_file(own)) {
      continue;
    }
    out.emplace_back(file_name_text(entry.path().filename()), entry.path());
  }
  return out;
}

}  // namespace sketvane::engine
