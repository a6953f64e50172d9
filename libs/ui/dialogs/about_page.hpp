#pragma once

// The About dialog's body: a strip of three tabs (About, Contributors,
// Models) and the selected tab.

#include "ui/dialogs/dialog_state.hpp"
#include "ui/theme.hpp"

namespace sketvane::ui {

class EditorApp;

struct CreditsData;

// `credits` are the statistics shown (the built-in ones by default).
void about_page(EditorApp& app, const UiTokens& tokens, AboutTab& tab, const CreditsData& credits);
void about_page(EditorApp& app, const UiTokens& tokens, AboutTab& tab);

// The web addresses the About tab links to, and the prefix of the
// contributors' profile pages: settings of the build.
struct AboutAddresses {
  const char* product;
  const char* issues;
  const char* profile_prefix;
};
AboutAddresses about_addresses();

}  // namespace sketvane::ui
