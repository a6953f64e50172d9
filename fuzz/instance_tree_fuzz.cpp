// Instance rebuilds on damaged documents, driven by the input bytes. A small
// fixture (a main component with a nested instance, a swap property, a slot
// frame and a component set with two variants, and instances of them) is
// damaged the way files, pastes and peers can damage it: dangling and
// looping sources, main components of the wrong kind, instances moved into
// their own main components, layers listed twice, odd overrides, property
// values and id counters. After every rebuild the document may hold no
// broken tree rule that it did not hold before.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/normalize.hpp"
#include "doc/tree/tree.hpp"
#include "engine/components/instance_tree.hpp"
#include "fuzz_bytes.hpp"
#include "fuzz_check.hpp"

namespace doc = sketvane::doc;
namespace engine = sketvane::engine;
using doc::Node;
using doc::NodeId;
using doc::NodeKind;
using doc::NodeType;

namespace {

constexpr int kMaxSteps = 48;
// Checked only where damage adds a layer. Layers made by the rebuilds are not held to it, so a
// document can grow past this number.
constexpr std::size_t kMaxNodes = 400;

using Bytes = FuzzBytes;

// Reads one byte, or none when n is 0, so the result is below n and never above 255. Byte 14 with
// n = 12 gives 2.
std::uint32_t below(Bytes& in, std::uint32_t n) { return n == 0 ? 0 : in.byte() % n; }

const bool kTrace = std::getenv("SKETVANE_FUZZ_TRACE") != nullptr;

// The parent must already be in the document, so the fixture adds layers from the outside in. The
// result of the insert is dropped; the validation before the first step looks at the finished
// tree.
void put(doc::Document& d, NodeId id, NodeKind kind, NodeId parent, const char* name) {
  Node n = Node::make(id, std::move(kind), name, 40, 20);
  (void)doc::insert_node(d, std::move(n), parent);
}

// Ids are written by hand because sources, swap values and instances refer to them by number.
// Renumbering a layer means changing each place that names it.
doc::Document fixture() {
  doc::Document d("Fuzz");
  NodeKind::Component badge;
  badge.props["label"] = doc::PropDef{doc::TextProp{"New"}};
  put(d, 10, NodeKind{badge}, 1, "Badge");
  put(d, 11, NodeKind::of_type(NodeType::Rectangle), 10, "Dot");
  put(d, 12, NodeKind::of_type(NodeType::Text), 10, "Label");
  d.get_node_mut(12)->rare_mut().prop_refs = {{"characters", "label"}};
  put(d, 13, NodeKind{NodeKind::Component{}}, 1, "Chip");
  put(d, 14, NodeKind::of_type(NodeType::Ellipse), 13, "Dot");
  put(d, 15, NodeKind::of_type(NodeType::Text), 13, "Label");
  NodeKind::Component card;
  card.props["title"] = doc::PropDef{doc::TextProp{"Title"}};
  card.props["show"] = doc::PropDef{doc::BooleanProp{true}};
  card.props["badge"] = doc::PropDef{doc::InstanceSwapProp{10, {}}};
  card.props["body"] = doc::PropDef{doc::SlotProp{}};
  put(d, 2, NodeKind{card}, 1, "Card");
  put(d, 3, NodeKind::of_type(NodeType::Frame), 2, "Header");
  d.get_node_mut(3)->layout = doc::AutoLayout{};
  put(d, 4, NodeKind::of_type(NodeType::Text), 3, "Title");
  d.get_node_mut(4)->rare_mut().prop_refs = {{"characters", "title"}};
  d.get_node_mut(4)->child_layout.mut().sizing_h = doc::Sizing::Fill;
  put(d, 5, NodeKind::of_type(NodeType::Rectangle), 3, "Icon");
  d.get_node_mut(5)->rare_mut().prop_refs = {{"visible", "show"}};
  put(d, 6, NodeKind::of_type(NodeType::Frame), 2, "Body");
  d.get_node_mut(6)->rare_mut().prop_refs = {{"slot", "body"}};
  put(d, 16, NodeKind::of_type(NodeType::Rectangle), 6, "Placeholder");
  // This nested instance is put together by hand, not by a rebuild, so its links must match Badge:
  // layer 7 has source 10, and its children 8 and 9 have sources 11 and 12.
  put(d, 7, NodeKind{NodeKind::Instance{10, {}}}, 2, "Badge");
  d.get_node_mut(7)->cold_mut().source = 10;
  d.get_node_mut(7)->rare_mut().prop_refs = {{"mainComponent", "badge"}};
  put(d, 8, NodeKind::of_type(NodeType::Rectangle), 7, "Dot");
  d.get_node_mut(8)->cold_mut().source = 11;
  put(d, 9, NodeKind::of_type(NodeType::Text), 7, "Label");
  d.get_node_mut(9)->cold_mut().source = 12;
  put(d, 20, NodeKind::of_type(NodeType::ComponentSet), 1, "Button");
  put(d, 21, NodeKind{NodeKind::Component{}}, 20, "State=On");
  put(d, 22, NodeKind::of_type(NodeType::Rectangle), 21, "Bg");
  put(d, 23, NodeKind{NodeKind::Component{}}, 20, "State=Off");
  put(d, 24, NodeKind::of_type(NodeType::Rectangle), 23, "Bg");
  // Gives the Off variant a fill of its own, so that the two variants differ in more than their
  // names.
  d.get_node_mut(24)->fills = {doc::solid_paint({0, 0, 1, 1})};
  put(d, 30, NodeKind{NodeKind::Instance{2, {}}}, 1, "Card");
  put(d, 31, NodeKind{NodeKind::Instance{21, {}}}, 1, "Button");
  put(d, 32, NodeKind{NodeKind::Instance{10, {}}}, 1, "Badge");
  // Set before the first build, so that layers the builds create get ids clear of the hand-written
  // ones, which end at 32.
  d.next_id = 100;
  // The three instances were put in without children; these builds fill them from their main
  // components.
  for (NodeId id : {30, 31, 32}) engine::build_instance_tree(d, id);
  return d;
}

std::vector<NodeId> all_ids(const doc::Document& d) {
  std::vector<NodeId> out;
  for (const auto& [id, rec] : d.nodes()) out.push_back(id);
  return out;
}

// Mostly a layer of the document; now and then an id that names nothing.
NodeId pick_id(const doc::Document& d, Bytes& in) {
  const std::uint8_t b = in.byte();
  // Bytes 240 to 254 give an id 0 to 3 past the counter, such as next_id + 1 for 241, and 255
  // gives 0. Lower bytes index the list of layers, which must not be empty because the remainder
  // is taken by its size.
  if (b >= 240) return b == 255 ? 0 : d.next_id + (b & 3);
  const std::vector<NodeId> ids = all_ids(d);
  return ids[b % ids.size()];
}

std::vector<NodeId> instances(const doc::Document& d) {
  std::vector<NodeId> out;
  for (const auto& [id, rec] : d.nodes())
    if (rec->is(NodeType::Instance)) out.push_back(id);
  return out;
}

const char* kGroups[] = {"fills", "name", "size", "position", "slot", "visible", "characters", "component",
                         "props", "bogus"};
// No component in the fixture declares "gone", and "label" belongs to Badge alone, so a Card
// instance can be given a value for a property its main component lacks.
const char* kProps[] = {"title", "show", "badge", "body", "label", "gone"};

// Makes one change to one picked layer. The pointer is null when the id names nothing, so the
// cases that write through it test it first, while those that call the tree functions pass the id
// on and ignore a refusal.
void damage(doc::Document& d, Bytes& in) {
  const NodeId id = pick_id(d, in);
  Node* n = d.get_node_mut(id);
  switch (below(in, 12)) {
    case 0: {
      // The source may be the layer itself, one of its own descendants or an id that does not
      // exist.
      if (n && !n->is(NodeType::Page)) n->cold_mut().source = pick_id(d, in);
      break;
    }
    case 1: {
      if (n && n->is(NodeType::Instance)) n->as<NodeKind::Instance>()->component = pick_id(d, in);
      break;
    }
    case 2: {
      // Another kind, keeping the children list (a rectangle with children
      // is damage the builder must survive).
      static const NodeType kinds[] = {NodeType::Frame, NodeType::Rectangle, NodeType::Component,
                                       NodeType::Instance, NodeType::Text, NodeType::Section};
      if (n && !n->is(NodeType::Page)) n->kind = NodeKind::of_type(kinds[below(in, 6)]);
      break;
    }
    case 3: (void)doc::move_node(d, id, pick_id(d, in), below(in, 4)); break;
    case 4: {
      if (!n) break;
      engine::OverrideSet set;
      const std::uint8_t mask = in.byte();
      // Each set bit k adds the group at k plus a shift of 0 to 2. Mask 5 has bits 0 and 2; with
      // shifts 1 and 2 it adds "name" and "slot". Two bits that land on the same group count once.
      for (int k = 0; k < 8; ++k)
        if (mask & (1 << k)) set.insert(kGroups[(k + below(in, 3)) % 10]);
      n->rare_mut().overrides = std::move(set);
      break;
    }
    case 5: {
      if (!n || !n->is(NodeType::Instance)) break;
      auto& props = n->as<NodeKind::Instance>()->props;
      const char* name = kProps[below(in, 6)];
      // The value is a boolean, a text, a layer id or -1, chosen without regard to the kind of
      // property, so a text property can end up holding a number.
      switch (below(in, 4)) {
        case 0: props[name] = (in.byte() & 1) != 0; break;
        case 1: props[name] = "x:" + std::to_string(pick_id(d, in)); break;
        case 2: props[name] = pick_id(d, in); break;
        default: props[name] = -1; break;
      }
      break;
    }
    case 6: {
      if (d.nodes().size() < kMaxNodes)
        (void)doc::insert_new_node(d, id, NodeKind::of_type(NodeType::Rectangle), "Added", 0, 0, 5, 5);
      break;
    }
    case 7: (void)doc::remove_node(d, id); break;
    case 8: {
      if (n && !n->children.empty()) {
        std::vector<NodeId> children(n->children.begin(), n->children.end());
        // Lists one child a second time at the end: children 4 and 5 with index 1 become 4, 5, 5.
        children.push_back(children[below(in, static_cast<std::uint32_t>(children.size()))]);
        n->children = std::move(children);
      }
      break;
    }
    case 9: {
      static const char* fields[] = {"visible", "characters", "mainComponent", "slot"};
      // The field and the property are drawn apart, so "visible" may be tied to "title", which
      // holds a text.
      if (n) n->rare_mut().prop_refs[fields[below(in, 4)]] = kProps[below(in, 6)];
      break;
    }
    case 10: {
      if (in.byte() & 1) {
        // Sets the counter to a picked id, often one already in use, so a rebuild that needs new
        // ids has to cope with ones that are taken.
        d.next_id = pick_id(d, in);
      } else {
        d.next_free_id(below(in, 3));
      }
      break;
    }
    default: {
      if (!n) break;
      n->width = below(in, 300);
      n->child_layout.mut().sizing_h = static_cast<doc::Sizing>(below(in, 3));
      n->child_layout.mut().sizing_v = static_cast<doc::Sizing>(below(in, 3));
      break;
    }
  }
}

// Compares the messages of validate_tree as text and stops at the first one that was not there
// before. Because a set is used, a second copy of a known message passes.
bool subset(const std::vector<std::string>& after, const std::vector<std::string>& before) {
  const std::set<std::string> known(before.begin(), before.end());
  for (const std::string& e : after) {
    if (!known.contains(e)) {
      std::fprintf(stderr, "new broken rule: %s\n", e.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in{std::string_view(reinterpret_cast<const char*>(data), size)};
  doc::Document d = fixture();
  // The fixture must be sound before any damage, or its own broken rules would be in every later
  // "before" list and hide the same ones made by a rebuild.
  SKETVANE_FUZZ_CHECK(doc::validate_tree(d).empty());
  for (int step = 0; step < kMaxSteps && !in.in.empty(); ++step) {
    // Two values in three damage the document and the third rebuilds, so several kinds of damage
    // often pile up before a build.
    if (below(in, 3) != 0) {
      damage(d, in);
      continue;
    }
    const std::vector<NodeId> insts = instances(d);
    // Mostly an instance, but one value in eight picks any id, so the builder is also called on
    // other layers and on ids that name nothing.
    const NodeId target = insts.empty() || below(in, 8) == 0 ? pick_id(d, in) : insts[below(in, static_cast<std::uint32_t>(insts.size()))];
    // Mostly 0; one value in eight draws a starting depth of 0 to 19 instead.
    const unsigned depth = below(in, 8) == 0 ? below(in, 20) : 0;
    // Taken after the damage and right before the build, so that only rules broken by the build
    // itself count against it.
    const std::vector<std::string> before = doc::validate_tree(d);
    engine::build_instance_tree(d, target, depth);
    // Printed before the check, so that a failing build is named in the trace.
    if (kTrace) std::fprintf(stderr, "build %llu at depth %u\n", static_cast<unsigned long long>(target), depth);
    SKETVANE_FUZZ_CHECK(subset(doc::validate_tree(d), before));
  }
  return 0;
}
