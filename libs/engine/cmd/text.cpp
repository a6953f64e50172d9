// The text commands: the module's table, and "text.set" and "text.style",
// which change text layers without a text-edit session — the characters of
// whole layers, and the character styles of a range.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/json/value.hpp"
#include "base/utf8.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/cmd/text_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/props/node_props.hpp"
#include "engine/props/text_props.hpp"

namespace sketvane::engine {
namespace text_cmd {

using base::json::Value;

namespace {

// Publishes the text commands as one constant table and implements the two handlers that address
// layers by id and hand the change to the shared property code. register_text_commands passes the
// table on as a span, and each row points at a handler declared in text_p.hpp. Both handlers here
// follow the same order: resolve the targets, take the active document for writing, then change
// the targets one by one. The first error ends the command and is returned unchanged; the handlers
// have no rollback of their own, so targets before the failing one have been written by then.
constexpr std::string_view kTextSet = "text.set";
// This id and kTextSet are passed along to name the command in errors. The table rows spell the
// same ids as separate literals, so a rename has to change both places.
constexpr std::string_view kTextStyle = "text.style";
// Help shared by the rows whose one parameter is the optional list of layers. It is descriptive
// text: no code here checks arguments against it, so a handler that gains a parameter needs its
// own help string.
constexpr std::string_view kIdsOnly = "{ids?}";

// Members of "text.style" that say where, not how.
bool is_target_or_range_key(std::string_view key) {
  // text_style treats each member that fails this test as a style property and passes it on. A new
  // parameter that picks layers or limits the range must therefore be added here, or it would
  // reach apply_text_props as a property name. The match is exact and case-sensitive, so "Start"
  // counts as a property.
  return key == "id" || key == "ids" || key == "start" || key == "end";
}

// The array size is written by hand and must equal the number of rows: an extra row does not
// compile, while a missing one leaves a default entry at the end. The fields of a row must keep
// the order in which CommandEntry declares them, as designated initializers require, and a flag
// left out takes its default. Rows that write to the document set edits_document, the two preview
// rows set text_preview instead, and rows that just move the caret or selection, compose, begin or
// end a session, or list fonts set neither.
constexpr std::array<CommandEntry, 51> kTable{{
    {.id = "text.onPath",
     .label = "Text on path",
     .params_help =
         "{text? (text layer), path? (vector or shape layer; default: the selected text and other layer), "
         "start? (0..1 along the path), flip?}  the text follows the path and the path layer is removed → "
         "{id}",
     .handler = text_on_path,
     .edits_document = true},
    {.id = "text.pathOptions",
     .label = "Text path options",
     .params_help = "{start? (0..1 along the path), flip?, ids?}  for text on a path",
     .handler = text_path_options,
     .edits_document = true},
    {.id = "text.removeFromPath",
     .label = "Remove text from path",
     .params_help = "{ids?}  text on a path back to a line of auto-width text",
     .handler = text_remove_from_path,
     .edits_document = true},
    {.id = "text.bold",
     .label = "Bold",
     .params_help = kIdsOnly,
     .handler = text_bold,
     .edits_document = true},
    {.id = "text.italic",
     .label = "Italic",
     .params_help = kIdsOnly,
     .handler = text_italic,
     .edits_document = true},
    {.id = "text.underline",
     .label = "Underline",
     .params_help = kIdsOnly,
     .handler = text_underline,
     .edits_document = true},
    {.id = "text.strikethrough",
     .label = "Strikethrough",
     .params_help = kIdsOnly,
     .handler = text_strikethrough,
     .edits_document = true},
    {.id = "text.link",
     .label = "Create link",
     .params_help = "{url, ids?}",
     .handler = text_link,
     .edits_document = true},
    {.id = "text.bulletList",
     .label = "Bulleted list",
     .params_help = "{ids?}  while editing: the selected paragraphs",
     .handler = text_bullet_list,
     .edits_document = true},
    {.id = "text.numberList",
     .label = "Numbered list",
     .params_help = "{ids?}  while editing: the selected paragraphs",
     .handler = text_number_list,
     .edits_document = true},
    {.id = "text.alignLeft",
     .label = "Align left",
     .params_help = kIdsOnly,
     .handler = text_align_left,
     .edits_document = true},
    {.id = "text.alignCenter",
     .label = "Align center",
     .params_help = kIdsOnly,
     .handler = text_align_center,
     .edits_document = true},
    {.id = "text.alignRight",
     .label = "Align right",
     .params_help = kIdsOnly,
     .handler = text_align_right,
     .edits_document = true},
    {.id = "text.alignJustify",
     .label = "Justify",
     .params_help = kIdsOnly,
     .handler = text_align_justify,
     .edits_document = true},
    {.id = "text.sizeUp",
     .label = "Increase font size",
     .params_help = kIdsOnly,
     .handler = text_size_up,
     .edits_document = true},
    {.id = "text.sizeDown",
     .label = "Decrease font size",
     .params_help = kIdsOnly,
     .handler = text_size_down,
     .edits_document = true},
    {.id = "text.weightUp",
     .label = "Increase font weight",
     .params_help = kIdsOnly,
     .handler = text_weight_up,
     .edits_document = true},
    {.id = "text.weightDown",
     .label = "Decrease font weight",
     .params_help = kIdsOnly,
     .handler = text_weight_down,
     .edits_document = true},
    {.id = "text.lineHeightUp",
     .label = "Increase line height",
     .params_help = kIdsOnly,
     .handler = text_line_height_up,
     .edits_document = true},
    {.id = "text.lineHeightDown",
     .label = "Decrease line height",
     .params_help = kIdsOnly,
     .handler = text_line_height_down,
     .edits_document = true},
    {.id = "text.trackingUp",
     .label = "Increase letter spacing",
     .params_help = kIdsOnly,
     .handler = text_tracking_up,
     .edits_document = true},
    {.id = "text.trackingDown",
     .label = "Decrease letter spacing",
     .params_help = kIdsOnly,
     .handler = text_tracking_down,
     .edits_document = true},
    {.id = "text.caseOriginal",
     .label = "Original case",
     .params_help = kIdsOnly,
     .handler = text_case_original,
     .edits_document = true},
    {.id = "text.caseUpper",
     .label = "Uppercase",
     .params_help = kIdsOnly,
     .handler = text_case_upper,
     .edits_document = true},
    {.id = "text.caseLower",
     .label = "Lowercase",
     .params_help = kIdsOnly,
     .handler = text_case_lower,
     .edits_document = true},
    {.id = "text.caseTitle",
     .label = "Title case",
     .params_help = kIdsOnly,
     .handler = text_case_title,
     .edits_document = true},
    {.id = "text.caseSmallCaps",
     .label = "Small caps",
     .params_help = kIdsOnly,
     .handler = text_case_small_caps,
     .edits_document = true},
    {.id = "text.case",
     .label = "Letter case",
     .params_help = "{case: original|upper|lower|title|smallCaps, ids?}",
     .handler = text_case,
     .edits_document = true},
    {.id = "text.decoration",
     .label = "Decoration",
     .params_help = "{decoration: none|underline|strikethrough, ids?}",
     .handler = text_decoration,
     .edits_document = true},
    {.id = "text.listStyle",
     .label = "List style",
     .params_help = "{style: none|bulleted|numbered, ids?}  while editing: the selected paragraphs",
     .handler = text_list_style,
     .edits_document = true},
    {.id = "text.paragraphIndent",
     .label = "Paragraph indent",
     .params_help = "{indent (px), ids?}",
     .handler = text_paragraph_indent,
     .edits_document = true},
    {.id = "text.paragraphSpacing",
     .label = "Paragraph spacing",
     .params_help = "{spacing (px), ids?}",
     .handler = text_paragraph_spacing,
     .edits_document = true},
    {.id = "text.maxLines",
     .label = "Max lines",
     .params_help = "{lines (0 = no limit; truncates), ids?}",
     .handler = text_max_lines,
     .edits_document = true},
    {.id = "text.setFeatures",
     .label = "OpenType features",
     .params_help = "{features: {tag: bool | null (font default)}, replace? (clear others first), id?/ids?}",
     .handler = text_set_features,
     .edits_document = true},
    {.id = "text.setVariations",
     .label = "Variable font axes",
     .params_help =
         "{variations: {axis: number | null (style default)}, replace? (clear others first), id?/ids?}; "
         "while editing: the selected range",
     .handler = text_set_variations,
     .edits_document = true},
    {.id = "text.preview",
     .label = "Preview text change",
     .params_help =
         "{command: style.apply|library.applyStyle|text.setVariations|text.style, params}  shows what "
         "the command would do on the canvas without an undo step (a hovered text style or named "
         "instance, a dragged axis slider), in place of an earlier preview; text.endPreview or any other "
         "command ends it, so running the command for real commits it as one undo step",
     .handler = text_preview,
     .text_preview = true},
    {.id = "text.endPreview",
     .label = "End text preview",
     .params_help = "{}  puts the document back as it was before text.preview → {ended}",
     .handler = text_end_preview,
     .text_preview = true},
    {.id = "text.set",
     .label = "Set text",
     .params_help = "{id?, characters}",
     .handler = text_set,
     .edits_document = true},
    {.id = "text.style",
     .label = "Style text range",
     .params_help = "{id?, start?, end?, fontFamily?, fontStyle?, fontWeight?, fontSize?, lineHeight?, "
                    "letterSpacing?, textDecoration?, textCase?, hyperlink?, textFills?}",
     .handler = text_style,
     .edits_document = true},
    {.id = "text.edit.begin",
     .label = "Edit text",
     .params_help = "{id, caret? (char index; default select all)}",
     .handler = text_edit_begin},
    {.id = "text.edit.insert",
     .label = "Type text",
     .params_help = "{text}",
     .handler = text_edit_insert_command,
     .edits_document = true},
    {.id = "text.edit.key",
     .label = "Text key",
     .params_help =
         "{key: Backspace|Delete|Left|Right|Up|Down|Home|End|Enter|Tab|Escape|SelectAll, shift?, alt?, "
         "cmd?}  in a list, Tab nests the item and Shift+Tab, Enter on an empty item or Backspace at its "
         "start move it out",
     .handler = text_edit_key_command,
     .edits_document = true},
    {.id = "text.listIndent",
     .label = "Indent list",
     .params_help = "{}  while editing: the selected list items a level deeper",
     .handler = text_list_indent,
     .edits_document = true},
    {.id = "text.listOutdent",
     .label = "Outdent list",
     .params_help = "{}  while editing: the selected list items a level out",
     .handler = text_list_outdent,
     .edits_document = true},
    {.id = "text.edit.caret",
     .label = "Set caret",
     .params_help = "{index, extend?}",
     .handler = text_edit_caret},
    {.id = "text.edit.selectWord",
     .label = "Select word",
     .params_help = "{index}",
     .handler = text_edit_select_word},
    {.id = "text.edit.selectLine",
     .label = "Select line",
     .params_help = "{index}",
     .handler = text_edit_select_line},
    {.id = "text.edit.preedit",
     .label = "Compose text (IME)",
     .params_help = "{text (empty = cancel), cursor? (chars into text)}; shown at the caret, committed by "
                    "text.edit.insert",
     .handler = text_edit_preedit},
    {.id = "text.edit.selection",
     .label = "Text selection",
     .params_help = "{}",
     .handler = text_edit_selection},
    {.id = "text.edit.end", .label = "Stop editing text", .params_help = "{}", .handler = text_edit_end},
    {.id = "text.fonts",
     .label = "List fonts",
     .params_help =
         "{family? (list its styles), style?, features? (the face's OpenType features), axes? (the "
         "face's variation axes and named instances)}",
     .handler = text_fonts},
}};

}  // namespace

// The span points into a constant with static storage, so callers may keep it for the life of the
// program without copying the rows.
std::span<const CommandEntry> text_command_table() { return kTable; }

// Gives every target the same characters by way of the general node property path, as if each had
// been sent {"characters": "Hi"}. Unlike text_style, it does not look at the node's kind itself;
// an unsuitable node is left for apply_node_props to judge.
CommandResult text_set(Engine& engine, const Value& args) {
  std::optional<std::string> characters = arg_str(args, "characters");
  // `text` is a second name for the parameter and is read only when `characters` yields nothing,
  // so {characters: "A", text: "B"} sets "A". The test is for presence, not length: an empty
  // string that was read counts as given.
  if (!characters) characters = arg_str(args, "text");
  // Checked before the targets are resolved and the document is taken for writing, so a call
  // without characters fails with nothing touched.
  if (!characters) return std::unexpected(CommandError::invalid_params(kTextSet, "`characters` required"));
  auto targets = target_ids(kTextSet, engine, args);
  if (!targets) return std::unexpected(targets.error());
  // Taken after the last check that can fail without it, which keeps a bad parameter or target
  // from opening the document for writing.
  auto document = active_doc_mut(engine);
  if (!document) return std::unexpected(document.error());
  json::Object props;
  props.insert("characters", Value(*characters));
  // Built once outside the loop and constant from here on, since all targets receive the same
  // property object.
  const Value property(std::move(props));
  for (NodeId id : *targets) {
    // The first star opens the expected, which was checked above, and the second reaches the
    // document itself.
    if (auto r = props::apply_node_props(kTextSet, **document, id, property); !r)
      return std::unexpected(r.error());
  }
  return ok_result();
}

// Applies each style member to one character range of every target. The range is worked out anew
// per layer, because the same start and end can mean different spans in texts of different
// lengths.
CommandResult text_style(Engine& engine, const Value& args) {
  auto targets = target_ids(kTextStyle, engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto document = active_doc_mut(engine);
  if (!document) return std::unexpected(document.error());
  for (NodeId id : *targets) {
    doc::Node* node = (*document)->get_node_mut(id);
    // The id is looked up in the document just taken for writing, and the pointer may be null, so
    // this test has to come before the node is used.
    if (!node) return std::unexpected(CommandError::no_such_node(id));
    auto* text = node->as<doc::NodeKind::Text>();
    // A target of another kind gives a null pointer here and stops the command. A mixed selection
    // is thus an error at its first non-text layer, not a request to skip that layer.
    if (!text)
      return std::unexpected(
          CommandError::invalid_params_with(kTextStyle, fmt::format("{} is not text", id)));
    // Arguments that are not an object carry no style members, and as_object below relies on this
    // guard. It sits after the node checks, so a missing or non-text target is still reported.
    if (!args.is_object()) continue;
    // Positions count characters, not bytes: "é" takes two bytes in UTF-8 but adds one to n. Using
    // the byte length would shift ranges in any text beyond ASCII.
    const std::uint64_t n = base::utf8::char_count(text->characters);
    // The last argument is the position used when the member is absent: 0 here and n for the end.
    // With neither given, "Hello world" is styled from 0 to 11, the whole text.
    const std::uint64_t start = props::char_position(args.find("start"), n, 0);
    const std::uint64_t end = props::char_position(args.find("end"), n, n);
    // Keys in byte order, so the family comes before the style and the
    // style before the weight, each seeing what the one before did.
    for (const auto& m : args.as_object()) {
      // With {start: 0, end: 5, fontSize: 20}, just fontSize gets past this line and is applied to
      // the range 0 to 5, "Hello" in "Hello world".
      if (is_target_or_range_key(m.key)) continue;
      // The key goes through unfiltered, so which names and values are accepted is decided in
      // apply_text_props. A refused member ends the loop, with the members sorted before it
      // already applied to this text.
      if (auto r = props::apply_text_props(kTextStyle, *text, start, end, m.key, m.value); !r)
        return std::unexpected(r.error());
    }
  }
  // Also reached when the arguments hold nothing but target and range keys; that call succeeds
  // without changing a style.
  return ok_result();
}

}  // namespace text_cmd

// New commands need a row and a handler but no change here, since the whole table goes over in one
// call.
void register_text_commands(CommandRegistry& r) { r.add_built(text_cmd::text_command_table()); }

}  // namespace sketvane::engine
