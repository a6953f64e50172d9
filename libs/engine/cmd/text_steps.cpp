// Alignment of whole text layers, and the steps that move one character
// property by a fixed amount from each character's own value.

#include "doc/text/text.hpp"
#include "engine/cmd/text_p.hpp"
#include "engine/cmd/text_pattern_p.hpp"
#include "engine/props/text_style_edits.hpp"

namespace sketvane::engine::text_cmd {

using base::json::Value;

namespace {

// Alignment is one field of the text layer, not part of a character style, so the lambda leaves
// its two range arguments unnamed and sets align_h whatever characters are selected. The four
// handlers below differ only in the value they pass as a.
CommandResult align(Engine& engine, const Value& args, doc::TextAlignH a) {
  return change_texts(engine, args,
                      [a](doc::TextData& text, std::uint64_t, std::uint64_t) { text.align_h = a; },
                      {.whole_layer = true});
}

}  // namespace

CommandResult text_align_left(Engine& e, const Value& a) { return align(e, a, doc::TextAlignH::Left); }
CommandResult text_align_center(Engine& e, const Value& a) { return align(e, a, doc::TextAlignH::Center); }
CommandResult text_align_right(Engine& e, const Value& a) { return align(e, a, doc::TextAlignH::Right); }
CommandResult text_align_justify(Engine& e, const Value& a) {
  return align(e, a, doc::TextAlignH::Justified);
}

// Declared outside the unnamed namespace, so it can be linked from other files as well as called
// by text_weight_up and text_weight_down. The lambda edits the style in place, through the
// reference change_styles gives it.
CommandResult step_text_weight(Engine& engine, const Value& args, bool up) {
  return change_styles(engine, args, [up](doc::TextStyle& s) { props::step_font_weight(s, up); });
}

// The direction is fixed by the handler and not read from the arguments: true steps up and false
// steps down, as in the line height and tracking pairs below.
CommandResult text_size_up(Engine& e, const Value& a) {
  return change_styles(e, a, [](doc::TextStyle& s) { props::step_font_size(s, true); });
}
CommandResult text_size_down(Engine& e, const Value& a) {
  return change_styles(e, a, [](doc::TextStyle& s) { props::step_font_size(s, false); });
}
CommandResult text_weight_up(Engine& e, const Value& a) { return step_text_weight(e, a, true); }
CommandResult text_weight_down(Engine& e, const Value& a) { return step_text_weight(e, a, false); }
CommandResult text_line_height_up(Engine& e, const Value& a) {
  return change_styles(e, a, [](doc::TextStyle& s) { props::step_line_height(s, true); });
}
CommandResult text_line_height_down(Engine& e, const Value& a) {
  return change_styles(e, a, [](doc::TextStyle& s) { props::step_line_height(s, false); });
}
CommandResult text_tracking_up(Engine& e, const Value& a) {
  return change_styles(e, a, [](doc::TextStyle& s) { props::step_letter_spacing(s, true); });
}
CommandResult text_tracking_down(Engine& e, const Value& a) {
  return change_styles(e, a, [](doc::TextStyle& s) { props::step_letter_spacing(s, false); });
}

}  // namespace sketvane::engine::text_cmd
