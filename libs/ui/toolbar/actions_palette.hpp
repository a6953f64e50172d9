#pragma once

// The actions palette: a search box over every command of the editor. The
// menu host shows it in a popup and runs the chosen action; this is its
// body: the entries, their matching and ranking, and the result rows.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/menu_table.hpp"
#include "ui/theme.hpp"

namespace sketvane::engine {
struct CommandEntry;
}

namespace sketvane::ui {

// One row of the main-menu table: its menu path, English label and action.
// A row of the main-menu table: its path, English label and action.
using MenuEntryRow = engine::MenuEntry;

struct PaletteEntry {
  std::string label;    // in the current language
  std::string english;  // as registered or in the menu table
  std::string id;
  std::string shortcut;  // as the shortcut table stores it, or empty
  friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

// A command's label in the current language, none when untranslated.
using CommandLabelFn = std::function<std::optional<std::string>(std::string_view id)>;
// The first key binding of a command on this platform, none without one.
using CommandShortcutFn = std::function<std::optional<std::string>(std::string_view id)>;

// Every registry command in registry order, then the menu rows that are
// host actions in menu order, each with its label translated by id (the
// English label when there is no translation). Shortcuts are left empty.
std::vector<PaletteEntry> palette_entries(std::span<const engine::CommandEntry> registry,
                                          std::span<const MenuEntryRow> menu, const CommandLabelFn& label);

// The entries whose translated label, else English label, else id
// contains the lower-cased query; ranked with labels that start with it
// first, then by label length in bytes, else in collection order.
std::vector<PaletteEntry> match_palette(std::vector<PaletteEntry> entries, std::string_view query);

inline constexpr std::size_t kPaletteRowLimit = 60;

struct PaletteColours {
  Rgba label;      // colour 5
  Rgba shortcut;   // colour 6
  Rgba first_row;  // colour 10
};
PaletteColours palette_colours(const UiTokens& tokens);

// Where the palette takes its entries from.
struct PaletteSources {
  std::span<const engine::CommandEntry> registry;
  std::span<const MenuEntryRow> menu;
  CommandLabelFn label;
  CommandShortcutFn shortcut;
  // The display form of a shortcut text; the text itself when absent.
  std::function<std::string(std::string_view)> key_label;
};
// Draws the search field and the result list; writes the chosen action's
// id into `chosen`.
void palette_body(std::string& search, const PaletteColours& colours, std::optional<std::string>& chosen,
                  const PaletteSources& sources);
// The rows of the first 60 entries in a scroll area; the first is chosen by
// Enter, any by a click or keyboard activation.
void palette_rows(std::span<const PaletteEntry> entries, const PaletteColours& colours, bool enter,
                  std::optional<std::string>& chosen,
                  const std::function<std::string(std::string_view)>& key_label);

}  // namespace sketvane::ui
