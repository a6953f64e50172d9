#include "platform/dialog_window.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <mutex>
#include <optional>
#include <set>

namespace sketvane::platform {

namespace {

// The process a top-level window says it belongs to; none when it says
// nothing.
std::optional<long> window_pid(Display* display, Window w, Atom pid_atom) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<long> pid;
  if (XGetWindowProperty(display, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    if (type == XA_CARDINAL && format == 32 && count == 1) pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
  }
  return pid;
}

// The first shown top-level window of the process, under the root or one
// level down (a window manager's frame).
std::optional<Window> shown_window_of(Display* display, pid_t pid) {
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
  if (pid_atom == None) return std::nullopt;
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return std::nullopt;
  std::optional<Window> found;
  auto check = [&](Window w) {
    XWindowAttributes a;
    if (window_pid(display, w, pid_atom) == pid && XGetWindowAttributes(display, w, &a) && a.map_state == IsViewable &&
        !a.override_redirect) {
      found = w;
    }
  };
  for (unsigned int i = 0; i < count && !found; ++i) {
    check(children[i]);
    if (found) break;
    Window r = 0, p = 0, *inner = nullptr;
    unsigned int n = 0;
    if (XQueryTree(display, children[i], &r, &p, &inner, &n)) {
      for (unsigned int j = 0; j < n && !found; ++j) check(inner[j]);
      if (inner) XFree(inner);
    }
  }
  if (children) XFree(children);
  return found;
}

// Whether no window holds the keyboard: with no window manager, the focus
// of a window that closed falls back to the screen's root.
bool focus_unheld(Display* display) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  return focus == None || focus == PointerRoot || focus == DefaultRootWindow(display);
}

// Whether the keyboard is on `parent` or a window inside it.
bool focus_within(Display* display, Window parent) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  while (focus != None && focus != PointerRoot) {
    if (focus == parent) return true;
    Window root = 0, up = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(display, focus, &root, &up, &children, &n)) return false;
    if (children) XFree(children);
    if (up == root) return false;
    focus = up;
  }
  return false;
}

// The links' connections; their errors (a window that went away between
// two calls) are dropped, every other connection's go to the handler that
// was there before.
std::mutex g_links_mutex;
std::multiset<Display*> g_links;
XErrorHandler g_previous = nullptr;

int link_error(Display* display, XErrorEvent* error) {
  {
    std::lock_guard lock(g_links_mutex);
    if (g_links.contains(display)) return 0;
  }
  return g_previous ? g_previous(display, error) : 0;
}

// The handler is the process's: it is put in once and stays, so that no
// other thread's handler is undone by restoring an old one.
void take_link_errors(Display* display) {
  static std::once_flag installed;
  std::call_once(installed, [] { g_previous = XSetErrorHandler(link_error); });
  std::lock_guard lock(g_links_mutex);
  g_links.insert(display);
}

void forget_link_errors(Display* display) {
  std::lock_guard lock(g_links_mutex);
  if (auto it = g_links.find(display); it != g_links.end()) g_links.erase(it);
}

}  // namespace

struct DialogWindowLink::Connection {
  Display* display = nullptr;
  ~Connection() {
    if (!display) return;
    XCloseDisplay(display);
    forget_link_errors(display);
  }
};

DialogWindowLink::DialogWindowLink(std::uint64_t parent_window, pid_t dialog)
    : x_(std::make_unique<Connection>()), parent_(parent_window), dialog_(dialog) {
  if (parent_ == 0) return;
  x_->display = XOpenDisplay(nullptr);
  if (x_->display) take_link_errors(x_->display);
}

DialogWindowLink::~DialogWindowLink() = default;

bool DialogWindowLink::try_link() {
  Display* display = x_->display;
  if (!display) return true;
  const std::optional<Window> dialog = shown_window_of(display, dialog_);
  if (dialog) {
    const Window parent = static_cast<Window>(parent_);
    XSetTransientForHint(display, *dialog, parent);
    XRaiseWindow(display, *dialog);
    // Only a keyboard the parent holds, or that nobody does, is handed on:
    // a window manager may have given it to the dialog already, or the
    // user to another program.
    if (focus_within(display, parent) || focus_unheld(display)) {
      XSetInputFocus(display, *dialog, RevertToParent, CurrentTime);
    }
    linked_ = true;
  }
  XSync(display, False);
  return dialog.has_value();
}

void DialogWindowLink::hand_back() {
  Display* display = x_->display;
  if (!display || !linked_) return;
  // The dialog's keyboard went back to the root as it closed (no window
  // manager took it): the parent takes it again.
  if (focus_unheld(display)) XSetInputFocus(display, static_cast<Window>(parent_), RevertToParent, CurrentTime);
  XSync(display, False);
}

}  // namespace sketvane::platform
