#pragma once

// The home screen's two action cards: "New design file" and "Open file",
// side by side. They draw, describe themselves as buttons and report
// clicks; the caller acts on them.

#include "ui/window_model.hpp"

namespace sketvane::ui {

struct NewFileCards {
  bool new_clicked = false;
  bool open_clicked = false;
};

// The cards in a row from the area's top-left corner, 20 points apart.
NewFileCards new_file_cards(const Rect& area);

}  // namespace sketvane::ui
