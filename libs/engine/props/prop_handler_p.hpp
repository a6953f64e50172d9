#pragma once

// The property setter dispatches each key of a property object to one
// handler. Handlers are grouped by area (geometry, stroke, auto layout,
// layout child, paints and lists, kind-specific); each group lives in its
// own file and exposes its table, so the setter's key table is the union of
// the groups' tables.

#include <expected>
#include <span>
#include <string_view>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine::props {

using PropStatus = std::expected<void, CommandError>;

// What a handler sees: the command on whose behalf it runs (for the
// "invalid parameters for `…`" error), the working copy of the document, the
// node, and the key exactly as the caller wrote it (messages quote it).
struct PropContext {
  std::string_view command_id;
  doc::Document& document;
  NodeId node;
  std::string_view key;
  // The whole property object the key came from (a few properties look at
  // their neighbours: a size key keeps proportions only when the other
  // dimension is not given too; text keys read "start" and "end"). Null when
  // a caller applies one key on its own.
  const json::Value* props = nullptr;
};

using PropHandlerFn = PropStatus (*)(PropContext& ctx, const json::Value& value);

// One key of the table. Aliases are separate entries pointing at the same
// handler.
struct PropHandler {
  std::string_view key;
  PropHandlerFn handler;
};

// The groups' tables.
std::span<const PropHandler> geometry_prop_handlers();      // geometry and layer state
std::span<const PropHandler> stroke_prop_handlers();        // stroke geometry, brushes, width profiles
std::span<const PropHandler> auto_layout_prop_handlers();   // auto layout on the container
std::span<const PropHandler> layout_child_prop_handlers();  // a layer's place in its auto-layout parent
std::span<const PropHandler> paint_prop_handlers();         // paints, lists, styles and data
std::span<const PropHandler> kind_prop_handlers();          // kind-specific properties
std::span<const PropHandler> text_prop_handlers();          // a text layer's characters and typography

}  // namespace sketvane::engine::props
