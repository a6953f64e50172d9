// Dev resources: links for developers kept on a layer (a ticket, a
// documentation page, a code file), added, edited, removed and listed. Only
// http and https links enter a document, so a link a developer opens from
// the inspect panel can't start another program. Checks run in a fixed
// order (target, index, link, name, document) and a refusal changes nothing.

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/json/value.hpp"
#include "base/utf8.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/components/component_rules.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/devmode/dev_resources.hpp"
#include "engine/library/variable_edits.hpp"

namespace sketvane::engine {

namespace {

namespace json = base::json;

// Each id is used for registration and is also passed to the helpers as the command named in error
// messages, so the two can't drift apart.
constexpr std::string_view kAdd = "devResource.add";
constexpr std::string_view kEdit = "devResource.edit";
constexpr std::string_view kRemove = "devResource.remove";
constexpr std::string_view kList = "devResource.list";
constexpr std::string_view kSelect = "select a layer or pass `id`";

CommandError invalid(std::string_view command, std::string detail) {
  return CommandError::invalid_params_with(command, std::move(detail));
}

// Settles which layer a changing command works on: the first id, with the others ignored. Missing
// ids are reported before a missing document. Pages are refused, and so are layers inside an
// instance, whose links belong on the main component's layer.
std::expected<NodeId, CommandError> dev_resource_target(std::string_view command, const Engine& engine,
                                                        const json::Value& args) {
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty()) return std::unexpected(invalid(command, std::string(kSelect)));
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& document = *tab->document;
  const NodeId id = ids.front();
  const doc::Node* node = document.node(id);
  if (!node) return std::unexpected(invalid(command, "no such layer"));
  if (node->is(doc::NodeType::Page)) return std::unexpected(invalid(command, "pages can't have dev resources"));
  const std::vector<NodeId> chain = instance_scope_chain(document, id);
  // Starts at 1 to leave out the chain's first entry, so an instance can carry links of its own
  // and only layers beneath one are turned away.
  for (std::size_t i = 1; i < chain.size(); ++i) {
    const doc::Node* above = document.node(chain[i]);
    if (above && above->is(doc::NodeType::Instance))
      return std::unexpected(
          invalid(command, "this layer is inside an instance: add the link to the main component's layer"));
  }
  return id;
}

// Treats a key set to null like a key left out, so a caller can send `"name": null` for no name.
// The pointer leads into args and is valid only as long as they are.
const json::Value* present(const json::Value& args, std::string_view key) {
  const json::Value* v = args.find(key);
  return v && !v->is_null() ? v : nullptr;
}

// Has three outcomes: an error for a value that isn't a string or that check_link refuses, an
// empty optional when no url was passed, or the link as check_link returns it. Whether a missing
// url is allowed is left to the caller: add refuses it, edit may accept it.
std::expected<std::optional<std::string>, CommandError> read_url_arg(std::string_view command,
                                                                     const json::Value& args) {
  const json::Value* v = present(args, "url");
  if (!v) return std::nullopt;
  const auto text = v->if_string();
  if (!text) return std::unexpected(invalid(command, "url: a string"));
  auto link = check_link(*text);
  if (!link) return std::unexpected(invalid(command, std::move(link.error())));
  return std::move(*link);
}

// A name that is too long is cut, not refused. One made up of white space only counts as not
// given: add then uses the default name, and edit keeps the old one.
std::expected<std::optional<std::string>, CommandError> read_name_arg(std::string_view command,
                                                                      const json::Value& args) {
  const json::Value* v = present(args, "name");
  if (!v) return std::nullopt;
  const auto text = v->if_string();
  if (!text) return std::unexpected(invalid(command, "name: a string"));
  std::string name = first_chars(base::utf8::trim_white_space(*text), kDevResourceMaxNameChars);
  if (name.empty()) return std::nullopt;
  return name;
}

// Reads through the const node, so counting asks for no write access. A missing document or layer
// gives 0, with which check_index refuses any index.
std::size_t own_count(const Engine& engine, NodeId id) {
  const OpenDoc* tab = engine.active_tab();
  const doc::Node* node = tab ? tab->document->node(id) : nullptr;
  return node ? node->rare().dev_resources.size() : 0;
}

// Indexes count from 0 over the layer's own links, not the inherited ones that the list command
// also shows. With 2 own links, 0 and 1 pass and 2 is refused. An unreadable index is reported
// before a missing document, in keeping with the order of checks.
std::expected<std::size_t, CommandError> check_index(std::string_view command, const Engine& engine, NodeId id,
                                                     const json::Value& args) {
  auto index = arg_count(command, args, "index");
  if (!index) return std::unexpected(std::move(index.error()));
  if (!engine.active_tab()) return std::unexpected(CommandError::no_open_document());
  const std::size_t count = own_count(engine, id);
  if (*index >= count)
    return std::unexpected(
        invalid(command, fmt::format("no dev resource {} (the layer has {} of its own)", *index, count)));
  return static_cast<std::size_t>(*index);
}

// Handlers call this after their argument checks, so a bad argument is refused before write access
// is requested. The pointer leads into the node inside the document: use it within the handler and
// don't store it.
std::expected<std::vector<doc::DevResource>*, CommandError> own_links_mut(Engine& engine, NodeId id) {
  auto document = active_doc_mut(engine);
  if (!document) return std::unexpected(std::move(document.error()));
  auto node = (*document)->node_mut(id);
  if (!node) return std::unexpected(doc::command_error_from(node.error()));
  return &(*node)->rare_mut().dev_resources;
}

json::Value placed(NodeId id, std::size_t index) {
  return json::Value(json::Object{{"id", json::Value(static_cast<std::uint64_t>(id))},
                                  {"index", json::Value(static_cast<std::uint64_t>(index))}});
}

// Only the url is required. The limit is tested on the list itself, just before the link is
// appended.
CommandResult dev_resource_add(Engine& engine, const json::Value& args) {
  auto id = dev_resource_target(kAdd, engine, args);
  if (!id) return std::unexpected(std::move(id.error()));
  auto url = read_url_arg(kAdd, args);
  if (!url) return std::unexpected(std::move(url.error()));
  if (!*url) return std::unexpected(invalid(kAdd, "pass the link's `url`"));
  auto name = read_name_arg(kAdd, args);
  if (!name) return std::unexpected(std::move(name.error()));
  auto links = own_links_mut(engine, *id);
  if (!links) return std::unexpected(std::move(links.error()));
  // With 32 links as the limit, the 32nd is accepted and the 33rd refused. In the push below, the
  // name initializer runs before the url one, as braced initializers go left to right. That order
  // matters, because default_link_name reads the url that is then moved away.
  if ((*links)->size() >= kDevResourcesPerLayer)
    return std::unexpected(invalid(kAdd, fmt::format("a layer has at most {} dev resources", kDevResourcesPerLayer)));
  (*links)->push_back({.name = name->value_or(default_link_name(**url)), .url = std::move(**url)});
  // The new link is the last one, so its index is the size after the push minus one; the first
  // link of a layer gets 0.
  return placed(*id, (*links)->size() - 1);
}

// Changes just the fields that were passed. A new url doesn't renew the name, even if that name
// was derived from the old url.
CommandResult dev_resource_edit(Engine& engine, const json::Value& args) {
  auto id = dev_resource_target(kEdit, engine, args);
  if (!id) return std::unexpected(std::move(id.error()));
  auto index = check_index(kEdit, engine, *id, args);
  if (!index) return std::unexpected(std::move(index.error()));
  auto url = read_url_arg(kEdit, args);
  if (!url) return std::unexpected(std::move(url.error()));
  auto name = read_name_arg(kEdit, args);
  if (!name) return std::unexpected(std::move(name.error()));
  // A blank name reads as not given, so an edit with only `"name": "  "` ends up here too.
  if (!*url && !*name) return std::unexpected(invalid(kEdit, "pass `url` and/or `name`"));
  auto links = own_links_mut(engine, *id);
  if (!links) return std::unexpected(std::move(links.error()));
  // check_index counted through the const document; this tests the index again on the list about
  // to be changed, before the unchecked `[]`.
  if (*index >= (*links)->size()) return std::unexpected(invalid(kEdit, "no such dev resource"));
  doc::DevResource& entry = (**links)[*index];
  if (*url) entry.url = std::move(**url);
  if (*name) entry.name = std::move(**name);
  return placed(*id, *index);
}

// Removes one link when an index is given and all of the layer's own links when it isn't.
// Inherited links are never touched, as only this layer's list is opened.
CommandResult dev_resource_remove(Engine& engine, const json::Value& args) {
  auto id = dev_resource_target(kRemove, engine, args);
  if (!id) return std::unexpected(std::move(id.error()));
  std::optional<std::size_t> one;
  // An index of null counts as left out and therefore removes every own link.
  if (present(args, "index")) {
    auto index = check_index(kRemove, engine, *id, args);
    if (!index) return std::unexpected(std::move(index.error()));
    one = *index;
  }
  auto links = own_links_mut(engine, *id);
  if (!links) return std::unexpected(std::move(links.error()));
  // Reached with an empty list only when no index was given, since check_index refuses each index
  // on a layer without links.
  if ((*links)->empty()) return std::unexpected(invalid(kRemove, "the layer has no dev resources of its own"));
  // The size is taken before the list is cleared, as it would be 0 afterwards.
  std::size_t removed = (*links)->size();
  // Erasing moves later links down by one: after removing index 0 of three, the old 1 and 2 become
  // 0 and 1. A caller removing several by index should work from the highest down.
  if (one) {
    if (*one >= (*links)->size()) return std::unexpected(invalid(kRemove, "no such dev resource"));
    (*links)->erase((*links)->begin() + static_cast<std::ptrdiff_t>(*one));
    removed = 1;
  } else {
    (*links)->clear();
  }
  return json::Value(json::Object{{"removed", json::Value(static_cast<std::uint64_t>(removed))}});
}

// Doesn't go through dev_resource_target, so the refusals for pages and for layers inside an
// instance don't apply to reading. It only needs a first id that exists in the open document.
CommandResult dev_resource_list(Engine& engine, const json::Value& args) {
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty()) return std::unexpected(invalid(kList, std::string(kSelect)));
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  if (!tab->document->node(ids.front())) return std::unexpected(invalid(kList, "no such layer"));
  json::Array out;
  dev_resource_entries_to_value(dev_resources_of(*tab->document, ids.front()), out);
  return json::Value(std::move(out));
}

}  // namespace

// List only reads, so it is the one command here registered without edits_document.
void register_dev_resource_commands(CommandRegistry& r) {
  r.add({.id = kAdd,
         .label = "Add dev resource",
         .params_help = "{id? (default the first selected layer), url (http or https), name? (default the URL without "
                        "its scheme)}  a link for developers on the layer; an instance also shows its main "
                        "component's → {id, index}",
         .handler = dev_resource_add,
         .edits_document = true});
  r.add({.id = kEdit,
         .label = "Edit dev resource",
         .params_help = "{id?, index (of the layer's own), url?, name?}  → {id, index}",
         .handler = dev_resource_edit,
         .edits_document = true});
  r.add({.id = kRemove,
         .label = "Remove dev resource",
         .params_help = "{id?, index? (omit: every dev resource of the layer's own)}  → {removed}",
         .handler = dev_resource_remove,
         .edits_document = true});
  r.add({.id = kList,
         .label = "List dev resources",
         .params_help = "{id? (default the first selected layer)}  the layer's links, its own first, then inherited "
                        "from its main component and that component's set → [{name, url, index? (own), from? (the "
                        "layer it comes from)}]",
         .handler = dev_resource_list});
}

}  // namespace sketvane::engine
