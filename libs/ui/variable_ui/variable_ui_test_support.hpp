/*
 * Builds document data in memory, so a test can describe its variables without loading a file.
 * Value makers feed the variable maker, whose results go into a document's variable lists beside
 * the collections they name by id. Nothing checks those ids, so the caller keeps them in
 * agreement. For a library, one helper enters it in the document's enabled list and another puts
 * its content in the engine's cache; the id and path given to both tie them together.
 */
#pragma once

// Small documents for the variable picker's tests: collections and
// variables made in one line each, and a library the editor has loaded.

#include <memory>
#include <string>
#include <utility>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/library_cache.hpp"

namespace sketvane::ui::testing {

inline doc::VariableValue number(double v) { return {doc::VariableValue::Number{v}}; }
inline doc::VariableValue alias(std::string id) { return {doc::VariableValue::Alias{std::move(id)}}; }
// Alpha is fixed at 1, so these colours are opaque.
inline doc::VariableValue colour(float r, float g, float b) { return {doc::VariableValue::Color{{r, g, b, 1}}}; }

// `variable` stores its value under "m1", so a collection given another `mode` has no value from
// it in that mode.
inline doc::Collection collection(std::string id, std::string name, std::string mode = "m1") {
  return {.id = std::move(id), .name = std::move(name), .modes = {{mode, "Default"}}};
}

// A variable with one value in mode "m1".
inline doc::Variable variable(std::string id, std::string name, std::string collection, doc::VariableType type,
                              doc::VariableValue value) {
  // The type is taken as given and not derived from `value`; an alias carries no type of its own,
  // so the caller states it.
  doc::Variable v{.id = std::move(id), .name = std::move(name), .collection = std::move(collection),
                  .resolved_type = type};
  v.values["m1"] = std::move(value);
  return v;
}

// Inserts a 10 × 10 rectangle at the origin under node 1 and returns its id. Calling `value()`
// makes a failed insertion surface here.
inline doc::NodeId add_rectangle(doc::Document& d, std::string name = "r") {
  return doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), std::move(name), 0, 0, 10, 10)
      .value();
}

// A published library "kit" of one colour collection with two colours, of
// which "brand/secret" is not published, and a number collection that is
// not published at all.
inline std::shared_ptr<const doc::PublishedLibrary> kit_library(std::string id = "kit") {
  // The library's variables are written twice, in its document and in its manifest, under the same
  // ids; a change to one needs the same change in the other.
  doc::Document lib;
  lib.variables.collections = {collection("LC:1", "Brand"), collection("LC:2", "Hidden")};
  lib.variables.variables = {
      variable("LV:1", "brand/primary", "LC:1", doc::VariableType::Color, colour(1, 0, 0)),
      variable("LV:2", "brand/secret", "LC:1", doc::VariableType::Color, colour(0, 1, 0)),
      variable("LV:3", "hidden/space", "LC:2", doc::VariableType::Number, number(4)),
  };
  auto published = std::make_shared<doc::PublishedLibrary>();
  // Only the id varies; the name stays "Team kit", as in `link_library`.
  published->manifest.id = std::move(id);
  published->manifest.name = "Team kit";
  published->manifest.collections = {{.id = "LC:1", .name = "Brand", .published = true},
                                     {.id = "LC:2", .name = "Hidden", .published = false}};
  // LV:3 is marked published while its collection LC:2 is not, which tells a check of both flags
  // from a check of the variable's alone.
  published->manifest.variables = {{.id = "LV:1", .name = "brand/primary", .collection = "LC:1", .published = true},
                                   {.id = "LV:2", .name = "brand/secret", .collection = "LC:1", .published = false},
                                   {.id = "LV:3", .name = "hidden/space", .collection = "LC:2", .published = true}};
  published->document = std::make_shared<const doc::Document>(std::move(lib));
  return published;
}

// Appends without looking for the id, so a second call with the same id lists the library twice.
inline void link_library(doc::Document& d, std::string id, std::string path) {
  d.libraries.make_mut().enabled.push_back({.id = std::move(id), .name = "Team kit", .path = std::move(path)});
}

inline void cache_library(engine::LibraryCache& cache, const std::string& path,
                          std::shared_ptr<const doc::PublishedLibrary> library) {
  engine::cache_insert(cache, path, {std::nullopt, std::move(library)});
}

}  // namespace sketvane::ui::testing
