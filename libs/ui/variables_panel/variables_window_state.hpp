#pragma once

// The state of the "Local variables" window while it is open: the selected
// library and collection, the group the table is narrowed to, the search
// text, the rename under way and the variable whose details are open. The
// editor application holds it as an optional value; absent means closed.
// Light on includes: the window state of every window holds one.

#include <optional>
#include <string>
#include <variant>

namespace sketvane::base::json {
class Value;
}

namespace sketvane::ui {

// What is being renamed in place.
struct RenameTarget {
  struct Collection {
    std::string collection;
    friend bool operator==(const Collection&, const Collection&) = default;
  };
  struct Mode {
    std::string collection;
    std::string mode;
    friend bool operator==(const Mode&, const Mode&) = default;
  };
  struct Variable {
    std::string variable;
    friend bool operator==(const Variable&, const Variable&) = default;
  };
  struct Group {
    std::string collection;
    std::string path;
    friend bool operator==(const Group&, const Group&) = default;
  };
  std::variant<Collection, Mode, Variable, Group> value;
  friend bool operator==(const RenameTarget&, const RenameTarget&) = default;
};

struct VariablesWindowState {
  std::optional<RenameTarget> rename;
  std::string search;
  // The selected library's id; absent: a collection of this file.
  std::optional<std::string> library;
  std::optional<std::string> collection;
  // The variable whose "Edit variable" window is open.
  std::optional<std::string> editing;
  // The selected group path; absent: "All variables".
  std::optional<std::string> group;
  // Set when a rename starts: its editor asks for the keyboard on the next
  // frame it draws, then clears it.
  bool rename_focus = false;
  friend bool operator==(const VariablesWindowState&, const VariablesWindowState&) = default;
};

// The window's state after a control request's "variables" value: true a
// fresh state, false closed, a text a fresh state on that collection, an
// object a fresh state on its "library" and "collection" texts. None for
// any other value: the request leaves the window as it is.
std::optional<std::optional<VariablesWindowState>> variables_request_state(const base::json::Value& value);

// Opening from the design panel or the rail: a fresh state when closed, the
// open state kept otherwise.
void open_variables_window(std::optional<VariablesWindowState>& window);

}  // namespace sketvane::ui
