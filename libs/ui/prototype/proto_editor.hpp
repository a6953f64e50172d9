#pragma once

// The prototype editor's edit runners: every interaction and action edit
// the prototype tab makes becomes one engine command, run through the
// editor's command runner with the arguments built here. An edit applies to
// the whole selection while every selected layer holds the same
// interactions as the edited one, else to the edited layer alone. Also the
// per-window memory of the open action of each interaction, the trigger a
// menu label stands for, and the JSON of a fixed variable value.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/prototype/prototype.hpp"
#include "doc/tree/node_id.hpp"
#include "doc/variables/expr.hpp"
#include "doc/variables/variable.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

class EditorApp;

// Where an action edit goes: the layer, the position of its interaction and
// the action path inside it ((action, block) pairs ending with the action's
// index; for a block, the conditional's path; for an insertion, the place).
struct ProtoAddress {
  doc::NodeId layer = 0;
  std::size_t interaction = 0;
  std::vector<std::size_t> path;
  friend bool operator==(const ProtoAddress&, const ProtoAddress&) = default;
};

// The layers an edit of one of `layer`'s interactions targets: the whole
// selection in its order while it holds `layer` and at least two ids and
// every selected layer's interaction list equals the edited one's (a missing
// layer equals only a missing one); else `layer` alone.
std::vector<doc::NodeId> interaction_edit_ids(const EditorApp& app, doc::NodeId layer);

// Runs an action-level command with {"ids", "index", "path"} for the
// address, then the members of `extra` when it is an object (replacing
// those of the same name; any other value is dropped). The command's
// result, or none when it failed (the runner has reported it).
std::optional<base::json::Value> run_proto_edit(EditorApp& app, const ProtoAddress& address,
                                                std::string_view command, const base::json::Value& extra);

// "proto.interaction.set" with {"ids", "index"} and the members of `extra`.
void set_interaction_fields(EditorApp& app, doc::NodeId layer, std::size_t interaction,
                            const base::json::Value& extra);

// "proto.action.set" with the action; "proto.conditional.setCondition"
// with the block's position and the condition.
void set_proto_action(EditorApp& app, const ProtoAddress& address, const doc::Action& action);
void set_proto_condition(EditorApp& app, const ProtoAddress& address, std::size_t block,
                         const doc::Expr& condition);

// The open action of an interaction in this window: [0] (its first action)
// until one is stored.
std::vector<std::size_t> open_action(const WidgetMemory& memory, doc::NodeId layer, std::size_t interaction);
void set_open_action(WidgetMemory& memory, doc::NodeId layer, std::size_t interaction,
                     std::vector<std::size_t> path);

// The trigger an English menu label stands for: "After delay" and
// "Key/Gamepad" keep the current trigger's delay or key when it already is
// of that kind (else 800 ms, an empty key); an unknown label is onClick.
doc::Trigger trigger_for_label(std::string_view label, const doc::Trigger& current);

}  // namespace sketvane::ui
