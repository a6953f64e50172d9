/*
 * Pins the exact wording of quoted server answers and export errors, and checks that an answer's
 * text stays short however much the server sent. Answers go through a helper that strips the
 * common lead, so the tables hold just the part that varies.
 */
#include "engine/core/library_texts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace sketvane::engine {
namespace {
using A = collab::LibraryAnswer;
using collab::Access;
using collab::FileUsage;
using collab::Usage;

// An answer's text as a library command quotes it.
std::string answer_text(const A& answer) {
  // A missing lead is reported without stopping the test; the text is then cut at the same length
  // anyway.
  const std::string message = unexpected_answer_message(answer);
  constexpr std::string_view kLead = "the server answered ";
  EXPECT_TRUE(message.starts_with(kLead)) << message;
  return message.substr(kLead.size());
}

TEST(LibraryTexts, AnswerForms) {
  // Covers empty and nested lists and the largest 64-bit and 32-bit numbers, which must print in
  // full.
  const struct {
    A answer;
    std::string text;
  } cases[] = {
      {{A::Ready{Access::Edit}}, "Ready { access: Edit }"},
      {{A::Ready{Access::View}}, "Ready { access: View }"},
      {{A::Library{3, {1, 2, 255}}}, "Library { version: 3, archive: <3 bytes> }"},
      {{A::Unchanged{7}}, "Unchanged { version: 7 }"},
      {{A::Empty{}}, "Empty"},
      {{A::Published{18446744073709551615u}}, "Published { version: 18446744073709551615 }"},
      {{A::Usage{}}, "Usage([])"},
      {{A::Usage{{FileUsage{Usage{"Home", {{42, 3}}}, 5}}}},
       R"(Usage([FileUsage { usage: Usage { file: "Home", components: [(42, 3)] }, updated: 5 }]))"},
      {{A::Usage{{FileUsage{Usage{"a", {}}, 0}, FileUsage{Usage{"b", {{1, 4294967295u}, {2, 0}}}, 9}}}},
       R"(Usage([FileUsage { usage: Usage { file: "a", components: [] }, updated: 0 }, )"
       R"(FileUsage { usage: Usage { file: "b", components: [(1, 4294967295), (2, 0)] }, updated: 9 }]))"},
      {{A::Failed{"no access"}}, R"(Failed { reason: "no access" })"},
      // Quotes, backslashes and control characters are escaped: one line.
      {{A::Failed{"say \"hi\"\nback\\slash\x1b"}}, R"(Failed { reason: "say \"hi\"\nback\\slash\u001b" })"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(answer_text(c.answer), c.text);
  }
  EXPECT_EQ(unexpected_answer_message({A::Empty{}}), "the server answered Empty");
}

// What a server sends must not make a message of its size.
TEST(LibraryTexts, AnswerTextsStayShort) {
  A::Library big{1, std::vector<std::uint8_t>(5'000'000, 7)};
  EXPECT_EQ(answer_text({big}), "Library { version: 1, archive: <5000000 bytes> }");

  const std::string reason = answer_text({A::Failed{std::string(100'000, 'x')}});
  EXPECT_LT(reason.size(), 300u);
  // The ellipsis stands inside the closing quote, so a cut reason still reads as a complete
  // record.
  EXPECT_TRUE(reason.ends_with("…\" }")) << reason;

  A::Usage many;
  Usage one{"f", {}};
  // Lists show their first 16 items. Of components 0 to 999 the last shown is (15, 1), which
  // leaves 1000 - 16 = 984; the 1000 files are cut the same way, so the text ends with that count
  // too.
  for (std::uint64_t k = 0; k < 1000; ++k) one.components.emplace_back(k, 1);
  for (int i = 0; i < 1000; ++i) many.files.push_back({one, 1});
  const std::string text = answer_text({many});
  EXPECT_LT(text.size(), 20'000u);
  EXPECT_NE(text.find("(15, 1), … 984 more]"), std::string::npos);
  EXPECT_TRUE(text.ends_with(", … 984 more])")) << text.substr(text.size() - 40);
}

TEST(LibraryTexts, ExportErrors) {
  EXPECT_EQ(layer_export_error_message({LayerExportError::NothingToExport{}}), "nothing to export");
  // The first number is the layer asked for, the second the one inside it.
  EXPECT_EQ(layer_export_error_message({LayerExportError::TooDeep{12, 345}}),
            "cannot export layer 12: layer 345 exceeds the maximum export depth of 256; select an inner layer or "
            "reduce nesting");
}

}  // namespace
}  // namespace sketvane::engine
