// Plain layer properties set from the keyboard and the layer menu: the
// opacity typed as one or two digits, and hiding every top-level layer that
// does not hold the selection.

#include <cstdint>
#include <set>
#include <string>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/edit_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine::edit_cmd {

namespace {

using base::json::Object;

// A plain range test doesn't depend on the locale and accepts negative char values, for which
// std::isdigit is undefined.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Sets one opacity on all targets and answers with it. The digits are checked before the targets
// and the document are fetched, so wrong input changes nothing.
CommandResult object_opacity_keys(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "object.opacityKeys";
  auto digits = arg_str_required(kCommand, args, "digits");
  if (!digits) return std::unexpected(digits.error());
  const std::string& d = *digits;
  // The length is tested first, which makes the reads of d[0] and d[1] valid.
  if (d.empty() || d.size() > 2 || !is_digit(d[0]) || (d.size() == 2 && !is_digit(d[1])))
    return std::unexpected(CommandError::invalid_params(kCommand, "`digits` must be one or two digits"));
  // One digit is tens of percent, "0" being full; two are the percentage.
  float value = 0;
  // "7" gives 0.7 and "07" gives 0.07. "0" gives 1 but "00" gives 0, so full opacity takes the
  // single digit and zero takes both.
  if (d.size() == 1)
    value = d[0] == '0' ? 1.0f : static_cast<float>(d[0] - '0') / 10.0f;
  else
    value = static_cast<float>(10 * (d[0] - '0') + (d[1] - '0')) / 100.0f;
  auto targets = target_ids(kCommand, engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto doc = active_doc_mut(engine);
  if (!doc) return std::unexpected(doc.error());
  for (NodeId id : *targets) {
    auto n = (*doc)->node_mut(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    (*n)->opacity = value;
  }
  // The answer carries the stored float widened to double, so 0.7 is the nearest float and not
  // exactly 0.7.
  return Value(Object{{"opacity", Value::from_f64(static_cast<double>(value)).value_or(Value())}});
}

// Hides the top-level layers of the current page that neither are selected nor contain a selected
// layer. With an empty selection nothing is kept, so all of them are hidden.
CommandResult object_hide_others(Engine& engine, const Value&) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& document = *tab->document;
  std::set<NodeId> keep;
  for (NodeId id : tab->selection) {
    keep.insert(id);
    // For a selected layer deep inside a frame, this is what keeps the top-level frame around it.
    for (NodeId up : doc::ancestor_ids(document, id)) keep.insert(up);
  }
  if (!tab->page) return std::unexpected(CommandError::no_open_document());
  const NodeId page_id = *tab->page;
  const doc::Node* page = document.node(page_id);
  if (!page) return std::unexpected(CommandError::no_such_node(page_id));
  // The ids are copied before the document is taken for editing, so the loop doesn't read the
  // child list through the earlier read-only pointer.
  const std::vector<NodeId> top(page->children.begin(), page->children.end());
  auto doc = active_doc_mut(engine);
  if (!doc) return std::unexpected(doc.error());
  for (NodeId id : top) {
    // A kept layer is left as it is; one that was already hidden is not shown again.
    if (keep.contains(id)) continue;
    auto n = (*doc)->node_mut(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    if ((*n)->visible) (*n)->visible = false;
  }
  return ok_result();
}

}  // namespace sketvane::engine::edit_cmd
