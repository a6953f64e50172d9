/*
 * Decides whether a typography change goes to whole layers or to the selected characters, and
 * sends it as a command. The text session is read into an ordered range, and the usable state of
 * that range then steers both the arguments and the choice of command. Dragged fields take another
 * path, straight to the engine inside a gesture. The distinct styles are gathered under the same
 * target, so the controls can show what a change would touch.
 */
#include "ui/typography/text_targets.hpp"

#include <algorithm>
#include <string>

#include "engine/cmd/text_session.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/undo.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/field_edit.hpp"

namespace sketvane::ui {

namespace json = base::json;

EditedTextRange edited_text_range(const engine::Engine& engine) {
  const auto edited = engine::text_edit_session(engine);
  if (!edited) return {};
  // The session's start may lie after its end when the selection was made backwards: 9 and 4
  // become 4 and 9. The overlap test further down relies on this order.
  return {true, edited->node, std::min(edited->start, edited->end), std::max(edited->start, edited->end)};
}

json::Value text_range_args(std::span<const doc::NodeId> ids, const EditedTextRange& range, json::Object args) {
  // A usable range names its own layer, and `ids` is then left out of the arguments altogether.
  if (range.usable()) {
    args.insert("id", json::Value(range.id));
    args.insert("start", json::Value(range.start));
    args.insert("end", json::Value(range.end));
    return json::Value(std::move(args));
  }
  json::Array list;
  list.reserve(ids.size());
  for (doc::NodeId id : ids) list.emplace_back(id);
  args.insert("ids", json::Value(std::move(list)));
  return json::Value(std::move(args));
}

void run_text_style(const TextTarget& target, EditorApp& app, std::string_view key, const json::Value& value) {
  json::Object props;
  props.insert(std::string(key), value);
  if (!target.range.usable()) {
    set_node_props(app, target.ids, json::Value(std::move(props)));
    return;
  }
  (void)app.run_command("text.style", text_range_args(target.ids, target.range, std::move(props)));
}

void run_gesture_command(EditorApp& app, std::string_view title, std::string_view command, const json::Value& args,
                         bool finish) {
  // No open document or a refused edit: the command below says so.
  (void)engine::begin_gesture(app.engine, std::string(title));
  const auto result = engine::execute_command(app.engine, command, args);
  if (!result) app.set_toast(result.error().to_string());
  // Runs even when the command failed, so a refused last step still closes the gesture.
  if (finish) (void)engine::finish_gesture(app.engine);
}

std::vector<doc::TextStyle> distinct_text_styles(const doc::Document& document, std::span<const doc::NodeId> ids,
                                                 const EditedTextRange& range) {
  std::vector<doc::TextStyle> out;
  for (doc::NodeId id : ids) {
    const doc::Node* node = document.node(id);
    const auto* text = node ? node->as<doc::kinds::Text>() : nullptr;
    if (!text) continue;
    // The range narrows only the layer being edited; the other layers in `ids` still give all
    // their spans.
    const bool edited = range.usable() && range.id == id;
    for (const doc::StyleSpan& span : doc::style_spans(*text)) {
      if (!span.style) continue;
      // Both ends are exclusive, so touching is not overlapping: a span 0..5 is skipped for a
      // range 5..11 because 5 < 5 is false.
      if (edited && !(span.start < range.end && range.start < span.end)) continue;
      const bool seen = std::any_of(out.begin(), out.end(),
                                    [&](const doc::TextStyle& s) { return doc::text_style_eq(s, *span.style); });
      if (!seen) out.push_back(*span.style);
    }
  }
  return out;
}

}  // namespace sketvane::ui
