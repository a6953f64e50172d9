#pragma once

// Where the typography controls write: whole text layers, or the characters
// selected in the text being edited. The routines every typography control
// shares: the argument builder, the property setter, the gesture runner for
// dragged fields and the distinct styles under the target.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/text/text.hpp"
#include "doc/tree/document.hpp"

namespace sketvane::engine {
class Engine;
}

namespace sketvane::ui {

class EditorApp;

// What the active tab's text-editing session has selected, read once per
// frame: the edited layer and its anchor and caret in order. Usable only
// when present and not a collapsed caret.
struct EditedTextRange {
  bool present = false;
  doc::NodeId id = 0;
  std::uint64_t start = 0;
  std::uint64_t end = 0;

  [[nodiscard]] bool usable() const { return present && start != end; }
  friend bool operator==(const EditedTextRange&, const EditedTextRange&) = default;
};

EditedTextRange edited_text_range(const engine::Engine& engine);

// The text layers a typography control works on, and the selected
// characters.
struct TextTarget {
  std::span<const doc::NodeId> ids;
  EditedTextRange range;
};

// `args` completed with the target: "id", "start" and "end" for a usable
// range, else "ids" (in order). Keys already there stay.
base::json::Value text_range_args(std::span<const doc::NodeId> ids, const EditedTextRange& range,
                                  base::json::Object args);

// Sets one text property (a text style key such as "fontStyle" or
// "lineHeight") on the target: "node.set" on whole layers, or "text.style"
// on the selected characters; one command and one undo step, run through
// the command runner, which reports a failure.
void run_text_style(const TextTarget& target, EditorApp& app, std::string_view key, const base::json::Value& value);

// One step of a dragged field inside a gesture titled `title`, so that the
// whole drag is one undo step: begins the gesture (when none runs), runs the
// command directly (no log), shows a failure as the toast without ending
// the gesture, and ends the gesture when `finish` is set.
void run_gesture_command(EditorApp& app, std::string_view title, std::string_view command,
                         const base::json::Value& args, bool finish);

// The different text styles under the target, each once, in the order met:
// every span of the layers, but of the edited layer only those that overlap
// a usable range. Missing and non-text layers give nothing.
std::vector<doc::TextStyle> distinct_text_styles(const doc::Document& document, std::span<const doc::NodeId> ids,
                                                 const EditedTextRange& range);

}  // namespace sketvane::ui
