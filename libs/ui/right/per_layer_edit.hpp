#pragma once

// Fields whose layers differ show "Mixed"; an arithmetic entry typed there
// ("+2", "*2", "/2") works on each layer's own value: one "node.set" per
// layer inside one gesture titled "Edit", so the whole entry is one undo
// step. Any other edit goes the usual way (`commit_field_edit`).

#include <functional>
#include <span>
#include <string_view>

#include "doc/tree/document.hpp"
#include "ui/right/field_edit.hpp"

namespace sketvane::ui {

// A layer's current value in the field's display unit.
using LayerValue = std::function<double(const doc::Node& node)>;

// Layers that are missing, or whose result is not finite (a division by
// zero), are left out; nothing runs when none is left.
void commit_per_layer_edit(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids,
                           std::string_view key, NodeSetBuilder rule, const FieldResponse& response,
                           const LayerValue& current);

}  // namespace sketvane::ui
