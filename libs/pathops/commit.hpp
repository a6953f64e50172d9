#pragma once

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"
#include "doc/tree/node_id.hpp"
#include "pathops/text_measure.hpp"

namespace sketvane::pathops {

// Layer ids in ascending order, each once. One block of ids rather than a
// node per id: the scope of a large edit holds every layer it changed.
class ScopeIds {
 public:
  using value_type = doc::NodeId;
  using const_iterator = std::vector<doc::NodeId>::const_iterator;

  ScopeIds() = default;
  // Ids in any order, repeats allowed.
  explicit ScopeIds(std::vector<doc::NodeId> ids);
  ScopeIds(std::initializer_list<doc::NodeId> ids) : ScopeIds(std::vector<doc::NodeId>(ids)) {}
  template <std::input_iterator It>
  ScopeIds(It first, It last) : ScopeIds(std::vector<doc::NodeId>(first, last)) {}

  bool contains(doc::NodeId id) const { return std::binary_search(ids_.begin(), ids_.end(), id); }
  // Adds ids in any order, repeats allowed.
  void add(std::vector<doc::NodeId> ids);

  const_iterator begin() const { return ids_.begin(); }
  const_iterator end() const { return ids_.end(); }
  std::size_t size() const { return ids_.size(); }
  bool empty() const { return ids_.empty(); }
  std::span<const doc::NodeId> ids() const { return ids_; }

  friend bool operator==(const ScopeIds&, const ScopeIds&) = default;
  friend bool operator==(const ScopeIds& a, const std::set<doc::NodeId>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  std::vector<doc::NodeId> ids_;
};

// Which layers variable and style resolution visits: all of them (none
// given) or the listed ids.
using ResolveScope = std::optional<ScopeIds>;

// What the commit keeps of the large stacks it laid out, from one commit to
// the next (layout_memo_p.hpp).
class LayoutMemos;
// An empty set of memos for one owner's commits.
std::shared_ptr<LayoutMemos> make_layout_memos();

// The commit's steps that belong to the styles and variables, text,
// instance and comment layers. An empty step is skipped. The owner of the
// document (an engine) hands its own steps to every commit; nothing here is
// shared between owners.
struct CommitSteps {
  // After an edit of the collections or variables: the layers whose bound
  // or linked values may follow from what changed; the commit adds the
  // edit's own layers. None, or no step, resolves the whole document.
  std::function<ResolveScope(const doc::Document&, const doc::Document& old)> variables_scope = {};
  std::function<void(doc::Document&)> resolve_style_variables = {};
  std::function<void(doc::Document&, const ResolveScope&)> resolve_variables = {};
  // `old` is the document before the edit; none after instance
  // synchronisation, whose writes the linked styles then overrule.
  std::function<void(doc::Document&, const doc::Document* old, const ResolveScope&)> apply_node_styles = {};
  std::function<void(doc::Document&, const std::string& style_id)> resolve_styles = {};
  std::function<void(doc::Document&, const doc::Document& old, const std::vector<doc::NodeId>&)>
      detach_edited_styles = {};
  std::function<void(doc::Document&, const std::vector<doc::NodeId>&)> apply_text_styles = {};
  // `live`: the changed layers that exist after the edit; `changed`: every
  // id the commit has seen changed, removed layers included; both ascending.
  std::function<void(doc::Document&, const doc::Document& old, const std::vector<doc::NodeId>& live,
                     std::span<const doc::NodeId> changed)>
      sync_instances = {};
  std::function<void(doc::Document&, const doc::Document& old)> reanchor_comments = {};
  // How texts are sized: automatically sized texts take `auto_size`, and
  // auto layout measures through all of it.
  TextMeasure measure = {};
  // What the layout pass keeps between this owner's commits, so that
  // layers added at the end of a large stack cost what they are, not what
  // their siblings are; none keeps nothing, and every frame is laid out in
  // full.
  std::shared_ptr<LayoutMemos> layout_memos = {};
};

// What a commit could not do. The commit goes on past each of these (the
// edit itself stands); every one is also logged as a warning under
// "sketvane_pathops::commit".
struct CommitReport {
  std::vector<std::string> problems;
};

// Brings everything derived from the edit in line: styles and variables,
// sizing modes, text sizes, instances, groups, auto layout, dev-mode change
// marks and comment anchors. `document` is held exclusively; `old` is the
// document before the edit. Missing steps are skipped.
CommitReport commit_document(doc::Document& document, const doc::Document& old, const CommitSteps& steps);

// The fields of a layer that auto layout reads: a frame is laid out again
// when one of these changed in it or in a layer inside it. The number of
// strokes counts, not their paints.
using LayoutInputs = std::tuple<const double&, const double&, const geom::Transform&, const bool&,
                                const std::optional<doc::NodeId>&, const doc::ChildList&,
                                const std::optional<doc::AutoLayout>&, const doc::ChildLayout&,
                                const doc::StrokeProps&, std::size_t, const doc::NodeKind&>;
LayoutInputs layout_inputs(const doc::Node& node);
// True when either is missing or their layout inputs differ.
bool layout_inputs_changed(const doc::Node* a, const doc::Node* b);

// Largest subtree kept in a dev-mode snapshot.
inline constexpr std::size_t kMaxDevSnapshotNodes = 20'000;

}  // namespace sketvane::pathops
