#pragma once

// The handlers of the file commands that export and import (file_export.cpp,
// file_import.cpp); the file command list (file.cpp) registers them.

#include <expected>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine::file_cmd {

[[nodiscard]] CommandResult file_export(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult file_export_svg(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult file_export_frames_pdf(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult file_export_layers(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult file_import(Engine& engine, const base::json::Value& args);

// Appends every page of `other` to the document under new ids, with the
// images, styles, variable collections, variables and library links the
// document lacks (matched by id); flows whose start frame did not come along
// are dropped. The ids of the new pages in order.
[[nodiscard]] std::expected<std::vector<NodeId>, CommandError> append_document(doc::Document& document,
                                                                               const doc::Document& other);

}  // namespace sketvane::engine::file_cmd
