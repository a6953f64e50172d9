// The typography target written into commands, the property setter, the
// gesture runner and the distinct styles under the target, through the
// real dispatcher.

#include "ui/typography/text_targets.hpp"

#include <gtest/gtest.h>

#include "base/json/writer.hpp"
#include "ui/runner_test_support.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;

// The expected texts list the keys in alphabetical order, whatever the order of insertion.
// "fontSize" is already in the arguments and must survive next to the target's keys.
TEST(TextRangeArgs, ARangeOrTheLayers) {
  // The ids are out of numeric order, so the test would notice if the list were sorted.
  const std::vector<doc::NodeId> ids = {7, 3};
  const struct {
    EditedTextRange range;
    const char* want;
  } cases[] = {
      {{true, 3, 2, 5}, R"({"end":5,"fontSize":14,"id":3,"start":2})"},
      {{true, 3, 4, 4}, R"({"fontSize":14,"ids":[7,3]})"},  // a collapsed caret writes whole layers
      {{}, R"({"fontSize":14,"ids":[7,3]})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::to_string(text_range_args(ids, c.range, json::Object{{"fontSize", json::Value(std::int64_t{14})}})),
              c.want);
  }
  // With no layers and no range the "ids" key is still written, as an empty list.
  EXPECT_EQ(json::to_string(text_range_args({}, {}, json::Object{})), R"({"ids":[]})");
}

// Gives each test two text layers, "Hello world" and "Second", with their ids in that order.
// `steps` is the undo count once they exist, so the tests count only their own steps from it.
class TextTargetTest : public testing::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    for (const char* characters : {"Hello world", "Second"}) {
      auto made = app->run_command("node.create", json::Value(json::Object{{"type", json::Value("text")}}));
      ASSERT_TRUE(made) << notice_text();
      // The create command answers with the new layer's id, which the next command needs to fill
      // in the characters.
      const doc::NodeId id = made->find("id")->as_u64();
      ASSERT_TRUE(app->run_command("text.set", json::Value(json::Object{{"ids", json::Value(json::Array{json::Value(id)})},
                                                                        {"characters", json::Value(characters)}})))
          << notice_text();
      ids.push_back(id);
    }
    steps = undo_count();
  }
  std::size_t undo_count() const { return app->engine.active_tab()->undo.size(); }
  const doc::Document& document() const { return *app->engine.active_tab()->document; }
  // Follows the pointers without a check, so the id must belong to an existing text layer.
  const doc::TextData& text(doc::NodeId id) const { return *document().node(id)->as<doc::NodeKind::Text>(); }
  // An empty range is passed, so this lists the sizes of whole layers in the order of `ids`.
  std::vector<double> sizes() const {
    std::vector<double> out;
    for (const doc::TextStyle& s : distinct_text_styles(document(), ids, {})) out.push_back(s.font_size);
    return out;
  }

  std::vector<doc::NodeId> ids;
  std::size_t steps = 0;
};

TEST_F(TextTargetTest, ACaretWritesWholeLayersASelectionOnlyItsCharacters) {
  const json::Value size(std::int64_t{20});
  // Start and end are both 3, a caret without a selection, so both layers must change.
  run_text_style({ids, {true, ids[0], 3, 3}}, *app, "fontSize", size);
  EXPECT_EQ(text(ids[0]).style.font_size, 20);
  EXPECT_EQ(text(ids[1]).style.font_size, 20);
  // The size went into the layer's own style, not into a run over all its characters.
  EXPECT_TRUE(text(ids[0]).runs.empty());
  EXPECT_EQ(undo_count(), steps + 1);

  // Characters 6 to 11 of "Hello world" are "world". The change must show up as one run with
  // exactly those bounds.
  run_text_style({ids, {true, ids[0], 6, 11}}, *app, "fontSize", json::Value(std::int64_t{30}));
  EXPECT_EQ(undo_count(), steps + 2);
  ASSERT_EQ(text(ids[0]).runs.size(), 1u);
  EXPECT_EQ(text(ids[0]).runs[0].start, 6u);
  EXPECT_EQ(text(ids[0]).runs[0].end, 11u);
  EXPECT_EQ(text(ids[0]).runs[0].style.font_size, 30);
  EXPECT_TRUE(text(ids[1]).runs.empty()) << "the other layer stays as it was";
  EXPECT_EQ(text(ids[1]).style.font_size, 20);
}

TEST_F(TextTargetTest, DistinctStylesOfTheRangeAndTheOtherLayers) {
  // After this set-up the first layer has 30 on "Hello" and the untouched 12 on the rest, and the
  // second layer has 16 throughout.
  run_text_style({ids, {true, ids[0], 0, 5}}, *app, "fontSize", json::Value(std::int64_t{30}));
  run_text_style({std::span(ids).subspan(1), {}}, *app, "fontSize", json::Value(std::int64_t{16}));
  EXPECT_EQ(sizes(), (std::vector<double>{30, 12, 16}));
  const auto in = [&](EditedTextRange range) {
    std::vector<double> out;
    for (const doc::TextStyle& s : distinct_text_styles(document(), ids, range)) out.push_back(s.font_size);
    return out;
  };
  // 1..3 lies inside "Hello", so 12 is missing. The 16 stays because the second layer is not the
  // one being edited.
  EXPECT_EQ(in({true, ids[0], 1, 3}), (std::vector<double>{30, 16}));
  // 4..6 crosses the boundary at 5 and meets both sizes of the first layer.
  EXPECT_EQ(in({true, ids[0], 4, 6}), (std::vector<double>{30, 12, 16}));
  // The range starts exactly where the run ends, so the run with 30 does not count.
  EXPECT_EQ(in({true, ids[0], 5, 11}), (std::vector<double>{12, 16}));
  EXPECT_EQ(in({true, ids[0], 2, 2}), (std::vector<double>{30, 12, 16})) << "a caret is no range";
  // An id that names no layer is skipped, and the same layer given twice yields its style once.
  const std::vector<doc::NodeId> odd = {424242, ids[1], ids[1]};
  EXPECT_EQ(distinct_text_styles(document(), odd, {}).size(), 1u);
}

TEST_F(TextTargetTest, AGestureIsOneStepAndAFailureOnlyShowsTheToast) {
  // Four unfinished steps imitate a drag from 13 to 16. After the step to 14 a text is sent as the
  // size, which the command must refuse.
  for (int size = 13; size <= 16; ++size) {
    json::Value args(json::Object{{"ids", json::Value(json::Array{json::Value(ids[0])})},
                                  {"props", json::Value(json::Object{{"fontSize", json::Value(std::int64_t{size})}})}});
    run_gesture_command(*app, "Font size", "node.set", args, false);
    if (size == 14) {
      run_gesture_command(*app, "Font size", "node.set",
                          json::Value(json::Object{{"ids", json::Value(json::Array{json::Value(ids[0])})},
                                                   {"props", json::Value(json::Object{{"fontSize", json::Value("big")}})}}),
                          false);
      ASSERT_TRUE(app->notice) << "the failure is the toast";
      // The remaining steps, 15 and 16, then have to run inside this same gesture.
      EXPECT_TRUE(app->engine.active_tab()->gesture.has_value()) << "the gesture goes on";
    }
  }
  EXPECT_EQ(undo_count(), steps) << "no step while the drag goes on";
  // Only this last call sets `finish`, and so the whole drag becomes a single undo step that
  // carries the gesture's title.
  run_gesture_command(*app, "Font size", "node.set",
                      json::Value(json::Object{{"ids", json::Value(json::Array{json::Value(ids[0])})},
                                               {"props", json::Value(json::Object{{"fontSize", json::Value(std::int64_t{18})}})}}),
                      true);
  EXPECT_FALSE(app->engine.active_tab()->gesture.has_value());
  ASSERT_EQ(undo_count(), steps + 1);
  EXPECT_EQ(app->engine.active_tab()->undo.back().title, "Font size");
  // The step holds the last value sent, 18, and not one from the middle of the drag.
  EXPECT_EQ(text(ids[0]).style.font_size, 18);
}

}  // namespace
}  // namespace sketvane::ui
