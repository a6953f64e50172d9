// Texts of comments from files, peers and typing: the mention query a caret
// ends, the insertion of a mention, the names offered, and the field form
// that holds characters above U+FFFF. None may crash, a query lies inside
// the text before the caret, an insertion keeps the text around it, and the
// field form comes back to the text exactly.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.hpp"
#include "fuzz_check.hpp"
#include "ui/comments/comment_text_field.hpp"

namespace ui = sketvane::ui;
namespace utf8 = sketvane::base::utf8;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first byte places the caret, the rest is the text; names are its
  // lines.
  const std::size_t caret = data[0];
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string scratch;
  text = std::string(utf8::lossy(text, scratch));

  if (const auto q = ui::mention_query(text, caret)) {
    SKETVANE_FUZZ_CHECK(q->first < q->second && q->second <= text.size());
    SKETVANE_FUZZ_CHECK(text[q->first] == '@');
    const std::size_t before = text.size();
    std::string with = text;
    const std::size_t at = ui::insert_mention(with, q->first, q->second, "Name");
    SKETVANE_FUZZ_CHECK(with.size() == before - (q->second - q->first) + 6);
    SKETVANE_FUZZ_CHECK(with.substr(0, q->first) == text.substr(0, q->first));
    SKETVANE_FUZZ_CHECK(at <= utf8::char_count(with));
  }
  std::string any = text;
  SKETVANE_FUZZ_CHECK(ui::insert_mention(any, caret, caret / 2, "x") <= utf8::char_count(any));

  std::vector<std::string> names;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t nl = std::min(text.find('\n', start), text.size());
    names.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  const std::vector<std::string> offered = ui::mention_candidates(text.substr(0, caret % (text.size() + 1)), names, "");
  SKETVANE_FUZZ_CHECK(offered.size() <= 6);

  const std::string field = ui::to_field_text(text);
  SKETVANE_FUZZ_CHECK(utf8::char_count(field) == utf8::char_count(text));
  // Exact while every character that needs a stand-in has one (the block
  // holds 2048 for the life of the process; past that they show as U+FFFD).
  const auto replacements = [](std::string_view t) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < t.size();) {
      const utf8::Decoded d = utf8::decode(t, pos);
      SKETVANE_FUZZ_CHECK(t.data() != nullptr);
      n += d.code_point == 0xFFFD;
      pos += d.length;
    }
    return n;
  };
  for (std::size_t pos = 0; pos < field.size();) {
    const utf8::Decoded d = utf8::decode(field, pos);
    SKETVANE_FUZZ_CHECK(d.code_point <= 0xFFFF);
    pos += d.length;
  }
  if (replacements(field) == replacements(text)) SKETVANE_FUZZ_CHECK(ui::from_field_text(field) == text);
  return 0;
}
