#pragma once

// Keyboard navigation of the editor window. The window is divided into four
// focus regions (toolbar, layers side, canvas, properties side); the panels
// report their rectangles and target widgets each frame, and a controller
// run early in the frame moves focus between regions and within one, hands
// focus into a popup that a focused widget opened and back when it closes,
// and after the panels a ring is drawn around the focused widget while the
// keyboard is in use.
//
// The controller talks to the toolkit through `FocusHost` and to the rest
// of the editor through `FocusApp`, so it runs the same against the real
// toolkit and against a test double.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ui/a11y/a11y_state.hpp"
#include "ui/icons.hpp"
#include "ui/theme.hpp"

namespace sketvane::ui {

enum class FocusRegion : std::uint8_t { Toolbar = 0, Layers = 1, Canvas = 2, Properties = 3 };

// A toolkit layer: the area (window, popup) that widgets are drawn in.
using LayerId = std::uint64_t;

// What the panels report about themselves during a frame.
struct FocusRegions {
  std::optional<Rect> toolbar;
  std::optional<Rect> layers;
  std::optional<Rect> canvas;
  std::optional<Rect> properties;
  WidgetId toolbar_target = 0;
  WidgetId layers_target = 0;
  WidgetId properties_target = 0;
  WidgetId canvas_widget = 0;
  WidgetId popup_anchor = 0;  // a widget whose own popup is open
  LayerId popup_layer = 0;    // that popup's area
  bool layer_rows_shown = false;
  bool layer_row_focused = false;  // a row of the layers list holds the keyboard focus
};

struct FocusMove {
  std::int32_t n = 0;
  friend bool operator==(const FocusMove&, const FocusMove&) = default;
};
struct FocusJump {
  FocusRegion region = FocusRegion::Canvas;
  friend bool operator==(const FocusJump&, const FocusJump&) = default;
};
using FocusRequest = std::variant<std::monostate, FocusMove, FocusJump>;

struct FocusReturn {
  WidgetId widget = 0;  // had focus before the popup took it
  LayerId layer = 0;    // the popup's area
  friend bool operator==(const FocusReturn&, const FocusReturn&) = default;
};

// The navigation part of a window's UI state.
struct FocusNavState {
  FocusRegions regions;       // being filled this frame
  FocusRegions last_regions;  // what the last frame reported; the controller works on these
  bool keyboard_mode = false;
  FocusRegion focus_region = FocusRegion::Canvas;
  std::uint8_t refocus_frames = 0;  // frames during which the layers target is focused again
  FocusRequest focus_request;
  std::optional<FocusReturn> focus_return;
  WidgetId focus_scroll_target = 0;
};

enum class NavKey : std::uint8_t { Tab, Left, Right, Up, Down, Home, End, Escape };

struct FocusableWidget {
  WidgetId id = 0;
  Rect rect;
  bool enabled = true;
  LayerId layer = 0;
};

// The toolkit as the controller uses it.
class FocusHost {
 public:
  virtual ~FocusHost() = default;
  // The widgets recorded in the last frame as able to take keyboard focus,
  // in creation order.
  virtual std::vector<FocusableWidget> focusables() const = 0;
  virtual WidgetId focused() const = 0;  // 0 when none
  virtual std::optional<Rect> widget_rect(WidgetId id) const = 0;
  virtual std::optional<LayerId> widget_layer(WidgetId id) const = 0;
  // The window's own background areas (panels), as opposed to popups.
  virtual bool is_background_layer(LayerId layer) const = 0;
  virtual void give_focus(WidgetId id) = 0;
  virtual void clear_focus() = 0;
  // Cancels the toolkit's own focus movement for this frame (Tab, arrows).
  virtual void cancel_focus_move() = 0;
  // The position of a pointer press in this frame, when there was one.
  virtual std::optional<Point> press_position() const = 0;
  virtual std::optional<LayerId> layer_at(Point p) const = 0;
  // Takes one press of the key with exactly these modifiers (shift or
  // none); true when there was one.
  virtual bool consume_key(NavKey key, bool shift) = 0;
  // The same press, left for whoever reads the keys next.
  virtual bool key_pressed(NavKey key, bool shift) const = 0;
  // Drops every remaining press of the key in this frame.
  virtual void drop_key_presses(NavKey key) = 0;
  virtual bool any_arrow_pressed() const = 0;
  // Takes a press bound to the command's shortcut.
  virtual bool consume_shortcut(std::string_view command_id) = 0;
  // The area of the open popup with this id, none when closed.
  virtual std::optional<LayerId> open_popup_layer(WidgetId popup_id) const = 0;
  virtual bool layer_exists(LayerId layer) const = 0;
  virtual bool any_popup_open() const = 0;
  // Strokes the focus ring on the widget's layer.
  virtual void draw_ring(const Rect& rect, LayerId layer, Rgba colour) = 0;
  // Scrolls the enclosing scroll area by the least amount that shows rect.
  virtual void scroll_into_view(const Rect& rect) = 0;
  virtual void request_repaint() = 0;
};

// What the controller reads of the rest of the editor and asks of it.
struct FocusApp {
  // The gate: keyboard handling happens only when all of these are clear.
  bool palette_open = false;
  bool about_open = false;
  bool preferences_open = false;
  bool variables_open = false;
  bool export_open = false;
  bool color_profile_open = false;
  bool presenting = false;
  bool home_shown = false;
  bool find_replace_open = false;
  // The variable picker owns the keyboard while open: its search field
  // takes the typing and Escape closes it.
  bool variable_picker_open = false;
  bool window_has_tab = true;

  bool main_menu_open = false;
  bool flyout_open = false;
  bool context_menu_open = false;
  bool renaming_layer = false;
  // A layer row is being dragged: Escape cancels the drag and leaves the
  // focus where it is.
  bool layer_dragging = false;
  // A field's text box holds the keyboard: its Tab and Shift+Tab commit it
  // and go on to the next or the previous field, the field's own way.
  bool field_typing = false;
  bool layers_list_active = false;
  std::optional<Rect> canvas_rect;

  // Closes the main menu, the toolbar flyout and the context menu.
  std::function<void()> close_menus;
  // Moves the layer selection by a key; true when it changed.
  std::function<bool(NavKey key, bool extend)> select_adjacent_layer;
  // Runs a command whose key press the interface caught itself.
  std::function<void(std::string_view command_id)> place_tool;
  // Screen point of the selection's union bounds (min x, max y); none
  // without a selection or tab.
  std::function<std::optional<Point>()> selection_menu_point;
  // Opens the context menu there for the current selection.
  std::function<void(Point at)> open_context_menu;
};

std::string_view region_name(FocusRegion region);
// "toolbar", "layers", "canvas", "properties", without regard to ASCII case.
std::optional<FocusRegion> parse_region_name(std::string_view text);

std::optional<FocusRegion> region_at(const FocusRegions& regions, float x, float y);

// The ids of the two side panels' resize handles, which are never focus
// targets.
WidgetId side_panel_resize_id(std::string_view panel);

// The focusable widgets of a region, by the last frame's report.
std::vector<FocusableWidget> focusable_in_region(const FocusNavState& state, const FocusHost& host, FocusRegion region);

// Once per frame before the panels draw. It also starts the frame of the
// accessibility record (`a11y_begin_frame` with the keyboard flag), so
// nothing else should.
void keyboard_controller(FocusNavState& state, FocusHost& host, FocusApp& app, WidgetMemory& memory);
void focus_region(FocusNavState& state, FocusHost& host, FocusApp& app, FocusRegion region);
void focus_step(FocusNavState& state, FocusHost& host, FocusRegion region, int step);
void focus_ring(FocusNavState& state, FocusHost& host, const FocusApp& app, const WidgetMemory& memory,
                const UiTokens& tokens);
void place_keyboard_context_menu(FocusNavState& state, FocusHost& host, FocusApp& app);
// `clip` is the clip rectangle of the scroll area's content.
void scroll_focus_into_view(FocusNavState& state, FocusHost& host, const Rect& clip);

// The ring around a focused widget: none for a widget that draws its own
// focus look; the recorded rectangle grown by 1 and clipped; the focus
// region's own rectangle shrunk by 3; any other widget's grown by 1. None
// when the result is empty.
std::optional<Rect> focus_ring_rect(const A11yFocusInfo& info, const Rect& widget_rect);

// The spoken label while a widget has keyboard focus, else empty.
std::string focused_label(const WidgetMemory& memory, WidgetId focused_widget);

}  // namespace sketvane::ui
