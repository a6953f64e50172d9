#include "ui/dialog_runner.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "platform/platform_test_support.hpp"
#include "ui/runner_test_support.hpp"

namespace sketvane::ui {
namespace {

namespace fs = std::filesystem;

// The desktop's dialogs with a stand-in program: each dialog ends as the
// script it runs says, and the runner's wake-ups are counted, so that a
// test waits on the one that says a dialog ended.
struct DialogRunnerTest : testing::AppFixture {
  platform::testing::ScratchDir scratch;
  std::mutex mutex;
  std::condition_variable woken;
  int wakes = 0;
  std::unique_ptr<DialogRunner> runner;
  std::vector<DialogAnswer> answers;

  void program(const std::string& script) {
    const fs::path path = scratch.path / "dialog";
    std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
    ::chmod(path.c_str(), 0700);
    runner = std::make_unique<DialogRunner>(path.string(), [this] {
      std::lock_guard lock(mutex);
      ++wakes;
      woken.notify_all();
    });
  }
  std::expected<void, std::string> show() {
    DialogRequest request;
    request.title = "Open";
    request.extensions = {"png"};
    return runner->show(request,
                        [this](EditorApp&, DialogAnswer a) { answers.push_back(std::move(a)); });
  }
  // Shows a dialog and waits for the wake-up that says it ended.
  void show_and_wait() {
    std::unique_lock lock(mutex);
    const int seen = wakes;
    lock.unlock();
    ASSERT_TRUE(show());
    lock.lock();
    ASSERT_TRUE(woken.wait_for(lock, std::chrono::seconds(60), [&] { return wakes > seen; }));
  }
};

TEST_F(DialogRunnerTest, TheAnswerComesInTheFrameAfterTheDialogEnded) {
  struct Case {
    const char* script;
    DialogAnswer want;
  };
  const Case cases[] = {
      {"printf '/home/u/a b.png\\n'", std::optional<std::string>("/home/u/a b.png")},
      {"exit 1", std::optional<std::string>()},
      {"true", std::optional<std::string>()},
      {"exit 3", std::unexpected(std::string(kDialogEnded))},
      {"kill -9 $$", std::unexpected(std::string(kDialogEnded))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    program(c.script);
    answers.clear();
    show_and_wait();
    EXPECT_TRUE(answers.empty()) << "answers wait for the UI thread";
    EXPECT_TRUE(runner->deliver(*app));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], c.want);
    EXPECT_FALSE(runner->showing());
  }
}

// One dialog at a time; a missing program fails at once; a runner that
// goes while its dialog is up closes it and calls nothing.
TEST_F(DialogRunnerTest, OneDialogAtATimeAndNoneLeftBehind) {
  program("exec sleep 600");
  ASSERT_TRUE(show());
  EXPECT_FALSE(runner->deliver(*app)) << "show() does not wait for the dialog";
  const auto refused = show();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kDialogAlreadyOpen);
  runner.reset();
  EXPECT_TRUE(answers.empty());

  runner = std::make_unique<DialogRunner>((scratch.path / "no-such-program").string(), nullptr);
  const auto missing = show();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), kNoFileDialog);
  EXPECT_FALSE(runner->showing());
}

}  // namespace
}  // namespace sketvane::ui
