#pragma once

// Using what an enabled team library publishes: its components placed,
// imported or swapped to, its styles applied, its variables imported,
// bound or aliased, a mode of its collections chosen, and its collections
// extended by collections of the file. Each command first brings the asset
// in as a linked copy (or finds the copy brought in before) and then runs
// the ordinary command's handler on the copy's local id, so the whole is
// one edit and the ordinary command's error is the command's.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

using SharedPublishedLibrary = std::shared_ptr<const doc::PublishedLibrary>;

struct NamedLibraryComponent {
  doc::LibraryLink link;
  SharedPublishedLibrary library;
  // A layer of the library's document inside a published component root:
  // the root itself, a variant or a layer within.
  NodeId node = 0;
};

// Reads "library" and "component" (a node id inside a published component,
// or the name of a published component).
[[nodiscard]] std::expected<NamedLibraryComponent, CommandError> find_library_component(Engine& engine,
                                                                                      std::string_view command,
                                                                                      const json::Value& args);

struct NamedLibraryVariable {
  doc::LibraryLink link;
  SharedPublishedLibrary library;
  // The id of a published variable of the library's document.
  std::string id;
};

// Reads "library" and the argument `name`: a published variable's id, else
// its name.
[[nodiscard]] std::expected<NamedLibraryVariable, CommandError> find_library_variable(Engine& engine,
                                                                                    std::string_view command,
                                                                                    const json::Value& args,
                                                                                    std::string_view name);

// The local id of the variable's linked copy in the active document.
[[nodiscard]] std::expected<std::string, CommandError> copy_library_variable(Engine& engine,
                                                                           const doc::PublishedLibrary& library,
                                                                           std::string_view variable_id);

// Brings every collection that extends another, and its variables, in line
// with the collection it extends: its modes, one inherited variable per
// variable there with that variable's name, type and values except in the
// modes the file overrides, and own variables with values for exactly its
// modes. A collection whose parent is gone, or extends another itself,
// is detached for good with the values it has.
void sync_extended_collections(doc::Document& document);

}  // namespace sketvane::engine
