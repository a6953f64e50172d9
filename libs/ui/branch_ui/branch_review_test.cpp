/*
 * Checks the review window's logic in two layers. The first tests feed hand-made records and JSON
 * to the functions that read, count and choose, without an application. ReviewScene then builds a
 * real file and branch whose one layer is renamed on both sides, and drives the review through
 * update_review_cache and carry_out_review_action. Its pictures come from a worker, so tests that
 * look at them must first wait through update_until_pictures; the others need a single update.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "ui/branch_ui/branch_review_state.hpp"
#include "ui/branch_ui/review_pictures.hpp"
#include "ui/branch_ui/review_window.hpp"
#include "ui/editor_app.hpp"
#include "ui/runner_test_support.hpp"

namespace sketvane::ui {
namespace {

using testing::AppFixture;
using testing::Object;
using testing::Value;
namespace act = review_action;
using Picks = std::map<std::string, ConflictSide, std::less<>>;

// The 800 × 600 case shows the margins: 64 off the width and 96 off the height. 1920 × 1080 is cut
// to the upper bound and 500 × 300, which would leave 436 × 204, is raised to the lower one. 1184
// × 796 meets the upper bound exactly.
TEST(ReviewWindowSize, ScreenLessItsMarginsBetweenTheBounds) {
  struct Case {
    Point screen, size;
  };
  for (const Case& c : {Case{{1920, 1080}, {1120, 700}}, Case{{800, 600}, {736, 504}},
                        Case{{500, 300}, {560, 320}}, Case{{1184, 796}, {1120, 700}}}) {
    EXPECT_EQ(review_window_size(c.screen), c.size) << c.screen.x << " × " << c.screen.y;
  }
}

// Conflicts get the keys k0, k1, ... and the layer ids 10, 11, ..., so a case can name its picks
// in advance. A changed main is one document entry, without any layer change.
BranchReview review_with(std::size_t conflicts, bool main_changed, bool active = true) {
  BranchReview r{.id = "b", .name = "Idea", .active = active};
  for (std::size_t i = 0; i < conflicts; ++i)
    r.conflicts.push_back({.key = "k" + std::to_string(i), .id = 10 + i, .name = "L", .property = "name"});
  if (main_changed) r.main.document.push_back({"Styles", ChangeKind::Changed});
  return r;
}

// The three flags of a status are, in order: red text, merging allowed, updating from main
// allowed.
TEST(ReviewStatus, OpenConflictsDecideTextColourAndButtons) {
  struct Case {
    BranchReview review;
    Picks picks;
    ReviewStatus status;
  };
  // In the first case three conflicts less the one pick for k1 leave two, which also gives the
  // plural; the second case checks the singular.
  const Case cases[] = {
      {review_with(3, true), {{"k1", ConflictSide::Main}}, {"2 conflicts to resolve", true, false, false}},
      {review_with(1, true), {}, {"1 conflict to resolve", true, false, false}},
      {review_with(3, true),
       {{"k0", ConflictSide::Main}, {"k1", ConflictSide::Branch}, {"k2", ConflictSide::Branch}},
       {"Every conflict has a choice.", false, true, true}},
      // Update only when main changed since the base.
      {review_with(1, false),
       {{"k0", ConflictSide::Branch}},
       {"Every conflict has a choice.", false, true, false}},
      {review_with(0, false), {}, {"No conflicts.", false, true, false}},
      // A pick of a key no conflict has does not count.
      {review_with(1, true), {{"gone", ConflictSide::Main}}, {"1 conflict to resolve", true, false, false}},
      // A merged branch: its own text, red while conflicts are open.
      {review_with(2, true, false), {}, {"This branch was merged or archived.", true, false, false}},
      {review_with(0, true, false), {}, {"This branch was merged or archived.", false, false, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(review_status(c.review, c.picks), c.status) << c.status.text;
}

// The last pair is a word outside the table, which must come back unchanged.
TEST(ReviewWords, EveryEngineWordHasOneLabel) {
  for (const auto& [word, label] :
       std::vector<std::pair<std::string_view, std::string_view>>{{"changed", "Changed"},
                                                                  {"unchanged", "Unchanged"},
                                                                  {"edited", "Edited"},
                                                                  {"deleted", "Deleted"},
                                                                  {"Added", "Added"},
                                                                  {"Removed", "Removed"},
                                                                  {"something new", "something new"}}) {
    EXPECT_EQ(review_word_label(word), label) << word;
  }
}

TEST(ReviewAnswer, ChangeKindsAreReadInTheWordsEachListUses) {
  // Layer changes name their kind in lower case; changes to the file's own
  // entries and fields by the word the review shows.
  const auto answer = base::json::parse(R"({"id": "b", "name": "Idea", "state": "active", "conflicts": [],
      "branch": {"truncated": false, "document": [{"what": "Style “A”", "change": "Added"},
          {"what": "Style “B”", "change": "Removed"}, {"what": "Name", "change": "Changed"}],
        "layers": [{"id": 4, "name": "R", "change": "added"}, {"id": 5, "name": "S", "change": "removed"}]},
      "main": {"truncated": false, "document": [], "layers": [{"id": 6, "name": "T", "change": "changed"}]}})");
  ASSERT_TRUE(answer);
  const auto review = read_branch_review(*answer);
  ASSERT_TRUE(review) << review.error();
  // The Added and Removed entries carry the proof: a word that was not recognised would read as
  // Changed, so the third entry alone would pass either way.
  EXPECT_EQ(review->branch.document,
            (std::vector<ReviewDocumentChange>{{"Style “A”", ChangeKind::Added},
                                               {"Style “B”", ChangeKind::Removed},
                                               {"Name", ChangeKind::Changed}}));
  // ASSERT, not EXPECT: with fewer layers the indexing below would run past the end.
  ASSERT_EQ(review->branch.layers.size(), 2u);
  EXPECT_EQ(review->branch.layers[0].kind, ChangeKind::Added);
  EXPECT_EQ(review->branch.layers[1].kind, ChangeKind::Removed);
  ASSERT_EQ(review->main.layers.size(), 1u);
  EXPECT_EQ(review->main.layers[0].kind, ChangeKind::Changed);
}

// The picks are written with b/name first, so the expected text also shows that the order comes
// from the map's keys and not from insertion.
TEST(ReviewPicks, ResolutionsInKeyOrderAndPicksOfVanishedConflictsDropped) {
  EXPECT_EQ(base::json::to_string(resolutions_json({})), "{}");
  Picks picks{{"b/name", ConflictSide::Main}, {"a/x", ConflictSide::Branch}, {"gone", ConflictSide::Branch}};
  EXPECT_EQ(base::json::to_string(resolutions_json(picks)),
            R"({"a/x":"branch","b/name":"main","gone":"branch"})");
  BranchReview review;
  review.conflicts = {{.key = "a/x"}, {.key = "b/name"}};
  keep_picks_of(review, picks);
  EXPECT_EQ(base::json::to_string(resolutions_json(picks)), R"({"a/x":"branch","b/name":"main"})");
  EXPECT_EQ(open_conflicts(review, picks), 0u);
  // A review without conflicts keeps no pick at all.
  keep_picks_of(BranchReview{}, picks);
  EXPECT_TRUE(picks.empty());
}

// Built from the last choice to the first: each step adds a source that must win over those
// already there, while the earlier ones stay in the record.
TEST(ReviewCandidate, SelectedThenConflictThenBranchThenMain) {
  BranchReview r;
  r.main.layers.push_back({.node = 4});
  EXPECT_EQ(review_candidate(r, std::nullopt), 4u);
  r.branch.layers.push_back({.node = 3});
  EXPECT_EQ(review_candidate(r, std::nullopt), 3u);
  r.conflicts = {{.key = "doc"}, {.key = "x", .id = 2}};  // the first with a layer
  EXPECT_EQ(review_candidate(r, std::nullopt), 2u);
  // No list holds layer 9, so this also shows that a selection is not checked against the review.
  EXPECT_EQ(review_candidate(r, 9), 9u);
  EXPECT_EQ(review_candidate(BranchReview{}, std::nullopt), std::nullopt);
}

// Textures as numbers, counted.
struct CountedTextures : ThumbnailTextures {
  // Shared, so that a test can still read the count after the textures object is destroyed.
  std::shared_ptr<int> live = std::make_shared<int>(0);
  std::uint64_t next = 0;
  std::uint64_t create(const ColorImage&) override {
    ++*live;
    // Numbers start at 1, so a created texture never equals the 0 that ReviewPicture starts with.
    return ++next;
  }
  void destroy(std::uint64_t) override { --*live; }
};

// A file "Plan" with frame "Card" holding "Title", a branch "Idea" of it
// and "Title" renamed on both sides.
struct ReviewScene : AppFixture {
  std::uint64_t card = 0, title = 0;
  std::string branch;
  std::mutex mutex;
  std::condition_variable arrived;
  // Raised by the worker's callback and reset by the waiting test, both under `mutex`.
  int wakes = 0;
  std::shared_ptr<int> live_textures;

  // The worker calls back into the fixture: it goes before the fixture does.
  ~ReviewScene() override {
    // The callback uses `mutex` and `arrived`, members of this struct that are destroyed before
    // the base class and its `app`. Resetting the record in the destructor's body lets go of the
    // pictures while both still exist. `app` may be empty if the set-up failed.
    if (app) app->branch_review.reset();
  }
  void SetUp() override {
    AppFixture::SetUp();
    card = add(R"({"type":"frame","name":"Card","x":0,"y":0,"width":200,"height":100})");
    title = add(R"({"type":"rectangle","name":"Title","parent":)" + std::to_string(card) +
                R"(,"x":10,"y":10,"width":50,"height":20})");
    // The branch is made after both layers exist, so they are in the common base and keep the same
    // ids on both sides; that is why `title` can be renamed in either tab.
    const auto made = app->run_command("branch.create", Value(Object{{"name", Value("Idea")}}));
    ASSERT_TRUE(made) << app->last_error.value_or("");
    branch = std::string(*made->find("id")->if_string());
    rename(title, "Title on branch");  // on the branch's tab
    // Tab 0 is the main file. Renaming the same layer there to another text makes the single
    // conflict the tests below rely on.
    app->engine.active = 0;
    rename(title, "Title on main");
  }
  // A failed command is recorded by EXPECT and gives 0, because ASSERT cannot be used in a
  // function that returns a value.
  std::uint64_t add(const std::string& args) {
    const auto r = app->run_command("node.create", *base::json::parse(args));
    EXPECT_TRUE(r) << app->last_error.value_or("");
    return r ? r->find("id")->as_u64() : 0;
  }
  void rename(std::uint64_t id, std::string name) {
    ASSERT_TRUE(
        app->run_command("node.set", Value(Object{{"id", Value(id)}, {"name", Value(std::move(name))}})))
        << app->last_error.value_or("");
  }
  // The counted textures go in right after the record is made and before the first update, since
  // the window makes its own pictures only when none are there. Calling this again starts a new
  // record with a new count.
  void open() {
    open_branch_review(*app, branch);
    ASSERT_TRUE(app->branch_review);
    auto textures = std::make_unique<CountedTextures>();
    live_textures = textures->live;
    app->branch_review->pictures = std::make_shared<ReviewPictures>(
        [this] {
          {
            // The lock covers only the counter and is released before the notification, so the
            // woken test does not run straight into a held mutex.
            std::lock_guard lock(mutex);
            ++wakes;
          }
          arrived.notify_all();
        },
        std::move(textures));
  }
  BranchReviewState& state() { return *app->branch_review; }
  // False means that the window has to close.
  bool update() { return update_review_cache(*app, state()); }
  // Updates until the pictures asked for are shown, waiting on the worker.
  void update_until_pictures() {
    // The first update asks for the pictures; each later one takes in what the worker has
    // finished.
    ASSERT_TRUE(update());
    for (int round = 0; round < 100 && state().pictures->waiting(); ++round) {
      std::unique_lock lock(mutex);
      // The predicate catches a wake that came before the wait began. The one-second limit only
      // ends a round, so a missing wake leads to another update, and after 100 rounds the check
      // below fails instead of hanging.
      arrived.wait_for(lock, std::chrono::seconds(1), [&] { return wakes > 0; });
      wakes = 0;
      // Released before the update, so that the worker's callback can take the lock while the
      // update runs.
      lock.unlock();
      ASSERT_TRUE(update());
    }
    ASSERT_FALSE(state().pictures->waiting()) << "the pictures never came";
  }
  // Valid only after an update that filled the cache with a review and not an error text: both are
  // dereferenced unchecked.
  const BranchReview& review() { return *state().cache->review; }
};

// The pick and the overlay serve as traces of the first record: they must survive the unknown id
// and be gone after the second open.
TEST_F(ReviewScene, OpeningReplacesAnEarlierReviewAndAnUnknownIdChangesNothing) {
  open();
  state().picks["k"] = ConflictSide::Main;
  state().overlay = true;
  open_branch_review(*app, "no such branch");
  ASSERT_TRUE(app->branch_review);
  EXPECT_EQ(state().picks.size(), 1u) << "nothing changed";
  EXPECT_EQ(app->last_error, std::nullopt) << "and nothing said";
  open();
  EXPECT_TRUE(state().picks.empty());
  EXPECT_FALSE(state().overlay);
  EXPECT_EQ(state().split, 0.5f);
  EXPECT_EQ(state().main_tab, app->engine.tabs[0].id);
  // From the branch's tab too: its main file's branch.
  app->engine.active = 1;
  // Without the reset, the record from before would satisfy the checks below even if nothing had
  // been opened from this tab.
  app->branch_review.reset();
  open_branch_review(*app, branch);
  ASSERT_TRUE(app->branch_review);
  EXPECT_EQ(state().main_tab, app->engine.tabs[0].id);
}

// Nothing is selected, so the shown frame follows from the conflict: its layer is Title, and the
// walk up from there ends at Card, the node directly on the page.
TEST_F(ReviewScene, TheConflictsFrameIsShownWithBothPicturesAndItsMarkers) {
  open();
  update_until_pictures();
  ASSERT_TRUE(state().cache->review) << state().cache->review.error();
  ASSERT_EQ(review().conflicts.size(), 1u);
  EXPECT_EQ(review().conflicts[0].id, title);
  EXPECT_EQ(review().conflicts[0].branch, "Title on branch");
  EXPECT_EQ(review().conflicts[0].main, "Title on main");
  ASSERT_TRUE(state().cache->frame);
  const ReviewFrame& frame = *state().cache->frame;
  EXPECT_EQ(frame.id, card) << "the conflict's layer's top-level frame";
  ASSERT_TRUE(frame.main && frame.branch);
  // The width Card was created with in SetUp.
  EXPECT_EQ(frame.main->bounds.width(), 200);
  ASSERT_FALSE(frame.main->markers.empty());
  EXPECT_EQ(frame.main->markers[0].node, title);
  // One texture for main's picture and one for the branch's.
  EXPECT_EQ(*live_textures, 2);
  // Nothing changed: no new review and no new pictures.
  ASSERT_TRUE(update());
  EXPECT_FALSE(state().pictures->waiting());
}

// The "stale" pick tells the two updates apart: it stays as long as the review is kept and goes
// once an edit makes the review be computed again.
TEST_F(ReviewScene, AnEditInTheBranchRecomputesAndDropsPicksWhoseConflictVanished) {
  open();
  ASSERT_TRUE(update());
  const std::string key = review().conflicts.at(0).key;
  state().picks[key] = ConflictSide::Branch;
  state().picks["stale"] = ConflictSide::Main;
  ASSERT_TRUE(update());
  EXPECT_EQ(state().picks.size(), 2u) << "no design replaced: the review and its picks stay";
  // The branch takes main's name: the conflict is gone with its pick.
  app->engine.active = 1;
  // With the same name on both sides there is nothing left to decide, although both still differ
  // from the base.
  rename(title, "Title on main");
  ASSERT_TRUE(update());
  EXPECT_TRUE(review().conflicts.empty());
  EXPECT_TRUE(state().picks.empty());
}

// The style is made in tab 1, the branch's, so it must appear on the branch's side only. The
// renamed layers do not count as document changes, which leaves main's list empty.
TEST_F(ReviewScene, AStyleMadeOnTheBranchIsListedAsAdded) {
  app->engine.active = 1;
  ASSERT_TRUE(app->run_command("style.create", *base::json::parse(R"({"type": "paint", "name": "Brand",
      "value": [{"type": "solid", "color": "#FF0000"}]})")))
      << app->last_error.value_or("");
  app->engine.active = 0;
  open();
  ASSERT_TRUE(update());
  EXPECT_EQ(review().branch.document, (std::vector<ReviewDocumentChange>{{"style “Brand”", ChangeKind::Added}}));
  EXPECT_TRUE(review().main.document.empty());
}

// carry_out_review_action returns whether the window stays open, so the refused merge gives true
// and the successful one false.
TEST_F(ReviewScene, MergingSendsThePicksAndClosesOnlyOnSuccess) {
  open();
  ASSERT_TRUE(update());
  // No pick: the engine refuses, the window and its state stay.
  EXPECT_TRUE(carry_out_review_action(*app, state(), act::Merge{}));
  EXPECT_NE(app->last_error, std::nullopt);
  // Two choices for the same key: the second must replace the first, and its side decides the name
  // checked at the end.
  carry_out_review_action(*app, state(), act::Choose{review().conflicts.at(0).key, ConflictSide::Main});
  carry_out_review_action(*app, state(), act::Choose{review().conflicts.at(0).key, ConflictSide::Branch});
  EXPECT_EQ(state().picks.begin()->second, ConflictSide::Branch) << "the later pick wins";
  EXPECT_TRUE(carry_out_review_action(*app, state(), act::SelectLayer{title}));
  EXPECT_EQ(state().selected, title);
  EXPECT_FALSE(carry_out_review_action(*app, state(), act::Merge{}));
  EXPECT_EQ(notice_text(), "Branch merged");
  const engine::OpenDoc& main = app->engine.tabs[0];
  // The branch's side was picked, so main's own rename gives way to it.
  EXPECT_EQ(main.document->node(title)->name, "Title on branch");
}

// The pick for main settles the conflict inside the branch. The picks are emptied because their
// conflicts are settled, and the window stays open, since a merge may still follow.
TEST_F(ReviewScene, UpdatingFromMainEmptiesThePicksAndTheWindowStays) {
  open();
  ASSERT_TRUE(update());
  state().picks[review().conflicts.at(0).key] = ConflictSide::Main;
  EXPECT_TRUE(carry_out_review_action(*app, state(), act::UpdateFromMain{}));
  EXPECT_EQ(notice_text(), "Branch updated from main");
  EXPECT_TRUE(state().picks.empty());
  // The branch's design was replaced, so the review must be computed again before its conflicts
  // are read.
  ASSERT_TRUE(update());
  EXPECT_TRUE(review().conflicts.empty()) << "the branch took main's name";
  EXPECT_TRUE(carry_out_review_action(*app, state(), act::SelectLayer{card}));
  EXPECT_FALSE(carry_out_review_action(*app, state(), act::Close{}));
}

// Archiving only turns the review inactive, while a main tab that is gone ends it.
TEST_F(ReviewScene, ClosingTheMainTabOrLosingTheBranchClosesTheWindow) {
  open();
  update_until_pictures();
  ASSERT_TRUE(app->run_command("branch.archive", Value(Object{{"id", Value(branch)}})));
  EXPECT_TRUE(update()) << "an archived branch is still reviewed";
  EXPECT_FALSE(review().active);
  // Taken straight out of the list: the record still holds the closed tab's id, which no tab has
  // any more.
  app->engine.tabs.erase(app->engine.tabs.begin());
  EXPECT_FALSE(update());
  app->branch_review.reset();
  // The count is read through the shared pointer kept by open(), as the pictures that owned the
  // textures are gone.
  EXPECT_EQ(*live_textures, 0) << "the pictures' textures go with the window";
}

}  // namespace
}  // namespace sketvane::ui
