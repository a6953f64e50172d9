#pragma once

// Comparing a document with the one read back from its .fig export, layer
// by layer at the same places: every layer comes back with its kind and
// name, and every difference is one that a note of the export names.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"
#include "format/fig/export/fig_layer.hpp"
#include "format/fig/export/fig_symbol_data.hpp"

namespace sketvane::format::testing {

using doc::NodeId;
using doc::NodeType;

using KindCounts = std::map<std::string, std::size_t>;

// Ids of styles, collections and modes differ between a document and its
// trip; each gets a name that both share.
inline void add_style_and_mode_names(const doc::Document& d, std::map<std::string, std::string>& out) {
  for (const doc::Style& s : d.styles.get()) out[s.id] = "style " + s.name;
  for (const doc::Collection& c : d.variables.collections.get()) {
    out[c.id] = "collection " + c.name;
    for (const doc::Mode& m : c.modes) out[m.id] = "mode " + c.name + "/" + m.name;
  }
}

inline void count_kinds(const doc::Document& d, NodeId id, KindCounts& out) {
  std::vector<NodeId> stack{id};
  while (!stack.empty()) {
    const doc::Node* n = d.node(stack.back());
    stack.pop_back();
    if (n == nullptr) continue;
    ++out[std::string(doc::node_type_name(n->type()))];
    stack.insert(stack.end(), n->children.begin(), n->children.end());
  }
}

// Whether an instance is what the document holds for every instance its
// editor makes: each layer a copy of the main component's layer at the same
// place (a nested instance of another component than its counterpart
// mirrors that component), and every instance inside the main component
// such an instance too. Generated instances often hold layers of their own
// or sit inside their own main component; a file can't carry those.
class FigInstanceSoundness {
 public:
  explicit FigInstanceSoundness(const doc::Document& d) : d_(d) {}

  bool sound(NodeId instance) {
    if (auto it = known_.find(instance); it != known_.end()) return it->second;
    // An instance met again while it is being judged contains itself.
    known_[instance] = false;
    const doc::Node* n = d_.node(instance);
    const auto* data = n ? n->as<doc::kinds::Instance>() : nullptr;
    const doc::Node* main = data ? d_.node(data->component) : nullptr;
    bool ok = main && main->is(NodeType::Component) && mirrors(*n, *main, 0) && inner_instances_sound(*main);
    known_[instance] = ok;
    return ok;
  }

 private:
  bool mirrors(const doc::Node& layer, const doc::Node& main, int depth) {
    if (depth > 64 || layer.children.size() != main.children.size()) return false;
    for (std::size_t i = 0; i < layer.children.size(); ++i) {
      const doc::Node* child = d_.node(layer.children[i]);
      const doc::Node* counterpart = d_.node(main.children[i]);
      if (!child || !counterpart || child->cold().source != counterpart->id) return false;
      const auto* a = child->as<doc::kinds::Instance>();
      const auto* b = counterpart->as<doc::kinds::Instance>();
      if (a && b && a->component != b->component) {
        if (!sound(child->id)) return false;
        continue;
      }
      if (!mirrors(*child, *counterpart, depth + 1)) return false;
    }
    return true;
  }

  bool inner_instances_sound(const doc::Node& main) {
    std::vector<NodeId> stack(main.children.begin(), main.children.end());
    while (!stack.empty()) {
      const doc::Node* n = d_.node(stack.back());
      stack.pop_back();
      if (n == nullptr) continue;
      if (n->is(NodeType::Instance)) {
        if (!sound(n->id)) return false;
        continue;
      }
      stack.insert(stack.end(), n->children.begin(), n->children.end());
    }
    return true;
  }

  const doc::Document& d_;
  std::map<NodeId, bool> known_;
};

struct FigTripWalk {
  const doc::Document& original;
  const doc::Document& back;
  const std::vector<std::string>& notes;
  FigInstanceSoundness soundness{original};
  std::size_t layers_compared = 0;
  std::size_t instances_compared = 0;
  std::size_t instances_as_frames = 0;
  std::size_t unsound_instances = 0;
  // The layers of both documents by kind, but for those inside the
  // instances the file can't carry (and that the note names).
  KindCounts kinds_before;
  KindCounts kinds_after;

  bool noted(std::string_view text) const { return std::find(notes.begin(), notes.end(), text) != notes.end(); }

  // The layer at `place` and the one read back there.
  void compare(NodeId a, NodeId b, const std::string& place) {
    const doc::Node* was = original.node(a);
    const doc::Node* is = back.node(b);
    ASSERT_TRUE(was && is) << place;
    if (was->is(NodeType::Instance) && is->is(NodeType::Frame)) {
      // Its main component isn't written: a frame with the instance's
      // layers, which the note names.
      EXPECT_TRUE(noted(kFigMissingComponentNote)) << place;
      ++instances_as_frames;
    } else {
      ASSERT_EQ(doc::node_type_name(is->type()), doc::node_type_name(was->type())) << place << " " << was->name;
      EXPECT_EQ(is->name, was->name) << place;
    }
    ++layers_compared;
    if (!is->is(NodeType::Instance)) {
      ++kinds_before[std::string(doc::node_type_name(was->type()))];
      ++kinds_after[std::string(doc::node_type_name(is->type()))];
    }
    if (is->is(NodeType::Instance)) {
      // Its layers are read from the main component with the overrides.
      KindCounts want, got;
      count_kinds(original, a, want);
      count_kinds(back, b, got);
      if (soundness.sound(a)) {
        EXPECT_EQ(got, want) << place << " " << was->name;
        for (const auto& [kind, n] : want) kinds_before[kind] += n;
        for (const auto& [kind, n] : got) kinds_after[kind] += n;
        ++instances_compared;
      } else {
        EXPECT_TRUE(noted(kFigUntracedLayerNote)) << place;
        ++unsound_instances;
      }
      return;
    }
    ASSERT_EQ(is->children.size(), was->children.size()) << place << " " << was->name;
    for (std::size_t i = 0; i < was->children.size(); ++i)
      compare(was->children[i], is->children[i], place + "/" + std::to_string(i));
  }
};

}  // namespace sketvane::format::testing
