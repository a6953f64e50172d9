#include "engine/cmd/canvas_keys.hpp"

#include <string>

#include "base/json/value.hpp"
#include "engine/canvas/canvas_ops.hpp"
#include "engine/cmd/pointer_tools.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/shortcut_table.hpp"
#include "engine/vectoredit/keys.hpp"

namespace sketvane::engine {

namespace {

namespace json = base::json;

const doc::Guide* guide_of(const OpenDoc& tab, NodeId owner, std::uint32_t index) {
  const doc::Node* n = tab.document->node(owner);
  if (!n) return nullptr;
  const std::vector<doc::Guide>* guides = nullptr;
  if (const auto* page = n->as<doc::NodeKind::Page>()) guides = &page->guides;
  else guides = &n->rare().guides;
  return index < guides->size() ? &(*guides)[index] : nullptr;
}

// The guide's command for the key, or none for a key it ignores.
std::optional<std::pair<std::string_view, json::Object>> guide_command(const Engine& engine, const OpenDoc& tab,
                                                                       std::string_view key, bool shift) {
  const auto selected = selected_guide(tab);
  if (!selected) return std::nullopt;
  const auto [owner, index] = *selected;
  const doc::Guide* guide = guide_of(tab, owner, index);
  if (!guide) return std::nullopt;
  const json::Value addressed = guide_args_with_frame(
      json::Value(json::Object{{"index", json::Value(index)}}), owner, tab.page.value_or(0));
  json::Object args(addressed.as_object());
  if (key == "Delete") return std::pair(std::string_view("guide.remove"), std::move(args));
  if (key == "Escape") return std::pair(std::string_view("guide.select"), json::Object{});
  const double nudge = shift ? engine.prefs.nudge_big : engine.prefs.nudge_small;
  double offset = 0;
  if (!guide->vertical && key == "ArrowUp") offset = guide->offset - nudge;
  else if (!guide->vertical && key == "ArrowDown") offset = guide->offset + nudge;
  else if (guide->vertical && key == "ArrowLeft") offset = guide->offset - nudge;
  else if (guide->vertical && key == "ArrowRight") offset = guide->offset + nudge;
  else return std::nullopt;
  args.insert("offset", json::Value::f64_or_null(offset));
  return std::pair(std::string_view("guide.move"), std::move(args));
}

}  // namespace

std::expected<bool, CommandError> guide_keys(Engine& engine, std::string_view key, bool shift, bool alt,
                                             bool command) {
  const OpenDoc* tab = engine.active_tab();
  // Vector edit mode takes every key, guides or not.
  if (tab && tab->edit.vector_edit) return vectoredit::vector_edit_keys(engine, key, shift, alt, command);
  const std::optional<CanonicalKey> canonical = parse_key_name(key);
  const std::string name = canonical ? canonical->key : std::string(key);
  if (tab && !alt && !command) {
    if (auto run = guide_command(engine, *tab, name, shift)) {
      auto ran = execute_command(engine, run->first, json::Value(std::move(run->second)));
      if (!ran) return std::unexpected(ran.error());
      return true;
    }
  }
  if (engine.tool == Tool::ShapeBuilder && (name == "Return" || name == "Enter")) {
    reset_tool_state(engine, Tool::Move);
    return true;
  }
  return false;
}

}  // namespace sketvane::engine
