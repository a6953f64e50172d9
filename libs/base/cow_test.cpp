#include "base/cow.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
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

}  // namespace
}  // namespace sketvane::base
