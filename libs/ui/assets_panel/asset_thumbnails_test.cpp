/*
 * Tests the thumbnail cache with a real worker thread, a stub renderer and fake textures. The
 * first two tests call the subtree comparison and the component renderer directly. The others
 * drive whole frames through `Harness`, where `frame` runs one update and `settle` repeats updates
 * until nothing is pending. Time is passed in as a number, so the local check's interval needs no
 * real waiting.
 */
#include "ui/assets_panel/asset_thumbnails.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "doc/tree/document_test_fixture.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::ui {
namespace {

using doc::NodeId;
using doc::NodeType;

// Hands out ids from 1 and remembers which are alive, so a test can compare the live textures with
// the cache entries and notice one that was not freed.
struct FakeTextures : ThumbnailTextures {
  std::uint64_t next = 1;
  std::set<std::uint64_t> live;
  std::uint64_t create(const ColorImage&) override {
    live.insert(next);
    return next++;
  }
  void destroy(std::uint64_t texture) override { live.erase(texture); }
};

TEST(AssetThumbnails, SubtreeUnchangedComparesSharedRecords) {
  doc::testing::TestDoc t;
  const NodeId comp = t.add(NodeType::Component, t.page, 0, 0, 40, 40, "Chip");
  const NodeId inner = t.add(NodeType::Rectangle, comp, 0, 0, 10, 10, "Dot");
  const NodeId other = t.add(NodeType::Rectangle, t.page, 100, 0, 10, 10, "Elsewhere");
  // Each case starts from this copy, so the records it does not edit are shared with `before`.
  const doc::Document before = t.doc;
  struct Case {
    std::string what;
    std::function<void(doc::testing::TestDoc&)> edit;
    bool unchanged;
  } cases[] = {
      {"nothing", [](doc::testing::TestDoc&) {}, true},
      {"a layer outside it", [&](doc::testing::TestDoc& d) { d.edit(other).name = "Moved"; }, true},
      {"a layer inside it", [&](doc::testing::TestDoc& d) { d.edit(inner).name = "Ring"; }, false},
      {"the component itself", [&](doc::testing::TestDoc& d) { d.edit(comp).visible = false; }, false},
      {"a child added", [&](doc::testing::TestDoc& d) { d.add(NodeType::Ellipse, comp); }, false},
  };
  for (const Case& c : cases) {
    doc::testing::TestDoc d;
    d.doc = before;
    c.edit(d);
    EXPECT_EQ(subtree_unchanged(before, d.doc, comp), c.unchanged) << c.what;
  }
  // The same document stands on both sides, so only the missing layer can make this false.
  EXPECT_FALSE(subtree_unchanged(before, before, 999)) << "a missing component";
}

TEST(AssetThumbnails, ASetShowsItsDefaultVariant) {
  doc::testing::TestDoc t;
  const NodeId set = t.add(NodeType::ComponentSet, t.page, 0, 0, 200, 100, "Toggle");
  t.add(NodeType::Component, set, 0, 0, 40, 20, "State=On");
  t.add(NodeType::Component, set, 100, 0, 80, 20, "State=Off");
  // The proportions tell the variants apart: State=On is 2 to 1, State=Off 80 × 20 or 4 to 1.
  const std::optional<ColorImage> image = component_thumbnail(t.doc, set, 64);
  ASSERT_TRUE(image);
  // The first (top-left) variant is 40 × 20: twice as wide as high.
  EXPECT_EQ(image->width, 2 * image->height);
  EXPECT_FALSE(component_thumbnail(t.doc, 999, 64));
}

// The renderer returns one opaque black pixel whatever it is asked for, so the tests can request
// ids that are not in the document. `renders` is atomic because it is counted on the worker's
// thread.
struct Harness {
  std::shared_ptr<const doc::Document> document;
  ThumbnailCache cache;
  FakeTextures textures;
  std::atomic<int> renders = 0;
  Harness(const doc::Document& d) : document(std::make_shared<const doc::Document>(d)) {
    cache.worker = std::make_shared<ThumbnailWorker>(
        [this](const doc::Document&, NodeId, std::uint32_t) {
          ++renders;
          return std::optional<ColorImage>(ColorImage{1, 1, {0, 0, 0, 255}});
        },
        nullptr);
  }
  std::size_t asked_before = 0;
  // One frame; then the next frames until the renders asked for are back
  // (at most 30 s, far beyond any loaded machine's render of a pixel).
  void frame(const std::vector<WantedThumbnail>& wanted, double now = 10) {
    // The listing is empty, so the local document is the only source. No repaint function is
    // given; the tests run the following frames themselves.
    update_thumbnails(cache, AssetListing{}, document, wanted, {now, 240, 1, &textures, nullptr});
  }
  // Waits with an empty wanted list so that no new jobs join those in flight, then runs one last
  // frame with the caller's list, which may ask for more.
  void settle(const std::vector<WantedThumbnail>& wanted, double now = 10) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!cache.pending.empty() && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // Results reach the cache only inside an update, so sleeping alone would never empty
      // `pending`.
      frame({}, now);
    }
    frame(wanted, now);
  }
};

TEST(AssetThumbnails, AtMostEightAFrameAndTheCacheIsBounded) {
  doc::testing::TestDoc t;
  Harness h(t.doc);
  std::vector<WantedThumbnail> wanted;
  for (NodeId id = 1; id <= 20; ++id) wanted.push_back({std::nullopt, id});
  h.frame(wanted);
  // All 20 are missing from the cache, yet one frame sends only eight.
  EXPECT_EQ(h.cache.pending.size(), 8u);
  h.settle({});
  EXPECT_EQ(h.cache.entries.size(), 8u);
  EXPECT_EQ(h.textures.live.size(), 8u);

  // 700 more, eight a frame: the cache stays at 600, this frame's wanted
  // pictures kept, every dropped texture freed.
  std::vector<WantedThumbnail> many;
  for (NodeId id = 100; id < 800; ++id) many.push_back({std::nullopt, id});
  // Each round adds eight, so going from 8 entries to 600 takes 592 / 8 = 74 rounds; 100 only
  // stops a loop that makes no progress.
  for (int i = 0; i < 100 && h.cache.entries.size() < 600; ++i) {
    h.frame(many);
    h.settle({});
  }
  h.frame({many.begin(), many.begin() + 8});
  h.settle({many.begin(), many.begin() + 8});
  EXPECT_LE(h.cache.entries.size(), kThumbnailCacheMax);
  EXPECT_EQ(h.textures.live.size(), h.cache.entries.size());
  for (std::size_t i = 0; i < 8; ++i) EXPECT_TRUE(h.cache.entries.contains(many[i])) << i;
}

TEST(AssetThumbnails, AnEditDropsOnlyTheChangedComponentsPictures) {
  doc::testing::TestDoc t;
  const NodeId a = t.add(NodeType::Component, t.page, 0, 0, 40, 40, "A");
  const NodeId b = t.add(NodeType::Component, t.page, 100, 0, 40, 40, "B");
  Harness h(t.doc);
  const std::vector<WantedThumbnail> wanted{{std::nullopt, a}, {std::nullopt, b}};
  h.frame(wanted, 10);
  h.settle({}, 10);
  ASSERT_EQ(h.cache.entries.size(), 2u);

  doc::testing::TestDoc edited;
  edited.doc = t.doc;
  edited.edit(a).name = "A2";
  // A new pointer is what makes the update compare the documents at all.
  h.document = std::make_shared<const doc::Document>(edited.doc);
  // Within 0.4 s of the last check: nothing dropped yet.
  h.cache.last_local_check = 10;
  h.frame({}, 10.1);
  EXPECT_EQ(h.cache.entries.size(), 2u);
  // 0.5 s after the check the comparison runs. Nothing is wanted, so A's picture is not requested
  // again and its absence can be seen.
  h.frame({}, 10.5);
  EXPECT_FALSE(h.cache.entries.contains({std::nullopt, a}));
  EXPECT_TRUE(h.cache.entries.contains({std::nullopt, b}));
  EXPECT_EQ(h.textures.live.size(), 1u);
}

}  // namespace
}  // namespace sketvane::ui
