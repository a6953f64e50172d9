// The editor killed at random points while it saves: the file must always
// open as the document it held before or as the new one, and a temporary
// file that a killed save left must not outlive the next save.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "engine/files/save_kill_test_support.hpp"
#include "sketvane/window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;
using Clock = std::chrono::steady_clock;
using engine::testing::first_page_name;
using engine::testing::temporary_files;

constexpr int kKills = 50;
constexpr std::uint32_t kSeed = 71;

std::string quoted(const fs::path& p) { return json::to_string(json::Value(p.string())); }

TEST(SaveKillWindow, KilledSavesLeaveTheOldOrTheNewDocumentAndNoLastingTemporaryFile) {
  Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  platform::testing::ScratchDir scratch;
  const fs::path files = scratch.path / "files";
  fs::create_directories(files);
  const fs::path target = files / "target.sketvane";
  // A picture of noise makes the new file large and slow to compress, so a
  // good share of the save is spent writing it.
  const fs::path noise_path = scratch.path / "noise.png";
  ASSERT_TRUE(engine::testing::write_noise_png(noise_path, 768, kSeed));
  const std::string save = R"({"command":"file.save","params":{"path":)" + quoted(target) + "}}";
  const std::string place = R"({"command":"image.place","params":{"path":)" + quoted(noise_path) + "}}";
  auto rename = [](std::string_view name) {
    return R"({"command":"page.rename","params":{"name":")" + std::string(name) + "\"}}";
  };

  std::mt19937 random(kSeed);
  Clock::duration span{};
  int left_behind = 0;
  for (int kill = 0; kill <= kKills; ++kill) {
    // A home of its own each time, so no recovery copy of a killed run is
    // offered to the next.
    const fs::path home = scratch.path / ("home" + std::to_string(kill));
    fs::create_directories(home);
    auto started = EditorProcess::start(xvfb.display(), home, {});
    ASSERT_TRUE(started) << started.error();
    EditorProcess& editor = **started;
    // The next save after a killed one: the old document, whole, and
    // nothing left beside it.
    editor.result("engine.execute", R"({"command":"file.new"})");
    editor.result("engine.execute", rename("Old"));
    editor.result("engine.execute", save);
    ASSERT_EQ(temporary_files(files), std::vector<std::string>{}) << "after kill " << kill;
    ASSERT_EQ(first_page_name(target), "Old");
    editor.result("engine.execute", rename("New"));
    editor.result("engine.execute", place);
    if (kill == 0) {
      // The first round saves whole, timed to spread the kills over a save.
      const auto begun = Clock::now();
      editor.result("engine.execute", save);
      span = Clock::now() - begun;
      ASSERT_EQ(first_page_name(target), "New");
      (void)editor.quit();
      continue;
    }
    std::uniform_int_distribution<std::int64_t> when(
        0, std::chrono::duration_cast<std::chrono::microseconds>(span).count());
    std::thread saving([&] { (void)editor.call("engine.execute", save); });
    std::this_thread::sleep_for(std::chrono::microseconds(when(random)));
    ::kill(editor.pid(), SIGKILL);
    saving.join();  // its connection ends with the program
    ASSERT_TRUE(editor.wait_for_end());

    const auto name = first_page_name(target);
    ASSERT_TRUE(name == "Old" || name == "New") << "kill " << kill << ": the file does not open as either document";
    if (!temporary_files(files).empty()) ++left_behind;
  }
  std::printf("%d kills of the editor while saving: %d left a temporary file\n", kKills, left_behind);
}

}  // namespace
}  // namespace sketvane::app
