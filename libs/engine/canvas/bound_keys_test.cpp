#include "engine/canvas/bound_keys.hpp"

#include <gtest/gtest.h>

namespace sketvane::engine {
namespace {

using O = KeyRewrite;

TEST(BoundKeys, RemovalMoveAndStopRules) {
  struct Case {
    const char* what;
    KeyRewrite got;
    KeyRewrite want;
  };
  const Case cases[] = {
      {"below removed", rekey_after_removal("fills/0/color", ListKind::Fills, 1), O::untouched()},
      {"at removed", rekey_after_removal("fills/1/color", ListKind::Fills, 1), O::dropped()},
      {"above removed", rekey_after_removal("fills/2/opacity", ListKind::Fills, 1), O::rekeyed("fills/1/opacity")},
      {"short form removed", rekey_after_removal("fill", ListKind::Fills, 0), O::dropped()},
      {"short form kept", rekey_after_removal("fill", ListKind::Fills, 1), O::untouched()},
      {"stroke short form", rekey_after_removal("stroke", ListKind::Strokes, 0), O::dropped()},
      {"other list", rekey_after_removal("strokes/3/color", ListKind::Fills, 0), O::untouched()},
      {"no rest", rekey_after_removal("fills/3", ListKind::Fills, 0), O::untouched()},
      {"list word alone", rekey_after_removal("strokes", ListKind::Strokes, 0), O::untouched()},
      // The path reader takes digits only: "+2" is no index, so the key is no
      // list path and is left as it is.
      {"plus index", rekey_after_removal("effects/+2/radius", ListKind::Effects, 0), O::untouched()},
      {"move other list", rekey_after_move("fills/1/color", ListKind::Strokes, 1, 0), O::untouched()},
      {"move to long form", rekey_after_move("fills", ListKind::Fills, 0, 2), O::rekeyed("fills/2/color")},
      {"move short form same index", rekey_after_move("fills", ListKind::Fills, 1, 2), O::untouched()},
      {"move shifts down", rekey_after_move("layoutGrids/2/size", ListKind::LayoutGrids, 1, 3),
       O::rekeyed("layoutGrids/1/size")},
      {"move shifts up", rekey_after_move("fills/1/color", ListKind::Fills, 3, 0), O::rekeyed("fills/2/color")},
      {"move past untouched", rekey_after_move("fills/5/color", ListKind::Fills, 3, 0), O::untouched()},
      {"stop equal", rekey_after_stop_removal("fills/2/stops/0/color", ListKind::Fills, 2, 0), O::dropped()},
      {"stop above", rekey_after_stop_removal("fills/2/stops/1/color", ListKind::Fills, 2, 0),
       O::rekeyed("fills/2/stops/0/color")},
      {"stop below", rekey_after_stop_removal("fills/2/stops/1/color", ListKind::Fills, 2, 3), O::untouched()},
      {"stop of other paint", rekey_after_stop_removal("fills/1/stops/1/color", ListKind::Fills, 2, 0),
       O::untouched()},
      {"not a stop", rekey_after_stop_removal("fills/2/color", ListKind::Fills, 2, std::nullopt), O::untouched()},
      {"unknown stop", rekey_after_stop_removal("fills/2/stops/4/color", ListKind::Fills, 2, std::nullopt),
       O::dropped()},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(BoundKeys, MapRewriteRemovesBeforeInserting) {
  BoundMap bound{{"fills/0/color", "v0"}, {"fills/1/color", "v1"}, {"fills/2/color", "v2"}, {"strokes/0/color", "s"}};
  EXPECT_TRUE(rewrite_bound_keys(bound, [](std::string_view k) { return rekey_after_move(k, ListKind::Fills, 0, 2); }));
  const BoundMap want{{"fills/0/color", "v1"}, {"fills/1/color", "v2"}, {"fills/2/color", "v0"}, {"strokes/0/color", "s"}};
  EXPECT_EQ(bound, want);

  BoundMap removal{{"fills/0/color", "a"}, {"fills/1/color", "b"}, {"fills/2/opacity", "c"}};
  EXPECT_TRUE(rewrite_bound_keys(removal, [](std::string_view k) { return rekey_after_removal(k, ListKind::Fills, 1); }));
  EXPECT_EQ(removal, (BoundMap{{"fills/0/color", "a"}, {"fills/1/opacity", "c"}}));

  BoundMap stops{{"fills/2/stops/0/color", "a"}, {"fills/2/stops/1/color", "b"}, {"fills/1/stops/1/color", "c"}};
  EXPECT_TRUE(rewrite_bound_keys(stops, [](std::string_view k) {
    return rekey_after_stop_removal(k, ListKind::Fills, 2, 0);
  }));
  EXPECT_EQ(stops, (BoundMap{{"fills/1/stops/1/color", "c"}, {"fills/2/stops/0/color", "b"}}));

  BoundMap same = want;
  EXPECT_FALSE(rewrite_bound_keys(same, [](std::string_view k) { return rekey_after_removal(k, ListKind::Effects, 0); }));
  EXPECT_EQ(same, want);
}

}  // namespace
}  // namespace sketvane::engine
