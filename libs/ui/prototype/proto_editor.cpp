/*
 * Turns edits of a layer's interaction into commands run through EditorApp. An edit first settles
 * which layers it reaches, then packs their ids and the interaction's index into JSON arguments,
 * to which the caller's extra members are added. Edits of an action or a condition go through
 * run_proto_edit, which also sends the action's path, whereas interaction fields are sent without
 * one. The remaining functions keep the path of the open action in WidgetMemory and map a trigger
 * label to a trigger.
 */
#include "ui/prototype/proto_editor.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "ui/editor_app.hpp"
#include "ui/prototype/proto_writers.hpp"
#include "ui/right/field_edit.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

json::Value index_list(const std::vector<std::size_t>& path) {
  json::Array list;
  list.reserve(path.size());
  for (const std::size_t i : path) list.emplace_back(i);
  return json::Value(std::move(list));
}

// The extra members over the runner's own.
json::Value with_extra(json::Object args, const json::Value& extra) {
  if (const auto members = extra.if_object()) {
    for (const json::Member& m : *members) args.insert(m.key, m.value);
  }
  return json::Value(std::move(args));
}

WidgetId open_action_id(doc::NodeId layer, std::size_t interaction) {
  return widget_id("proto_open_action", fmt::format("{}/{}", layer, interaction));
}

}  // namespace

// An edit spreads to the whole selection only if the edited layer is in it and no selected layer's
// interactions differ, because a single index and path are sent for all the ids. With layers 4 and
// 7 selected and alike, editing 4 returns both; if 7 differs, only 4 is returned.
std::vector<doc::NodeId> interaction_edit_ids(const EditorApp& app, doc::NodeId layer) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return {layer};
  const std::vector<doc::NodeId>& selection = tab->selection;
  if (selection.size() < 2 || std::find(selection.begin(), selection.end(), layer) == selection.end()) return {layer};
  const doc::Document& document = *tab->document;
  const doc::Node* edited = document.node(layer);
  for (const doc::NodeId id : selection) {
    const doc::Node* other = document.node(id);
    // A node missing on one side only counts as a difference, and two missing nodes count as
    // alike. Past this block both pointers are non-null.
    if (!edited || !other) {
      if (edited || other) return {layer};
      continue;
    }
    if (other->rare().interactions != edited->rare().interactions) return {layer};
  }
  return selection;
}

std::optional<json::Value> run_proto_edit(EditorApp& app, const ProtoAddress& address, std::string_view command,
                                          const json::Value& extra) {
  json::Object args{{"ids", node_ids_value(interaction_edit_ids(app, address.layer))},
                    {"index", json::Value(address.interaction)},
                    {"path", index_list(address.path)}};
  return app.run_command(command, with_extra(std::move(args), extra));
}

void set_interaction_fields(EditorApp& app, doc::NodeId layer, std::size_t interaction, const json::Value& extra) {
  json::Object args{{"ids", node_ids_value(interaction_edit_ids(app, layer))}, {"index", json::Value(interaction)}};
  (void)app.run_command("proto.interaction.set", with_extra(std::move(args), extra));
}

void set_proto_action(EditorApp& app, const ProtoAddress& address, const doc::Action& action) {
  const json::Value extra(json::Object{{"action", action_to_value_in_ui(action)}});
  (void)run_proto_edit(app, address, "proto.action.set", extra);
}

void set_proto_condition(EditorApp& app, const ProtoAddress& address, std::size_t block,
                         const doc::Expr& condition) {
  const json::Value extra(
      json::Object{{"block", json::Value(block)}, {"condition", expr_to_value_in_ui(condition)}});
  (void)run_proto_edit(app, address, "proto.conditional.setCondition", extra);
}

// Gives the path {0} until set_open_action has stored one for the same layer and interaction
// index.
std::vector<std::size_t> open_action(const WidgetMemory& memory, doc::NodeId layer, std::size_t interaction) {
  return memory.get<std::vector<std::size_t>>(open_action_id(layer, interaction)).value_or(std::vector<std::size_t>{0});
}

void set_open_action(WidgetMemory& memory, doc::NodeId layer, std::size_t interaction,
                     std::vector<std::size_t> path) {
  memory.store(open_action_id(layer, interaction), std::move(path));
}

doc::Trigger trigger_for_label(std::string_view label, const doc::Trigger& current) {
  using T = doc::Trigger;
  if (label == "While hovering") return {T::OnHover{}};
  if (label == "While pressing") return {T::OnPress{}};
  if (label == "On drag") return {T::OnDrag{}};
  if (label == "Mouse enter") return {T::MouseEnter{}};
  if (label == "Mouse leave") return {T::MouseLeave{}};
  if (label == "Mouse down") return {T::MouseDown{}};
  if (label == "Mouse up") return {T::MouseUp{}};
  if (label == "After delay") {
    // Choosing the same kind again keeps its delay: 300 ms stays 300, while coming from another
    // trigger starts at 800.
    const auto* delay = std::get_if<T::AfterDelay>(&current.value);
    return {T::AfterDelay{delay ? delay->ms : 800u}};
  }
  if (label == "Key/Gamepad") {
    const auto* key = std::get_if<T::KeyPress>(&current.value);
    return {T::KeyPress{key ? key->key : std::string()}};
  }
  // "On click" has no branch of its own: it ends here with any label not matched above.
  return {T::OnClick{}};
}

}  // namespace sketvane::ui
