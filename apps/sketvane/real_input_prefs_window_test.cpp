// The invite-link switch of Preferences under a real mouse: a click
// registers (or unregisters) the editor as the opener of sketvane:// links
// and saves the choice. The editor runs with its data and configuration
// folders in the test's scratch folder, so the desktop entry and the
// scheme association are written there, never into the user's desktop.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/url_protocol.hpp"
#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class RealInputPrefsTest : public RealInputWindowTest {
 protected:
  fs::path entry() const { return scratch_.path / "data" / "applications" / platform::kInviteDesktopEntry; }
  std::string read(const fs::path& path) const {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The preference as the editor saved it in "state.json".
  std::string stored_invite_links() {
    frames(1);
    auto parsed = json::parse(read(scratch_.path / "config" / "tallowbay UI" / "state.json"));
    return parsed ? json::to_string(member(member(*parsed, "prefs"), "invite_links")) : "<unreadable>";
  }
  // Clicks the switch and waits until the registration and the saved
  // choice both say `on`.
  void click_switch_to(bool on) {
    hand().click(wait_steady("button", "Open invite links in tallowbay UI").centre());
    const std::string want = on ? "true" : "false";
    EXPECT_TRUE(wait_until([&] { return stored_invite_links() == want; })) << "saved: " << stored_invite_links();
    EXPECT_EQ(fs::exists(entry()), on) << entry();
    const std::string list = read(scratch_.path / "config" / "mimeapps.list");
    EXPECT_EQ(list.find(std::string(platform::kInviteSchemeKey) + "=" + platform::kInviteDesktopEntry) !=
                  std::string::npos,
              on)
        << list;
  }
};

TEST_F(RealInputPrefsTest, TheInviteLinkSwitchRegistersTheOpener) {
  new_file();
  // At start-up an installed copy registers itself while nothing was
  // decided; a build folder does not. The switch shows that state.
  const bool registered_at_start = fs::exists(entry());
  hand().move({700, 450});
  hand().key("comma", Held{.ctrl = true});
  bool on = registered_at_start;
  for (int click = 0; click < 3 && !HasFailure(); ++click) {
    on = !on;
    click_switch_to(on);
    if (on) { EXPECT_NE(read(entry()).find("\nExec="), std::string::npos) << read(entry()); }
  }
}

}  // namespace
}  // namespace sketvane::app
