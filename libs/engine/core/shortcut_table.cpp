/*
 * Maps key presses to command ids and command ids back to key texts, from constant tables that
 * hold separate keys for Mac and for other platforms. A key press goes through find_shortcut,
 * which keeps the rows of the current scope, takes their keys from chosen_keys and tests each with
 * shortcut_matches. There the pressed key and the stored text both pass through parse_key_name, so
 * different spellings of one key meet in one form. Display takes another path:
 * shortcut_for_command yields a stored text and key_label writes it as words or glyphs. Nothing
 * here changes after start, so calls may come in any order.
 */
#include "engine/core/shortcut_table.hpp"

#include <algorithm>

#include "base/utf8.hpp"

namespace sketvane::engine {

namespace {

// One-letter names keep a table row on one line. A Both row answers in either scope, while the few
// T rows (link, list indent and outdent) reuse keys that mean something else on the canvas.
constexpr ShortcutScope C = ShortcutScope::Canvas;
constexpr ShortcutScope T = ShortcutScope::Text;
constexpr ShortcutScope B = ShortcutScope::Both;

// Stored group by group; within the table the first matching row wins, which
// settles the keys that mean one thing on the canvas and another in text
// ("Cmd+K", "Cmd+]", "Cmd+[").
constexpr ShortcutEntry kTable[] = {
    {"app.actions", "Actions…", {"Cmd+K", "Cmd+/"}, {}, 0, C},
    {"help.shortcuts", "", {"Ctrl+Shift+?"}, {}, 0, B},
    {"view.toggleUi", "", {"Cmd+\\"}, {}, 0, C},
    {"view.fullscreen", "", {"Ctrl+Cmd+F"}, {"F11"}, 0, C},
    {"edit.pickColor", "", {"I", "Ctrl+C"}, {"I"}, 0, C},
    {"app.preferences", "", {"Cmd+,"}, {}, 0, C},
    {"file.new", "", {"Cmd+N"}, {}, 0, C},
    {"file.open", "", {"Cmd+O"}, {}, 0, C},
    {"file.save", "", {"Cmd+S"}, {}, 0, B},
    {"file.saveAs", "", {"Shift+Cmd+S"}, {}, 0, B},
    {"file.saveVersion", "", {"Alt+Cmd+S"}, {}, 0, C},
    {"file.close", "", {"Cmd+W"}, {}, 0, C},
    {"edit.findReplace", "", {"Cmd+F"}, {}, 0, C},
    {"collab.cursorChat", "", {"/"}, {}, 0, C},
    {"plugins.runLast", "", {"Alt+Cmd+P"}, {"Ctrl+Alt+Shift+P"}, 0, C},
    {"tool.move", "", {"V"}, {}, 1, C},
    {"tool.scale", "", {"K"}, {}, 1, C},
    {"tool.hand", "", {"H"}, {}, 1, C},
    {"tool.frame", "", {"F", "A"}, {}, 1, C},
    {"tool.section", "", {"Shift+S"}, {}, 1, C},
    {"tool.slice", "", {"S"}, {}, 1, C},
    {"tool.rectangle", "", {"R"}, {}, 1, C},
    {"tool.line", "", {"L"}, {}, 1, C},
    {"tool.arrow", "", {"Shift+L"}, {}, 1, C},
    {"tool.ellipse", "", {"O"}, {}, 1, C},
    {"file.placeImage", "Place image or video", {"Shift+Cmd+K"}, {}, 1, C},
    {"tool.pen", "", {"P"}, {}, 1, C},
    {"tool.pencil", "", {"Shift+P"}, {}, 1, C},
    {"tool.text", "", {"T"}, {}, 1, C},
    {"tool.comment", "", {"C"}, {}, 1, C},
    {"tool.shapeBuilder", "", {"Shift+M"}, {}, 1, C},
    {"view.pixelGrid", "", {"Shift+'", "Cmd+'"}, {}, 2, C},
    {"view.layoutGrids", "", {"Shift+G", "Ctrl+G"}, {"Shift+G", "Ctrl+Shift+4"}, 2, C},
    {"view.rulers", "", {"Shift+R"}, {}, 2, C},
    {"view.outlines", "", {"Shift+Cmd+O"}, {}, 2, C},
    {"view.pixelPreview", "", {"Ctrl+P"}, {"Ctrl+Alt+P"}, 2, C},
    {"view.comments", "", {"Shift+C"}, {}, 2, C},
    {"view.multiplayerCursors", "", {"Alt+Cmd+\\"}, {}, 2, C},
    {"view.snapPixel", "", {"Shift+Cmd+'"}, {}, 2, C},
    {"view.layers", "Layers panel", {"Alt+1"}, {}, 2, C},
    {"view.assets", "Assets panel", {"Alt+2"}, {}, 2, C},
    {"libraries.open", "", {"Alt+3"}, {}, 2, C},
    {"view.design", "Design panel", {"Alt+8"}, {}, 2, C},
    {"view.prototype", "Prototype panel", {"Alt+9"}, {}, 2, C},
    {"view.designPrototype", "", {"Shift+E"}, {}, 2, C},
    {"view.devMode", "Dev Mode on/off", {"Shift+D"}, {}, 2, C},
    {"view.leftSidebar", "", {"Shift+Cmd+\\"}, {}, 2, C},
    {"view.nextRegion",
     "Focus the next region (toolbar, layers, canvas, properties)",
     {"F6"},
     {"F6", "Ctrl+F6"},
     2,
     B},
    {"view.previousRegion", "Focus the previous region", {"Shift+F6"}, {}, 2, B},
    {"view.contextMenu",
     "Context menu of the selection (the focused layer row or the canvas)",
     {"Shift+F10"},
     {},
     2,
     C},
    {"layers.collapseAll", "", {"Alt+L"}, {}, 2, C},
    {"doc.nextTab", "", {"Ctrl+Tab"}, {}, 2, C},
    {"doc.previousTab", "", {"Ctrl+Shift+Tab"}, {}, 2, C},
    {"view.prevPage", "", {"PageUp"}, {}, 2, C},
    {"view.nextPage", "", {"PageDown"}, {}, 2, C},
    {"view.zoomIn", "", {"Cmd+=", "Shift+=", "Shift+Cmd+="}, {}, 3, C},
    {"view.zoomOut", "", {"Cmd+-", "-", "Shift+-"}, {}, 3, C},
    {"view.zoom100", "", {"Shift+0", "Cmd+0"}, {}, 3, C},
    {"view.zoomFit", "", {"Shift+1"}, {}, 3, C},
    {"view.zoomSelection", "", {"Shift+2"}, {}, 3, C},
    {"view.prevFrame", "", {"Shift+N", "Home"}, {}, 3, C},
    {"view.nextFrame", "", {"N", "End"}, {}, 3, C},
    {"text.bold", "", {"Cmd+B"}, {}, 4, B},
    {"text.italic", "", {"Cmd+I"}, {}, 4, B},
    {"text.underline", "", {"Cmd+U"}, {}, 4, B},
    {"text.strikethrough", "", {"Shift+Cmd+X"}, {}, 4, B},
    {"text.link", "", {"Shift+Cmd+U", "Cmd+K"}, {}, 4, T},
    {"text.bulletList", "", {"Shift+Cmd+8"}, {}, 4, B},
    {"text.numberList", "", {"Shift+Cmd+7"}, {}, 4, B},
    {"text.listIndent", "", {"Cmd+]"}, {}, 4, T},
    {"text.listOutdent", "", {"Cmd+["}, {}, 4, T},
    {"text.alignLeft", "", {"Alt+Cmd+L"}, {}, 4, B},
    {"text.alignCenter", "", {"Alt+Cmd+T"}, {}, 4, B},
    {"text.alignRight", "", {"Alt+Cmd+R"}, {}, 4, B},
    {"text.alignJustify", "", {"Alt+Cmd+J"}, {}, 4, B},
    {"text.sizeUp", "", {"Shift+Cmd+."}, {}, 4, B},
    {"text.sizeDown", "", {"Shift+Cmd+,"}, {}, 4, B},
    {"text.weightUp", "", {"Alt+Cmd+."}, {}, 4, B},
    {"text.weightDown", "", {"Alt+Cmd+,"}, {}, 4, B},
    {"text.lineHeightUp", "", {"Alt+Shift+."}, {}, 4, B},
    {"text.lineHeightDown", "", {"Alt+Shift+,"}, {}, 4, B},
    {"text.trackingUp", "", {"Alt+."}, {}, 4, B},
    {"text.trackingDown", "", {"Alt+,"}, {}, 4, B},
    {"vector.flatten", "", {"Alt+Shift+F", "Cmd+E"}, {}, 5, C},
    {"vector.outlineStroke", "", {"Alt+Cmd+O"}, {}, 5, C},
    {"bool.union", "", {"Alt+Shift+U"}, {}, 5, C},
    {"bool.subtract", "", {"Alt+Shift+S"}, {}, 5, C},
    {"bool.intersect", "", {"Alt+Shift+I"}, {}, 5, C},
    {"bool.exclude", "", {"Alt+Shift+E"}, {}, 5, C},
    {"object.removeFill", "", {"Alt+/"}, {}, 5, C},
    {"object.removeStroke", "", {"Shift+/"}, {}, 5, C},
    {"object.swapFillStroke", "", {"Shift+X"}, {}, 5, C},
    {"vector.join", "", {"Cmd+J"}, {}, 5, C},
    {"vector.smoothJoin", "", {"Shift+Cmd+J"}, {}, 5, C},
    {"vector.deleteHeal", "", {"Shift+Delete"}, {}, 5, C},
    {"select.all", "", {"Cmd+A"}, {}, 6, C},
    {"select.inverse", "", {"Shift+Cmd+A"}, {}, 6, C},
    {"select.matching", "", {"Alt+Cmd+A"}, {}, 6, C},
    {"select.none", "", {"Escape"}, {}, 6, C},
    {"select.children", "", {"Enter"}, {}, 6, C},
    {"select.parent", "", {"Shift+Enter", "\\"}, {}, 6, C},
    {"select.next", "", {"Tab"}, {}, 6, C},
    {"select.previous", "", {"Shift+Tab"}, {}, 6, C},
    {"object.group", "", {"Cmd+G"}, {}, 6, C},
    {"object.ungroup", "", {"Shift+Cmd+G", "Cmd+Delete"}, {}, 6, C},
    {"object.frameSelection", "", {"Alt+Cmd+G"}, {}, 6, C},
    {"object.toggleVisible", "", {"Shift+Cmd+H"}, {}, 6, C},
    {"object.toggleLock", "", {"Shift+Cmd+L"}, {}, 6, C},
    {"object.rename", "", {"Cmd+R", "F2"}, {}, 6, C},
    {"select.area",
     "Select with a box from the keyboard (arrows move it, Shift or Cmd/Ctrl+arrows size it, Enter selects)",
     {"Alt+Space", "F8"},
     {"Ctrl+Space", "F8"},
     6,
     C},
    {"edit.undo", "", {"Cmd+Z"}, {}, 7, C},
    {"edit.redo", "", {"Shift+Cmd+Z"}, {}, 7, C},
    {"edit.copy", "", {"Cmd+C"}, {}, 7, C},
    {"edit.cut", "", {"Cmd+X"}, {}, 7, C},
    {"edit.paste", "", {"Cmd+V"}, {}, 7, C},
    {"edit.pasteOver", "", {"Shift+Cmd+V"}, {}, 7, C},
    {"edit.pasteReplace", "", {"Shift+Cmd+R"}, {}, 7, C},
    {"edit.duplicate", "", {"Cmd+D"}, {}, 7, C},
    {"edit.delete", "", {"Delete"}, {}, 7, C},
    {"edit.copyProperties", "", {"Alt+Cmd+C"}, {}, 7, C},
    {"edit.pasteProperties", "", {"Alt+Cmd+V"}, {}, 7, C},
    {"edit.copyAsPng", "", {"Shift+Cmd+C"}, {}, 7, C},
    {"file.export", "", {"Shift+Cmd+E"}, {}, 7, C},
    {"file.import", "", {"Shift+Cmd+I"}, {}, 7, C},
    {"object.flipH", "", {"Shift+H"}, {}, 8, C},
    {"object.flipV", "", {"Shift+V"}, {}, 8, C},
    {"object.mask", "", {"Ctrl+Cmd+M"}, {"Ctrl+Alt+M"}, 8, C},
    {"object.resizeToFit", "", {"Alt+Shift+Cmd+R"}, {}, 8, C},
    {"transform.rotationOrigin", "", {"Alt+R"}, {}, 8, C},
    {"arrange.front", "", {"Alt+Cmd+]"}, {"Shift+Cmd+]"}, 9, C},
    {"arrange.forward", "", {"Cmd+]"}, {}, 9, C},
    {"arrange.backward", "", {"Cmd+["}, {}, 9, C},
    {"arrange.back", "", {"Alt+Cmd+["}, {"Shift+Cmd+["}, 9, C},
    {"align.left", "", {"Alt+A"}, {}, 9, C},
    {"align.hcenter", "", {"Alt+H"}, {}, 9, C},
    {"align.right", "", {"Alt+D"}, {}, 9, C},
    {"align.top", "", {"Alt+W"}, {}, 9, C},
    {"align.vcenter", "", {"Alt+V"}, {}, 9, C},
    {"align.bottom", "", {"Alt+S"}, {}, 9, C},
    {"distribute.horizontal", "", {"Ctrl+Alt+H"}, {"Alt+Shift+H"}, 9, C},
    {"distribute.vertical", "", {"Ctrl+Alt+V"}, {"Alt+Shift+V"}, 9, C},
    {"arrange.tidy", "", {"Ctrl+Alt+T"}, {"Ctrl+Alt+Shift+T"}, 9, C},
    {"layout.add", "", {"Shift+A"}, {}, 9, C},
    {"layout.remove", "", {"Alt+Shift+A"}, {}, 9, C},
    {"layout.suggest", "", {"Ctrl+Shift+A"}, {"Ctrl+Alt+Shift+A"}, 9, C},
    {"component.create", "", {"Alt+Cmd+K"}, {}, 10, C},
    {"component.detach", "", {"Alt+Cmd+B"}, {}, 10, C},
    {"component.goToMain", "", {"Ctrl+Alt+Cmd+K"}, {"Ctrl+Alt+Shift+K"}, 10, C},
    {"view.assets", "Insert a component (Assets)", {"Shift+I"}, {}, 10, C},
    {"proto.present", "Present", {"Alt+Cmd+Enter"}, {}, 11, C},
    {"proto.preview", "Preview in the canvas", {"Shift+Space"}, {}, 11, C},
};
// Adding or dropping a row breaks the build until this count is changed with it, so a row cannot
// vanish unnoticed in a merge.
static_assert(std::size(kTable) == 151);

// Indexed by the group number that the rows of both tables carry: 0 is "Essential", 6 "Selection",
// 11 "Prototype". Moving a title here silently renames the groups of existing rows.
constexpr std::string_view kGroupTitles[kShortcutGroupCount] = {
    "Essential", "Tools", "View",      "Zoom",    "Text",       "Shape",
    "Selection", "Edit",  "Transform", "Arrange", "Components", "Prototype"};

// Each row has its group, what the gesture does, then the Mac text and the text for other
// platforms. The texts are for reading only: no code here parses or matches them. The rows are not
// sorted by group (those of group 2 come last), so a listing by group has to select on the number.
constexpr GestureRow kGestures[] = {
    {1, "Pan the canvas", "Space drag", "Space+drag"},
    {1, "Pan with nothing selected (Shift: farther)", "← ↑ → ↓", "← ↑ → ↓"},
    {1, "Place a shape or frame (its tool chosen)", "↵", "Enter"},
    {3, "Zoom tool: click to zoom in, drag an area", "Hold Z", "Hold Z"},
    {3, "Zoom tool: zoom out", "Hold ⌥Z", "Hold Alt+Z"},
    {3, "Zoom around the pointer", "⌘ scroll", "Ctrl+scroll"},
    {6, "Deep select", "⌘ click", "Ctrl+click"},
    {6, "Measure to the selection", "Hold ⌥", "Hold Alt"},
    {7, "Duplicate by dragging", "⌥ drag", "Alt+drag"},
    {8, "Nudge (Shift: big nudge)", "← ↑ → ↓", "← ↑ → ↓"},
    {8, "Resize by the nudge amount", "⌘ arrows", "Ctrl+arrows"},
    {8, "Opacity 10%…90%, 0: 100%", "1…9, 0", "1…9, 0"},
    {8, "Exact opacity (4 then 5: 45%)", "Two digits", "Two digits"},
    {8, "Suspend snapping while dragging", "Hold ⌃ or ⌘", "Hold Ctrl"},
    {11, "Presenting: next frame", "→, Space or N", "→, Space or N"},
    {11, "Presenting: previous frame", "←", "←"},
    {11, "Presenting: restart", "R", "R"},
    {11, "Presenting: cycle the size options", "Z", "Z"},
    {11, "Presenting: comments", "C or ⇧C", "C or Shift+C"},
    {11, "Presenting: full screen", "F", "F"},
    {2, "Next or previous control in the focused region", "⇥ / ⇧⇥", "Tab / Shift+Tab"},
    {2, "Move along the toolbar or the layer rows", "← → ↑ ↓", "← → ↑ ↓"},
    {2, "Back to the canvas from a focused region", "Esc", "Esc"},
};
// Changes together with the rows above, as the count of kTable does.
static_assert(std::size(kGestures) == 23);

// Translates one accepted spelling into the base key it stands for. `shift` is true when the
// spelling itself implies Shift: "?" and "Questionmark" both become "/" with Shift, while "Slash"
// becomes "/" without it.
struct NamedKey {
  std::string_view name;
  std::string_view key;
  bool shift;
};

// One character that stands for its base key with Shift held.
constexpr NamedKey kShiftedSymbols[] = {
    {"!", "1", true}, {"\"", "'", true}, {"+", "=", true}, {":", ";", true},
    {"<", ",", true}, {">", ".", true},  {"?", "/", true}, {"_", "-", true},
    {"{", "[", true}, {"|", "\\", true}, {"}", "]", true},
};

// Spelled-out names; their letter case must be as written.
constexpr NamedKey kSpelledNames[] = {
    {"Up", "ArrowUp", false},        {"ArrowUp", "ArrowUp", false},
    {"Down", "ArrowDown", false},    {"ArrowDown", "ArrowDown", false},
    {"Left", "ArrowLeft", false},    {"ArrowLeft", "ArrowLeft", false},
    {"Right", "ArrowRight", false},  {"ArrowRight", "ArrowRight", false},
    {"Esc", "Escape", false},        {"Escape", "Escape", false},
    {"Del", "Delete", false},        {"Delete", "Delete", false},
    {"Backspace", "Delete", false},  {"Enter", "Enter", false},
    {"Return", "Enter", false},      {"Plus", "=", true},
    {"Equals", "=", false},          {"Minus", "-", false},
    {"Period", ".", false},          {"Comma", ",", false},
    {"Slash", "/", false},           {"Questionmark", "/", true},
    {"Backslash", "\\", false},      {"Pipe", "\\", true},
    {"Semicolon", ";", false},       {"Colon", ";", true},
    {"Quote", "'", false},           {"Backtick", "`", false},
    {"OpenBracket", "[", false},     {"CloseBracket", "]", false},
    {"OpenCurlyBracket", "[", true}, {"CloseCurlyBracket", "]", true},
    {"Exclamationmark", "1", true},
};

// Named keys, matched in any ASCII letter case and kept as written.
constexpr std::string_view kNamedKeys[] = {"Tab", "Space", "PageUp", "PageDown", "Home", "End",
                                           "F1",  "F2",    "F3",     "F4",       "F5",   "F6",
                                           "F7",  "F8",    "F9",     "F10",      "F11",  "F12"};
// Longer names are refused before they are compared.
constexpr std::size_t kLongestKeyName = 15;

// Changes only A to Z and ignores the locale, so the bytes of a multi-byte UTF-8 character pass
// through unaltered.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ascii_nocase(std::string_view a, std::string_view b) {
  // The sizes must be compared first: std::equal reads as many characters from `b` as `a` has and
  // would run past a shorter `b`.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// Counts characters, not bytes, so a letter such as "é", two bytes long, still passes as one key.
// Validity is tested first, so malformed bytes are refused before they are counted.
bool is_one_code_point(std::string_view name) {
  return base::utf8::is_valid(name) && base::utf8::char_count(name) == 1;
}

// Calls `piece` for every "+"-separated piece of a shortcut text.
template <typename Fn>
void for_each_piece(std::string_view text, Fn&& piece) {
  // Empty pieces are reported too: an empty text gives one empty piece, and "Cmd++" gives "Cmd"
  // and two empty ones. The plus key therefore cannot be written as "+" inside a shortcut text; it
  // is written "=" with Shift, or "Plus".
  std::size_t start = 0;
  while (true) {
    std::size_t plus = text.find('+', start);
    piece(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    if (plus == std::string_view::npos) return;
    // After a trailing "+" this equals the text's size, which substr still accepts; the next round
    // then reports an empty piece and ends.
    start = plus + 1;
  }
}

// Sets the modifier a piece names; false when the piece is no modifier word.
bool apply_modifier(std::string_view piece, KeyMods& mods) {
  // The assignment is also the result, so setting the flag answers true. Words are matched in
  // exact letter case, and naming a modifier twice has no further effect.
  if (piece == "Cmd") return mods.cmd = true;
  if (piece == "Ctrl") return mods.ctrl = true;
  if (piece == "Alt" || piece == "Option") return mods.alt = true;
  if (piece == "Shift") return mods.shift = true;
  return false;
}

// How a key is written for the user: `words` for labels such as "Ctrl+Enter", `glyphs` for the
// compact form such as "⌘↵".
struct KeyDisplay {
  std::string_view key;
  std::string_view words;
  std::string_view glyphs;
};

// `key` is compared exactly with the piece in the shortcut text, so the shortcut table has to use
// these spellings: "Escape" is found here, but "escape" would be shown as written.
constexpr KeyDisplay kKeyDisplays[] = {
    {"Tab", "Tab", "⇥"},      {"Enter", "Enter", "↵"},   {"Delete", "Backspace", "⌫"},
    {"PageUp", "PgUp", "⇞"},  {"PageDown", "PgDn", "⇟"}, {"Escape", "Esc", "Esc"},
    {"ArrowUp", "↑", "↑"},    {"ArrowDown", "↓", "↓"},   {"ArrowLeft", "←", "←"},
    {"ArrowRight", "→", "→"},
};

}  // namespace

std::span<const ShortcutEntry> shortcut_table() { return kTable; }

// A number past the last group gives an empty title instead of reading outside the array.
std::string_view shortcut_group_title(std::uint8_t group) {
  return group < kShortcutGroupCount ? kGroupTitles[group] : std::string_view{};
}

// The other-platform keys replace the Mac keys and do not add to them; a row without any falls
// back to its Mac keys. The color picker shows why: its Mac key "Ctrl+C" would also be the copy
// shortcut where Ctrl and Cmd count as one, and its row comes first, so elsewhere it lists only
// "I".
std::span<const std::string_view> chosen_keys(const ShortcutEntry& entry, bool not_mac) {
  if (not_mac && !entry.other_keys.empty()) return entry.other_keys.view();
  return entry.mac_keys.view();
}

std::span<const GestureRow> gesture_table() { return kGestures; }

// Brings one key name, from a key press or a shortcut text, to its base key and tells whether the
// name implies Shift. Letter case is kept ("k" stays "k", "pageup" stays "pageup"), so results
// have to be compared without regard to case, as shortcut_matches does.
std::optional<CanonicalKey> parse_key_name(std::string_view name) {
  if (name.empty()) return std::nullopt;
  // Has to come before the single-character test below, which would accept "?" as a key of its own
  // and lose both the "/" and the Shift.
  for (const NamedKey& symbol : kShiftedSymbols)
    if (name == symbol.name) return CanonicalKey{std::string(symbol.key), true};
  for (const NamedKey& spelled : kSpelledNames)
    if (name == spelled.name) return CanonicalKey{std::string(spelled.key), spelled.shift};
  if (is_one_code_point(name)) return CanonicalKey{std::string(name), false};
  // The limit stands after the spelled names because two of them exceed it: "OpenCurlyBracket" has
  // 16 characters and "CloseCurlyBracket" 17. Moved to the top, it would refuse both.
  if (name.size() > kLongestKeyName) return std::nullopt;
  for (std::string_view named : kNamedKeys)
    if (equal_ascii_nocase(name, named)) return CanonicalKey{std::string(name), false};
  return std::nullopt;
}

// Accepts modifiers in any order and exactly one key. "Cmd" alone, "A+B", an empty text and an
// unknown key name all give none. "Ctrl+Shift+?" gives the key "/" with ctrl and shift set.
std::optional<ParsedShortcut> parse_shortcut(std::string_view text) {
  ParsedShortcut parsed;
  bool has_key = false;
  bool valid = true;
  for_each_piece(text, [&](std::string_view piece) {
    // The splitter cannot be stopped early, so once a piece has failed the remaining ones are
    // passed over here.
    if (!valid || apply_modifier(piece, parsed.mods)) return;
    // A second key is treated like an unknown name and makes the whole text invalid.
    auto key = has_key ? std::nullopt : parse_key_name(piece);
    if (!key) {
      valid = false;
      return;
    }
    has_key = true;
    parsed.key = std::move(key->key);
    // Shift is only ever added, so a Shift written out beside a "?" stays set.
    if (key->implies_shift) parsed.mods.shift = true;
  });
  // Without the has_key test a text of modifiers alone would come back as a shortcut with an empty
  // key.
  if (!valid || !has_key) return std::nullopt;
  return parsed;
}

// True when the pressed key with its modifiers is the shortcut in `text`. A name or text that does
// not parse matches nothing.
bool shortcut_matches(std::string_view text, bool not_mac, std::string_view key_name, KeyMods mods) {
  auto key = parse_key_name(key_name);
  if (!key) return false;
  // Some presses arrive as the shifted symbol, others as the base key with Shift held. Both end up
  // the same: "+" and "=" with Shift each match "Shift+=".
  bool event_shift = mods.shift || key->implies_shift;
  auto shortcut = parse_shortcut(text);
  if (!shortcut) return false;
  // Letter case says nothing about Shift: "V" without Shift held matches the shortcut "V" and not
  // "Shift+V". Only the modifier flags tell these two apart.
  if (!equal_ascii_nocase(shortcut->key, key->key)) return false;
  if (shortcut->mods.shift != event_shift || shortcut->mods.alt != mods.alt) return false;
  // Off the Mac, Cmd and Ctrl are one modifier, so "Cmd+S" is matched by Ctrl+S. "Ctrl+Cmd+F"
  // would then equal "Cmd+F", which is why the full-screen row lists "F11" for other platforms.
  if (not_mac) return (shortcut->mods.cmd || shortcut->mods.ctrl) == (mods.cmd || mods.ctrl);
  return shortcut->mods.cmd == mods.cmd && shortcut->mods.ctrl == mods.ctrl;
}

// Writes a shortcut text for display. The order of modifiers is fixed here and not taken from the
// text: "Shift+Cmd+K" becomes "Ctrl+Shift+K" in words and "⇧⌘K" in glyphs. The text is not
// validated, and an unlisted key is shown as written.
std::string key_label(std::string_view text, bool words) {
  if (text.empty()) return {};
  KeyMods mods;
  std::string_view key;
  for_each_piece(text, [&](std::string_view piece) {
    // If a text names several keys, the last one is shown.
    if (!apply_modifier(piece, mods)) key = piece;
  });
  std::string_view shown = key;
  // The "=" key is shown as the "+" printed on it, and Shift is dropped because the sign already
  // implies it. "Cmd+=" and "Shift+Cmd+=" thus both read "⌘+", or "Ctrl++" in words.
  if (key == "=") {
    shown = "+";
    mods.shift = false;
  } else {
    for (const KeyDisplay& display : kKeyDisplays)
      if (key == display.key) shown = words ? display.words : display.glyphs;
  }
  std::string out;
  if (words) {
    auto part = [&out](std::string_view word) {
      if (!out.empty()) out += '+';
      out += word;
    };
    // Cmd and Ctrl merge into one word, in line with how shortcut_matches treats them off the Mac;
    // "Ctrl+Cmd+F" reads "Ctrl+F".
    if (mods.ctrl || mods.cmd) part("Ctrl");
    if (mods.alt) part("Alt");
    if (mods.shift) part("Shift");
    if (!shown.empty()) part(shown);  // a modifier alone is named alone
    return out;
  }
  // Glyphs follow each other without a separator, in the order Control, Option, Shift, Command:
  // "Ctrl+Alt+Cmd+K" becomes "⌃⌥⌘K".
  if (mods.ctrl) out += "⌃";
  if (mods.alt) out += "⌥";
  if (mods.shift) out += "⇧";
  if (mods.cmd) out += "⌘";
  out += shown;
  return out;
}

// Finds the row for a key press, or null when none fits. The pointer leads into the constant table
// and stays valid for the whole run; the caller must not free it.
const ShortcutEntry* find_shortcut(bool not_mac, ShortcutScope scope, std::string_view key_name,
                                   KeyMods mods) {
  for (const ShortcutEntry& entry : kTable) {
    // "Cmd+K" in the Text scope passes over the actions row and finds the link row; in the Canvas
    // scope the actions row wins. Asking with Both finds only the rows marked Both.
    if (entry.scope != scope && entry.scope != ShortcutScope::Both) continue;
    for (std::string_view text : chosen_keys(entry, not_mac))
      if (shortcut_matches(text, not_mac, key_name, mods)) return &entry;
  }
  return nullptr;
}

// Gives the text to show beside a command: the first key of its first row that has keys for the
// platform. The order of keys within a row and of rows for one command therefore matters:
// "view.assets" has two rows and answers "Alt+2", not "Shift+I". The result is the stored text,
// which may say "Cmd" off the Mac too, until key_label turns it into words.
std::optional<std::string_view> shortcut_for_command(std::string_view command, bool not_mac) {
  for (const ShortcutEntry& entry : kTable) {
    if (entry.command != command) continue;
    if (!not_mac) {
      if (!entry.mac_keys.empty()) return entry.mac_keys.view().front();
      // A row without Mac keys does not end the search, since a later row may hold the same
      // command.
      continue;
    }
    // The same preference as in chosen_keys, with both lists tested for emptiness because front()
    // on an empty one is undefined.
    if (!entry.other_keys.empty()) return entry.other_keys.view().front();
    if (!entry.mac_keys.empty()) return entry.mac_keys.view().front();
  }
  return std::nullopt;
}

}  // namespace sketvane::engine
