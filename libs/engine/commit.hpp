#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/node_id.hpp"
#include "pathops/text_measure.hpp"

namespace sketvane::engine {

// Which layers variable and style resolution visits: all of them (none
// given) or the listed ids.
using ResolveScope = std::optional<std::set<doc::NodeId>>;

// The commit's steps that belong to the styles and variables, text,
// instance and comment layers. An empty step is skipped; each layer installs
// its own once, before the first document is committed.
struct CommitSteps {
  std::function<void(doc::Document&)> resolve_style_variables;
  std::function<void(doc::Document&, const ResolveScope&)> resolve_variables;
  std::function<void(doc::Document&, const doc::Document& old, const ResolveScope&)> apply_node_styles;
  std::function<void(doc::Document&, const std::string& style_id)> resolve_styles;
  std::function<void(doc::Document&, const doc::Document& old, const std::vector<doc::NodeId>&)> detach_edited_styles;
  std::function<void(doc::Document&, const std::vector<doc::NodeId>&)> apply_text_styles;
  std::function<std::optional<pathops::TextSize>(const doc::Document&, doc::NodeId)> text_auto_size;
  std::function<void(doc::Document&, const doc::Document& old, const std::vector<doc::NodeId>& live,
                     const std::set<doc::NodeId>& changed)>
      sync_instances;
  std::function<void(doc::Document&, const doc::Document& old)> reanchor_comments;
  // How auto layout sizes text.
  pathops::TextMeasure measure;
};

// The process-wide steps, filled in by the layers that own them.
CommitSteps& commit_steps();

// Brings everything derived from the edit in line: styles and variables,
// sizing modes, text sizes, instances, groups, auto layout, dev-mode change
// marks and comment anchors. `document` is held exclusively; `old` is the
// document before the edit. Reports nothing; missing layers are skipped.
void commit_document(doc::Document& document, const doc::Document& old);
void commit_document(doc::Document& document, const doc::Document& old, const CommitSteps& steps);

// Largest subtree kept in a dev-mode snapshot.
inline constexpr std::size_t kMaxDevSnapshotNodes = 20'000;

}  // namespace sketvane::engine
