/*
 * Checks the path from one frame's input to the glyphs in the atlas: which script groups are
 * chosen, how the window's record of them changes, which built-in and system faces serve them, and
 * what the toolkit then bakes. The early tests work on plain values; the later ones need a toolkit
 * context and build a real atlas. Most searches for system faces go through `test_fonts` or
 * `no_fonts`, so their results do not depend on the fonts of the machine. The exception is the
 * `apply_requested_fonts` test, which uses the process-wide database and adapts its expectations
 * to what that holds.
 */
#include "ui/font_discovery.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/tree/document_test_fixture.hpp"
#include "platform/platform_test_support.hpp"
#include "text/font_face.hpp"
#include "ui/font_discovery_test_support.hpp"
#include "ui/text_faces.hpp"
#include "ui/theme.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {
namespace {

using testing::no_fonts;
using testing::test_fonts;
using testing::ToolkitFrames;

// Leaves the index unbuilt, no button down and no active document. The input only views the
// language code, so the caller's string has to outlive it; the literals used here do.
FontFrameInput frame_in(std::string_view language, bool preferences_open = false, ScriptMask typed = 0) {
  FontFrameInput input;
  input.language = language;
  input.preferences_open = preferences_open;
  input.typed = typed;
  return input;
}

TEST(NextFontGroups, FollowsLanguagePreferencesTypingAndGrowsOnly) {
  struct Case {
    const char* what;
    std::optional<FontKey> installed;
    FontFrameInput input;
    ScriptMask scripts;
    bool reinstall;
  };
  // An empty mask with `system` false matches the unbuilt index of `frame_in`, so in the cases
  // below a reinstall can only come from the mask or the language.
  const FontKey english{0, "en"};
  // Mask and language count separately: Portuguese adds no group, yet its key differs from "en"
  // and asks for a reinstall. Going from "ko" to "en" likewise reinstalls while Hangul stays in
  // the mask; once the key says "en", the same mask asks for nothing.
  const Case cases[] = {
      {"nothing installed yet", std::nullopt, frame_in("en"), 0, true},
      {"same key", english, frame_in("en"), 0, false},
      {"Japanese: kana and Han", english, frame_in("ja"), kScriptKana | kScriptHan, true},
      {"Korean: Hangul", english, frame_in("ko"), kScriptHangul, true},
      {"Chinese: Han", english, frame_in("zh-Hans"), kScriptHan, true},
      {"Portuguese: none", english, frame_in("pt-BR"), 0, true},
      {"grows only: back to English keeps Hangul", FontKey{kScriptHangul, "ko"}, frame_in("en"),
       kScriptHangul, true},
      {"kept set, same language", FontKey{kScriptHangul, "en"}, frame_in("en"), kScriptHangul, false},
      {"preferences open: every language", english, frame_in("en", true), kAllScripts, true},
      {"typed Han", english, frame_in("en", false, kScriptHan), kScriptHan, true},
      {"typed bits outside the groups are ignored", english, frame_in("en", false, 0x18), 0, false},
      {"all held, language changes", FontKey{kAllScripts, "ja"}, frame_in("de"), kAllScripts, true},
  };
  for (const Case& c : cases) {
    // The null callback becomes an empty `std::function`, which throws when called. No case has an
    // active document, so a call to it would show up as a failure.
    const FontChoice choice = next_font_groups(c.installed, std::nullopt, c.input, nullptr);
    EXPECT_EQ(choice.scripts, c.scripts) << c.what;
    EXPECT_EQ(choice.reinstall, c.reinstall) << c.what;
  }
}

TEST(NextFontGroups, ExaminesTheDocumentOnlyWhenChangedAndNoButtonIsDown) {
  const DocumentStamp doc{3, 7};
  struct Case {
    const char* what;
    std::optional<FontKey> installed;
    std::optional<DocumentStamp> checked;
    std::optional<DocumentStamp> active;
    bool pointer_down;
    bool scanned;
  };
  // The stamp counts as a whole: against {3, 7}, both {3, 8} and {4, 7} lead to a scan. A held
  // button or a full mask prevents one even when nothing was examined before.
  const Case cases[] = {
      {"first look", FontKey{0, "en"}, std::nullopt, doc, false, true},
      {"same document, same changes", FontKey{0, "en"}, doc, doc, false, false},
      {"more changes", FontKey{0, "en"}, doc, DocumentStamp{3, 8}, false, true},
      {"another tab", FontKey{0, "en"}, doc, DocumentStamp{4, 7}, false, true},
      {"button held", FontKey{0, "en"}, std::nullopt, doc, true, false},
      {"no document", FontKey{0, "en"}, doc, std::nullopt, false, false},
      {"every group installed already", FontKey{kAllScripts, "en"}, std::nullopt, doc, false, false},
  };
  for (const Case& c : cases) {
    int scans = 0;
    FontFrameInput input = frame_in("en");
    input.pointer_down = c.pointer_down;
    input.active_document = c.active;
    // The callback counts its calls and reports Hangul, a group that "en" does not bring in, so
    // its bit in the result proves that the scan was merged.
    const FontChoice choice = next_font_groups(c.installed, c.checked, input, [&] {
      ++scans;
      return kScriptHangul;
    });
    EXPECT_EQ(scans, c.scanned ? 1 : 0) << c.what;
    // Without a scan no stamp is returned, so a document passed over because a button was held is
    // not reported as examined.
    EXPECT_EQ(choice.checked_document, c.scanned ? c.active : std::nullopt) << c.what;
    // `installed` is dereferenced here, so each case has to supply a key.
    EXPECT_EQ((choice.scripts & kScriptHangul) != 0, c.scanned || c.installed->scripts == kAllScripts)
        << c.what;
  }
}

TEST(PrepareWindowFonts, FirstFrameWithoutFallbacksThenOnceTheIndexIsBuilt) {
  ToolkitFrames frames;
  WindowFonts fonts;
  FontFrameInput japanese = frame_in("ja");
  japanese.active_document = DocumentStamp{1, 1};
  auto scan = [] { return kScriptHangul; };

  // The first frame leaves both records empty although the input names a language and a document.
  // The next call therefore finds no key and has to ask for fonts.
  prepare_window_fonts(fonts, false, japanese, scan);
  EXPECT_FALSE(fonts.font_key);
  EXPECT_FALSE(fonts.checked_document);

  // Before the font index is built the built-in fallbacks are asked for
  // the scripts in use; once it is, the system fallbacks too.
  prepare_window_fonts(fonts, true, japanese, scan);
  // Japanese brings kana and Han and the scan adds Hangul, which together make the full mask.
  EXPECT_EQ(fonts.font_key, (FontKey{kAllScripts, "ja", false}));
  EXPECT_EQ(fonts.checked_document, (DocumentStamp{1, 1}));

  FontFrameInput built = japanese;
  built.database_built = true;
  // The mask is full and the language unchanged, so only the `system` flag can make this key
  // differ from the last. Without that flag in the key, the finished index would not lead to a
  // reinstall.
  prepare_window_fonts(fonts, true, built, scan);
  EXPECT_EQ(fonts.font_key, (FontKey{kAllScripts, "ja", true}));
}

TEST(DocumentScripts, NamesAndTextCharacters) {
  doc::testing::TestDoc t;
  EXPECT_EQ(document_scripts(t.doc), 0);
  // Each step adds one source of text in a new script, so the mask grows by one group at a time: a
  // Latin layer name gives 0, then come the characters, another layer's name and the document's
  // name.
  const doc::NodeId text = t.add(doc::NodeType::Text, t.page, 0, 0, 10, 10, "Title");
  t.edit(text).as<doc::kinds::Text>()->characters = "こんにちは";
  EXPECT_EQ(document_scripts(t.doc), kScriptKana);
  t.add(doc::NodeType::Rectangle, t.page, 0, 0, 10, 10, "사각형");
  EXPECT_EQ(document_scripts(t.doc), kScriptKana | kScriptHangul);
  t.doc.name = "设计";
  EXPECT_EQ(document_scripts(t.doc), kAllScripts);
}

TEST(TypedScripts, TheCharactersQueuedThisFrame) {
  ToolkitFrames frames;
  ImGuiIO& io = ImGui::GetIO();
  io.AddInputCharactersUTF8("abc");
  EXPECT_EQ(typed_scripts(io), 0);
  // No frame runs between the two calls, so "abc" is still queued and adds nothing. The new text
  // holds one Hangul syllable and one Han character.
  io.AddInputCharactersUTF8("한字");
  EXPECT_EQ(typed_scripts(io), kScriptHangul | kScriptHan);
}

// Keeps the order of the entries, because the order of fallbacks is part of what the tests
// compare.
std::vector<std::string> ids_of(const std::vector<UiFontEntry>& entries) {
  std::vector<std::string> out;
  for (const UiFontEntry& e : entries) out.push_back(e.id);
  return out;
}

const std::string kBiz = "sketvane-BIZ UDPGothic";
const std::string kArabic = "sketvane-Noto Sans Arabic";
// The last part is the face's own style name, which is "Book" for the regular face of DejaVu Sans,
// not "Regular".
const std::string kDejaVu = "system-DejaVu Sans-Book";
const std::string kNanum = "system-NanumGothic-Regular";

TEST(BuiltinFallbacks, BizGothicMovesToTheSecondPassForChinese) {
  for (const Language& language : language_table()) {
    const std::string code(language.code);
    // When fonts are merged, the toolkit keeps the first glyph it gets for a character. The
    // Japanese face has Han characters too, so for Chinese it has to come after the system faces,
    // or its shapes would win.
    const bool chinese = code == "zh-Hans";
    const std::vector<std::string> first = chinese ? std::vector<std::string>{kArabic}
                                                   : std::vector<std::string>{kBiz, kArabic};
    const std::vector<std::string> second = chinese ? std::vector<std::string>{kBiz} : std::vector<std::string>{};
    EXPECT_EQ(ids_of(builtin_fallback_entries(code, false)), first) << code;
    EXPECT_EQ(ids_of(builtin_fallback_entries(code, true)), second) << code;
  }
  for (const text::BuiltinFont& row : text::builtin_fonts()) {
    const bool fallback = is_builtin_fallback(row, "en", false) || is_builtin_fallback(row, "en", true);
    // Tested over the whole table, so a further family accepted as a fallback fails here until it
    // is named.
    EXPECT_EQ(fallback, row.style == "Regular" && (row.family == "BIZ UDPGothic" || row.family == "Noto Sans Arabic"))
        << row.family << " " << row.style;
  }
  // The entries hold the program's own bytes.
  const auto entries = builtin_fallback_entries("en", false);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].index, 0u);
  bool shared = false;
  // Compares addresses, not contents: a copy with equal bytes would not pass.
  for (const text::BuiltinFont& row : text::builtin_fonts()) shared = shared || row.data.data() == entries[0].bytes.data();
  EXPECT_TRUE(shared);
}

TEST(BuiltinFallbacks, CoverageSkipsTheJapaneseFaceForChinese) {
  const struct {
    const char* language;
    char32_t ch;
    bool covered;
  } cases[] = {
      {"en", U'A', true},       {"en", U'\u3042', true},     {"ja", U'\u6F22', true},
      {"zh-Hans", U'\u3042', false},  // only BIZ UDPGothic has kana
      {"en", U'\u0628', true},  {"zh-Hans", U'\u0628', true},  {"en", U'\u05D0', false},
      {"ko", U'\uD55C', false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(builtin_fallback_covers(c.language, c.ch), c.covered) << c.language << " U+" << std::hex << int(c.ch);
}

// The proportional family for each interface language with only its own
// scripts in the mask and the test folder installed.
TEST(BuildFontSet, TheFallbacksOfEveryInterfaceLanguage) {
  for (const Language& language : language_table()) {
    const std::string code(language.code);
    const UiFontSet set = build_font_set(true, language_base(code), code, test_fonts());
    // The Japanese face already covers kana and 漢, so "ja" needs no system face for them. Hebrew
    // is in no built-in font, which is why DejaVu Sans appears for every language.
    std::vector<std::string> want = {"inter", kBiz, kArabic, kDejaVu};  // Hebrew from the system
    if (code == "ko") want.push_back(kNanum);                           // then Hangul
    if (code == "zh-Hans") want = {"inter", kArabic, kDejaVu, kBiz};    // no system face has U+4EEC
    EXPECT_EQ(set.proportional, want) << code;
    std::vector<std::string> semibold = {"inter-semibold"};
    semibold.insert(semibold.end(), want.begin(), want.end());
    EXPECT_EQ(set.semibold, semibold) << code;
    // An id in a family list is of use only if the set also holds a font under it.
    for (const std::string& id : set.proportional) EXPECT_TRUE(set.font(id)) << id;
  }
  // Without system fallbacks nothing of the system's, whatever the mask.
  const UiFontSet plain = build_font_set(false, kAllScripts, "ko", test_fonts());
  // The mask and "ko" would both call for Hangul, but the flag decides: NanumGothic and the Hebrew
  // face are both left out.
  EXPECT_EQ(plain.proportional, (std::vector<std::string>{"inter", kBiz, kArabic}));
}

// A search for a fallback face: the character and the first family tried.
struct Asked {
  char32_t ch;
  // The first name is enough to tell the lists apart: "BIZ UDPGothic" opens the Japanese one,
  // "Malgun Gothic" the Korean one and "Noto Sans CJK SC" the Chinese one.
  std::string first_family;
  friend bool operator==(const Asked&, const Asked&) = default;
};

// Which character is tested against which family list first, per mask and
// language.
TEST(CjkFallbackFaces, SearchOrderFollowsTheLanguageAndTheMask) {
  std::vector<Asked> asked;
  const FaceWithGlyph inner = test_fonts();
  // Records the question and passes on the real answer, since the face found for one script
  // decides whether the next has to be searched for at all.
  const FaceWithGlyph record = [&](char32_t ch, std::span<const std::string> families) {
    asked.push_back({ch, families.empty() ? "" : families.front()});
    return inner(ch, families);
  };
  // Claims no coverage, so that the built-in fonts do not cut any search short.
  const CoversChar nothing = [](char32_t) { return false; };
  const struct {
    ScriptMask scripts;
    const char* language;
    std::vector<Asked> asked;
  } cases[] = {
      {kScriptHan, "en", {{U'\u4EEC', "Noto Sans CJK SC"}}},
      {kScriptHan | kScriptKana, "en", {{U'\u3042', "BIZ UDPGothic"}}},  // the kana face has 漢 too
      {kScriptHan, "zh-Hans", {{U'\u4EEC', "Noto Sans CJK SC"}}},
      {kScriptHan, "ko", {{U'\u6F22', "Malgun Gothic"}}},
      {kScriptHan, "ja", {{U'\u6F22', "BIZ UDPGothic"}}},
      {kAllScripts, "ko", {{U'\uD55C', "Malgun Gothic"}}},  // NanumGothic then has 漢 and あ
      {kScriptKana | kScriptHangul, "zh-Hans", {{U'\u3042', "BIZ UDPGothic"}, {U'\uD55C', "Malgun Gothic"}}},
      {0, "ja", {}},
  };
  for (const auto& c : cases) {
    // The recorder appends across calls, so the trail of the case before has to go first.
    asked.clear();
    (void)cjk_fallback_faces(c.scripts, c.language, nothing, record);
    EXPECT_EQ(asked, c.asked) << int(c.scripts) << " " << c.language;
  }
  // A face that covers two scripts is picked once.
  const auto faces = cjk_fallback_faces(kScriptKana | kScriptHangul, "ko", nothing, test_fonts());
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0]->family, "NanumGothic");
  // Characters the built-in fonts cover are not searched for.
  const CoversChar builtin = [](char32_t ch) { return builtin_fallback_covers("en", ch); };
  // `test_fonts` does have a face for kana, so the empty result comes from the coverage check and
  // not from a failed search.
  EXPECT_TRUE(cjk_fallback_faces(kScriptKana | kScriptHan, "en", builtin, test_fonts()).empty());
  // A search that finds nothing adds no entry, not even a null one.
  EXPECT_TRUE(cjk_fallback_faces(kAllScripts, "ko", nothing, no_fonts()).empty());
}

TEST(RtlFallbackEntries, HebrewFromTheSystemArabicFromTheBuiltInFont) {
  const CoversChar builtin = [](char32_t ch) { return builtin_fallback_covers("en", ch); };
  const auto entries = rtl_fallback_entries(builtin, test_fonts());
  ASSERT_EQ(ids_of(entries), (std::vector<std::string>{kDejaVu}));
  // The entry's bytes lie inside the face that `owner` refers to, so they are valid only while
  // that face lives.
  EXPECT_EQ(entries[0].owner->data.bytes().data(), entries[0].bytes.data()) << "the database's bytes, not a copy";
  // Covering nothing, the Hebrew face also has beh and its initial form.
  EXPECT_EQ(ids_of(rtl_fallback_entries([](char32_t) { return false; }, test_fonts())),
            (std::vector<std::string>{kDejaVu}));
  EXPECT_TRUE(rtl_fallback_entries(builtin, no_fonts()).empty());
}

TEST(InstallUiFonts, FallbacksAddTheScriptsAskedForAndLeaveTheInterfaceFontAlone) {
  ToolkitFrames frames;
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  install_ui_fonts();
  ASSERT_TRUE(atlas.Build());
  ASSERT_EQ(atlas.Fonts.Size, static_cast<int>(std::size(kBakedFaces)));
  // Kept as a number because the next install replaces the fonts, and a glyph pointer would not
  // survive that.
  const float advance_a = atlas.Fonts[0]->FindGlyphNoFallback('A')->AdvanceX;
  // `FindGlyph` would return the replacement glyph for a missing character; only the variant
  // without fallback gives null.
  EXPECT_EQ(atlas.Fonts[0]->FindGlyphNoFallback(0x3042), nullptr) << "no kana asked for";
  EXPECT_NE(atlas.Fonts[0]->FindGlyphNoFallback(0x0628), nullptr) << "Arabic is always there";

  // The mask is passed twice for two purposes: the first chooses the faces, the second the glyphs
  // to bake. Faces in this set do contain 漢, yet it stays out of the atlas because the second mask
  // names only Hangul.
  install_ui_fonts(build_font_set(true, kScriptHangul, "ko", test_fonts()), kScriptHangul);
  ASSERT_TRUE(atlas.Build());
  ASSERT_EQ(atlas.Fonts.Size, static_cast<int>(std::size(kBakedFaces))) << "merged, not added";
  for (int i = 0; i < atlas.Fonts.Size; ++i) {
    const ImFont* font = atlas.Fonts[i];
    EXPECT_EQ(font->FindGlyphNoFallback(0x6F22), nullptr) << "Han was not asked for";
    // The atlas holds its fonts in the order of `kBakedFaces`, so one index serves both. Faces not
    // meant for every script may lack these glyphs.
    if (!kBakedFaces[i].every_script) continue;
    // Hebrew alef, Arabic beh, the initial form of beh, and a Hangul syllable.
    for (ImWchar ch : {0x05D0, 0x0628, 0xFE91, 0xD55C}) EXPECT_NE(font->FindGlyphNoFallback(ch), nullptr) << ch;
  }
  EXPECT_EQ(atlas.Fonts[0]->FindGlyphNoFallback('A')->AdvanceX, advance_a);
}

TEST(ApplyRequestedFonts, ChangesTheAtlasOnlyWhenTheFontsOrScriptsDiffer) {
  ToolkitFrames frames;
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  install_ui_fonts();
  EXPECT_FALSE(apply_requested_fonts()) << "nothing asked for";
  // The steps from here on build on each other: each request is compared with what the one before
  // left installed, so their order matters.
  discover_fonts(false, 0);
  EXPECT_FALSE(apply_requested_fonts()) << "the first-frame set is installed already";
  discover_fonts(false, kScriptKana);
  ASSERT_TRUE(apply_requested_fonts()) << "the built-in Japanese face serves kana once asked";
  EXPECT_TRUE(atlas.IsBuilt());
  EXPECT_NE(atlas.Fonts[0]->FindGlyphNoFallback(0x3042), nullptr);
  discover_fonts(false, kScriptKana);
  EXPECT_FALSE(apply_requested_fonts()) << "the same again";
  // Asking for system fallbacks changes the atlas only when the installed
  // fonts add faces to the set: never before the process indexed them (so
  // this test alone), and where an earlier test in the process indexed
  // them (a scene with colour emoji does), as they decide. The index is
  // the process's for good, as in the editor.
  const auto families = [](const UiFontSet& set) { return std::pair(set.proportional, set.semibold); };
  // The set is built for the current interface language, as `discover_fonts` does, so that the
  // prediction below matches what gets installed.
  const std::string_view language = language_table()[current_language()].code;
  const bool system_adds =
      families(build_font_set(true, kScriptKana, language)) != families(build_font_set(false, kScriptKana, language));
  if (!font_database_built()) { EXPECT_FALSE(system_adds) << "no installed font is known yet"; }
  discover_fonts(true, kScriptKana);
  EXPECT_EQ(apply_requested_fonts(), system_adds);
  discover_fonts(true, kScriptKana);
  EXPECT_FALSE(apply_requested_fonts()) << "the same again";
  // The mask only grows in `next_font_groups`; a smaller request made directly does shrink the
  // atlas. Dropping kana is a change by itself, so the result is true whether or not system faces
  // were added.
  discover_fonts(false, 0);
  EXPECT_TRUE(apply_requested_fonts());
  EXPECT_EQ(atlas.Fonts[0]->FindGlyphNoFallback(0x3042), nullptr);
  EXPECT_EQ(atlas.Fonts.Size, static_cast<int>(std::size(kBakedFaces)));
}

// Text is drawn from a face baked at its size wherever the atlas has one:
// the text-style table's sizes are never a larger face scaled down.
TEST(InstallUiFonts, EachFamilyIsBakedAtTheTextStyleSizes) {
  ToolkitFrames frames;
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  install_ui_fonts(build_font_set(true, kScriptHangul, "ko", test_fonts()), kScriptHangul);
  ASSERT_TRUE(atlas.Build());
  EXPECT_EQ(atlas.Fonts[0]->FontSize, 11) << "the toolkit's own text is the body size";
  for (const UiTextStyle& style : ui_style_for(false).text_styles) {
    const KitFont font = style.family == "semibold"    ? semibold_font(style.size)
                         : style.family == "monospace" ? monospace_font(style.size)
                                                       : ui_font(style.size);
    ASSERT_NE(font.font, nullptr);
    EXPECT_EQ(font.font->FontSize, style.size) << style.family << " " << style.size;
  }
  EXPECT_EQ(semibold_font(11).font->FontSize, 11) << "captions and button labels";
  EXPECT_NE(semibold_font(11).font, ui_font(11).font);
  struct Case {
    float asked, drawn_from;
  };
  // The face drawn from is the smallest one not below the size asked for, or else the largest:
  // 10.5 gives 11, 12 gives 13, and 18 gives 13. Semibold has no face at 10, so 6 and 10 both give
  // 11 there.
  for (const Case c : {Case{10, 10}, {10.5f, 11}, {11, 11}, {12, 13}, {13, 13}, {18, 13}, {6, 10}}) {
    // The font passed in only names the family; its own size does not limit the answer, as 18
    // asked of the 11 face gives 13.
    EXPECT_EQ(face_for_size(ui_font(11), c.asked)->FontSize, c.drawn_from) << c.asked;
    EXPECT_EQ(face_for_size(semibold_font(13), c.asked)->FontSize, c.asked <= 11 ? 11 : 13) << c.asked;
    EXPECT_STREQ(face_for_size(semibold_font(13), c.asked)->ConfigData->Name, "semibold");
  }
  // The toolkit has a current font only during a frame, so the null argument and the scoped size
  // are tested inside one.
  frames.frame([&] {
    EXPECT_EQ(face_for_size(nullptr, 13), ui_font(13).font) << "the current family";
    const ScopedTextSize size(10);
    EXPECT_EQ(ImGui::GetFont(), ui_font(10).font);
    EXPECT_EQ(ImGui::GetFontSize(), 10);
  });
  // Every face baked for every script holds the same glyphs: fallbacks
  // serve every size.
  ASSERT_EQ(atlas.Fonts.Size, static_cast<int>(std::size(kBakedFaces)));
  for (int i = 0; i < atlas.Fonts.Size; ++i) {
    if (!kBakedFaces[i].every_script) continue;
    // U+FB50 and U+FE70 open the two Unicode blocks of Arabic presentation forms, the joined
    // shapes of the letters.
    for (ImWchar ch : {0x05D0, 0x0628, 0xFE91, 0xFB50, 0xFE70, 0xD55C}) {
      EXPECT_NE(atlas.Fonts[i]->FindGlyphNoFallback(ch), nullptr) << atlas.Fonts[i]->FontSize << " " << ch;
    }
  }
  // Code and join codes: one advance for every letter, in faces of their
  // own at the sizes they are drawn at.
  for (const float size : {11.0f, 15.0f, 24.0f}) {
    ImFont* mono = monospace_font(size).font;
    ASSERT_NE(mono, nullptr);
    EXPECT_STREQ(mono->ConfigData->Name, "monospace");
    EXPECT_EQ(mono->FontSize, size);
    // A narrow and a wide letter would differ in a proportional face, so equal advances also show
    // that the Latin glyphs come from the monospaced font and not from the family merged after it.
    EXPECT_EQ(mono->FindGlyphNoFallback('i')->AdvanceX, mono->FindGlyphNoFallback('M')->AdvanceX) << size;
    EXPECT_EQ(mono->FindGlyphNoFallback('7')->AdvanceX, mono->FindGlyphNoFallback('-')->AdvanceX) << size;
  }
  // The monospaced family continues with the proportional one, so this glyph comes from
  // NanumGothic, and only because Hangul was in the mask at install.
  EXPECT_NE(monospace_font(11).font->FindGlyphNoFallback(0xD55C), nullptr) << "code in any script";
  // A font of a separate atlas belongs to no interface family, so there is no better size to
  // choose and it is returned as it is.
  ImFontAtlas other;
  ImFont* foreign = other.AddFontDefault();
  EXPECT_EQ(face_for_size(foreign, 11), foreign) << "not one of the interface's faces";
}

}  // namespace
}  // namespace sketvane::ui
