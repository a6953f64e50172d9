#pragma once

// The "Local variables" window: a floating window over the editor in which
// the file's variable collections, modes and variables are managed and the
// collections that libraries publish are shown. Drawn once per frame after
// the dialogs; it does nothing while the window's state is absent. Every
// change goes to the engine as a command through the command runner.

namespace sketvane::ui {

class EditorApp;

void variables_window(EditorApp& app);

}  // namespace sketvane::ui
