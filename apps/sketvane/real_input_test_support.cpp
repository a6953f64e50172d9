// The bodies of real_input_test_support.hpp, compiled once for the test
// program.

#include "sketvane/real_input_test_support.hpp"

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cmath>
#include <optional>
#include <thread>
#include <vector>

namespace sketvane::app::testing {

namespace {

void pause(std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }

// The process id a top-level window says it belongs to; -1 when it says none.
long window_pid(Display* display, Window w) {
  // Passing True asks only for an atom that already exists. None means no client has ever named
  // this property, so no window can carry it.
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
  if (pid_atom == None) return -1;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  // Asks for a single item. Xlib hands back format 32 data as an array of longs, even where a long
  // has 64 bits, hence the unsigned long cast below. The buffer can be non-null with no items in
  // it, so the count is checked before the read and the buffer is freed either way.
  if (XGetWindowProperty(display, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    if (type == XA_CARDINAL && format == 32 && count == 1) pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
  }
  return pid;
}

// The first mapped top-level window of a process (for the editor its main
// window: the main window opens first, and the others lie after it in
// stacking order only once they open).
std::optional<Window> editor_window(Display* display, pid_t editor) {
  // XQueryTree lists the root's children from the bottom of the stack to the top, so the loop
  // below returns the lowest match.
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes a;
    if (window_pid(display, children[i]) == editor && XGetWindowAttributes(display, children[i], &a) &&
        a.map_state == IsViewable) {
      found = children[i];
    }
  }
  if (children) XFree(children);
  return found;
}

// The keys that hold the modifiers, in the order they go down.
std::vector<std::string_view> modifier_keys(Held held) {
  // Callers walk the same list to press and to release, so the two always match. Nothing held
  // gives an empty list.
  std::vector<std::string_view> out;
  if (held.ctrl) out.emplace_back("Control_L");
  if (held.shift) out.emplace_back("Shift_L");
  if (held.alt) out.emplace_back("Alt_L");
  return out;
}

}  // namespace

struct RealInput::Connection {
  Display* display = nullptr;
  ~Connection() {
    if (display) XCloseDisplay(display);
  }
};

// A failure is reported through problem_ rather than thrown. The input methods do nothing while it
// is set, so a test has to check problem() first or its input silently goes nowhere.
RealInput::RealInput(const std::string& display, pid_t editor) : x_(std::make_unique<Connection>()) {
  x_->display = XOpenDisplay(display.c_str());
  if (!x_->display) {
    problem_ = "cannot open display " + display;
    return;
  }
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(x_->display, &event, &error, &major, &minor)) {
    problem_ = "the display has no XTEST extension";
    return;
  }
  // The editor maps its window before its control server answers, but the
  // server may not have it viewable yet: a starved one takes its time.
  std::optional<Window> w;
  for (auto deadline = editor_deadline(editor); !w && !deadline.due();) {
    w = editor_window(x_->display, editor);
    if (!w) pause(std::chrono::milliseconds(10));
  }
  if (!w) {
    problem_ = "the editor's window is not on the display";
    return;
  }
  Window child = 0;
  // Finds where the window's top left corner lies on the root window. Callers give points relative
  // to the window, while XTEST and the screen reads take root positions, so origin_ is added to
  // each point.
  XTranslateCoordinates(x_->display, *w, DefaultRootWindow(x_->display), 0, 0, &origin_[0], &origin_[1], &child);
  window_ = *w;
}

// Defined here because destroying the unique_ptr needs the complete Connection type.
RealInput::~RealInput() = default;

std::uint64_t RealInput::shown_window_of(pid_t pid) {
  if (!problem_.empty()) return 0;
  return editor_window(x_->display, pid).value_or(0);
}

std::uint64_t RealInput::transient_for(std::uint64_t w) {
  Window parent = 0;
  if (!problem_.empty() || !XGetTransientForHint(x_->display, static_cast<Window>(w), &parent)) return 0;
  return parent;
}

// Besides a window id this can be 0 for no focus, or 1 (PointerRoot) when the focus follows the
// pointer.
std::uint64_t RealInput::keyboard_focus() {
  if (!problem_.empty()) return 0;
  Window w = 0;
  int revert = 0;
  XGetInputFocus(x_->display, &w, &revert);
  return w;
}

// Screen -1 means the screen the pointer is already on. The flush matters because Xlib buffers
// requests and nothing here waits for a reply that would push them out.
void RealInput::move(std::array<float, 2> p) {
  if (!problem_.empty()) return;
  XTestFakeMotionEvent(x_->display, -1, origin_[0] + static_cast<int>(std::lround(p[0])),
                       origin_[1] + static_cast<int>(std::lround(p[1])), CurrentTime);
  XFlush(x_->display);
}

void RealInput::press(Button b) {
  if (!problem_.empty()) return;
  XTestFakeButtonEvent(x_->display, static_cast<unsigned>(b), True, CurrentTime);
  XFlush(x_->display);
}

void RealInput::release(Button b) {
  if (!problem_.empty()) return;
  XTestFakeButtonEvent(x_->display, static_cast<unsigned>(b), False, CurrentTime);
  XFlush(x_->display);
}

// The modifiers go down before the press and come up after the release, so both button events
// carry them.
void RealInput::click(std::array<float, 2> p, Button b, Held held) {
  move(p);
  hold(held, true);
  pause(kRestBeforePress);
  press(b);
  pause(kHeldClick);
  release(b);
  hold(held, false);
  pause(kKeyGap);
}

// Unlike click, leaves no rest before the press and no time between press and release.
void RealInput::tap(std::array<float, 2> p, Button b) {
  move(p);
  press(b);
  release(b);
  pause(kKeyGap);
}

// Queues all four button events and flushes once, so no pause of this process can stretch the gap
// between the two presses. The explicit problem_ check is needed because the display is used
// directly here.
void RealInput::double_click(std::array<float, 2> p) {
  move(p);
  pause(kRestBeforePress);
  if (!problem_.empty()) return;
  for (const bool down : {true, false, true, false})
    XTestFakeButtonEvent(x_->display, static_cast<unsigned>(Button::Primary), down ? True : False, CurrentTime);
  XFlush(x_->display);
  pause(kKeyGap);
}

void RealInput::drag(std::array<float, 2> from, std::array<float, 2> to, Held held, int steps, Button b) {
  press_and_move(from, to, held, steps, b);
  finish_drag(held, b);
}

// Leaves the button and modifiers down, so a test can look at the editor in the middle of a drag.
// finish_drag must follow with the same held and b.
void RealInput::press_and_move(std::array<float, 2> from, std::array<float, 2> to, Held held, int steps,
                               Button b) {
  move(from);
  hold(held, true);
  pause(kRestBeforePress);
  press(b);
  pause(kRestBeforePress);
  // Counting from 1 skips the start, where the pointer already is, and makes the last t exactly 1.
  // From x 0 to 100 in 4 steps the moves go to 25, 50, 75 and 100. With steps at 0 nothing moves
  // and nothing is divided.
  for (int i = 1; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    move({from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t});
    pause(kDragStep);
  }
}

// The button comes up before the modifiers, with a gap, so the drop still happens with them held.
void RealInput::finish_drag(Held held, Button b) {
  pause(kRestBeforePress);
  release(b);
  pause(kKeyGap);
  hold(held, false);
  pause(kKeyGap);
}

// A drag without rests: the moves follow one another as fast as they can be sent, and the only
// pause comes after the release.
void RealInput::flick(std::array<float, 2> from, std::array<float, 2> to, int steps) {
  move(from);
  press();
  for (int i = 1; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    move({from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t});
  }
  release();
  pause(kKeyGap);
}

// X11 reports wheel notches as clicks of button 4 (up) and button 5 (down). wheel(-3) clicks
// button 5 three times, and 0 sends nothing.
void RealInput::wheel(int steps) {
  const Button b = steps < 0 ? static_cast<Button>(5) : static_cast<Button>(4);
  for (int i = 0; i < std::abs(steps); ++i) {
    press(b);
    release(b);
    pause(kDragStep);
  }
}

// An unknown name fails the test but still returns 0, which queue_key ignores. Callers check
// problem_ first, as the lookup needs an open display.
unsigned RealInput::keycode_of(std::string_view name) {
  const KeySym sym = XStringToKeysym(std::string(name).c_str());
  const unsigned code = sym == NoSymbol ? 0 : XKeysymToKeycode(x_->display, sym);
  EXPECT_NE(code, 0u) << "no key \"" << name << "\" on the display's keyboard";
  return code;
}

void RealInput::send_key(unsigned keycode, bool down) {
  queue_key(keycode, down);
  if (problem_.empty()) XFlush(x_->display);
}

// Only buffers the event; the caller has to flush.
void RealInput::queue_key(unsigned keycode, bool down) {
  if (!problem_.empty() || keycode == 0) return;
  XTestFakeKeyEvent(x_->display, keycode, down ? True : False, CurrentTime);
}

// Sends the whole chord in one flush, modifiers around the key, so no delay falls between its
// events.
void RealInput::tap_key(unsigned keycode, Held held) {
  if (!problem_.empty()) return;
  const std::vector<std::string_view> modifiers = modifier_keys(held);
  for (const std::string_view name : modifiers) queue_key(keycode_of(name), true);
  queue_key(keycode, true);
  queue_key(keycode, false);
  for (const std::string_view name : modifiers) queue_key(keycode_of(name), false);
  XFlush(x_->display);
  pause(kKeyGap);
}

void RealInput::key_down(std::string_view name) {
  if (!problem_.empty()) return;
  send_key(keycode_of(name), true);
  pause(kKeyGap);
}

void RealInput::key_up(std::string_view name) {
  if (!problem_.empty()) return;
  send_key(keycode_of(name), false);
  pause(kKeyGap);
}

// Goes through key_down and key_up, so each modifier is flushed and followed by its own gap,
// unlike the single burst of tap_key.
void RealInput::hold(Held held, bool down) {
  for (const std::string_view name : modifier_keys(held)) {
    if (down) {
      key_down(name);
    } else {
      key_up(name);
    }
  }
}

void RealInput::key(std::string_view name, Held held) {
  if (!problem_.empty()) return;
  tap_key(keycode_of(name), held);
}

void RealInput::type(std::string_view text) {
  if (!problem_.empty()) return;
  for (const char c : text) {
    // The text is read byte by byte. The cast through unsigned char keeps bytes above 127 from
    // turning negative and widening into a wrong keysym.
    const KeySym sym = static_cast<KeySym>(static_cast<unsigned char>(c));  // Latin-1 keysyms are the characters
    const KeyCode code = XKeysymToKeycode(x_->display, sym);
    // A fatal assertion returns from this method, so the rest of the text is not typed.
    ASSERT_NE(code, 0) << "no key types '" << c << "'";
    // The keysym on the key's first level needs no Shift.
    tap_key(code, {.shift = XkbKeycodeToKeysym(x_->display, code, 0, 0) != sym});
  }
}

// The box is left, top, right, bottom in window positions, with right and bottom left out. Pixels
// come row by row: {10, 20, 13, 22} gives 3 by 2, six values, with column 1 of row 1 at index 4.
// An empty box or a failed read gives an empty result.
std::vector<std::uint32_t> RealInput::shown(std::array<float, 4> box) {
  std::vector<std::uint32_t> out;
  if (!problem_.empty()) return out;
  const int x = origin_[0] + static_cast<int>(box[0]), y = origin_[1] + static_cast<int>(box[1]);
  const int w = static_cast<int>(box[2] - box[0]), h = static_cast<int>(box[3] - box[1]);
  if (w <= 0 || h <= 0) return out;
  // Reading the root window gives what is really on the screen, including anything lying over the
  // editor. The area must lie wholly on the screen, or the X server answers with an error.
  XImage* image = XGetImage(x_->display, DefaultRootWindow(x_->display), x, y, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (!image) return out;
  out.reserve(std::size_t(w) * std::size_t(h));
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) out.push_back(static_cast<std::uint32_t>(XGetPixel(image, col, row)));
  XDestroyImage(image);
  return out;
}

void RealInputWindowTest::new_file() {
  exec("file.new");
  exec("view.set", R"({"zoom":1,"cx":400,"cy":300})");
  exec("view.snapPixel", R"({"on":false})");
  exec("tool.set", R"({"tool":"move"})");
}

// A must exist before R, whose parent is A's id pasted into the JSON as it stands. The final
// zoomFit replaces the view new_file set, so screen positions have to be worked out afterwards.
void RealInputWindowTest::frames_and_a_rectangle_selected(std::string& a, std::string& b, std::string& r) {
  new_file();
  a = make("frame", 0, 0, 200, 200, R"(,"name":"A")");
  b = make("frame", 0, 300, 200, 200, R"(,"name":"B")");
  r = make("rectangle", 40, 80, 60, 40, R"(,"name":"R","parent":)" + a);
  exec("view.zoomFit");
  select({r});
}

// Ids are kept as JSON text, so strings come with their quotes.
std::vector<std::string> RealInputWindowTest::selected_ids() {
  std::vector<std::string> out;
  const json::Value ids = member(status(), "selection");
  if (!ids.is_array()) return out;
  for (const json::Value& id : ids.as_array()) out.push_back(json::to_string(id));
  return out;
}

// The text must already be in editing when this is called. If one Escape did not end it, the "f"
// would land in the characters instead of choosing the frame tool.
void RealInputWindowTest::expect_one_escape_ends_typing(const std::string& text) {
  auto characters = [&] { return json::to_string(prop(text, "characters")); };
  hand().type("Welcome back");
  EXPECT_EQ(wait_text(characters, R"("Welcome back")"), R"("Welcome back")");
  hand().key("Escape");
  hand().key("f");
  EXPECT_EQ(wait_text([&] { return tool(); }, R"("frame")"), R"("frame")");
  EXPECT_EQ(characters(), R"("Welcome back")") << "the shortcut typed nothing";
}

// Waits until the widget has stopped moving, so a click at its centre does not miss. Four matches
// in a row are needed, that is five looks with equal bounds; a move or a disappearance starts the
// count again. When the looks run out, a widget still moving is returned as last seen, and a
// missing one is left to wait_for.
Widget RealInputWindowTest::wait_steady(std::string_view role, std::string_view label, int n) {
  std::optional<Widget> last, now;
  int same = 0;
  for (int i = 0; i < kPanelFrames && same < 4; ++i) {
    last = now;
    now = find_in(a11y(), role, label, n);
    same = last && now && last->bounds == now->bounds ? same + 1 : 0;
  }
  if (now) return *now;
  return wait_for(role, label, n);
}

void RealInputWindowTest::SetUp() {
  PanelWindowTest::SetUp();
  // A fatal failure in the base SetUp only returns from that function, so it is checked here
  // before editor_ is used.
  if (HasFatalFailure() || IsSkipped()) return;
  hand_ = std::make_unique<RealInput>(xvfb_.display(), editor_->pid());
  ASSERT_TRUE(hand_->problem().empty()) << hand_->problem();
}

}  // namespace sketvane::app::testing
