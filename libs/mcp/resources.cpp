/*
 * Lists the resources and reads one by URI. The lists are fixed data, while read_resource tries
 * the two whole URIs first, then the two prefixes, and turns a match into one backend call.
 * Failures are sorted into NotFound and Backend, a difference that the server passes on to the
 * client as separate error codes.
 */
#include "mcp/resources.hpp"

#include <utility>

#include "doc/tree/node_id.hpp"

namespace sketvane::mcp::resources {

namespace {

using json::Object;
using json::Value;

constexpr std::string_view kDocument = "sketvane://document";
constexpr std::string_view kCommands = "sketvane://commands";
constexpr std::string_view kNodePrefix = "sketvane://node/";
constexpr std::string_view kCommandPrefix = "sketvane://command/";
constexpr std::uint64_t kDocumentDepth = 8;
// The node template's description tells clients "depth 2", so the two have to change together.
constexpr std::uint64_t kNodeDepth = 2;

// uri_key is "uri" for a resource and "uriTemplate" for a template. Both sort after "title", so
// the keys stay in alphabetical order either way.
Value described(std::string_view uri_key, std::string_view uri, std::string_view name, std::string_view title,
                std::string_view description) {
  return Value(Object{{"description", Value(description)},
                      {"mimeType", Value("application/json")},
                      {"name", Value(name)},
                      {"title", Value(title)},
                      {json::Key(uri_key), Value(uri)}});
}

std::unexpected<ResourceError> not_found(std::string_view uri) {
  return std::unexpected(ResourceError(NotFound{std::string(uri)}));
}
std::unexpected<ResourceError> backend_failed(std::string text) {
  return std::unexpected(ResourceError(Backend{std::move(text)}));
}

// For URIs that name no single item: there is nothing to be missing, so any failure counts as a
// backend failure.
std::expected<Value, ResourceError> whole(CallResult answer) {
  if (!answer) return backend_failed(std::move(answer.error()));
  return std::move(*answer);
}

}  // namespace

Value list_resources() {
  return Value(Object{{"resources",
                       Value(json::Array{
                           described("uri", kDocument, "document", "Active document",
                                     "The active document as JSON (current page's layer tree, pages, styles, "
                                     "selection, history), like inspect_document."),
                           described("uri", kCommands, "commands", "Command catalog",
                                     "Every tallowbay UI command with label, menu, shortcut and parameter docs."),
                       })}});
}

Value list_resource_templates() {
  return Value(Object{{"resourceTemplates",
                       Value(json::Array{
                           described("uriTemplate", "sketvane://node/{id}", "node", "Layer",
                                     "One layer and its children (depth 2) as JSON."),
                           described("uriTemplate", "sketvane://command/{id}", "command", "Command",
                                     "One command's label, menu path, shortcut and parameter docs, e.g. "
                                     "sketvane://command/layout.add."),
                       })}});
}

std::expected<Value, ResourceError> read_resource(McpBackend& backend, std::string_view uri) {
  if (uri == kDocument) return whole(backend.call("document.inspect", Value(Object{{"depth", Value(kDocumentDepth)}})));
  if (uri == kCommands) return whole(backend.call("engine.commands", Value(Object{})));
  if (uri.starts_with(kNodePrefix)) {
    // An id that doesn't parse is refused before the backend is called. One that does parse is
    // sent on as the parsed value, not as the text of the URI.
    const auto id = doc::parse_node_id(uri.substr(kNodePrefix.size()));
    if (!id) return not_found(uri);
    auto node = backend.call("node.get", Value(Object{{"depth", Value(kNodeDepth)}, {"id", Value(*id)}}));
    if (!node) {
      // A missing layer is recognised by this wording inside the error, as in "invalid parameters:
      // no such node 405". If the backend's wording changes, a missing layer is reported as a
      // backend failure instead.
      if (node.error().find("no such node") != std::string::npos) return not_found(uri);
      return backend_failed(std::move(node.error()));
    }
    // A null answer also means that there is no such layer.
    if (node->is_null()) return not_found(uri);
    return std::move(*node);
  }
  if (uri.starts_with(kCommandPrefix)) {
    const std::string_view id = uri.substr(kCommandPrefix.size());
    // One command is found by fetching the whole catalogue and scanning it, so even an empty id
    // costs a call.
    auto catalogue = backend.call("engine.commands", Value(Object{}));
    if (!catalogue) return backend_failed(std::move(catalogue.error()));
    if (!catalogue->is_array()) return not_found(uri);
    for (const Value& entry : catalogue->as_array()) {
      // Entries that are not objects, or whose id is not a string, are passed over, so one odd
      // entry doesn't spoil the lookup.
      const Value* entry_id = entry.is_object() ? entry.find("id") : nullptr;
      // The match is exact in case and the first one wins. It is returned as a copy, because the
      // catalogue ends with this call.
      if (entry_id && entry_id->is_string() && entry_id->as_string() == id) return entry;
    }
    return not_found(uri);
  }
  return not_found(uri);
}

}  // namespace sketvane::mcp::resources
