#pragma once

// Makes a dialog program's window belong to the window that asked for it,
// as the X window system knows belonging: the dialog is marked transient
// for the parent (so that a window manager keeps it above the parent and
// centred on it), raised, and given the keyboard while the parent holds
// it (or nobody does); when it closes, the parent takes the keyboard back. The dialog program is told its parent too, but not every kind of
// its dialogs takes the hint itself.

#include <sys/types.h>

#include <cstdint>
#include <memory>

namespace sketvane::platform {

class DialogWindowLink {
 public:
  // A connection of its own to the display in DISPLAY; used by one thread
  // at a time.
  DialogWindowLink(std::uint64_t parent_window, pid_t dialog);
  ~DialogWindowLink();
  DialogWindowLink(const DialogWindowLink&) = delete;
  DialogWindowLink& operator=(const DialogWindowLink&) = delete;

  // Looks for the dialog's shown top-level window and links it once it
  // is there. True when nothing is left to do: linked, or no display to
  // link on.
  bool try_link();
  // After the dialog closed: gives the parent the keyboard again when the
  // dialog had it and nobody took it on.
  void hand_back();

 private:
  struct Connection;
  std::unique_ptr<Connection> x_;
  std::uint64_t parent_ = 0;
  pid_t dialog_ = -1;
  bool linked_ = false;
};

}  // namespace sketvane::platform
