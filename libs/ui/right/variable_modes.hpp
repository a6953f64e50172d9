#pragma once

// The Design tab's Variable modes section: for frames, components,
// component sets and instances, one row per variable collection with two
// or more modes (the document's own, those of its loaded team libraries,
// and copies imported from libraries that are not loaded), each showing
// the mode the selected layers use and offering Auto or a mode.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document_library.hpp"
#include "doc/tree/node_id.hpp"
#include "doc/variables/variable.hpp"

namespace sketvane::doc {
class Document;
}

namespace sketvane::ui {

class EditorApp;

// A team library the editor holds loaded, for one of the document's links.
struct LoadedLibrary {
  const doc::LibraryManifest* manifest = nullptr;
  const doc::Document* document = nullptr;
};

// One collection whose mode can be chosen. Borrows from the document and
// the libraries.
struct ModeCollectionEntry {
  const doc::Collection* collection = nullptr;
  std::optional<std::string_view> library_id;
  std::string_view library_name;
  // The collection's id inside its library, for entries taken from a
  // loaded library.
  std::optional<std::string_view> library_key;
  // The id of the document's own copy.
  std::optional<std::string_view> local_id;
};

// The collections with at least two modes: the document's own, then each
// loaded library's published ones, then imported copies not listed yet. A
// copy is recognised by its id or its name in every step, so it is never
// listed twice.
std::vector<ModeCollectionEntry> variable_mode_collections(const doc::Document& document,
                                                           std::span<const LoadedLibrary> libraries);

// The selection's choice for a row.
struct ModeChoice {
  enum class Kind : std::uint8_t { Auto, Mode, Mixed };
  Kind kind = Kind::Auto;
  std::string mode;  // the common mode's id, for Kind::Mode
  friend bool operator==(const ModeChoice&, const ModeChoice&) = default;
};

// A row as the section draws it.
struct VariableModeRow {
  ModeCollectionEntry entry;
  ModeChoice choice;
  std::string auto_text;   // "Auto (Dark)"
  std::string shown;       // the field's text
  std::string hover_text;  // "Theme (from Brand)" for a library row
  bool caption = false;    // a library caption row goes above it
};

// The rows for the selected layers, in order; ids naming no layer are
// skipped. `inherited` is the mode selection of the first selected
// layer's parent.
std::vector<VariableModeRow> variable_mode_rows(const doc::Document& document,
                                                std::span<const LoadedLibrary> libraries,
                                                std::span<const doc::NodeId> ids);

// The loaded libraries of the document's links, from the engine's cache:
// each link whose file is loaded and whose manifest has the link's id.
std::vector<LoadedLibrary> loaded_libraries(const EditorApp& app, const doc::Document& document);

// What choosing `mode` (none for Auto) on a row runs: the command and its
// arguments, or none when the row offers no way to set it.
struct ModeCommand {
  std::string_view command;
  base::json::Value args;
};
std::optional<ModeCommand> variable_mode_command(const ModeCollectionEntry& entry, std::span<const doc::NodeId> ids,
                                                 const std::optional<std::string>& mode);

// The body of a row's menu: Auto, then each mode of the collection, the
// selection's choice ticked; a choice runs its command and closes the menu.
void variable_mode_menu(EditorApp& app, const VariableModeRow& row, std::span<const doc::NodeId> ids);

// The section; nothing at all when no row is left.
void variable_modes_section(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids);

}  // namespace sketvane::ui
