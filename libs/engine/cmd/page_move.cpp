// Moving layers to another page and marking the document's thumbnail layer.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/structure_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/support/structure_helpers.hpp"

namespace sketvane::engine::structure_cmd {

namespace {

// Both handlers read their arguments, take the active document for editing and change it in place,
// and every refusal travels back as the unexpected side of the result. Moving checks the target
// page fully before the first layer moves, then empties the selection. Marking stores a
// plugin-data key on one node and takes it off the others first.
constexpr std::string_view kMoveToPage = "object.moveToPage";
constexpr std::string_view kThumbnail = "object.setThumbnail";
constexpr std::string_view kThumbnailKey = "sketvane.thumbnail";

}  // namespace

CommandResult move_to_page(Engine& engine, const Value& args) {
  auto targets = target_ids(kMoveToPage, engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto page = arg_node_id_required(kMoveToPage, args, "page");
  if (!page) return std::unexpected(page.error());
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;
  const doc::Node* p = d.node(*page);
  // Only pages of the page list take layers: the hidden page that keeps
  // library components is not one the user can move layers onto.
  const bool listed = std::find(d.pages.begin(), d.pages.end(), *page) != d.pages.end();
  // The null test stands first because `is` is called through `p`, and an unknown id gives no
  // node.
  if (!p || !p->is(doc::NodeType::Page) || !listed)
    return std::unexpected(CommandError::invalid_params_with(kMoveToPage, std::to_string(*page) + " is not a page"));
  if (doc::is_divider_page(d, *page))
    return std::unexpected(CommandError::invalid_params(kMoveToPage, "a divider holds no layers"));
  // The list is worked out once, before the first move, so the moves cannot disturb the order they
  // follow.
  for (NodeId id : in_layer_order(d, topmost_ids(d, *targets))) {
    if (auto moved = doc::move_node(d, id, *page); !moved)
      return std::unexpected(doc::command_error_from(moved.error()));
  }
  set_selection(engine, {});
  return ok_result();
}

CommandResult set_thumbnail(Engine& engine, const Value& args) {
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty()) return std::unexpected(CommandError::invalid_params(kThumbnail, "select a frame"));
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;
  // Ids are gathered first so that no node is edited while the loop walks `d.nodes()`.
  std::vector<NodeId> marked;
  for (const auto& [id, record] : d.nodes()) {
    if (record->rare().plugin_data.contains(kThumbnailKey)) marked.push_back(id);
  }
  for (NodeId id : marked) d.get_node_mut(id)->rare_mut().plugin_data.erase(std::string(kThumbnailKey));
  // With several ids given, just the first gets the mark.
  doc::Node* chosen = d.get_node_mut(ids.front());
  if (!chosen) return std::unexpected(CommandError::no_such_node(ids.front()));
  // The scan above looks for the key alone, so the text "true" is never compared.
  chosen->rare_mut().plugin_data.insert_or_assign(std::string(kThumbnailKey), "true");
  return ok_result();
}

}  // namespace sketvane::engine::structure_cmd
