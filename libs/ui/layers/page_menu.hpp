#pragma once

// The context menu of one page in the pages list: rename it in place,
// duplicate it, delete it.

#include <string>

#include "doc/tree/node_id.hpp"

namespace sketvane::ui {

class EditorApp;

struct PageMenuTarget {
  doc::NodeId page = 0;
  std::string name;
};

// The menu's body for this frame, inside an open popup; a chosen entry acts
// and closes the popup. Every entry is always offered: the engine refuses
// to delete a file's last page, and the refusal becomes the notice.
void page_menu(EditorApp& app, const PageMenuTarget& target);

}  // namespace sketvane::ui
