/*
 * Builds the list of components and styles the Assets view shows, and tells when a kept list still
 * holds. The document walk yields component ids, each becomes a pair of folder label and item, and
 * the pairs are sorted and cut into groups; library assets take the same road, starting from the
 * library's manifest. A search can either build afresh or narrow an unfiltered listing, and the
 * two share their matching and section-dropping rules. The libraries key and the record comparison
 * look at different things, cache state and document content.
 */
#include "ui/assets_panel/asset_listing.hpp"

#include <algorithm>
#include <tuple>

#include <fmt/format.h>

#include "base/hash.hpp"
#include "base/utf8.hpp"
#include "engine/library/library_copies.hpp"
#include "engine/library/library_listings.hpp"
#include "engine/library/library_rules.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {

namespace {

// A variant inside a set passes this test too; it is collect_components that leaves variants out.
// An edited variant therefore counts as a change in asset_records_unchanged.
bool is_main_component(const doc::Node& node) {
  return node.is(doc::NodeType::Component) || node.is(doc::NodeType::ComponentSet);
}

// Lower-cases the name but not the filter, which must come normalised: "btn" finds "Primary Btn",
// "Btn" would not.
bool name_matches(std::string_view name, std::string_view filter) {
  return filter.empty() || base::utf8::to_lower(name).find(filter) != std::string::npos;
}

// Both sides must already be lower case, so narrowing a listing converts no text.
bool search_matches(std::string_view search_name, std::string_view filter) {
  return filter.empty() || search_name.find(filter) != std::string::npos;
}

// The groups with only the items the filter matches; emptied groups go.
std::vector<AssetGroup> filter_groups(const std::vector<AssetGroup>& groups, std::string_view filter) {
  std::vector<AssetGroup> out;
  for (const AssetGroup& g : groups) {
    AssetGroup kept{g.collapse_key, g.folder_label, {}};
    for (const AssetItem& item : g.items)
      if (search_matches(item.search_name, filter)) kept.items.push_back(item);
    if (!kept.items.empty()) out.push_back(std::move(kept));
  }
  return out;
}

// Keeps the order of the input; an empty filter copies the whole list.
std::vector<StyleEntry> filter_styles(const std::vector<StyleEntry>& styles, std::string_view filter) {
  std::vector<StyleEntry> out;
  if (filter.empty()) return styles;
  for (const StyleEntry& e : styles)
    if (search_matches(e.search_name, filter)) out.push_back(e);
  return out;
}

}  // namespace

// Text of white space alone becomes empty, and an empty filter matches every name.
std::string normalise_asset_filter(std::string_view typed) {
  return base::utf8::to_lower(base::utf8::trim_white_space(typed));
}

// A component named "Icons/Arrow" directly on "Page 1" gives the folder "Page 1 / Icons" and the
// label "Arrow". The hidden mark and the search text come from the full name, so "icons" finds it,
// and a "_" after a slash does not hide it.
std::pair<std::string, AssetItem> asset_component_entry(const doc::Document& document, doc::NodeId id,
                                                        std::string_view name, bool is_set) {
  engine::AssetFolderPath path = engine::asset_folder_path(document, id);
  std::string folder;
  for (std::size_t i = 0; i < path.folder.size(); ++i) {
    if (i) folder += " / ";
    folder += path.folder[i];
  }
  AssetItem item{.name = std::string(name),
                 .label = path.label.empty() ? std::string(name) : std::move(path.label),
                 .id = id,
                 .is_set = is_set,
                 .hidden = !name.empty() && (name.front() == '.' || name.front() == '_'),
                 .search_name = base::utf8::to_lower(name)};
  return {std::move(folder), std::move(item)};
}

StyleEntry asset_style_entry(const doc::Style& style) {
  return {style.kind, style.id, style.name, base::utf8::to_lower(style.name)};
}

std::vector<AssetGroup> group_by_folder(std::vector<std::pair<std::string, AssetItem>> entries,
                                        std::string_view library) {
  // Holds the lower-cased sort keys beside the entry, so they are made once per entry and not in
  // every comparison.
  struct Keyed {
    std::string folder_lower, label_lower;
    std::pair<std::string, AssetItem> entry;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(entries.size());
  for (auto& e : entries) {
    // The keys must be made before the next line moves the entry away.
    std::string f = base::utf8::to_lower(e.first), l = base::utf8::to_lower(e.second.label);
    keyed.push_back({std::move(f), std::move(l), std::move(e)});
  }
  // The sort is not stable; the id settles equal labels, so the order does not hang on the input
  // order.
  std::ranges::sort(keyed, [](const Keyed& a, const Keyed& b) {
    return std::tie(a.folder_lower, a.label_lower, a.entry.second.id) <
           std::tie(b.folder_lower, b.label_lower, b.entry.second.id);
  });
  std::vector<AssetGroup> groups;
  for (Keyed& k : keyed) {
    // Compares the label as spelled, not lower-cased: "Icons" and "icons" sort side by side but
    // open separate groups.
    if (groups.empty() || groups.back().folder_label != k.entry.first) {
      groups.push_back({fmt::format("{}/{}", library, k.entry.first), k.entry.first, {}});
    }
    groups.back().items.push_back(std::move(k.entry.second));
  }
  return groups;
}

// Uses its own stack in place of recursion, so deep nesting cannot exhaust the call stack. Pages
// and children are pushed in reverse because the last one pushed is taken first: for children A, B
// the stack gets B, A and A is visited first.
std::vector<doc::NodeId> collect_components(const doc::Document& document) {
  std::vector<doc::NodeId> out;
  std::vector<doc::NodeId> stack;
  for (auto page = document.pages.rbegin(); page != document.pages.rend(); ++page) stack.push_back(*page);
  // Depth first in page order, each frame's children in paint order.
  while (!stack.empty()) {
    const doc::NodeId id = stack.back();
    stack.pop_back();
    const doc::Node* node = document.node(id);
    // An id without a node is skipped, so callers can look up the returned ids in the same
    // document without a null check.
    if (!node) continue;
    if (is_main_component(*node)) {
      out.push_back(id);
      // A set's variants are listed through the set.
      if (node->is(doc::NodeType::ComponentSet)) continue;
    }
    for (auto c = node->children.rbegin(); c != node->children.rend(); ++c) stack.push_back(*c);
  }
  return out;
}

// Hashes each enabled link's path and cache state, in link order. The tag 0 stands for no cache
// entry, 1 for a loaded library and 2 for an error, so the three states feed different bytes. Link
// ids and names do not enter the hash; asset_records_unchanged compares the libraries records
// themselves.
std::uint64_t asset_libraries_key(const doc::Document& document, const engine::LibraryCache& cache) {
  base::SipHasher13 h;
  for (const doc::LibraryLink& link : document.libraries->enabled) {
    h.write(link.path);
    // Ends the path with a byte that valid UTF-8 never contains, so a path cannot run into what
    // follows.
    h.write_u8(0xFF);
    const auto it = cache.find(link.path);
    if (it == cache.end()) {
      h.write_u8(0);
    } else if (it->second.result) {
      h.write_u8(1);
      // The address stands for the library, so the cost does not grow with its content.
      h.write_u64(reinterpret_cast<std::uintptr_t>(it->second.result->get()));
    } else {
      h.write_u8(2);
      h.write(it->second.result.error());
      h.write_u8(0xFF);
    }
  }
  return h.finish();
}

AssetListing build_asset_listing(const engine::Engine& engine, std::string_view filter) {
  AssetListing listing;
  listing.filter = std::string(filter);
  const engine::OpenDoc* tab = engine.active_tab();
  // Without an active tab the listing holds the filter and nothing else; its document stays null.
  if (!tab) return listing;
  const doc::Document& document = *tab->document;
  listing.document = tab->document.shared();
  listing.change_counter = tab->change_counter;
  listing.libraries_key = asset_libraries_key(document, engine.library_cache);

  std::vector<std::pair<std::string, AssetItem>> local;
  for (doc::NodeId id : collect_components(document)) {
    const doc::Node* node = document.node(id);
    // Filtering comes first, so folder paths are worked out for matching components alone.
    if (!name_matches(node->name, filter)) continue;
    local.push_back(asset_component_entry(document, id, node->name, node->is(doc::NodeType::ComponentSet)));
  }
  // With no library id the collapse keys begin with "/", as in "/Page 1 / Icons", which keeps them
  // apart from a library's "kit/Page 1 / Icons".
  listing.local_groups = group_by_folder(std::move(local), "");
  for (const doc::Style& style : document.styles)
    if (name_matches(style.name, filter)) listing.local_styles.push_back(asset_style_entry(style));

  for (const doc::LibraryLink& link : document.libraries->enabled) {
    LibrarySection section;
    section.library_id = link.id;
    section.name = link.name;
    const auto it = engine.library_cache.find(link.path);
    if (it != engine.library_cache.end() && it->second.result) {
      const doc::PublishedLibrary& library = **it->second.result;
      // The file at a link's path may have been replaced by another library. Its assets and
      // updates are then left out and the section carries the error.
      if (library.manifest.id != link.id) {
        section.error = tr_fill("The file now holds another library (\"{name}\")", {{"name", library.manifest.name}});
      } else {
        // The same count as the engine's "library.updates": the new
        // variables of a collection this file extends count too.
        listing.update_count += engine::pending_library_updates(document, library).size();
        std::vector<std::pair<std::string, AssetItem>> entries;
        if (library.document) {
          for (const doc::LibraryAsset& a : library.manifest.components) {
            if (!a.published || !name_matches(a.name, filter)) continue;
            entries.push_back(asset_component_entry(*library.document, a.id, a.name, a.set));
          }
          for (const doc::LibraryStyle& s : library.manifest.styles) {
            if (!s.published || !name_matches(s.name, filter)) continue;
            // A published style that the library's document lacks is passed over.
            if (const doc::Style* style = doc::style_by_name(library.document->styles, s.id)) {
              section.styles.push_back(asset_style_entry(*style));
              // The match above was made on the published name, so the search text must be that
              // name too, or narrowing a kept listing could disagree with a fresh build.
              section.styles.back().search_name = base::utf8::to_lower(s.name);
            }
          }
        }
        section.groups = group_by_folder(std::move(entries), link.id);
        section.document = library.document;
      }
    } else if (it != engine.library_cache.end()) {
      section.error = it->second.result.error();
    }
    // During a search a section without matches goes, even one with an error. With an empty filter
    // every section stays, so errors and unread libraries are shown.
    if (!filter.empty() && section.groups.empty() && section.styles.empty()) continue;
    listing.sections.push_back(std::move(section));
  }
  return listing;
}

// The input must come from an empty filter, since names dropped earlier cannot come back.
AssetListing filter_asset_listing(const AssetListing& all, std::string_view filter) {
  AssetListing out;
  out.filter = std::string(filter);
  out.change_counter = all.change_counter;
  out.libraries_key = all.libraries_key;
  // The count is taken over, not recounted: the build adds up updates without regard to the
  // filter.
  out.update_count = all.update_count;
  out.document = all.document;
  out.local_groups = filter_groups(all.local_groups, filter);
  out.local_styles = filter_styles(all.local_styles, filter);
  for (const LibrarySection& s : all.sections) {
    LibrarySection section{s.library_id, s.name, s.error, filter_groups(s.groups, filter), filter_styles(s.styles, filter),
                           s.document};
    if (!filter.empty() && section.groups.empty() && section.styles.empty()) continue;
    out.sections.push_back(std::move(section));
  }
  return out;
}

bool asset_records_unchanged(const doc::Document& before, const doc::Document& after) {
  if (&before == &after) return true;
  if (before.pages != after.pages || before.styles != after.styles || !(*before.libraries == *after.libraries))
    return false;
  bool same = true;
  // A null side means the node was added or removed. Once cleared, the flag is never set again, so
  // one relevant difference decides the result.
  before.nodes().diff(after.nodes(), [&](doc::NodeId, const doc::NodeRef* was, const doc::NodeRef* now) {
    const doc::Node* a = was ? &was->get() : nullptr;
    const doc::Node* b = now ? &now->get() : nullptr;
    // Both sides are tested so that a deleted component, or a layer that stopped being one, counts
    // as a change.
    if ((a && is_main_component(*a)) || (b && is_main_component(*b))) return same = false;
    // A container's name is a folder of the components inside it.
    if (a && b && a->name != b->name && !a->children.empty()) return same = false;
    return true;
  });
  return same;
}

}  // namespace sketvane::ui
