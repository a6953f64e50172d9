/*
 * Runs one edit over the text that a command reaches and commits the result as a single change.
 * change_texts picks its range from the tab's text-edit session, or without one walks the subtrees
 * of the targets, and hands each node to change_node. change_styles is the same path with range
 * styling as the edit. The document handle from before the write is held until the commit, which
 * is given both states.
 */
#include "engine/cmd/text_pattern_p.hpp"

#include <algorithm>
#include <vector>

#include "base/utf8.hpp"
#include "doc/text/text_edit.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "pathops/commit.hpp"

namespace sketvane::engine::text_cmd {
namespace {

// Takes the node for writing and, when it is text, changes [start, end)
// (the whole text when `whole`). False when the node is missing.
bool change_node(doc::Document& d, NodeId id, bool whole, std::uint64_t start, std::uint64_t end,
                 const TextChange& change) {
  // The node is taken for writing before its kind is known. A node that is not text still answers
  // true, since only a missing one counts as a failure.
  doc::Node* node = d.get_node_mut(id);
  if (!node) return false;
  auto* text = node->as<doc::NodeKind::Text>();
  if (!text) return true;
  if (whole) {
    start = 0;
    end = base::utf8::char_count(text->characters);
  }
  change(*text, start, end);
  return true;
}

}  // namespace

CommandResult change_texts(Engine& engine, const base::json::Value& args, const TextChange& change,
                           PatternOptions options) {
  const OpenDoc* tab = engine.active_tab();
  const std::optional<TextEditSession> session = tab ? tab->edit.text_edit : std::nullopt;
  std::vector<NodeId> targets;
  // With a session open the targets in `args` are not read at all.
  if (!session) {
    auto ids = target_ids(kTextTargets, engine, args);
    if (!ids) return std::unexpected(ids.error());
    targets = std::move(*ids);
  }
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const DocHandle kept = tab->document;
  auto document = active_doc_mut(engine);
  if (!document) return std::unexpected(document.error());
  doc::Document& d = **document;
  if (session) {
    // The selected characters; a caret alone means the whole text.
    const std::uint64_t start = std::min(session->caret, session->anchor);
    // Anchor 5 and caret 2 give [2, 5). With both at 3 the whole text is changed, or the empty
    // range [3, 3) when `caret_covers_whole_text` is off.
    const std::uint64_t end = std::max(session->caret, session->anchor);
    // change_node stands first in the condition so that the edit runs whatever the options say.
    // They decide only whether a missing node is reported.
    if (!change_node(d, session->node,
                     options.whole_layer || (start == end && options.caret_covers_whole_text), start, end,
                     change) &&
        options.missing_session_node_fails)
      return std::unexpected(CommandError::no_such_node(session->node));
  } else {
    for (NodeId target : targets) {
      for (NodeId id : doc::subtree_ids(d, target)) change_node(d, id, true, 0, 0, change);
    }
  }
  (void)pathops::commit_document(d, *kept, engine.services().commit);
  return ok_result();
}

CommandResult change_styles(Engine& engine, const base::json::Value& args,
                            const std::function<void(doc::TextStyle&)>& edit) {
  return change_texts(engine, args,
                      [&](doc::TextData& text, std::uint64_t start, std::uint64_t end) {
                        doc::apply_text_range_style(text, start, end, edit);
                      },
                      {.missing_session_node_fails = true});
}

}  // namespace sketvane::engine::text_cmd
