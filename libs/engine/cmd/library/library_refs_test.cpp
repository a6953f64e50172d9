/*
 * Tests how library arguments are looked up, fetched and reported, and how the table of library
 * commands is registered. The lookup, link and argument helpers are checked as plain functions;
 * resolve_library is run through a small handler against library files written to a temporary
 * folder, so its results and error texts come from real reads. The fixture's document enables one
 * library whose file exists and one whose file does not. Documents are compared by record to show
 * that resolving leaves them untouched.
 */
#include "engine/cmd/library/library_refs.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/cmd/library/library_commands.hpp"
#include "engine/cmd/library/library_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine {
namespace {

using base::json::Object;
using base::json::Value;

TEST(LibraryRefs, FindEnabledLibraryMatchesIdFirstThenNameOrPathExactly) {
  // The first two entries cross over: "Icons" is the id of one and the name of the other, while
  // "Kit" names both the first and the third.
  const std::vector<doc::LibraryLink> enabled = {
      {.id = "Icons", .name = "Kit", .path = "/libs/kit.sketvane", .version = 1},
      {.id = "b2", .name = "Icons", .path = "/libs/icons.sketvane", .version = 1},
      {.id = "c3", .name = "Kit", .path = "wss://team/?file=3&token=t", .version = 1},
  };
  struct Case {
    std::string_view text;
    std::optional<std::string_view> id;  // of the entry found
  };
  const Case cases[] = {
      // One library's id and another's name: the id wins, wherever it stands.
      {"Icons", "Icons"},
      {"b2", "b2"},
      // Two libraries of one name: the first; the other by its id or path.
      {"Kit", "Icons"},
      {"c3", "c3"},
      {"wss://team/?file=3&token=t", "c3"},
      {"/libs/icons.sketvane", "b2"},
      // Exact comparisons only.
      {"kit", std::nullopt},
      {" Kit", std::nullopt},
      {"Kit ", std::nullopt},
      {"libs/icons.sketvane", std::nullopt},
      {"/libs//icons.sketvane", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const doc::LibraryLink* found = find_enabled_library(enabled, c.text);
    if (!c.id) {
      EXPECT_EQ(found, nullptr) << c.text;
      continue;
    }
    ASSERT_NE(found, nullptr) << c.text;
    EXPECT_EQ(found->id, *c.id) << c.text;
  }
  // Ids are looked at before any name: a match by name earlier in the list
  // does not hide a later id.
  const std::vector<doc::LibraryLink> swapped = {enabled[1], enabled[0]};
  EXPECT_EQ(find_enabled_library(swapped, "Icons")->id, "Icons");
}

TEST(LibraryRefs, ServerLinksAndTheirTokens) {
  struct Link {
    std::string_view text;
    bool server;
  };
  const Link links[] = {
      {"sketvane://join?code=1", true}, {"ws://h:1/", true},         {"wss://h/", true},
      {"  \tWSS://h/?file=1", true},    {"Sketvane://x", true},      {"file:///home/u/lib.sketvane", false},
      {"sketvane:join", false},         {"", false},                 {"   ", false},
      {"/home/u/ws://x", false},        {"https://h/?token=1", false},
  };
  for (const Link& l : links) EXPECT_EQ(is_server_link(l.text), l.server) << l.text;

  struct Shown {
    std::string_view link, shown;
  };
  // The ellipsis stands in for the hidden value, which ends at the next "&" or at the end of the
  // link.
  const Shown shown[] = {
      {"wss://h/lib?file=1&token=s3cret", "wss://h/lib?file=1&token=\u2026"},
      {"wss://h/lib?token=s3cret&file=1&x=2", "wss://h/lib?token=\u2026&file=1&x=2"},
      {"ws://h/?file=1", "ws://h/?file=1"},
      // Only the first token's value goes; the name is case-sensitive.
      {"ws://h/?Token=a&token=b&c=d", "ws://h/?Token=a&token=\u2026&c=d"},
      // A path keeps its text, "token=" and all.
      {"/home/u/token=abc.sketvane", "/home/u/token=abc.sketvane"},
  };
  for (const Shown& s : shown) EXPECT_EQ(link_token(s.link), s.shown) << s.link;
}

TEST(LibraryRefs, CopyArgsForwardsOnlyPresentNonNullKeys) {
  const Value source(Object{{"ids", Value(base::json::Array{Value(3), Value(4)})},
                            {"mode", Value()},
                            {"field", "fills/0/color"},
                            {"target", "stroke"}});
  constexpr std::array<std::string_view, 3> keys = {"ids", "mode", "target"};
  // "target" is held by both sides, so the result must show the source's "stroke" in place of
  // "fill"; "variable" is only in the target and must survive.
  const Object out = copy_args(source, keys, Object{{"variable", "v1"}, {"target", "fill"}, {"mode", "Dark"}});
  // "mode" is null in the source: the target keeps its own, nothing is
  // forwarded as null; "field" is not in the list.
  EXPECT_EQ(Value(out), Value(Object{{"ids", Value(base::json::Array{Value(3), Value(4)})},
                                     {"mode", "Dark"},
                                     {"target", "stroke"},
                                     {"variable", "v1"}}));
  // With an empty target the null "mode" yields no key at all, rather than a null one.
  EXPECT_EQ(Value(copy_args(source, keys, Object{})),
            Value(Object{{"ids", Value(base::json::Array{Value(3), Value(4)})}, {"target", "stroke"}}));
  // A source that is no object has no keys to find, so the target comes back as given.
  EXPECT_EQ(Value(copy_args(Value("not an object"), keys, Object{})), Value(Object{}));
}

// A handler that resolves its library argument, for running through the
// dispatcher like the commands that will call it.
CommandResult resolve_for_test(Engine& engine, const Value& args) {
  // The command name passed here is the one that the expected parameter errors quote.
  auto resolved = resolve_library(engine, "library.place", args);
  if (!resolved) return std::unexpected(resolved.error());
  // The version is read from the publication, not from the entry, so a test can tell which of the
  // two it got.
  return Value(Object{{"id", resolved->link.id},
                      {"path", resolved->link.path},
                      {"version", resolved->library->manifest.version}});
}

struct ResolveLibraryTest : ::testing::Test {
  // Members are initialised in this order, and make() uses both `folder` and `kit`, so `engine`
  // must stay last.
  testing::TempFolder folder;
  std::string kit = folder.file("kit.sketvane");
  Engine engine = make();

  Engine make() {
    testing::write_library_file(kit, testing::publication("kit1", "Kit", 3));
    doc::Document d("Uses Kit");
    // The entry says version 2 while the file on disk holds version 3, so an answer of 3 must have
    // come from the file.
    d.libraries.make_mut().enabled.push_back({.id = "kit1", .name = "Kit", .path = kit, .version = 2});
    // No file is written at this path, so the entry is found but its fetch fails.
    d.libraries.make_mut().enabled.push_back({.id = "gone", .name = "Gone", .path = folder.file("no.sketvane")});
    return testing::library_engine(std::move(d));
  }
  CommandResult resolve(Value args) { return resolve_for_test(engine, args); }
};

TEST_F(ResolveLibraryTest, GivesTheEntryAndItsPublication) {
  // Holding the handle lets same_record tell at the end whether the lookups replaced or edited the
  // document.
  const DocHandle before = engine.active_tab()->document;
  for (std::string_view name : {std::string_view("kit1"), std::string_view("Kit"), std::string_view(kit)}) {
    auto r = resolve(Value(Object{{"library", Value(name)}}));
    ASSERT_TRUE(r.has_value()) << r.error().to_string();
    EXPECT_EQ(*r, Value(Object{{"id", "kit1"}, {"path", Value(kit)}, {"version", 3}}));
  }
  EXPECT_TRUE(engine.active_tab()->document.same_record(before));
}

TEST_F(ResolveLibraryTest, Failures) {
  struct Case {
    Value args;
    std::string error;
  };
  // The same path as the "Gone" entry; the system's own error text follows it in the message.
  const std::string missing = folder.file("no.sketvane");
  // The lower-case "kit" is neither the id "kit1" nor the name "Kit", so it stops at the lookup,
  // whereas "Gone" passes the lookup and fails in the fetch.
  const Case cases[] = {
      {Value(Object{}), "invalid parameters for `library.place`: `library` must be a string"},
      {Value(Object{{"library", Value(base::json::Array{})}}),
       "invalid parameters for `library.place`: `library` must be a string"},
      {Value(Object{{"library", "kit"}}),
       "invalid parameters for `library.place`: no enabled library `kit` (library.list shows them; library.add "
       "enables one)"},
      {Value(Object{{"library", "Gone"}}), missing + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    auto r = resolve(c.args);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().to_string(), c.error);
  }
  // A number reads as its text: no library has the id "7".
  auto number = resolve(Value(Object{{"library", 7}}));
  ASSERT_FALSE(number.has_value());
  EXPECT_EQ(number.error().to_string(),
            "invalid parameters for `library.place`: no enabled library `7` (library.list shows them; "
            "library.add enables one)");

  // With no tab left the argument is still valid, so the error is about the missing document and
  // not about `library`.
  engine.tabs.clear();
  auto none = resolve(Value(Object{{"library", "Kit"}}));
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().to_string(), "no open document");
}

TEST_F(ResolveLibraryTest, AFileThatNowHoldsAnotherLibraryAsksForARemoveAndAdd) {
  // The file is overwritten at the same path with the id "other9", while the document's entry
  // still says "kit1".
  testing::write_library_file(kit, testing::publication("other9", "Other \"kit\"", 1));
  const DocHandle before = engine.active_tab()->document;
  auto r = resolve(Value(Object{{"library", "Kit"}}));
  ASSERT_FALSE(r.has_value());
  // Quotes inside the library's name are passed through as they are, so they stand next to the
  // message's own.
  EXPECT_EQ(r.error().to_string(),
            kit + " now holds another library (\"Other \"kit\"\"): remove \"Kit\" and add the file again");
  EXPECT_TRUE(engine.active_tab()->document.same_record(before));

  // The name the file gives its library is written with its control
  // characters escaped.
  testing::write_library_file(kit, testing::publication("other9", "Other\x1b]0;x\a", 1));
  // Emptied so that the next resolve reads the rewritten file and not the publication that the
  // resolve above fetched from the same path.
  engine.library_cache = {};
  auto escaped = resolve(Value(Object{{"library", "Kit"}}));
  ASSERT_FALSE(escaped.has_value());
  EXPECT_EQ(escaped.error().to_string(),
            kit + " now holds another library (\"Other\\u001b]0;x\\u0007\"): remove \"Kit\" and add the file again");
}

TEST(LibraryCommandTable, KeepsItsOrderAndRegistersOnlyBuiltHandlers) {
  const std::vector<CommandEntry> table = library_command_table();
  std::vector<std::string_view> ids;
  for (const CommandEntry& e : table) ids.push_back(e.id);
  // The list pins the order as well as the ids: a command added, dropped or moved in the table
  // must be changed here too.
  EXPECT_EQ(ids, (std::vector<std::string_view>{
                     "libraries.publish", "library.publish", "library.list", "library.publishToServer",
                     "library.add", "library.usage", "library.swap", "library.remove", "library.updates",
                     "library.acceptUpdates", "library.place", "library.swapAt", "library.import",
                     "library.applyStyle", "library.importVariable", "library.bindVariable",
                     "library.aliasVariable", "library.setVariableMode", "library.extendCollection"}));

  CommandRegistry registry;
  register_library_commands(registry);
  std::vector<std::string_view> registered;
  for (const CommandEntry& e : registry.entries()) registered.push_back(e.id);
  std::vector<std::string_view> built;
  for (const CommandEntry& e : table)
    if (e.handler) built.push_back(e.id);
  EXPECT_EQ(registered, built);
  // The product's registry holds them too, and nothing that is not built.
  for (const CommandEntry& e : table) EXPECT_EQ(find_command(e.id) != nullptr, e.handler != nullptr) << e.id;
  // Every help text starts with its arguments' braces.
  for (const CommandEntry& e : table) EXPECT_TRUE(e.params_help.starts_with("{")) << e.id;
}

TEST(LibraryCommandTable, PublishFormOpensWithoutADocument) {
  Engine engine;
  auto r = execute_command(engine, "libraries.publish", Value(Object{}));
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  EXPECT_EQ(*r, Value(Object{{"ok", true}}));
  ASSERT_EQ(engine.ui_requests.size(), 1u);
  EXPECT_EQ(engine.ui_requests[0].name, "panel.libraries");
  EXPECT_EQ(engine.ui_requests[0].arguments, Value(Object{{"publish", true}}));
}

}  // namespace
}  // namespace sketvane::engine
