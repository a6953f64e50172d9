#pragma once

// What the pieces of the "Local variables" window share for one frame:
// the application, the document snapshot and the sources built from it,
// the window's state, and small drawing helpers. Private to the folder.

#include <imgui.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/paint/paint.hpp"
#include "engine/core/core_types.hpp"
#include "ui/theme.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/variables_panel/variables_model.hpp"
#include "ui/widgets/text_fields.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

class EditorApp;

namespace vars {

struct Frame {
  EditorApp& app;
  // The document the frame draws from: kept alive for the whole frame, so
  // the sources' views stay valid while commands change the document.
  const engine::DocHandle& document;
  std::span<const VariableSource> sources;
  VariablesWindowState& state;
  UiTokens tokens;
  float ppp = 1.0f;
};

inline constexpr float kTextSize = 11.0f;
inline constexpr float kColumnWidth = 200.0f;

// Whether the engine has the command: controls whose command this build
// lacks are drawn disabled with the hover text "Not available yet".
bool command_available(std::string_view command);

ImFont* font();
float text_width(std::string_view text, float size = kTextSize, ImFont* face = nullptr);
// Text left-aligned at x, vertically centred on cy, clipped to `clip` when
// given (min x, min y, max x, max y).
void text_at(ImDrawList* dl, float x, float cy, Rgba colour, std::string_view text, float size = kTextSize,
             ImFont* face = nullptr, const Rect* clip = nullptr);
void text_right(ImDrawList* dl, float right, float cy, Rgba colour, std::string_view text, float size = kTextSize);
void fill_rect(ImDrawList* dl, const Rect& r, Rgba colour, float radius = 0.0f);
void outline_rect(ImDrawList* dl, const Rect& r, Rgba colour, float radius = 0.0f, float width = 1.0f);
void icon_in(const Frame& f, ImDrawList* dl, const Rect& square, Icon icon, Rgba colour);
// A solid paint of the colour at full alpha with the colour's alpha as its
// opacity, as the cells show colours.
doc::Paint swatch_paint(const doc::Color& colour);
// Reserves `rect` in the current layout (moves the cursor below it).
void reserve(const Rect& rect);

// Starts renaming `target`: the one editor asks for the keyboard on the
// frame it next draws.
void start_rename(VariablesWindowState& state, RenameTarget target);
// The rename field of `target` in `rect`: the committed text, if any; ends
// the rename when the field committed or lost the keyboard. A field in the
// typed fields' chain hands Tab on to the field after it.
std::optional<std::string> rename_in_place(VariablesWindowState& state, const RenameTarget& target,
                                           std::string_view text, const Rect& rect, float size = kTextSize,
                                           FieldChain chain = FieldChain::Apart);
bool renaming(const VariablesWindowState& state, const RenameTarget& target);

// Runs "library.extendCollection" and selects the collection it made.
void extend_library_collection(EditorApp& app, std::string_view library, std::string_view collection,
                               VariablesWindowState& state);
// Creates "Collection n" with one mode and starts renaming it.
void create_collection(Frame& f);

// The table's rows and a collection's groups, found once per document
// snapshot (and selection and search) and kept in the window's memory:
// with thousands of variables the window would otherwise sort and count
// them on every frame.
std::shared_ptr<const std::vector<const doc::Variable*>> cached_rows(const VariableSource& source,
                                                                     std::string_view collection,
                                                                     const std::optional<std::string>& group,
                                                                     std::string_view search);
struct CollectionGroups {
  std::vector<const doc::Variable*> variables;  // the collection's, in order
  std::vector<GroupCount> groups;
};
std::shared_ptr<const CollectionGroups> cached_groups(const VariableSource& source, std::string_view collection);

// The pieces of the body.
void collections_column(Frame& f, float height);
void collection_view(Frame& f, float width, float height);
void variables_table(Frame& f, const VariableSource& source, const doc::Collection& collection,
                     std::span<const doc::Variable* const> rows, float width);
void variable_value_cell(Frame& f, const doc::Variables& variables, bool read_only, const doc::Variable& variable,
                         const doc::Collection& collection, const std::string& mode_id, const Rect& rect);
void variable_details(Frame& f, const doc::Variable& variable);

// The context menus: the secondary click stores what it was opened on and
// the menu draws from that until it closes.
void open_group_menu(const doc::Collection& collection, std::string_view path);
void open_collection_menu(std::string_view collection);
void open_library_collection_menu(std::string_view library, std::string_view collection);
void open_mode_menu(const doc::Collection& collection, std::size_t index);
void open_variable_menu(const doc::Variable& variable, bool inherited);
// Draws the open context menu, if any, and runs its entry.
void context_menus(Frame& f);

}  // namespace vars
}  // namespace sketvane::ui
