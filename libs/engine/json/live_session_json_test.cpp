/*
 * Pins the exact JSON text of the four public writers, so a changed key, key order or number form
 * shows up as a failure. Each row of the table gives a name, a function that builds the value, and
 * the text expected from it. The rows run from empty records to full ones, so both the null and
 * the filled form of each optional member are covered.
 */
#include "engine/json/live_session_json.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "engine/json/golden_test_support.hpp"

namespace sketvane::engine {
namespace {

// Has no JSON number form, so the cursor row expects null for x while y beside it stays 4.5.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(LiveSessionJson, Goldens) {
  golden::expect_all({
      {"a peer that has shown nothing yet", [] { return presence_to_value(Presence{}); },
       R"({"cursor":null,"editing_text":null,"selection":null,"viewport":null})"},
      {"empty selection differs from none",
       [] { return presence_to_value(Presence{.selection = std::vector<NodeId>{}}); },
       R"({"cursor":null,"editing_text":null,"selection":[],"viewport":null})"},
      {"cursor at a non-finite x, a viewport and a text being edited",
       [] {
         // Coordinates are doubles and keep a fraction in the text, so the 0 and -10 below come
         // out as 0.0 and -10.0, while the page id 3 stays an integer.
         Presence p;
         p.cursor = {{3, {kNaN, 4.5}}};
         p.selection = std::vector<NodeId>{7, 8};
         p.viewport = {{3, {0, -10, 800, 600}}};
         p.editing_text = EditingText{.node = 7, .caret = 2, .selection = {{1, 4}}};
         return presence_to_value(p);
       },
       R"({"cursor":[3,null,4.5],"editing_text":{"caret":2,"node":7,"selection":[1,4]},"selection":[7,8],)"
       R"("viewport":[3,0.0,-10.0,800.0,600.0]})"},
      {"editing text without a selection",
       [] { return presence_to_value(Presence{.editing_text = EditingText{.node = 1, .caret = 0}}); },
       R"({"cursor":null,"editing_text":{"caret":0,"node":1,"selection":null},"selection":null,"viewport":null})"},
      {"page entry", [] { return page_entry_to_value(PageEntry{.id = 0, .name = "Page 1"}); },
       R"({"id":0,"name":"Page 1"})"},
      {"file published with the server's key, not expiring",
       [] {
         // owner and expires stay unset here and are expected as null, not left out.
         return published_file_to_value(PublishedFile{.server = "https://s.example",
                                                      .file = "f1",
                                                      .name = "Home",
                                                      .edit = "e-link",
                                                      .view = "v-link"});
       },
       R"({"edit":"e-link","expires":null,"file":"f1","name":"Home","owner":null,"server":"https://s.example",)"
       R"("view":"v-link"})"},
      {"file published without the key, expiring",
       [] {
         // Strings left at their default are written as "", unlike the unset optionals.
         return published_file_to_value(
             PublishedFile{.file = "f2", .owner = "tok", .expires = std::uint64_t{1767225600}});
       },
       R"({"edit":"","expires":1767225600,"file":"f2","name":"","owner":"tok","server":"","view":""})"},
      {"online state unknown", [] { return online_status_to_value(OnlineState::Unknown); },
       R"("unknown")"},
      {"online state online", [] { return online_status_to_value(OnlineState::Online); }, R"("online")"},
      {"online state gone", [] { return online_status_to_value(OnlineState::Gone); }, R"("gone")"},
  });
}

}  // namespace
}  // namespace sketvane::engine
