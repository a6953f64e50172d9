/*
 * Decides from its arguments alone which layers are listed as components and whether a live
 * session is tied to a given server file.
 */
#include "engine/collab/filters.hpp"

#include "engine/collab/collab_ops.hpp"

namespace sketvane::engine {

bool is_listed_component(const doc::Document& document, const doc::Node& layer) {
  if (layer.is(doc::NodeType::ComponentSet)) return true;
  if (!layer.is(doc::NodeType::Component)) return false;
  if (!layer.parent) return true;
  const doc::Node* parent = document.node(*layer.parent);
  // A parent id that leads to no layer counts like no parent, so such a component stays listed.
  return parent == nullptr || !parent->is(doc::NodeType::ComponentSet);
}

bool is_session_of_file(const std::optional<SessionAddress>& session, std::string_view server,
                        std::string_view file_id) {
  return session && session->file == file_id && same_server(session->server, server);
}

}  // namespace sketvane::engine
