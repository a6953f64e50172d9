// Pasted clipboard content and the texts the interface lays out from
// outside input (layer names from files, the system's language list): what
// a paste turns into, how a right-to-left label is shortened and hit, and
// which interface language a list chooses. None may crash, and each keeps
// its promises on any bytes.
//
// Layout of an input: byte 0 holds flags (bit 0 a clipboard text, bit 1 an
// event text, bit 2 a remembered copy equal to the clipboard text, bit 3 an
// image, bit 4 the engine's clipboard empty), bytes 1-2 the image width and
// 3-4 its height; the rest is the text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.hpp"
#include "fuzz_check.hpp"
#include "ui/i18n/bidi_text.hpp"
#include "ui/menus/clipboard.hpp"
#include "ui/translate.hpp"

namespace ui = sketvane::ui;

namespace {

float eight_per_char(std::string_view s) { return 8.0f * float(sketvane::base::utf8::char_count(s)); }

void check_paste(std::uint8_t flags, std::uint32_t w, std::uint32_t h, std::string_view text) {
  ui::PasteInput in;
  if (flags & 1) in.clipboard_text = std::string(text);
  if (flags & 2) in.event_text = std::string(text.substr(text.size() / 2));
  if (flags & 4) in.copied_text = std::string(text);
  in.engine_clipboard_empty = (flags & 16) != 0;
  if (flags & 8) {
    // At most 64 × 64 pixels are filled, so large sides test the length
    // check rather than memory.
    const std::size_t bytes = std::min<std::size_t>(std::size_t(w) * h * 4, 64 * 64 * 4);
    in.image = ui::ClipboardImage{w, h, std::vector<std::uint8_t>(bytes, 0x80)};
  }
  in.paste_x = double(w) - 0.5;
  in.paste_y = double(h) / 3;
  const ui::PasteCommand c = ui::plan_paste(in);
  SKETVANE_FUZZ_CHECK(c.id == "edit.paste" || c.id == "file.import" || c.id == "comment.open" ||
                      c.id == "text.create");
  SKETVANE_FUZZ_CHECK(c.args.is_object());
  if (c.id == "text.create") {
    const auto* t = c.args.as_object().find("text");
    SKETVANE_FUZZ_CHECK(t && t->is_string() && !t->as_string().empty());
  }
  if (c.id == "comment.open") {
    const auto* link = c.args.as_object().find("link");
    SKETVANE_FUZZ_CHECK(link && link->as_string().starts_with(ui::kCommentLinkPrefix));
  }
  const bool own = in.copied_text && in.clipboard_text && !in.clipboard_text->empty();
  if (own) SKETVANE_FUZZ_CHECK(c.id == "edit.paste");
}

void check_label(std::string_view text, float width) {
  const std::string drawn = ui::elide_text(text, {}, width, eight_per_char, nullptr);
  SKETVANE_FUZZ_CHECK(eight_per_char(drawn) <= std::max(width, 1.0f) || drawn == "\xE2\x80\xA6");
  const ui::BidiLayout layout = ui::bidi_layout(text, eight_per_char);
  const std::uint64_t n = layout.text.char_count;
  for (double x : {-5.0, 0.0, layout.width / 3, layout.width / 2, layout.width + 9}) {
    const std::uint64_t i = ui::index_at_x(layout, x);
    SKETVANE_FUZZ_CHECK(i <= n);
    const double cx = ui::caret_x(layout, i);
    SKETVANE_FUZZ_CHECK(cx >= -0.001 && cx <= layout.width + 0.001);
    for (bool right : {false, true}) {
      const ui::CursorRange r = ui::arrow_step(layout, {i, i}, right, false);
      SKETVANE_FUZZ_CHECK(r.cursor <= n && r.anchor == r.cursor);
    }
    if (auto word = ui::word_at(text, i)) SKETVANE_FUZZ_CHECK(word->anchor < word->cursor && word->cursor <= n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const std::uint8_t flags = data[0];
  const std::uint32_t w = std::uint32_t(data[1]) << 8 | data[2];
  const std::uint32_t h = std::uint32_t(data[3]) << 8 | data[4];
  const std::string_view text(reinterpret_cast<const char*>(data + 5), size - 5);
  check_paste(flags, w, h, text);
  check_label(text, float(w % 300) - 10);
  SKETVANE_FUZZ_CHECK(ui::choose_language(text, text) < ui::kLanguageCount);
  (void)ui::fill_placeholders(text, {{"n", "1"}, {"", "e"}});
  (void)ui::tr_plural(text, w, {{"name", std::string(text.substr(0, 8))}});
  (void)ui::text_scripts(text);
  return 0;
}
