#pragma once

// A starter template built on a kit that keeps its engine and the commands
// it sent, read back the way a user or an agent reads a document: layers by
// their names, and what they show through "node.get".

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "engine/components/instance_sync.hpp"
#include "doc/tree/node.hpp"
#include "doc/variables/style.hpp"
#include "doc/tree/normalize.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/registry.hpp"
#include "base/json/writer.hpp"
#include "engine/devmode/node_json.hpp"
#include "engine/templates/kit.hpp"
#include "pathops/commit.hpp"

namespace sketvane::engine::testing {

using TemplateBuild = KitDone (*)(TemplateKit&);

struct BuiltTemplate {
  explicit BuiltTemplate(TemplateBuild build, std::string name = "Template") : kit(make_template_kit(std::move(name))) {
    kit.keep_log = true;
    auto done = build(kit);
    EXPECT_TRUE(done) << (done ? "" : done.error().to_string());
  }

  TemplateKit kit;

  const doc::Document& doc() const { return *kit.engine.tabs.front().document; }
  const doc::Node& node(NodeId id) const { return *doc().node(id); }
  std::vector<NodeId> children(NodeId id) const { return node(id).children.to_vector(); }
  std::vector<std::string> child_names(NodeId id) const {
    std::vector<std::string> out;
    for (NodeId c : children(id)) out.push_back(node(c).name);
    return out;
  }
  // The first child of that name; fails the test when there is none.
  NodeId child(NodeId parent, std::string_view name) const {
    for (NodeId c : children(parent))
      if (node(c).name == name) return c;
    ADD_FAILURE() << "no child \"" << name << "\" in \"" << node(parent).name << "\"";
    return parent;
  }
  // The layer reached from the parent by one name per level.
  NodeId at(NodeId parent, std::initializer_list<std::string_view> names) const {
    for (std::string_view n : names) parent = child(parent, n);
    return parent;
  }
  NodeId page(std::size_t index) const { return doc().pages.at(index); }

  // The command's result on the kit's engine; fails the test on an error.
  base::json::Value run(std::string_view command, const base::json::Value& args) {
    auto r = execute_command(kit.engine, command, args);
    EXPECT_TRUE(r) << command << ": " << (r ? "" : r.error().to_string());
    return r ? *r : base::json::Value();
  }
  // A new instance of the component or set under the parent.
  NodeId instance_of(NodeId component, NodeId parent) {
    const base::json::Value made =
        run("instance.create", base::json::Value(base::json::Object{{"component", base::json::Value(std::uint64_t{component})},
                                                                    {"parent", base::json::Value(std::uint64_t{parent})}}));
    const base::json::Value* id = made.find("id");
    return id ? value_as_node_id(*id).value_or(0) : 0;
  }
  void set_properties(NodeId instance, base::json::Value properties) {
    run("instance.setProperties",
        base::json::Value(base::json::Object{{"ids", base::json::Value(base::json::Array{base::json::Value(std::uint64_t{instance})})},
                                             {"properties", std::move(properties)}}));
  }
  std::string characters(NodeId id) const {
    const auto* text = node(id).as<doc::NodeKind::Text>();
    return text ? text->characters : "(not a text)";
  }
  base::json::Value get(NodeId id) {
    return run("node.get", base::json::Value(base::json::Object{{"id", base::json::Value(std::uint64_t{id})}}));
  }
  // The first fill's or stroke's colour as "node.get" writes it, or "none".
  std::string fill(NodeId id) { return first_color(get(id), "fills"); }
  std::string stroke(NodeId id) { return first_color(get(id), "strokes"); }
  static std::string first_color(const base::json::Value& layer, std::string_view list) {
    const base::json::Value* paints = layer.find(list);
    if (!paints || !paints->is_array() || paints->as_array().empty()) return "none";
    const base::json::Value* color = paints->as_array()[0].find("color");
    return color && color->is_string() ? std::string(color->as_string()) : "?";
  }
  double number(NodeId id, std::string_view key) {
    const base::json::Value layer = get(id);
    const base::json::Value* v = layer.find(key);
    return v && v->is_number() ? v->as_f64() : -1;
  }

  // The commands the build sent whose arguments name the layer `name`.
  std::vector<base::json::Value> sent_named(std::string_view command, std::string_view name) const {
    std::vector<base::json::Value> out;
    for (const auto& [id, args] : kit.sent) {
      const base::json::Value* n = args.find("name");
      if (id == command && n && n->is_string() && n->as_string() == name) out.push_back(args);
    }
    return out;
  }

  std::vector<std::string> style_names() const {
    std::vector<std::string> out;
    for (const doc::Style& s : doc().styles) out.push_back(s.name);
    return out;
  }
  std::vector<NodeId> of_type(doc::NodeType type) const {
    std::vector<NodeId> out;
    for (const auto& [id, record] : doc().nodes())
      if (record.get().type() == type) out.push_back(id);
    return out;
  }
  // Whether the layer is the ancestor itself or lies inside it.
  bool within(NodeId id, NodeId ancestor) const {
    for (const doc::Node* n = doc().node(id); n; n = n->parent ? doc().node(*n->parent) : nullptr)
      if (n->id == ancestor) return true;
    return false;
  }
};

// The starter theme's style names: the palette, then the type scale.
inline std::vector<std::string> starter_theme_names() {
  std::vector<std::string> out;
  for (const KitPaintStyle& s : starter_palette()) out.emplace_back(s.name);
  for (const KitTextStyle& s : starter_type_scale()) out.emplace_back(s.name);
  return out;
}

// The shipped command table with the command left out, or with its
// handler replaced.
inline CommandRegistry table_without(std::string_view missing) {
  CommandRegistry r;
  for (const CommandEntry& e : command_registry().entries())
    if (e.id != missing) r.add(e);
  return r;
}
inline CommandRegistry table_replacing(std::string_view id, CommandHandler handler) {
  CommandRegistry r;
  for (CommandEntry e : command_registry().entries()) {
    if (e.id == id) e.handler = handler;
    r.add(e);
  }
  return r;
}

// Whether two records of one layer are equal, or differ only in the last
// bits of their geometry (a size reached by another chain of resizes): the
// same links, overrides, bindings and sources, and the same values where
// "node.get" shows them.
inline bool same_to_the_user(const doc::Document& da, const doc::Document& db, const doc::Node& a,
                             const doc::Node& b) {
  if (a == b) return true;
  return a.rare() == b.rare() && a.cold().source == b.cold().source && a.children == b.children &&
         base::json::to_string(node_json(da, a.id, 0)) == base::json::to_string(node_json(db, b.id, 0));
}

// The instances that one more sync with their main components, committed
// as every edit is (layout, then the variables in the instance's modes),
// would change; each is reported with the first layer that differs. An
// instance inside another is rebuilt with the outer one, from the outer
// main component's copy of it, as the engine rebuilds it; the commit after
// the refresh lays out, sizes and resolves what it rebuilt, with no memo of
// earlier layouts.
inline std::vector<NodeId> stale_instances(const doc::Document& document, pathops::CommitSteps steps,
                                           std::string* report = nullptr) {
  steps.layout_memos = nullptr;
  // The sync is the refresh itself; the commit must not read what the
  // refresh wrote as edits made inside the instance.
  steps.sync_instances = {};
  const auto inside_an_instance = [&](const doc::Node& n) {
    for (const doc::Node* up = n.parent ? document.node(*n.parent) : nullptr; up;
         up = up->parent ? document.node(*up->parent) : nullptr)
      if (up->type() == doc::NodeType::Instance) return true;
    return false;
  };
  std::vector<NodeId> stale;
  for (const auto& [id, record] : document.nodes()) {
    if (record.get().type() != doc::NodeType::Instance || inside_an_instance(record.get())) continue;
    doc::Document copy = document;
    copy.changed.clear();
    refresh_instance(copy, id);
    (void)pathops::commit_document(copy, document, steps);
    for (const auto& [other, mine] : copy.nodes()) {
      const doc::Node* before = document.node(other);
      if (before && same_to_the_user(document, copy, *before, mine.get())) continue;
      stale.push_back(id);
      if (report)
        *report += "instance " + std::to_string(id) + " \"" + record.get().name + "\" changes layer " +
                   std::to_string(other) + "\nbefore: " +
                   (before ? base::json::to_string(node_json(document, other, 0)) : "none") +
                   "\nafter:  " + base::json::to_string(node_json(copy, other, 0)) + "\n";
      break;
    }
  }
  return stale;
}

// The tree is sound and no instance is stale, so no later edit can reveal
// one that the build left behind.
inline void expect_sound_and_in_sync(const BuiltTemplate& t) {
  EXPECT_EQ(doc::validate_tree(t.doc()), std::vector<std::string>{});
  std::string report;
  EXPECT_EQ(stale_instances(t.doc(), t.kit.engine.services().commit, &report), std::vector<NodeId>{}) << report;
  EXPECT_FALSE(t.of_type(doc::NodeType::Instance).empty());
}

}  // namespace sketvane::engine::testing
