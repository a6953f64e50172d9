// "collab.diff": the record operations a live session would send for the
// active document, from the state before the last undoable action or from
// the last save, with their count and their size on the wire. It reads the
// tab only; the copies made for the comparison are dropped at the end.

#include <algorithm>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/json/value.hpp"
#include "base/quote_input.hpp"
#include "collab/document_diff.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/core/args.hpp"
#include "engine/core/change_batch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/files/deep_copy.hpp"
#include "engine/json/layer_changes.hpp"  // the change-list JSON forms

namespace sketvane::engine {

namespace {

using json::Value;

constexpr std::string_view kDiff = "collab.diff";

// A live-session record bound to the tab's document.
bool tab_in_live_session(const Engine& engine, TabId tab) {
  return std::ranges::any_of(engine.live.sessions,
                             [&](const auto& s) { return s.second.home_tab == tab || s.second.edit_tab == tab; });
}

// The document to compare with: "undo" (the default) or "saved", letter
// case included.
std::expected<DocHandle, CommandError> diff_base(const Engine& engine, const OpenDoc& tab, const Value& params) {
  const std::string against = arg_str(params, "against").value_or("undo");
  if (against == "saved") return tab.saved;
  if (against != "undo")
    return std::unexpected(CommandError::invalid_params_with(
        kDiff, fmt::format("`against` is \"undo\" or \"saved\", not {}", base::quote_input_json(against))));
  if (tab_in_live_session(engine, tab.id))
    return std::unexpected(CommandError::not_available(
        std::string(kDiff), "in a live session undo is per user: compare against \"saved\""));
  if (tab.undo.empty()) return std::unexpected(CommandError::not_available(std::string(kDiff), "nothing to undo"));
  return tab.undo.back().document;
}

CommandResult collab_diff(Engine& engine, const Value& params) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  auto base = diff_base(engine, *tab, params);
  if (!base) return std::unexpected(std::move(base.error()));
  const collab::KeyedDocument before = collab::keyed_document(clone_document(**base));
  auto diff = collab::diff_documents(before, *tab->document);
  if (!diff) return std::unexpected(CommandError::failed(diff.error().to_string()));
  auto bytes = encode_change_batch(diff->ops, engine.services().encode_record_op);
  if (!bytes) return std::unexpected(CommandError::failed(bytes.error().to_string()));
  json::Object out;
  out.insert("changes", record_ops_to_value(diff->ops));
  out.insert("count", Value(static_cast<std::uint64_t>(diff->ops.size())));
  out.insert("bytes", Value(static_cast<std::uint64_t>(bytes->size())));
  return Value(std::move(out));
}

}  // namespace

void register_collab_diff_command(CommandRegistry& r) {
  r.add({.id = kDiff,
         .label = "Show sync changes",
         .params_help = "{against? (undo: the last undoable action, the default | saved: since the last save)} → the "
                        "changes a live session would send, their count and binary size",
         .handler = collab_diff,
         .reaches_outside = true});
}

}  // namespace sketvane::engine
