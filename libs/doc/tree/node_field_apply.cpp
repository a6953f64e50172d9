/*
 * Writes one named field of a layer record from a JSON value. Two tables built at compile time
 * take a NodeField to its key and from there to that key's place in the layer form's table, whose
 * reader then fills the field. Kind goes through its own codec instead, as its key has no place
 * there. Both tables are indexed by the enum's value, so a new field needs its key at the same
 * position in the key list.
 */
#include "doc/tree/node_field_apply.hpp"

#include <array>
#include <string>
#include <utility>

#include "base/json/typed_codec.hpp"
#include "doc/layout/grid_json.hpp"
#include "doc/layout/guide_json.hpp"
#include "doc/layout/layout_json.hpp"
#include "doc/paint/blend_json.hpp"
#include "doc/paint/effect_json.hpp"
#include "doc/paint/paint_json.hpp"
#include "doc/paint/stroke_json.hpp"
#include "doc/prototype/prototype_json.hpp"
#include "doc/tree/node_json_table_p.hpp"
#include "doc/tree/node_kind_json.hpp"
#include "doc/tree/scroll_json.hpp"
#include "doc/values/dev_json.hpp"
#include "doc/values/export_json.hpp"
#include "doc/values/geometry_json.hpp"
#include "doc/values/unit_enums_json.hpp"
#include "doc/variables/style_json.hpp"

namespace sketvane::doc {

namespace {

namespace j = base::json;

// In NodeField order.
constexpr std::array<std::string_view, kNodeFieldCount> kFieldKeys = {
    "",           "",           "name",         "kind",          "visible",     "locked",
    "opacity",    "blend",      "transform",    "width",         "height",      "fills",
    "strokes",    "stroke",     "effects",      "corners",       "constraints", "layout",
    "child_layout", "clip",     "is_mask",      "mask_type",     "grids",       "guides",
    "exports",    "interactions", "overflow",   "scroll_position", "styles",    "bound",
    "var_modes",  "bool_op",    "constrain_proportions", "source", "exposed",   "dev_status",
    "dev_changed", "dev_note",  "overrides",    "prop_refs",     "plugin_data", "annotations",
    "code_links", "dev_resources"};

// The index of each field's key in the layer form's table, found once.
constexpr std::array<std::size_t, kNodeFieldCount> kTableIndex = [] {
  std::array<std::size_t, kNodeFieldCount> out{};
  // A key that the table lacks gets kKeyCount, so the entries of Parent, Position and Kind hold
  // that and no usable index.
  for (std::size_t i = 0; i < kNodeFieldCount; ++i) out[i] = node_form::index_of(kFieldKeys[i]);
  return out;
}();

// Every field but Parent, Position and Kind has its key in the table.
static_assert([] {
  for (std::size_t i = 0; i < kNodeFieldCount; ++i) {
    const bool structural = i < static_cast<std::size_t>(NodeField::Name) || i == static_cast<std::size_t>(NodeField::Kind);
    // The two sides must differ. For Visible, structural is false and its key is found, so the
    // check goes on; a misspelt key would make both false and stop the build.
    if (structural == (kTableIndex[i] != node_form::kKeyCount)) return false;
  }
  return true;
}());

}  // namespace

std::string_view node_field_key(NodeField field) {
  const auto i = static_cast<std::size_t>(field);
  // A value past the last field gets an empty key, as Parent and Position do.
  return i < kFieldKeys.size() ? kFieldKeys[i] : std::string_view();
}

std::expected<void, base::json::Error> set_node_field_from_value(Node& node, NodeField field,
                                                                 const base::json::Value& value) {
  switch (field) {
    case NodeField::Parent: return std::unexpected(j::Error{"Parent is not a field"});
    case NodeField::Position: return std::unexpected(j::Error{"Position is not a field"});
    default: break;
  }
  const auto i = static_cast<std::size_t>(field);
  // The enum's byte can hold values from 44 up, which name no field; this must come before either
  // table is indexed.
  if (i >= kNodeFieldCount) return std::unexpected(j::Error{"not a layer field"});
  j::ReadContext ctx;
  bool ok;
  if (field == NodeField::Kind) {
    // Read into a local, so that a read that fails halfway leaves the layer's kind as it was. The
    // assignment then replaces type and data together.
    NodeKind kind;
    ok = j::Codec<NodeKind>::read(value, kind, ctx);
    if (ok) node.kind = std::move(kind);
  } else {
    ok = node_form::read_key(kTableIndex[i], value, node, ctx);
  }
  if (ok) return {};
  // The key is not empty here, as Parent and Position have returned above.
  return std::unexpected(j::Error{std::string(kFieldKeys[i]) + ": " + ctx.message});
}

}  // namespace sketvane::doc
