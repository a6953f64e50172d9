#include "ui/widgets/escape_levels.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "ui/a11y/focus_imgui.hpp"

namespace sketvane::ui {

namespace {

WidgetId levels_id() { return widget_id("escape_levels"); }

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// A new frame: what was drawn becomes what is open.
void turn_frame(EscapeLevels& levels, int frame) {
  if (levels.frame == frame) return;
  levels.last = std::move(levels.now);
  levels.now.clear();
  levels.owner.reset();
  levels.frame = frame;
}

// The toolkit's popup opened last, as its place in the stack of open ones.
// A popup that its owner stopped drawing without closing it is passed
// over: no one sees it.
std::optional<int> newest_toolkit_popup() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  std::optional<int> newest;
  for (int i = 0; i < g.OpenPopupStack.Size; ++i) {
    const ImGuiWindow* window = g.OpenPopupStack[i].Window;
    if (!window || !(window->WasActive || window->Active)) continue;
    if (!newest || g.OpenPopupStack[i].OpenFrameCount >= g.OpenPopupStack[*newest].OpenFrameCount) newest = i;
  }
  return newest;
}

}  // namespace

std::optional<WidgetId> innermost_level(std::span<const EscapeLevel> open) {
  const EscapeLevel* inner = nullptr;
  for (const EscapeLevel& level : open) {
    if (!inner || level.opened >= inner->opened) inner = &level;
  }
  return inner ? std::optional<WidgetId>(inner->id) : std::nullopt;
}

void begin_escape_frame(bool keyboard_held) {
  const int frame = ImGui::GetFrameCount();
  const ImGuiIO& io = ImGui::GetIO();
  const bool widget_holds = io.WantTextInput || ImGui::GetActiveID() != 0;
  memory().update<EscapeLevels>(levels_id(), [&](EscapeLevels& levels) {
    if (levels.frame == frame) return;
    turn_frame(levels, frame);
    const std::optional<int> popup = newest_toolkit_popup();
    levels.widget_holds = widget_holds;
    levels.unclaimed = levels.last.empty() && !popup && !keyboard_held;
    if ((levels.last.empty() && !popup) || keyboard_held) return;
    const std::optional<WidgetId> inner = innermost_level(levels.last);
    const auto level = std::find_if(levels.last.begin(), levels.last.end(),
                                    [&](const EscapeLevel& l) { return inner && l.id == *inner; });
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    // A toolkit popup (a drop-down list, a small menu) is a level of its
    // own, opened when the toolkit says; it closes through the toolkit.
    const bool popup_inner =
        popup && (level == levels.last.end() || g.OpenPopupStack[*popup].OpenFrameCount >= level->opened);
    const bool fields_first = popup_inner || level->typing == WhileTyping::FieldFirst;
    if ((widget_holds && fields_first) || !take_escape_press()) return;
    if (popup_inner) {
      ImGui::ClosePopupToLevel(*popup, true);
    } else {
      levels.owner = inner;
    }
  });
}

bool escape_closes(WidgetId level, WhileTyping typing) {
  begin_escape_frame(false);
  const int frame = ImGui::GetFrameCount();
  return memory().update<EscapeLevels>(levels_id(), [&](EscapeLevels& levels) {
    auto drawn = [level](const EscapeLevel& l) { return l.id == level; };
    if (std::none_of(levels.now.begin(), levels.now.end(), drawn)) {
      const auto before = std::find_if(levels.last.begin(), levels.last.end(), drawn);
      levels.now.push_back({level, before != levels.last.end() ? before->opened : frame, typing});
    }
    if (levels.unclaimed && (typing == WhileTyping::Closes || !levels.widget_holds) && take_escape_press()) {
      levels.unclaimed = false;
      return true;
    }
    if (levels.owner != level) return false;
    levels.owner.reset();
    return true;
  });
}

}  // namespace sketvane::ui
