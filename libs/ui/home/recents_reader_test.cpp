#include "ui/home/recents_reader.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include "platform/platform_test_support.hpp"
#include "render/golden_support.hpp"

namespace sketvane::ui {
namespace {

namespace fs = std::filesystem;

struct FakeTextures : ThumbnailTextures {
  std::uint64_t next = 1;
  std::set<std::uint64_t>* live;
  explicit FakeTextures(std::set<std::uint64_t>* l) : live(l) {}
  std::uint64_t create(const ColorImage&) override {
    live->insert(next);
    return next++;
  }
  void destroy(std::uint64_t texture) override { live->erase(texture); }
};

// Counts the reader's wake-ups so a test can wait for a reply without
// sleeping.
struct Wakes {
  std::mutex mutex;
  std::condition_variable cv;
  int count = 0;
  std::function<void()> hook() {
    return [this] {
      {
        std::lock_guard lock(mutex);
        ++count;
      }
      cv.notify_all();
    };
  }
  void wait_for(int n) {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return count >= n; });
  }
};

// A tiny PNG: the reader's thumbnail of a raster file is the image itself.
void write_png(const fs::path& path) {
  auto buffer = render::PixelBuffer::make(4, 3);
  ASSERT_TRUE(buffer);
  std::fill(buffer->pixels.begin(), buffer->pixels.end(), std::uint8_t{200});
  ASSERT_TRUE(render::testing::write_png(path, *buffer));
}

void set_mtime(const fs::path& path, std::int64_t seconds) {
  struct utimbuf times {};
  times.actime = seconds;
  times.modtime = seconds;
  ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

class RecentsReaderTest : public ::testing::Test {
 protected:
  platform::testing::ScratchDir scratch_;
  std::set<std::uint64_t> live_;
  std::string file(const std::string& name, std::int64_t mtime) {
    const fs::path p = scratch_.path / name;
    std::ofstream(p) << "x";
    set_mtime(p, mtime);
    return p.string();
  }
};

TEST_F(RecentsReaderTest, MetadataOfFilesFoldersAndMissingPaths) {
  const std::string plain = file("a.txt", 1'600'000'000);
  const std::string old = file("old.txt", -5);
  fs::create_directories(scratch_.path / "folder");
  struct Case {
    std::string path;
    bool exists;
    std::optional<std::uint64_t> modified;
  };
  const Case cases[] = {
      {plain, true, 1'600'000'000},
      {old, true, std::nullopt},  // before 1970: exists, no time
      {(scratch_.path / "folder").string(), false, std::nullopt},
      {(scratch_.path / "missing").string(), false, std::nullopt},
  };
  for (const Case& c : cases) {
    const RecentsReply reply = answer_recents_request({c.path, false, std::nullopt});
    EXPECT_FALSE(reply.thumbnail);
    EXPECT_EQ(reply.meta.exists, c.exists) << c.path;
    EXPECT_EQ(reply.meta.modified, c.modified) << c.path;
    if (!c.exists) {
      EXPECT_FALSE(reply.meta.created) << c.path;
    }
  }
}

// Without a thread every request is answered in place and applied one frame
// later; a visit asks once per file, a new visit asks again.
TEST_F(RecentsReaderTest, ReadingInPlaceFillsOneFrameLateOncePerVisit) {
  const std::vector<std::string> paths = {file("a.txt", 1000), (scratch_.path / "gone").string()};
  RecentsState state({}, std::make_unique<FakeTextures>(&live_), false);
  state.refresh(10, 1.0, paths);
  EXPECT_TRUE(state.reading_in_place());
  ASSERT_NE(state.info(paths[0]), nullptr);
  EXPECT_FALSE(state.info(paths[0])->meta);
  state.refresh(11, 1.1, paths);
  ASSERT_TRUE(state.info(paths[0])->meta);
  EXPECT_TRUE(state.info(paths[0])->meta->exists);
  EXPECT_EQ(state.info(paths[0])->meta->modified, 1000u);
  EXPECT_FALSE(state.info(paths[1])->meta->exists);
  state.refresh(12, 1.2, paths);
  EXPECT_EQ(state.metadata_requests(), 2u);
  // Frame 13 not drawn: frame 14 is a new visit.
  state.refresh(14, 1.4, paths);
  EXPECT_EQ(state.metadata_requests(), 4u);
}

TEST_F(RecentsReaderTest, UnlistedRecordsAndSelectionGo) {
  const std::vector<std::string> both = {file("a.txt", 1000), file("b.txt", 2000)};
  RecentsState state({}, std::make_unique<FakeTextures>(&live_), false);
  state.selected = both[1];
  state.refresh(1, 0, both);
  state.refresh(2, 0, both);
  EXPECT_EQ(state.selected, both[1]);
  const std::vector<std::string> first = {both[0]};
  state.refresh(3, 0, first);
  EXPECT_EQ(state.info(both[1]), nullptr);
  EXPECT_FALSE(state.selected);
  // A reply for a path that left the list is dropped without a trace.
  EXPECT_EQ(state.info(both[1]), nullptr);
}

TEST_F(RecentsReaderTest, ThumbnailsOncePerModificationTimeAndStaleRepliesDropped) {
  const fs::path png = scratch_.path / "pic.png";
  write_png(png);
  set_mtime(png, 5000);
  const std::vector<std::string> paths = {png.string()};
  RecentsState state({}, std::make_unique<FakeTextures>(&live_), false);
  state.refresh(1, 0.0, paths);
  state.refresh(2, 0.0, paths);
  const RecentFileMeta meta = *state.info(paths[0])->meta;
  EXPECT_EQ(recent_picture_state(*state.info(paths[0])), "none");
  // Not visible: nothing asked.
  state.request_thumbnail(paths[0], meta, false);
  EXPECT_EQ(recent_picture_state(*state.info(paths[0])), "none");
  state.request_thumbnail(paths[0], meta, true);
  EXPECT_EQ(recent_picture_state(*state.info(paths[0])), "loading");
  state.refresh(3, 2.0, paths);
  EXPECT_EQ(recent_picture_state(*state.info(paths[0])), "picture");
  EXPECT_EQ(state.info(paths[0])->thumb->fade_start, 2.0);
  EXPECT_EQ(live_.size(), 1u);
  // The same time again asks nothing.
  state.request_thumbnail(paths[0], meta, true);
  EXPECT_FALSE(state.info(paths[0])->thumb_request);
  // The file changed while its picture was read: the reply carries the old
  // time and is dropped; the card asks again for the new one.
  RecentFileMeta newer = meta;
  newer.modified = 6000;
  state.request_thumbnail(paths[0], newer, true);
  RecentFileMeta newest = meta;
  newest.modified = 7000;
  state.request_thumbnail(paths[0], newest, true);
  state.refresh(4, 3.0, paths);
  // The 6000 reply was stale, the 7000 one taken; the old picture replaced
  // at full strength at once.
  ASSERT_TRUE(state.info(paths[0])->thumb);
  EXPECT_EQ(state.info(paths[0])->thumb->stamp, 7000u);
  EXPECT_TRUE(std::isinf(state.info(paths[0])->thumb->fade_start));
  EXPECT_EQ(live_.size(), 1u);
}

TEST_F(RecentsReaderTest, ThreadAnswersAndIsJoinedWithTheState) {
  const std::vector<std::string> paths = {file("a.txt", 1000), file("b.txt", 2000)};
  Wakes wakes;
  {
    RecentsState state(wakes.hook(), std::make_unique<FakeTextures>(&live_), true);
    state.refresh(1, 0, paths);
    EXPECT_FALSE(state.reading_in_place());
    wakes.wait_for(2);
    state.refresh(2, 0, paths);
    ASSERT_TRUE(state.info(paths[0])->meta);
    ASSERT_TRUE(state.info(paths[1])->meta);
    EXPECT_EQ(state.info(paths[1])->meta->modified, 2000u);
  }
  // The state's end joined the reader: nothing woke after it.
  EXPECT_EQ(wakes.count, 2);
}

TEST(RecentsColour, PremultipliedFromRgba) {
  EXPECT_EQ(color_from_rgba(1, 0.5f, 0, 1), rgba(255, 128, 0, 255));
  EXPECT_EQ(color_from_rgba(1, 1, 1, 0), rgba(0, 0, 0, 0));
  EXPECT_EQ(color_from_rgba(NAN, 2, -1, 1), rgba(0, 255, 0, 255));
  // 255 × 128 + 128 = 32768; (32768 + 128) >> 8 = 128.
  EXPECT_EQ(color_from_rgba(1, 1, 1, 128.0f / 255.0f), rgba(128, 128, 128, 128));
}

}  // namespace
}  // namespace sketvane::ui
