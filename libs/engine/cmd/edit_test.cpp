/*
 * Holds the registered edit commands to a hand-kept table of ids and edit flags. One test checks
 * the table itself, the next walks a freshly filled registry and matches its entries against the
 * table in order, and the last pins a few labels and help texts word for word. The registry may
 * lack rows of the table, but it may not hold an unknown id, a repeated one or one out of order.
 * Each test that needs a registry builds its own, so no state passes between them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string_view>
#include <vector>

#include "engine/cmd/modules.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine {
namespace {

// The edit list in its fixed order, with whether each command edits the
// document. Commands whose handlers are not written yet are not registered;
// the ones that are must keep this order and these flags.
struct Listed {
  // Compared by content with the registry entry's id, so spelling and letter case must match
  // exactly.
  std::string_view id;
  // Must equal the entry's `edits_document`. The flag can't be guessed from the id's group:
  // `edit.copy` is false and `edit.cut` true, `node.get` is false and `node.set` true.
  bool edits;
};
// Row position matters, since the order test searches forward only. A new command belongs at the
// place where it is registered, and both counts of 69 in the first test must rise with it.
constexpr Listed kEditList[] = {
    {"edit.undo", false},
    {"edit.redo", false},
    {"edit.delete", true},
    {"edit.duplicate", true},
    {"edit.copy", false},
    {"edit.cut", true},
    {"edit.paste", true},
    {"edit.pasteOver", true},
    {"edit.pasteReplace", true},
    {"edit.copyProperties", false},
    {"edit.pasteProperties", true},
    {"edit.findReplace", true},
    {"edit.setDefaultProperties", false},
    {"select.set", false},
    {"select.add", false},
    {"select.remove", false},
    {"select.layersAt", false},
    {"select.all", false},
    {"select.none", false},
    {"select.inverse", false},
    {"select.area", false},
    {"select.children", false},
    {"select.parent", false},
    {"select.next", false},
    {"select.previous", false},
    {"select.matching", false},
    {"select.sameFill", false},
    {"select.sameStroke", false},
    {"select.sameEffect", false},
    {"select.sameText", false},
    {"select.sameFont", false},
    {"select.sameInstance", false},
    {"select.sameProperties", false},
    {"select.byName", false},
    {"transform.nudge", true},
    {"transform.nudgeSize", true},
    {"object.rename", true},
    {"object.batchRename", true},
    {"object.toggleVisible", true},
    {"object.toggleLock", true},
    {"object.hideOthers", true},
    {"object.opacityKeys", true},
    {"object.removeFill", true},
    {"object.removeStroke", true},
    {"object.swapFillStroke", true},
    {"layers.collapseAll", false},
    {"node.set", true},
    {"node.get", false},
    {"node.reparent", true},
    {"node.reorder", true},
    {"fill.add", true},
    {"stroke.add", true},
    {"fill.remove", true},
    {"stroke.remove", true},
    {"fill.set", true},
    {"stroke.set", true},
    {"fill.pattern", true},
    {"stroke.widthProfile", true},
    {"stroke.brush", true},
    {"effect.add", true},
    {"effect.remove", true},
    {"effect.set", true},
    {"grid.add", true},
    {"grid.remove", true},
    {"export.add", true},
    {"export.update", true},
    {"export.remove", true},
    {"command.batch", false},
    {"edit.repeat", true},
};

TEST(EditCommandList, HoldsSixtyNineDistinctIds) {
  std::set<std::string_view> ids;
  for (const Listed& l : kEditList) ids.insert(l.id);
  // The row count and the distinct count are checked apart because a repeated id hides in the
  // first one: 69 rows with one id used twice still pass here but give only 68 distinct ids below.
  EXPECT_EQ(std::size(kEditList), 69u);
  EXPECT_EQ(ids.size(), 69u);
}

TEST(EditCommandList, RegistersInListOrderWithItsFlags) {
  CommandRegistry r;
  register_edit_commands(r);
  // An empty registry would skip the loop and pass with nothing checked, so the test stops here
  // instead.
  ASSERT_FALSE(r.entries().empty());
  // Index of the first row that may still match; rows before it are used up or were passed over.
  std::size_t at = 0;
  std::set<std::string_view> seen;
  for (const CommandEntry& e : r.entries()) {
    // Adds the command's id to any failure in this round of the loop, as the checks below don't
    // print it themselves.
    SCOPED_TRACE(e.id);
    // `insert` reports false when the id is already in the set, which gives a repeat its own
    // message before the order search fails on it as well.
    EXPECT_TRUE(seen.insert(e.id).second) << "registered twice";
    EXPECT_NE(e.handler, nullptr);
    EXPECT_FALSE(e.label.empty());
    EXPECT_FALSE(e.params_help.empty());
    const auto* from = std::begin(kEditList) + static_cast<std::ptrdiff_t>(at);
    // Starting at `at` allows gaps but no step back. After `edit.undo` matches row 0, `edit.copy`
    // is found at row 4 and `at` becomes 5; an `edit.delete` after that fails, because its row 2
    // is no longer searched.
    const auto* it = std::find_if(from, std::end(kEditList), [&](const Listed& l) { return l.id == e.id; });
    // Has to be an ASSERT: the next line reads through `it`, which would point past the table's
    // end if no row matched.
    ASSERT_NE(it, std::end(kEditList)) << "not in the list, or out of its order";
    EXPECT_EQ(e.edits_document, it->edits);
    // One past the matched row, so the same row can't match twice.
    at = static_cast<std::size_t>(it - std::begin(kEditList)) + 1;
  }
}

TEST(EditCommandList, TextsUsersSee) {
  CommandRegistry r;
  register_edit_commands(r);
  struct Text {
    std::string_view id, label, help;
  };
  // Whole strings are compared, so even spacing counts, such as the two spaces before the bracket
  // in the help of `select.set`. A change to one of these texts must be made here as well.
  const Text texts[] = {
      {"edit.paste", "Paste", "{parent?, x?, y? (page coordinates of the pasted top-left)}"},
      {"edit.pasteReplace", "Paste to replace", "{ids?}"},
      {"select.set", "Select", "{ids: [..]}  (replace the selection)"},
      {"select.sameText", "Select same text properties", "{}"},
      {"select.byName", "Select layers by name", "{query, page? (default current; \"all\" for every page)}"},
      {"select.layersAt", "Layers at a point",
       "{x, y (page coordinates)} → {layers: [{id, name, type, depth}]} (every layer under the point, "
       "front-most first; what the context menu's Select layer lists)"},
  };
  for (const Text& t : texts) {
    const CommandEntry* e = r.find(t.id);
    // Stops the test before a null entry is read below.
    ASSERT_NE(e, nullptr) << t.id;
    EXPECT_EQ(e->label, t.label);
    EXPECT_EQ(e->params_help, t.help);
  }
}

}  // namespace
}  // namespace sketvane::engine
