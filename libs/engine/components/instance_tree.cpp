#include "engine/components/instance_tree.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "doc/tree/normalize.hpp"
#include "doc/tree/tree.hpp"
#include "doc/tree/walk_limits.hpp"
#include "engine/components/instance_build_p.hpp"
#include "engine/components/instance_scope.hpp"
#include "engine/core/args.hpp"
#include "engine/support/collectors.hpp"
#include "pathops/resize.hpp"
#include "text/layout_text.hpp"

namespace sketvane::engine {

namespace {

using instance_build::CopyMap;
using instance_build::MainLayer;
using instance_build::Matching;
using instance_build::PropertyScopes;
using doc::NodeType;

// A size that changed by less than this did not change.
constexpr double kSizeChange = 1e-9;
// A text's automatic size within this of its box is its box.
constexpr double kAutoSizeSlack = 1e-6;

bool is_instance_of(const doc::Node& n) { return n.is(NodeType::Instance); }

// Walks up from `from` (itself first), at most 10,000 layers: whether it
// meets `target`.
bool meets_going_up(const doc::Document& document, NodeId from, NodeId target) {
  std::optional<NodeId> at = from;
  for (std::size_t step = 0; at && step < doc::kMaxAncestors; ++step) {
    if (*at == target) return true;
    const doc::Node* n = document.node(*at);
    if (!n) return false;
    at = n->parent;
  }
  return false;
}

bool keeps_laid_out_size(NodeType t) {
  return t == NodeType::Frame || t == NodeType::Rectangle || t == NodeType::Ellipse || t == NodeType::Text ||
         t == NodeType::Component || t == NodeType::ComponentSet || t == NodeType::Instance;
}

bool resizes_children(const doc::Node& n) {
  const NodeType t = n.type();
  return (t == NodeType::Frame || t == NodeType::Component || t == NodeType::ComponentSet || t == NodeType::Instance) &&
         !n.layout.has_value();
}

// What `insert_node` would refuse when putting a layer of kind `child`
// under a layer of kind `parent` whose parent chain is `parent_depth` long.
bool placement_fits(NodeType parent, NodeType child, std::size_t parent_depth) {
  if (!doc::is_container(parent) || child == NodeType::Page) return false;
  if (child == NodeType::Section && parent != NodeType::Page && parent != NodeType::Section) return false;
  return parent_depth < doc::kMaxLayerDepth;
}

template <class T, class Get>
void set_rare_if(doc::Node& n, Get get, T value) {
  if (get(n.rare()) == value) return;
  get(n.rare_mut()) = std::move(value);
}

// Records as they stood before a rebuild, so that a layer the rebuild (with
// its nested rebuilds) leaves equal to what it was gets its very record
// back and does not count as changed.
// A saved record that comes back equal is shared again too, but its layer
// was not in the document before, so it stays recorded as changed.
struct Originals {
  struct Original {
    doc::NodeRef record;
    bool in_document = false;
    bool was_changed = false;
  };
  std::unordered_map<NodeId, Original> records;

  Originals(const doc::Document& document, NodeId instance_id, const SavedLayers& saved) {
    for (NodeId id : doc::subtree_ids(document, instance_id))
      records.try_emplace(id, Original{*document.node_ref(id), true, document.changed.contains(id)});
    for (const auto& [id, record] : saved) records.try_emplace(id, Original{record, false, false});
  }
  void restore(doc::Document& document, NodeId instance_id) const {
    for (NodeId id : doc::subtree_ids(document, instance_id)) {
      auto it = records.find(id);
      const doc::NodeRef* now = document.node_ref(id);
      if (it == records.end() || !now) continue;
      const Original& o = it->second;
      if (!now->same_record(o.record)) {
        if (!(now->get() == o.record.get())) continue;
        document.put_node(o.record, false);
      }
      if (o.in_document && !o.was_changed) document.changed.erase(id);
    }
  }
};

// Puts the record in place of the stored one with its id, or adds it; a
// record equal to the stored one leaves that one (and its sharing) alone.
void store(doc::Document& document, doc::NodeRef record) {
  const NodeId id = record->id;
  if (document.node_ref(id)) {
    if (doc::store_node_if_changed(document, std::move(record), true)) document.changed.insert(id);
    return;
  }
  document.raise_next_id_past(id);
  document.put_node(std::move(record), true);
}

class Builder {
 public:
  Builder(doc::Document& document, NodeId instance_id, unsigned depth, SavedLayers saved)
      : d_(document), instance_id_(instance_id), depth_(depth), saved_(std::move(saved)) {}

  void run();
  // Whether the rebuild took only the steps that read no more than
  // `records_read` names: no saved layers, no new ids, no nested rebuild
  // and no text measured (which the fonts at hand decide too).
  bool reads_only_its_trees() const {
    return prepared_ && saved_.empty() && matching_.unmatched.empty() && nested_.empty() && !measured_text_;
  }
  std::vector<NodeId> records_read() const;

 private:
  bool prepare();
  bool give_new_ids();
  void make_copies();
  doc::Node make_root() const;
  void apply(const doc::Node& root);
  void fit_sizes();
  void rebuild_nested();

  doc::Document& d_;
  const NodeId instance_id_;
  const unsigned depth_;
  SavedLayers saved_;

  doc::Node old_instance_;
  doc::Node main_;
  NodeId main_id_ = 0;
  std::vector<MainLayer> layers_;
  CopyMap copy_map_;
  Matching matching_;
  std::optional<PropertyScopes> scopes_;
  // The copies to insert, in the order made, with their places there.
  std::vector<doc::Node> made_;
  std::unordered_map<NodeId, std::size_t> made_at_;
  // Main-component layers that got a copy, in pre-order.
  std::vector<NodeId> copied_;
  std::vector<NodeId> nested_;
  std::vector<NodeId> auto_sized_;
  // Copies that kept the size their parent's auto layout gave them, with
  // the size of the main layer whose children they copied: those children
  // still have the main layer's proportions.
  struct KeptSize {
    NodeId id;
    double width, height;
  };
  std::vector<KeptSize> kept_sizes_;
  std::unordered_set<NodeId> old_layers_;
  // Main-component layer -> the layer whose list it is copied under.
  std::unordered_map<NodeId, NodeId> walk_parent_;
  bool prepared_ = false;
  bool measured_text_ = false;
};

// The instance's main component when a rebuild builds it: the layer is an
// instance, its main component is a component, and neither lies inside the
// other.
std::optional<NodeId> buildable_main(const doc::Document& document, NodeId instance_id) {
  const doc::Node* inst = document.node(instance_id);
  if (!inst || !is_instance_of(*inst)) return std::nullopt;
  const NodeId main_id = inst->as<doc::NodeKind::Instance>()->component;
  const doc::Node* main = document.node(main_id);
  if (!main || !main->is(NodeType::Component)) return std::nullopt;
  if (meets_going_up(document, main_id, instance_id) || meets_going_up(document, instance_id, main_id))
    return std::nullopt;
  return main_id;
}

bool Builder::prepare() {
  if (depth_ > kMaxInstanceBuildDepth) return false;
  const std::optional<NodeId> main = buildable_main(d_, instance_id_);
  if (!main) return false;
  old_instance_ = *d_.node(instance_id_);
  main_id_ = *main;
  main_ = *d_.node(main_id_);
  scopes_.emplace(instance_id_, old_instance_, main_);
  layers_ = instance_build::main_layers(d_, main_id_);
  for (const MainLayer& layer : layers_) walk_parent_.emplace(layer.id, layer.parent);
  copy_map_[main_id_] = instance_id_;
  matching_ = instance_build::match_instance_layers(d_, instance_id_, main_id_, saved_, layers_, copy_map_);
  for (NodeId id : doc::subtree_ids(d_, instance_id_))
    if (id != instance_id_) old_layers_.insert(id);
  prepared_ = true;
  return true;
}

bool Builder::give_new_ids() {
  if (matching_.unmatched.empty()) return true;
  const NodeId counter = d_.next_id;
  // Never an id that a claimed, saved or already given layer holds.
  std::set<NodeId> reserved;
  for (const auto& entry : matching_.old_records) reserved.insert(entry.first);
  for (NodeId l : matching_.unmatched) {
    auto id = d_.new_node_id(reserved);
    if (!id) {
      d_.next_id = counter;
      return false;
    }
    reserved.insert(*id);
    copy_map_[l] = *id;
  }
  return true;
}

void Builder::make_copies() {
  const std::size_t instance_depth = doc::ancestor_ids(d_, instance_id_).size();
  for (const MainLayer& layer : layers_) {
    auto entry = copy_map_.find(layer.id);
    if (entry == copy_map_.end()) continue;
    const doc::Node* l = d_.node(layer.id);
    if (!l) continue;
    const NodeId cid = entry->second;
    const NodeId parent_copy = copy_map_.at(layer.parent);
    copied_.push_back(layer.id);

    doc::Node copy = *l;
    copy.id = cid;
    copy.parent = parent_copy;
    std::vector<NodeId> children;
    std::unordered_set<NodeId> listed;
    for (NodeId c : l->children) {
      auto cc = copy_map_.find(c);
      if (cc == copy_map_.end() || walk_parent_.at(c) != layer.id) continue;
      if (listed.insert(cc->second).second) children.push_back(cc->second);
    }
    copy.children = std::move(children);
    copy.cold_mut().source = layer.id;
    const doc::NodeRef* old = nullptr;
    if (auto it = matching_.old_records.find(cid); it != matching_.old_records.end()) old = &it->second;
    set_rare_if(copy, [](auto& r) -> auto& { return r.overrides; }, OverrideSet{});
    set_rare_if(copy, [](auto& r) -> auto& { return r.prop_refs; }, BindingMap{});
    set_rare_if(copy, [](auto& r) -> auto& { return r.annotations; },
                old ? (*old)->rare().annotations : std::vector<doc::Annotation>{});

    if (old) {
      const doc::Node& e = old->get();
      reapply_overrides(e, copy, ReapplyMode::AllButGeometry);
      const OverrideSet& kept = e.rare().overrides;
      if (e.parent == copy.parent && !kept.contains("size") && !kept.contains("position")) {
        const doc::Node* lp = d_.node(layer.parent);
        const bool placed = !copy.child_layout->absolute && lp && lp->layout.has_value();
        if (placed) {
          copy.transform.e = e.transform.e;
          copy.transform.f = e.transform.f;
        }
        if (keeps_laid_out_size(copy.type())) {
          const doc::ChildLayout& cl = copy.child_layout;
          const bool own_layout = copy.layout.has_value();
          if ((cl.sizing_h == doc::Sizing::Fill && placed) || (cl.sizing_h == doc::Sizing::Hug && own_layout))
            copy.width = e.width;
          if ((cl.sizing_v == doc::Sizing::Fill && placed) || (cl.sizing_v == doc::Sizing::Hug && own_layout))
            copy.height = e.height;
          if (copy.width != l->width || copy.height != l->height) kept_sizes_.push_back({cid, l->width, l->height});
        }
      }
    }
    if (!matching_.kept_slot_frames.contains(cid) && copy.rare().overrides.contains("slot"))
      copy.rare_mut().overrides.erase("slot");
    scopes_->apply(d_, parent_copy, *l, copy);
    scopes_->record(parent_copy, copy);
    if (const auto* ci = copy.as<doc::NodeKind::Instance>()) {
      const auto* li = l->as<doc::NodeKind::Instance>();
      if (!li || li->component != ci->component) nested_.push_back(cid);
    }
    if (const auto *lt = l->as<doc::NodeKind::Text>(), *ct = copy.as<doc::NodeKind::Text>(); lt && ct && !(*lt == *ct))
      auto_sized_.push_back(cid);

    // What inserting the copy under its parent copy would refuse: a parent
    // that was itself refused or holds no children, a layer too deep, an id
    // that a layer outside the instance holds.
    const doc::Node* parent = nullptr;
    if (parent_copy == instance_id_) {
      parent = &old_instance_;
    } else if (auto at = made_at_.find(parent_copy); at != made_at_.end()) {
      parent = &made_[at->second];
    }
    const bool in_use = d_.node(cid) && !old_layers_.contains(cid);
    if (!parent || in_use || !placement_fits(parent->type(), copy.type(), instance_depth + layer.level - 1)) {
      if (parent && parent_copy != instance_id_) {
        std::vector<NodeId> rest;
        for (NodeId c : parent->children)
          if (c != cid) rest.push_back(c);
        made_[made_at_.at(parent_copy)].children = std::move(rest);
      }
      continue;
    }
    made_at_.emplace(cid, made_.size());
    made_.push_back(std::move(copy));
  }
}

doc::Node Builder::make_root() const {
  const doc::Node& old = old_instance_;
  doc::Node root = main_;
  root.id = instance_id_;
  root.parent = old.parent;
  std::vector<NodeId> children;
  for (NodeId c : main_.children) {
    auto cc = copy_map_.find(c);
    if (cc != copy_map_.end() && walk_parent_.at(c) == main_id_ && made_at_.contains(cc->second) &&
        std::find(children.begin(), children.end(), cc->second) == children.end())
      children.push_back(cc->second);
  }
  root.children = std::move(children);
  root.transform = old.transform;
  root.kind = old.kind;
  root.constraints = old.constraints;
  root.child_layout = old.child_layout;
  root.visible = old.visible;
  root.locked = old.locked;
  root.is_mask = old.is_mask;
  root.exposed = old.exposed;
  root.constrain_proportions = old.constrain_proportions;
  root.bool_op = old.bool_op;
  // The instance's own rare fields, with those that follow the main
  // component taken from it.
  doc::NodeRare rare = old.rare();
  const doc::NodeRare& from_main = main_.rare();
  rare.grids = from_main.grids;
  rare.overflow = from_main.overflow;
  rare.scroll_position = from_main.scroll_position;
  rare.styles = from_main.styles;
  rare.bound = from_main.bound;
  rare.overrides = from_main.overrides;
  rare.code_links.clear();
  if (rare == old.rare()) {
    root.rare_fields = old.rare_fields;
  } else if (!(rare == from_main)) {
    root.rare_fields = std::move(rare);
  }
  keep_property_bindings(old, root);

  const bool nested = is_inside_instance(d_, instance_id_);
  root.cold_mut().source = nested ? old.cold().source : std::optional<NodeId>(main_id_);
  const doc::Node* old_source = old.cold().source ? d_.node(*old.cold().source) : nullptr;
  root.name = nested && old_source && instance_renamed(d_, *old_source) ? old.name
                                                                          : default_instance_name(d_, main_id_);
  doc::Node kept = old;
  if (old_source && sibling_variant(*old_source, d_, main_id_)) {
    OverrideSet overrides = kept.rare().overrides;
    remove_override_groups_except_name(overrides, changed_override_groups(*old_source, main_));
    set_rare_if(kept, [](auto& r) -> auto& { return r.overrides; }, std::move(overrides));
  }
  reapply_overrides(kept, root, ReapplyMode::AllButPosition);
  return root;
}

void Builder::apply(const doc::Node& root) {
  // A damaged file may list a layer under the instance that names another
  // parent: removing it takes it out of that parent's list too.
  for (NodeId c : old_instance_.children) {
    const doc::Node* n = d_.node(c);
    if (!n || !n->parent || *n->parent == instance_id_ || old_layers_.contains(*n->parent)) continue;
    if (doc::Node* p = d_.get_node_mut(*n->parent)) {
      std::vector<NodeId> rest;
      for (NodeId k : p->children)
        if (k != c) rest.push_back(k);
      p->children = std::move(rest);
    }
  }
  std::unordered_set<NodeId> kept;
  for (const doc::Node& copy : made_) kept.insert(copy.id);
  for (NodeId id : old_layers_)
    if (!kept.contains(id)) d_.erase_node(id, true);
  for (doc::Node& copy : made_) {
    auto old = matching_.old_records.find(copy.id);
    if (old != matching_.old_records.end() && old->second.get() == copy) {
      store(d_, old->second);
    } else {
      store(d_, doc::NodeRef(std::move(copy)));
    }
  }
  store(d_, doc::NodeRef(root));
}

void Builder::fit_sizes() {
  // A copy that keeps its laid-out size passes it on to its children by
  // their constraints (a picture's cross stays in its corners), as laying
  // it out to that size did; the layout pass that follows sees no change
  // of its size and would leave them at the main layer's.
  for (const KeptSize& k : kept_sizes_)
    if (const doc::Node* n = d_.node(k.id); n && resizes_children(*n))
      (void)pathops::resize_node_tree(d_, k.id, k.width, k.height);
  const doc::Node* inst = d_.node(instance_id_);
  if (inst && (std::abs(inst->width - main_.width) > kSizeChange || std::abs(inst->height - main_.height) > kSizeChange)) {
    (void)pathops::resize_node_tree(d_, instance_id_, main_.width, main_.height);
    auto_sized_ = {instance_id_};
    for (NodeId l : copied_) auto_sized_.push_back(copy_map_.at(l));
  }
  for (NodeId l : copied_) {
    const NodeId cid = copy_map_.at(l);
    auto old = matching_.old_records.find(cid);
    if (old == matching_.old_records.end()) continue;
    const doc::Node& e = old->second.get();
    const bool size = e.rare().overrides.contains("size");
    if (!size && !e.rare().overrides.contains("position")) continue;
    auto_sized_.push_back(cid);
    if (size) {
      if (const doc::Node* now = d_.node(cid)) {
        const double w = now->width, h = now->height;
        pathops::set_node_size(d_, cid, e.width, e.height);
        if (const doc::Node* sized = d_.node(cid); sized && resizes_children(*sized))
          (void)pathops::resize_node_tree(d_, cid, w, h);
      }
    }
    if (const doc::Node* now = d_.node(cid)) {
      doc::Node next = *now;
      reapply_overrides(e, next, ReapplyMode::GeometryOnly);
      store(d_, doc::NodeRef(std::move(next)));
    }
  }
  for (NodeId id : auto_sized_) {
    const doc::Node* n = d_.node(id);
    if (!n) continue;
    const std::optional<text::AutoSize> size = text::text_auto_size(*n);
    if (size) measured_text_ = true;
    if (size && (std::abs(size->width - n->width) > kAutoSizeSlack || std::abs(size->height - n->height) > kAutoSizeSlack))
      pathops::set_node_size(d_, id, size->width, size->height);
  }
}

void Builder::rebuild_nested() {
  if (nested_.empty()) return;
  // The old layers that are gone, grouped by the first layer outside them
  // that their parent links lead to: a nested instance rebuilt from another
  // component may give their ids out again.
  const auto gone = layers_to_build(matching_.old_records, matching_.claimed, d_);
  std::unordered_map<NodeId, const doc::NodeRef*> leftover;
  for (const auto& [id, record] : gone) leftover.emplace(id, &record);
  std::unordered_map<NodeId, SavedLayers> by_anchor;
  for (const auto& [id, record] : leftover) {
    std::optional<NodeId> up = (*record)->parent;
    for (std::size_t step = 0; up && step <= leftover.size(); ++step) {
      auto next = leftover.find(*up);
      if (next == leftover.end()) break;
      up = (*next->second)->parent;
    }
    if (up && !leftover.contains(*up)) by_anchor[*up].emplace(id, *record);
  }
  for (NodeId n : nested_) {
    SavedLayers saved;
    if (auto it = by_anchor.find(n); it != by_anchor.end()) saved = std::move(it->second);
    Builder(d_, n, depth_ + 1, std::move(saved)).run();
  }
}

// Every layer whose record a rebuild that took only the plain steps may
// read: the instance's tree and the main component's with their children
// lists read whole (ids of missing layers too), and from there on each
// layer's parent, source and main component, and the layers that a
// component property's value or default names. Almost all of these lie in
// the two trees; the few others (the layers above them, the components of
// nested instances) are followed one by one.
std::vector<NodeId> Builder::records_read() const {
  // Each tree sorted on its own, then the two merged: the ids of a tree
  // mostly ascend already.
  std::vector<NodeId> trees = doc::subtree_ids(d_, instance_id_);
  std::sort(trees.begin(), trees.end());
  const std::size_t instance_part = trees.size();
  trees.push_back(main_id_);
  for (const MainLayer& layer : layers_) trees.push_back(layer.id);
  std::sort(trees.begin() + static_cast<std::ptrdiff_t>(instance_part), trees.end());
  std::inplace_merge(trees.begin(), trees.begin() + static_cast<std::ptrdiff_t>(instance_part), trees.end());
  trees.erase(std::unique(trees.begin(), trees.end()), trees.end());
  std::vector<NodeId> named;
  const auto name_from = [&](const doc::Node& n, bool with_children) {
    if (with_children)
      for (NodeId c : n.children) named.push_back(c);
    if (n.parent) named.push_back(*n.parent);
    if (n.cold().source) named.push_back(*n.cold().source);
    if (const auto* inst = n.as<doc::NodeKind::Instance>()) {
      named.push_back(inst->component);
      for (const auto& entry : inst->props)
        if (const std::optional<NodeId> id = value_as_node_id(entry.second)) named.push_back(*id);
    }
    if (n.is(NodeType::Component))
      for (const auto& entry : default_property_values(n))
        if (const std::optional<NodeId> id = value_as_node_id(entry.second)) named.push_back(*id);
  };
  d_.find_nodes(std::span<const NodeId>(trees), [&](std::size_t, const doc::Node* n) {
    if (n) name_from(*n, true);
  });
  // Whether an id is one of the trees': through a bitmap of their id range
  // when the range is dense enough, as the ids of one file mostly are.
  const NodeId low = trees.front();
  const std::uint64_t range = trees.back() - low;
  std::vector<bool> bits;
  if (range / 64 < trees.size()) {
    bits.assign(range + 1, false);
    for (NodeId id : trees) bits[id - low] = true;
  }
  const auto in_trees = [&](NodeId id) {
    if (!bits.empty()) return id >= low && id - low <= range && bits[id - low];
    return std::binary_search(trees.begin(), trees.end(), id);
  };
  std::unordered_set<NodeId> others;
  std::vector<NodeId> todo;
  const auto follow = [&] {
    for (NodeId id : named)
      if (!in_trees(id) && others.insert(id).second) todo.push_back(id);
    named.clear();
  };
  follow();
  while (!todo.empty()) {
    const NodeId id = todo.back();
    todo.pop_back();
    if (const doc::Node* n = d_.node(id)) name_from(*n, false);
    follow();
  }
  const auto tree_part = static_cast<std::ptrdiff_t>(trees.size());
  trees.insert(trees.end(), others.begin(), others.end());
  std::sort(trees.begin() + tree_part, trees.end());
  std::inplace_merge(trees.begin(), trees.begin() + tree_part, trees.end());
  return trees;
}

void Builder::run() {
  if (!prepare() || !give_new_ids()) return;
  make_copies();
  const doc::Node root = make_root();
  apply(root);
  fit_sizes();
  rebuild_nested();
}

// Drops what is kept of rebuilds of instances that are gone, whenever a
// new entry has doubled the table, so that it stays about as large as the
// instances rebuilt. An entry only written again leaves it be: a table
// holding a power of two of instances would otherwise be walked at every
// rebuild it keeps.
void forget_gone_instances(doc::Document& document, bool added) {
  auto& table = document.quiet_instance_builds;
  if (!added || table.size() < 64 || (table.size() & (table.size() - 1)) != 0) return;
  std::vector<NodeId> gone;
  for (const auto& entry : table)
    if (!document.node(entry.first)) gone.push_back(entry.first);
  for (NodeId id : gone) table.erase(id);
}

}  // namespace

bool instance_is_buildable(const doc::Document& document, NodeId instance_id) {
  return buildable_main(document, instance_id).has_value();
}

bool instance_build_is_current(const doc::Document& document, NodeId instance_id) {
  const std::shared_ptr<const doc::RecordsRead>* read = document.quiet_instance_builds.find(instance_id);
  return read && *read && (*read)->unchanged_in(document.nodes());
}

void build_instance_tree(doc::Document& document, NodeId instance_id, unsigned depth, SavedLayers saved_layers) {
  if (!document.node(instance_id)) return;
  // A rebuild that read the same records as one that changed nothing
  // would change nothing either.
  const bool plain = saved_layers.empty() && depth <= kMaxInstanceBuildDepth;
  if (plain && instance_build_is_current(document, instance_id)) return;
  // No record written, no id taken and nothing recorded: nothing changed.
  const std::uint64_t writes = document.record_writes();
  const NodeId next_id = document.next_id;
  const std::size_t changed = document.changed.size();
  const Originals originals(document, instance_id, saved_layers);
  Builder builder(document, instance_id, depth, std::move(saved_layers));
  builder.run();
  originals.restore(document, instance_id);
  if (!plain) return;
  auto& table = document.quiet_instance_builds;
  if (builder.reads_only_its_trees() && document.record_writes() == writes && document.next_id == next_id &&
      document.changed.size() == changed) {
    const bool added = !table.contains(instance_id);
    table.set(instance_id, std::make_shared<const doc::RecordsRead>(
                               doc::RecordsRead::of(document.nodes(), builder.records_read())));
    forget_gone_instances(document, added);
  } else if (table.contains(instance_id)) {
    table.erase(instance_id);
  }
}

std::vector<std::pair<NodeId, NodeId>> matched_instance_layers(const doc::Document& document, NodeId instance_id) {
  std::vector<std::pair<NodeId, NodeId>> out;
  const std::optional<NodeId> main_id = buildable_main(document, instance_id);
  if (!main_id) return out;
  const std::vector<MainLayer> layers = instance_build::main_layers(document, *main_id);
  CopyMap copy_map{{*main_id, instance_id}};
  (void)instance_build::match_instance_layers(document, instance_id, *main_id, {}, layers, copy_map);
  for (const MainLayer& layer : layers)
    if (auto it = copy_map.find(layer.id); it != copy_map.end()) out.emplace_back(layer.id, it->second);
  return out;
}

void reapply_overrides(const doc::Node& old_record, doc::Node& new_record, ReapplyMode mode) {
  for (const std::string& name : old_record.rare().overrides) {
    const std::optional<OverrideGroup> group = override_group_from_name(name);
    if (!group) continue;
    const bool geometry = *group == OverrideGroup::Size || *group == OverrideGroup::Position;
    if (mode == ReapplyMode::AllButGeometry && geometry) continue;
    if (mode == ReapplyMode::AllButPosition && *group == OverrideGroup::Position) continue;
    if (mode == ReapplyMode::GeometryOnly && !geometry) continue;
    copy_override_group(old_record, new_record, *group);
  }
  if (mode != ReapplyMode::GeometryOnly)
    set_rare_if(new_record, [](auto& r) -> auto& { return r.overrides; }, old_record.rare().overrides);
}

void keep_property_bindings(const doc::Node& old_record, doc::Node& new_record) {
  BindingMap bound = new_record.rare().bound;
  take_component_property_bindings(bound);
  for (const auto& entry : old_record.rare().bound)
    if (entry.first.starts_with("componentProperties/")) bound.insert(entry);
  set_rare_if(new_record, [](auto& r) -> auto& { return r.bound; }, std::move(bound));
}

const doc::Node* sibling_variant(const doc::Node& old_source, const doc::Document& document, NodeId component_id) {
  if (old_source.id == component_id || !old_source.parent) return nullptr;
  const doc::Node* set = document.node(*old_source.parent);
  const doc::Node* component = document.node(component_id);
  if (!set || !set->is(NodeType::ComponentSet) || !component || component->parent != old_source.parent) return nullptr;
  return &old_source;
}

void remove_override_groups_except_name(OverrideSet& overrides, std::span<const OverrideGroup> groups) {
  for (OverrideGroup g : groups)
    if (g != OverrideGroup::Name) overrides.erase(std::string(override_group_name(g)));
}

}  // namespace sketvane::engine
