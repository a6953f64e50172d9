/*
 * Walks the document and turns it into one message: a flat list of node records plus the binary
 * blobs they refer to by index. The root record comes first, then the pages with their layers
 * depth first, then the internal canvas. Records name their parent by guid and carry a position
 * string made from their index, so the flat list still holds the tree. Everything is gathered in
 * the export state, which is emptied of records and blobs when the message is built.
 */
#include "format/fig/export/fig_walk.hpp"

#include <cmath>

#include "doc/tree/node.hpp"
#include "doc/tree/tree.hpp"
#include "format/fig/export/fig_fields.hpp"
#include "format/fig/export/fig_internal_canvas.hpp"
#include "format/fig/export/fig_layer.hpp"
#include "format/fig/export/fig_layout.hpp"

namespace sketvane::format {

namespace {

void add_all(FigObject& fields, FigObject more) {
  for (FigEntry& e : more) fields.push_back(std::move(e));
}

bool default_prototype(const doc::PrototypeSettings& p) {
  // Compared exactly, so a channel that is not 30/255 in float counts as a changed setting.
  const float grey = 30.0f / 255.0f;
  // A NaN channel compares unequal and so counts as changed.
  return !p.responsive && p.device == "None" && p.background.r == grey && p.background.g == grey &&
         p.background.b == grey && p.background.a == 1.0f && p.rotation == doc::DeviceRotation::Portrait &&
         p.color.empty() && p.custom_size.x == 1280 && p.custom_size.y == 720;
}

}  // namespace

void fig_export_layer(FigExportState& state, doc::NodeId id, FigGuid parent, std::size_t index,
                      const doc::Node* parent_node, std::size_t depth) {
  const doc::Node* node = state.document.node(id);
  if (!node) return;
  const auto local = state.layer_ids.find(id);
  // A layer without a number is passed over without a note, and its children with it.
  if (local == state.layer_ids.end()) return;
  // Pages start at depth 0, and a layer at kFigMaxDepth itself is still written; a deeper one is
  // noted and its children are not followed.
  if (depth > kFigMaxDepth) {
    note_loss(state, kFigDepthNote);
    return;
  }
  const FigGuid guid{1, local->second};
  FigObject fields;
  fields.push_back({"guid", fig_guid(guid)});
  fields.push_back({"phase", FigValue::enumeration("CREATED")});
  FigValue parent_index = FigValue::object();
  parent_index.add("guid", fig_guid(parent));
  parent_index.add("position", FigValue::text(fig_position_string(index)));
  fields.push_back({"parentIndex", std::move(parent_index)});

  bool children = true;
  if (const auto* page = node->as<doc::kinds::Page>()) {
    fields.push_back({"type", FigValue::enumeration("CANVAS")});
    fields.push_back({"name", fig_str(fig_name(state, node->name))});
    add_all(fields, canvas_default_fields());
    fields.push_back({"backgroundColor", fig_color(page->background)});
    fields.push_back({"backgroundOpacity", FigValue::number(page->background.a)});
    fields.push_back({"backgroundEnabled", FigValue::boolean(true)});
    if (!page->guides.empty()) note_loss(state, kFigGuidesNote);
    if (!default_prototype(page->prototype)) note_loss(state, kFigPrototypeDeviceNote);
    fig_variable_modes(state, node->rare().var_modes, fields);
  } else {
    children = fig_export_kind_fields(state, *node, parent_node, fields, false);
  }
  // Added before the children are visited, which puts a parent ahead of them in the list.
  fig_add_record(state, FigValue::object(std::move(fields)));
  if (!children) return;
  // Indexes count every listed child, also those that are skipped.
  std::size_t k = 0;
  // With children a, b, c and b skipped, c still gets index 2.
  for (doc::NodeId child : node->children) fig_export_layer(state, child, guid, k++, node, depth + 1);
}

void fig_export_records(FigExportState& state) {
  // Numbering has to come first: fig_export_layer looks up its numbers and silently skips a node
  // that has none.
  number_fig_records(state);
  precompute_stroke_outlines(state);
  const doc::Document& d = state.document;
  FigObject root;
  root.push_back({"guid", fig_guid({0, 0})});
  root.push_back({"phase", FigValue::enumeration("CREATED")});
  root.push_back({"type", FigValue::enumeration("DOCUMENT")});
  root.push_back({"name", fig_str(d.name)});
  add_all(root, canvas_default_fields());
  root.push_back({"documentColorProfile",
                  FigValue::enumeration(d.color_profile == doc::ColorProfile::Srgb ? "SRGB" : "DISPLAY_P3")});
  fig_add_record(state, FigValue::object(std::move(root)));
  // {0, 0} is the guid of the root record above, so the pages hang from it.
  for (std::size_t i = 0; i < d.pages.size(); ++i) fig_export_layer(state, d.pages[i], {0, 0}, i, nullptr, 0);
  fig_export_internal_canvas(state);
  if (const std::optional<doc::NodeId> store = doc::hidden_store_page(d))
    if (const doc::Node* page = d.node(*store); page && !page->children.empty()) note_loss(state, kFigLibraryPageNote);
  if (!d.comments.empty()) note_loss(state, kFigCommentsNote);
}

std::vector<FigBytes> fig_take_blobs(FigExportState& state) {
  // The bytes move out of the store into index order, never copied.
  std::vector<FigBytes> ordered(state.blobs.size());
  // The count is read before this, since ordered needs a slot for each index in the store.
  state.blobs.clear();
  while (!state.blob_store.empty()) {
    // Keys are const while they sit in the map; taking the entry out is what lets its bytes be
    // moved. The mapped value is the blob's index, which picks its slot.
    auto entry = state.blob_store.extract(state.blob_store.begin());
    ordered[entry.mapped()] = std::move(entry.key());
  }
  return ordered;
}

FigValue fig_blob_record(FigBytes bytes) {
  FigValue blob = FigValue::object();
  blob.add("bytes", FigValue::bytes(std::move(bytes)));
  return blob;
}

FigValue fig_export_nodes(FigExportState& state) {
  fig_export_records(state);
  // Has to follow the export above, as building the records is what fills the blob store.
  std::vector<FigBytes> ordered = fig_take_blobs(state);
  FigArray blobs;
  blobs.reserve(ordered.size());
  for (FigBytes& bytes : ordered) blobs.push_back(fig_blob_record(std::move(bytes)));
  FigValue message = FigValue::object();
  message.add("type", FigValue::enumeration("NODE_CHANGES"));
  message.add("sessionID", FigValue::unsigned_integer(0));
  message.add("nodeChanges", FigValue::array(std::move(state.node_changes)));
  message.add("blobs", FigValue::array(std::move(blobs)));
  // A moved-from list has no promised content, so it is cleared to leave it empty.
  state.node_changes.clear();
  return message;
}

}  // namespace sketvane::format
