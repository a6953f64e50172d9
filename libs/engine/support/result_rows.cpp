/*
 * Turns plain row structs or layer ids into JSON arrays, one object per item, in input order. The
 * builders that take row structs copy what the caller filled in, so their output is as long as the
 * input. The two that take layer ids read the name from the document and leave out ids it doesn't
 * hold, so their output can be shorter. No state is kept between calls and the document is only
 * read.
 */
#include "engine/support/result_rows.hpp"

#include <array>

namespace sketvane::engine {
namespace json = base::json;
namespace {

json::Value text_or_null(const std::optional<std::string>& s) {
  if (!s) return json::Value();
  return json::Value(*s);
}

}  // namespace

std::string_view node_type_upper_name(doc::NodeType type) {
  // Indexed by the enumerator's numeric value, so the entries must stand in NodeType's order. A
  // kind counted in kNodeTypeCount but not named here would still compile and read as an empty
  // text.
  static constexpr std::array<std::string_view, doc::kNodeTypeCount> kNames = {
      "PAGE",   "FRAME",  "GROUP", "SECTION",           "RECTANGLE", "ELLIPSE",       "POLYGON",  "STAR",
      "LINE",   "VECTOR", "TEXT",  "BOOLEAN_OPERATION", "COMPONENT", "COMPONENT_SET", "INSTANCE", "SLICE",
  };
  return kNames[static_cast<std::size_t>(type)];
}

json::Array name_rows(std::span<const NameRow> items) {
  json::Array out;
  out.reserve(items.size());
  for (const NameRow& r : items) out.push_back(json::Object{{"id", r.id}, {"name", r.name}});
  return out;
}

json::Array record_update_rows(std::span<const RecordUpdateRow> items) {
  json::Array out;
  out.reserve(items.size());
  for (const RecordUpdateRow& r : items) {
    // An empty local id becomes null, not "". Component rows differ: there a missing name is
    // written as "".
    json::Value id = r.local_id.empty() ? json::Value() : json::Value(r.local_id);
    out.push_back(json::Object{{"id", std::move(id)}, {"key", r.key}, {"name", text_or_null(r.name)}});
  }
  return out;
}

json::Array component_update_rows(std::span<const ComponentUpdateRow> items) {
  json::Array out;
  out.reserve(items.size());
  for (const ComponentUpdateRow& r : items)
    out.push_back(json::Object{{"id", r.local_root}, {"key", r.key}, {"name", r.name.value_or("")}});
  return out;
}

json::Array share_link_rows(std::span<const ShareLinkRow> items) {
  json::Array out;
  out.reserve(items.size());
  for (const ShareLinkRow& r : items)
    out.push_back(json::Object{{"access", r.view_only ? "view" : "edit"},
                               {"created", r.created},
                               {"id", r.id},
                               {"label", r.label}});
  return out;
}

json::Array exposed_rows(const doc::Document& document, std::span<const NodeId> ids) {
  json::Array out;
  for (NodeId id : ids) {
    const doc::Node* n = document.node(id);
    if (n == nullptr) continue;
    out.push_back(json::Object{{"id", id}, {"name", n->name}});
  }
  return out;
}

json::Array layer_at_rows(const doc::Document& document, std::span<const std::pair<NodeId, std::uint64_t>> layers) {
  json::Array out;
  for (const auto& [id, depth] : layers) {
    const doc::Node* n = document.node(id);
    // Rows can't be matched to the input by index after a skip; the "id" member ties them
    // together.
    if (n == nullptr) continue;
    out.push_back(json::Object{
        {"depth", depth}, {"id", id}, {"name", n->name}, {"type", node_type_upper_name(n->type())}});
  }
  return out;
}

}  // namespace sketvane::engine
