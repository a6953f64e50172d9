#include "engine/library/library_contents.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>

#include "base/json/writer.hpp"
#include "base/utf8.hpp"
#include "doc/tree/walk_limits.hpp"

namespace sketvane::engine {

namespace {

bool is_component_root_kind(const doc::Node& n) {
  return n.is(doc::NodeType::Component) || n.is(doc::NodeType::ComponentSet);
}

const doc::Style* style_with_id(const doc::Document& d, std::string_view id) {
  for (const doc::Style& s : d.styles)
    if (s.id == id) return &s;
  return nullptr;
}
const doc::Collection* collection_with_id(const doc::Document& d, std::string_view id) {
  for (const doc::Collection& c : d.variables.collections)
    if (c.id == id) return &c;
  return nullptr;
}
const doc::Collection* collection_by_name(const doc::Document& d, std::string_view key) {
  for (const doc::Collection& c : d.variables.collections)
    if (c.id == key || c.name == key) return &c;
  return nullptr;
}

// Whether the last publication leaves the item out by default: it listed it
// without offering it, under a name that did not hide it.
template <class Entries, class Key>
bool held_back(const Entries& entries, const Key& id) {
  for (const auto& e : entries) {
    if (e.id != id) continue;
    return !e.published && !hidden_from_publishing_by_name(e.name);
  }
  return false;
}

std::optional<NodeId> entry_node_id(const json::Value& v) {
  if (v.kind() == json::Kind::U64) return v.as_u64();
  if (v.kind() != json::Kind::F64) return std::nullopt;
  const double d = v.as_f64();
  if (!(d >= 0) || d != std::floor(d) || d >= 18446744073709551616.0) return std::nullopt;
  return static_cast<NodeId>(d);
}

}  // namespace

bool hidden_from_publishing_by_name(std::string_view name) {
  return name.starts_with('.') || name.starts_with('_');
}

LibraryContents library_contents(const doc::Document& document) {
  LibraryContents out;
  std::vector<NodeId> stack;
  std::size_t seen = 0;
  for (NodeId page : document.pages) {
    stack.assign(1, page);
    while (!stack.empty() && seen < doc::kMaxSubtreeIds) {
      const NodeId id = stack.back();
      stack.pop_back();
      const doc::Node* n = document.node(id);
      if (!n) continue;
      ++seen;
      if (is_component_root_kind(*n)) {
        out.components.push_back(id);
        continue;
      }
      for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(*it);
    }
  }
  for (const doc::Style& s : document.styles) out.styles.push_back(s.id);
  for (const doc::Collection& c : document.variables.collections) out.collections.push_back(c.id);
  return out;
}

LibraryContents default_publish_selection(const doc::Document& document, const doc::LibraryManifest* last) {
  const LibraryContents contents = library_contents(document);
  LibraryContents out;
  for (NodeId id : contents.components) {
    const doc::Node* n = document.node(id);
    if (!n || hidden_from_publishing_by_name(n->name)) continue;
    if (last && held_back(last->components, id)) continue;
    out.components.push_back(id);
  }
  for (const std::string& id : contents.styles) {
    const doc::Style* s = doc::style_by_name(document.styles, id);
    if (!s || hidden_from_publishing_by_name(s->name)) continue;
    if (last && held_back(last->styles, id)) continue;
    out.styles.push_back(id);
  }
  for (const std::string& id : contents.collections) {
    const doc::Collection* c = collection_by_name(document, id);
    if (!c || hidden_from_publishing_by_name(c->name)) continue;
    if (last && held_back(last->collections, id)) continue;
    out.collections.push_back(id);
  }
  return out;
}

std::expected<LibraryContents, CommandError> resolve_publish_entries(std::string_view command,
                                                                     std::string_view name,
                                                                     const json::Value& args,
                                                                     const LibraryContents& contents,
                                                                     const doc::Document& document) {
  LibraryContents out;
  const json::Value* given = args.find(name);
  if (!given || given->is_null()) return out;
  const auto entries = given->if_array();
  if (!entries)
    return std::unexpected(CommandError::invalid_params_with(
        command,
        fmt::format("`{}` must be an array of component ids and style or variable collection ids or names",
                    name)));

  const auto listed_component = [&](NodeId id) {
    return std::ranges::find(contents.components, id) != contents.components.end();
  };
  const auto listed_style = [&](std::string_view id) {
    return std::ranges::find(contents.styles, id) != contents.styles.end();
  };
  const auto listed_collection = [&](std::string_view id) {
    return std::ranges::find(contents.collections, id) != contents.collections.end();
  };

  for (const json::Value& entry : *entries) {
    const std::size_t before = out.components.size() + out.styles.size() + out.collections.size();
    if (const auto text = entry.if_string()) {
      const std::string_view key = base::utf8::trim_white_space(*text);
      if (listed_style(key)) {
        out.styles.emplace_back(key);
      } else if (listed_collection(key)) {
        out.collections.emplace_back(key);
      } else if (auto id = doc::parse_node_id(*text); id && listed_component(*id)) {
        out.components.push_back(*id);
      } else {
        for (NodeId c : contents.components)
          if (const doc::Node* n = document.node(c); n && n->name == key) out.components.push_back(c);
        for (const std::string& s : contents.styles)
          if (const doc::Style* st = style_with_id(document, s); st && st->name == key)
            out.styles.push_back(s);
        for (const std::string& c : contents.collections)
          if (const doc::Collection* co = collection_with_id(document, c); co && co->name == key)
            out.collections.push_back(c);
      }
    } else if (const auto id = entry_node_id(entry); id && listed_component(*id)) {
      out.components.push_back(*id);
    }
    if (out.components.size() + out.styles.size() + out.collections.size() == before)
      return std::unexpected(CommandError::invalid_params_with(
          command,
          fmt::format("{} is not a local component, component set, style or variable collection of this file",
                      base::json::to_string(entry))));
  }
  return out;
}

}  // namespace sketvane::engine
