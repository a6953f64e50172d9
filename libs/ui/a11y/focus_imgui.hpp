#pragma once

// Keyboard navigation on the real toolkit: the list of focusable widgets
// that widgets add themselves to, and the `FocusHost` over the toolkit's
// context.

#include <functional>
#include <string_view>

#include "ui/a11y/focus_regions.hpp"

struct ImGuiContext;
struct ImDrawList;

namespace sketvane::ui {

// Records the toolkit's last submitted item as able to take keyboard focus
// (enabled unless the toolkit marked it disabled). Every focusable widget
// calls it right after submitting its item; the lists of one frame are what
// navigation works on in the next.
void note_focusable_item();
// Records the toolkit's last submitted item, when the window shows it, as
// sensing clicks: such an item must publish an accessibility node (see
// `a11y_note_clickable`). The click-sensing helpers of the widget kit call
// it, and so does `note_focusable_item`.
void note_clickable_item();

class ImGuiFocusHost final : public FocusHost {
 public:
  // `shortcut_pressed` takes a press bound to a command's shortcut (none
  // when not given); `repaint` asks the window for another frame.
  ImGuiFocusHost(std::function<bool(std::string_view command_id)> shortcut_pressed, std::function<void()> repaint);

  std::vector<FocusableWidget> focusables() const override;
  WidgetId focused() const override;
  std::optional<Rect> widget_rect(WidgetId id) const override;
  std::optional<LayerId> widget_layer(WidgetId id) const override;
  bool is_background_layer(LayerId layer) const override;
  void give_focus(WidgetId id) override;
  void clear_focus() override;
  void cancel_focus_move() override;
  std::optional<Point> press_position() const override;
  std::optional<LayerId> layer_at(Point p) const override;
  bool consume_key(NavKey key, bool shift) override;
  bool key_pressed(NavKey key, bool shift) const override;
  void drop_key_presses(NavKey key) override;
  bool any_arrow_pressed() const override;
  bool consume_shortcut(std::string_view command_id) override;
  std::optional<LayerId> open_popup_layer(WidgetId popup_id) const override;
  bool layer_exists(LayerId layer) const override;
  bool any_popup_open() const override;
  void draw_ring(const Rect& rect, LayerId layer, Rgba colour) override;
  void scroll_into_view(const Rect& rect) override;
  void request_repaint() override;

 private:
  std::function<bool(std::string_view)> shortcut_pressed_;
  std::function<void()> repaint_;
};

// The focus ring: a 2-point line just outside the rectangle, corner radius 6.
void stroke_focus_ring(ImDrawList* list, const Rect& rect, Rgba colour);

// Takes one press of Escape without modifiers; true when there was one.
bool take_escape_press();

// Whether one of the toolkit's text boxes holds the keyboard.
bool toolkit_text_input_active();

}  // namespace sketvane::ui
