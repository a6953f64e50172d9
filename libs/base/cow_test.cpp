#include "base/cow.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sketvane::base {
namespace {

struct Record {
  std::string name;
  std::vector<int> values;
  bool operator==(const Record&) const = default;
};

TEST(Cow, MakeMutCopiesOnlyWhenShared) {
  Cow<Record> a(Record{"a", {1, 2}});
  const Record* original = a.operator->();

  // Sole holder: changed in place.
  a.make_mut().values.push_back(3);
  EXPECT_EQ(a.operator->(), original);

  // Shared: the writer gets its own copy, the other handle is untouched.
  Cow<Record> b = a;
  EXPECT_TRUE(a.same_record(b));
  b.make_mut().name = "b";
  EXPECT_FALSE(a.same_record(b));
  EXPECT_EQ(a->name, "a");
  EXPECT_EQ(b->name, "b");
  EXPECT_EQ(b->values, (std::vector<int>{1, 2, 3}));

  // A shared_ptr handed out also counts as a holder.
  auto kept = a.shared();
  a.make_mut().name = "changed";
  EXPECT_EQ(kept->name, "a");
}

TEST(Cow, AdoptedRecordsAreNeverWrittenThrough) {
  auto outside = std::make_shared<const Record>(Record{"x", {}});
  Cow<Record> c(outside);
  EXPECT_EQ(c.shared(), outside);
  c.make_mut().name = "y";
  EXPECT_EQ(outside->name, "x");
  EXPECT_EQ(c->name, "y");

  Cow<Record> from_null{std::shared_ptr<const Record>()};
  EXPECT_EQ(from_null.get(), Record{});
}

TEST(Cow, EqualityByRecordThenByValue) {
  Cow<Record> a(Record{"a", {1}});
  Cow<Record> same = a;
  Cow<Record> equal(Record{"a", {1}});
  Cow<Record> other(Record{"b", {1}});
  EXPECT_TRUE(a == same);
  EXPECT_TRUE(a == equal);
  EXPECT_FALSE(a == other);
}

// Blocks that count what they hold and remember the sizes asked for.
struct CountedBlocks {
  static inline std::size_t held = 0;
  static inline std::size_t taken = 0;
  static inline std::vector<std::size_t> sizes;
  static void* take(std::size_t bytes) {
    ++held;
    ++taken;
    sizes.push_back(bytes);
    return ::operator new(bytes);
  }
  static void give(void* block, std::size_t bytes) noexcept {
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), bytes), sizes.end());
    --held;
    ::operator delete(block);
  }
};

// A Cow whose blocks come from elsewhere takes one block for each record it
// makes, the record and its count together, and gives each back with the
// last handle: through every way of making a record, copies, writes that
// copy and writes in place, assignments and drops. Its records behave as
// those of the general allocator's.
TEST(Cow, RecordsComeFromTheBlocksGiven) {
  using Counted = Cow<Record, CountedBlocks>;
  struct Step {
    const char* what;
    std::size_t held;
    std::size_t taken;
  };
  std::vector<Step> seen;
  const auto note = [&](const char* what) { seen.push_back({what, CountedBlocks::held, CountedBlocks::taken}); };
  {
    Counted a(Record{"a", {1}});
    note("made");
    Counted b = a;
    note("copied");
    b.make_mut().name = "b";
    note("written shared");
    b.make_mut().values.push_back(2);
    note("written alone");
    Counted c = Counted::make(Record{"c", {}});
    Counted d;
    note("made twice");
    d = b;
    note("assigned");
    c = std::move(d);
    note("moved");
    Counted adopted{std::make_shared<const Record>(Record{"x", {}})};
    note("adopted");
    adopted.make_mut().name = "y";
    note("adopted written");
    EXPECT_EQ(a->name, "a");
    EXPECT_EQ(b.get(), (Record{"b", {1, 2}}));
    EXPECT_TRUE(c.same_record(b));
    EXPECT_EQ(adopted->name, "y");
  }
  note("dropped");
  const std::vector<std::pair<std::size_t, std::size_t>> want = {{1, 1}, {1, 1}, {2, 2}, {2, 2}, {4, 4},
                                                                 {3, 4}, {2, 4}, {2, 4}, {3, 5}, {0, 5}};
  ASSERT_EQ(seen.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(seen[i].held, want[i].first) << seen[i].what;
    EXPECT_EQ(seen[i].taken, want[i].second) << seen[i].what;
  }
  // Each block holds a record and more (its count).
  for (std::size_t bytes : CountedBlocks::sizes) EXPECT_GT(bytes, sizeof(Record));
}

}  // namespace
}  // namespace sketvane::base
