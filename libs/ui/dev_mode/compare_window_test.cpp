// The compare changes window and its change list: the window's size, the
// summary line, the rows and what a click on them does, resolving, the
// message for a layer without a snapshot or without changes, the pictures
// made once per document version, the ways the window closes and the
// 2,000-row limit.

#include <gtest/gtest.h>
#include <imgui.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "ui/dev_mode/compare_list.hpp"
#include "ui/dev_mode/compare_pictures.hpp"
#include "ui/dev_mode/compare_window.hpp"
#include "ui/dev_mode/dev_mode_test_support.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui::dev_mode {
namespace {

using testing::InspectFixture;

TEST(CompareWindow, SizeIsClampedUpperBoundFirst) {
  struct Case {
    float w, h;
    Point size;
  };
  // The first case is 436 by 304 before clamping and rises to both lower bounds; the second is
  // 1936 by 1104 and falls to both upper ones; the third, 736 by 504, lies between them and passes
  // unchanged.
  const Case cases[] = {{500, 400, {560, 320}}, {2000, 1200, {1120, 700}}, {800, 600, {736, 504}}, {100, 100, {560, 320}}};
  for (const Case& c : cases) {
    const Point got = compare_window_size(c.w, c.h);
    EXPECT_EQ(got.x, c.size.x) << c.w << "x" << c.h;
    EXPECT_EQ(got.y, c.size.y) << c.w << "x" << c.h;
  }
}

TEST(CompareList, SummaryLine) {
  using engine::ChangeKind;
  // Builds a list whose three counters agree with its entries, adding one to the matching counter
  // for each kind given.
  const auto list = [](bool snapshot, std::vector<ChangeKind> kinds) {
    engine::LayerChangeList l;
    l.snapshot = snapshot;
    for (ChangeKind k : kinds) {
      l.changes.push_back({.change = k});
      (k == ChangeKind::Added ? l.added : k == ChangeKind::Removed ? l.removed : l.modified) += 1;
    }
    return l;
  };
  struct Case {
    engine::LayerChangeList list;
    std::string_view text;
  };
  // The third case gives the kinds in mixed order, yet the line groups them with changed before
  // added. Kinds with a count of zero are left out, and a missing snapshot takes precedence over
  // an empty list.
  const Case cases[] = {
      {list(false, {}), "Changes unknown"},
      {list(true, {}), "No changes"},
      {list(true, {ChangeKind::Changed, ChangeKind::Added, ChangeKind::Changed}), "3 layers · 2 changed, 1 added"},
      {list(true, {ChangeKind::Added, ChangeKind::Added, ChangeKind::Added}), "3 layers · 3 added"},
      {list(true, {ChangeKind::Removed}), "1 layer · 1 removed"},
  };
  for (const Case& c : cases) EXPECT_EQ(compare_summary(c.list), c.text);
}

// A language with one plural form takes the same text for 1 and 5; one
// with two forms takes its own for each.
TEST(CompareList, SummaryLineInOtherLanguages) {
  // The entries are left at their defaults; the number of them and the modified counter are what
  // vary here.
  const auto changed = [](std::size_t n) {
    engine::LayerChangeList l;
    l.snapshot = true;
    l.changes.resize(n);
    l.modified = n;
    return compare_summary(l);
  };
  parse_language_pref("ja", std::nullopt);
  EXPECT_EQ(changed(1), "1 個のレイヤー · 1 件変更");
  EXPECT_EQ(changed(5), "5 個のレイヤー · 5 件変更");
  parse_language_pref("de", std::nullopt);
  EXPECT_EQ(changed(1), "1 Ebene · 1 geändert");
  EXPECT_EQ(changed(5), "5 Ebenen · 5 geändert");
  // The language outlives this test, so English is put back for the tests that compare English
  // text.
  parse_language_pref("en", std::nullopt);
}

// A section holding two rectangles, marked ready for dev and not yet changed. Tests call change_it
// to make differences, open to store a fresh state and show_window to draw a frame.
struct CompareScene : InspectFixture {
  NodeId section = 0, kept = 0, gone = 0;
  void SetUp() override {
    InspectFixture::SetUp();
    section = make("section", 0, 0, 400, 300, "Checkout");
    kept = make("rectangle", 20, 20, 40, 40, "Price", ",\"parent\":" + std::to_string(section));
    gone = make("rectangle", 100, 20, 40, 40, "Badge", ",\"parent\":" + std::to_string(section));
    // Marked only after both children exist, so that they belong to the state later edits are
    // compared with.
    exec("node.set", "{\"ids\":[" + std::to_string(section) + "],\"props\":{\"devStatus\":\"readyForDev\"}}");
  }
  // Makes one difference of each kind: Price is widened from 40 to 80, Badge is deleted and Dot is
  // new. The summary then counts three layers.
  void change_it() {
    exec("node.set", "{\"ids\":[" + std::to_string(kept) + "],\"props\":{\"width\":80}}");
    exec("edit.delete", "{\"ids\":[" + std::to_string(gone) + "]}");
    (void)make("ellipse", 200, 100, 30, 30, "Dot", ",\"parent\":" + std::to_string(section));
  }
  // The new state has a layer but no cache, so the next frame has to build one.
  void open() { app->ui.dev_compare = CompareState{.layer = section}; }
  void show_window() {
    show([this] { compare_changes_window(*app); });
  }
  std::string summary() {
    const std::vector<A11yNode> all = nodes();
    for (const A11yNode& n : all)
      if (n.id == widget_id("compare_summary")) return n.label;
    return "(none)";
  }
};

TEST_F(CompareScene, RowsSelectWhatIsThereAndResolveCloses) {
  change_it();
  open();
  show_window();
  EXPECT_EQ(summary(), "3 layers · 1 changed, 1 added, 1 removed");
  EXPECT_TRUE(has(A11yRole::ListItem, "Removed Badge"));
  EXPECT_EQ(textures->live->size(), 2u) << "Before and Now";
  // Kept to tell later whether a frame rebuilt the cache; drawing the same document version again
  // must leave it as it is.
  const std::uint64_t builds = app->ui.dev_compare->builds;
  show_window();
  EXPECT_EQ(app->ui.dev_compare->builds, builds) << "frames of one document version render nothing";

  // The row can be clicked, but no command may follow, since the layer is no longer in the
  // document to be selected.
  ASSERT_TRUE(click("Removed Badge"));
  EXPECT_TRUE(sent().empty()) << "a removed layer can't be selected";
  ASSERT_TRUE(app->ui.dev_compare);
  ASSERT_TRUE(click("Changed Price"));
  EXPECT_EQ(sent(), (std::vector<std::pair<std::string, std::string>>{
                        {"select.set", "{\"ids\":[" + std::to_string(kept) + "]}"}}));
  EXPECT_TRUE(app->ui.dev_compare) << "selecting keeps the window open";

  exec("node.set", "{\"ids\":[" + std::to_string(kept) + "],\"props\":{\"height\":90}}");
  show_window();
  EXPECT_EQ(app->ui.dev_compare->builds, builds + 1) << "an edit rebuilds once";
  // Still two and not four: replacing the cache let go of the earlier pair.
  EXPECT_EQ(textures->live->size(), 2u) << "the earlier pictures were released";

  // Clears the recorded commands, so that the comparison below sees the resolve command alone.
  forget_sent();
  ASSERT_TRUE(click("Resolve change"));
  EXPECT_EQ(sent(), (std::vector<std::pair<std::string, std::string>>{
                        {"dev.resolveChange", "{\"ids\":[" + std::to_string(section) + "]}"}}));
  EXPECT_FALSE(app->ui.dev_compare);
  EXPECT_EQ(notice(), "Change resolved");
  // Checks the document itself, as the closed window and the notice alone would not show that the
  // flag was cleared.
  EXPECT_FALSE(document().node(section)->rare().dev_changed);
  show_window();
  EXPECT_TRUE(textures->live->empty()) << "closing released the pictures";
}

// A worker whose renders wait until the test lets them through, noting
// the thread each ran on; the gate opens for good when it goes, so that
// the worker can be joined.
struct GatedPictures {
  std::mutex mutex;
  std::condition_variable changed;
  // All the fields are guarded by the mutex. A permit in allowed lets one render pass, while
  // started and replies only count upwards, so a waiting test can't miss a step that has already
  // happened.
  int allowed = 0, started = 0, replies = 0;
  bool open = false;
  std::vector<std::thread::id> threads;

  ComparePictureWorker::Render render() {
    return [this](const ComparePicturesJob& job) {
      {
        std::unique_lock lock(mutex);
        // Counted before the wait, so that a test can see a render that is being held at the gate.
        ++started;
        threads.push_back(std::this_thread::get_id());
        changed.notify_all();
        changed.wait(lock, [&] { return open || allowed > 0; });
        // Once the gate is open for good there may be no permit left, and the check keeps the
        // count from going below zero.
        if (allowed > 0) --allowed;
      }
      // The real rendering runs after the gate's mutex is released, so the test can read the
      // counters meanwhile.
      return compare_pictures(job);
    };
  }
  // The worker calls this after storing its reply, so once replies has gone up, a take without any
  // wait finds the pictures.
  std::function<void()> wake() {
    return [this] {
      std::lock_guard lock(mutex);
      ++replies;
      changed.notify_all();
    };
  }
  // Lets one render through and waits until its reply is there.
  void let_one_through() {
    std::unique_lock lock(mutex);
    // Read under the same lock that hands out the permit, so the reply to that permit can't be
    // counted before the wait begins. With one reply so far, the wait ends at two.
    const int before = replies;
    ++allowed;
    changed.notify_all();
    changed.wait(lock, [&] { return replies > before; });
  }
  void wait_started(int n) {
    std::unique_lock lock(mutex);
    // Uses at least n, so it returns at once when the render has already begun.
    changed.wait(lock, [&] { return started >= n; });
  }
  void open_for_good() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

TEST_F(CompareScene, SlowPicturesComeFromTheWorkerWhileThePreviousPairStays) {
  GatedPictures gate;
  // The worker goes before the gate it waits at.
  struct Opener {
    GatedPictures& g;
    EditorApp& app;
    ~Opener() {
      // The gate has to open first: dropping the worker joins its thread, which could not finish
      // while its render is still held. Being declared after the gate, this object is also
      // destroyed before it.
      g.open_for_good();
      app.ui.dev_mode.compare_worker.reset();
    }
  } opener{gate, *app};
  // With no budget the frame never waits for a reply, so the test does not depend on how fast the
  // machine renders.
  app->ui.dev_mode.compare_frame_budget = std::chrono::milliseconds(0);
  // Put in place before the first frame, so the window finds this worker and makes none of its
  // own.
  app->ui.dev_mode.compare_worker = std::make_shared<ComparePictureWorker>(gate.wake(), gate.render());
  change_it();
  open();
  show_window();
  EXPECT_EQ(summary(), "3 layers · 1 changed, 1 added, 1 removed") << "the list does not wait for the pictures";
  // There is no earlier pair to fall back on in the first frame, so no texture and no picture node
  // exist yet.
  EXPECT_TRUE(textures->live->empty());
  EXPECT_FALSE(has(A11yRole::Canvas, "Before and now"));
  gate.let_one_through();
  // The reply is waiting in the worker by now; it takes another frame to fetch it and upload the
  // textures.
  show_window();
  ASSERT_EQ(textures->live->size(), 2u) << "Before and Now, once they arrived";
  EXPECT_TRUE(has(A11yRole::Canvas, "Before and now"));
  // Copied, since the live set itself changes when the next pair arrives.
  const std::vector<std::uint64_t> first = *textures->live;
  const std::uint64_t builds = app->ui.dev_compare->builds;

  // An edit: the list follows at once, the earlier pictures stay until the
  // new ones are there, and frames meanwhile ask for nothing more.
  exec("node.set", "{\"ids\":[" + std::to_string(kept) + "],\"props\":{\"height\":90}}");
  // The first of these frames rebuilds the list and sends a request; the second finds the same
  // document version and only polls.
  show_window();
  show_window();
  EXPECT_EQ(app->ui.dev_compare->builds, builds + 1);
  // Equal ids show that the old textures were kept, not uploaded again.
  EXPECT_EQ(*textures->live, first);
  EXPECT_TRUE(has(A11yRole::Canvas, "Before and now"));
  gate.let_one_through();
  show_window();
  ASSERT_EQ(textures->live->size(), 2u);
  EXPECT_NE(*textures->live, first) << "the new pair replaced the old one";
  {
    // The worker writes these fields too, so the lock is needed to read them.
    std::lock_guard lock(gate.mutex);
    EXPECT_EQ(gate.started, 2) << "one render per document version";
    for (const std::thread::id t : gate.threads) EXPECT_NE(t, std::this_thread::get_id());
  }

  // Closing while a render is on its way does not wait for it.
  exec("node.set", "{\"ids\":[" + std::to_string(kept) + "],\"props\":{\"height\":100}}");
  show_window();
  // Makes sure that the third render is held at the gate before Close is clicked. No permit is
  // given for it, so a close that waited for the render would never return.
  gate.wait_started(3);
  ASSERT_TRUE(click("Close"));
  EXPECT_FALSE(app->ui.dev_compare);
  show_window();
  EXPECT_TRUE(textures->live->empty()) << "closing released the pictures";
}

// Without a thread the pictures are made in place, in the frame that asks.
TEST(ComparePictures, WithoutAThreadTheyAreMadeOnTheRequest) {
  int renders = 0;
  // The wake function is empty, which the worker allows; pictures made in place call no wake at
  // all. The render fills just the second picture, enough to recognise the reply by.
  ComparePictureWorker worker({}, [&](const ComparePicturesJob& job) {
    ++renders;
    return ComparePicturesDone{.generation = job.generation, .before = {}, .now = ComparePicture{}};
  }, false);
  // The two requests get generations 1 and 2, and each has rendered by the time it returns. The
  // second discards the reply to the first, which nobody had taken.
  const std::uint64_t first = worker.request({});
  const std::uint64_t second = worker.request({});
  EXPECT_EQ(renders, 2);
  EXPECT_FALSE(worker.take(first, std::chrono::milliseconds(0))) << "a stale reply is dropped";
  const std::optional<ComparePicturesDone> done = worker.take(second, std::chrono::milliseconds(0));
  ASSERT_TRUE(done);
  EXPECT_TRUE(done->now);
  // Taking a reply empties the slot, so the same generation gives nothing the second time.
  EXPECT_FALSE(worker.take(second, std::chrono::milliseconds(0))) << "taken once";
}

TEST_F(CompareScene, MessagesForAnUnchangedLayerAndAMissingSnapshot) {
  open();
  show_window();
  EXPECT_TRUE(has(A11yRole::Status, "Nothing changed since this was marked ready for dev."));
  // The summary goes by the snapshot alone, so it reads the same here as in the flagged case
  // below; only the message tells the two apart.
  EXPECT_EQ(summary(), "Changes unknown");
  std::vector<A11yNode> all = nodes();
  const A11yNode* resolve = find(all, A11yRole::Button, "Resolve change");
  ASSERT_TRUE(resolve);
  // Without a change there is nothing to resolve, so the button is shown but disabled.
  EXPECT_TRUE(resolve->disabled);

  // A file from before snapshots were kept: flagged changed, nothing to compare with.
  doc::NodeRare& rare = edit().get_node_mut(section)->rare_mut();
  // Set on the node directly, since a command that edits the layer would not leave it flagged with
  // no snapshot.
  rare.dev_changed = true;
  edit().dev_snapshots.clear();
  show_window();
  EXPECT_TRUE(has(A11yRole::Status,
                  "What this changed from isn't known: it changed before tallowbay UI kept a copy of ready-for-dev "
                  "frames. Resolve the change (or mark it ready again) to compare from now on."));
  EXPECT_EQ(summary(), "Changes unknown");
  all = nodes();
  // Resolving depends on the flag and not on the snapshot, so the button works even with no
  // pictures to show.
  EXPECT_FALSE(find(all, A11yRole::Button, "Resolve change")->disabled);
}

TEST_F(CompareScene, ClosedByItsButtonsEscapeAndTheLayersDisappearance) {
  change_it();
  open();
  show_window();
  ASSERT_TRUE(click("Close"));
  EXPECT_FALSE(app->ui.dev_compare);

  open();
  show_window();
  // The window is drawn and the Escape check made in the same frame, as the check needs both the
  // pressed key and a stored state.
  kit->press_key(ImGuiKey_Escape, [this] {
    draw()();
    (void)close_compare_on_escape(*app);
  });
  EXPECT_FALSE(app->ui.dev_compare);

  open();
  // Starts overlaid, so that the click on the other mode has something to change back to 0.
  app->ui.dev_compare->mode = 1;
  show_window();
  EXPECT_EQ(app->ui.dev_compare->mode, 1);
  ASSERT_TRUE(click("Side by side"));
  EXPECT_EQ(app->ui.dev_compare->mode, 0);
  // The state is still stored after the deletion; the next frame finds no such layer and drops it.
  exec("edit.delete", "{\"ids\":[" + std::to_string(section) + "]}");
  show_window();
  EXPECT_FALSE(app->ui.dev_compare) << "the layer is gone";
}

TEST_F(CompareScene, TheListStopsAtTwoThousandRows) {
  std::string ids;
  for (int i = 0; i < 2001; ++i) {
    // Lays the squares out 50 to a row at steps of 6, so number 53 sits at 18, 6. At a size of 4
    // they do not overlap.
    const NodeId r = make("rectangle", i % 50 * 6, i / 50 * 6, 4, 4, "R", ",\"parent\":" + std::to_string(section));
    ids += (ids.empty() ? "" : ",") + std::to_string(r);
  }
  // Marked again, so that the 2,001 new layers are part of the snapshot and the edit below counts
  // as a change to each, not as an addition.
  exec("node.set", "{\"ids\":[" + std::to_string(section) + "],\"props\":{\"devStatus\":\"readyForDev\"}}");
  exec("node.set", "{\"ids\":[" + ids + "],\"props\":{\"width\":5}}");
  open();
  show_window();
  std::size_t rows = 0;
  // The comparison counts as one or zero, so this adds up the list rows. One layer more than the
  // limit is changed, which is the smallest case that shows the cut and its notice.
  for (const A11yNode& n : nodes()) rows += n.role == A11yRole::ListItem;
  EXPECT_EQ(rows, 2000u);
  EXPECT_TRUE(has(A11yRole::Status, "Only the first 2000 changed layers are listed."));
}

}  // namespace
}  // namespace sketvane::ui::dev_mode
