#include "ui/font_discovery.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <fstream>

#include "doc/tree/document_test_fixture.hpp"
#include "platform/platform_test_support.hpp"
#include "text/font_face.hpp"
#include "ui/font_discovery_test_support.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"

namespace sketvane::ui {
namespace {

using testing::font_for;
using testing::installed_candidates;
using testing::ToolkitFrames;

FontFrameInput frame_in(std::string_view language, bool preferences_open = false, ScriptFlags typed = 0) {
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
    ScriptFlags scripts;
    bool reinstall;
  };
  const FontKey english{0, "en"};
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
    const FontChoice choice = next_font_groups(c.installed, c.checked, input, [&] {
      ++scans;
      return kScriptHangul;
    });
    EXPECT_EQ(scans, c.scanned ? 1 : 0) << c.what;
    EXPECT_EQ(choice.checked_document, c.scanned ? c.active : std::nullopt) << c.what;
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

  prepare_window_fonts(fonts, false, japanese, scan);
  EXPECT_FALSE(fonts.font_key);
  EXPECT_FALSE(fonts.checked_document);

  prepare_window_fonts(fonts, true, japanese, scan);
  EXPECT_FALSE(fonts.font_key) << "no fallbacks before the font index is built";

  FontFrameInput built = japanese;
  built.database_built = true;
  prepare_window_fonts(fonts, true, built, scan);
  EXPECT_EQ(fonts.font_key, (FontKey{kAllScripts, "ja"}));
  EXPECT_EQ(fonts.checked_document, (DocumentStamp{1, 1}));
}

TEST(DocumentScripts, NamesAndTextCharacters) {
  doc::testing::TestDoc t;
  EXPECT_EQ(document_scripts(t.doc), 0);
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
  io.AddInputCharactersUTF8("한字");
  EXPECT_EQ(typed_scripts(io), kScriptHangul | kScriptHan);
}

TEST(FindFallbackFonts, InstalledFacesCoverTheirGroups) {
  const auto& candidates = installed_candidates();
  for (const auto& candidate : candidates)
    EXPECT_NE(candidate.family, "Inter") << "a built-in family is no fallback";
  EXPECT_TRUE(find_fallback_fonts(0, "ja", candidates).empty());

  const auto fonts = find_fallback_fonts(kAllScripts, "ja", candidates);
  if (!font_for(fonts, kScriptKana)) GTEST_SKIP() << "no installed face has kana";
  const FallbackFont* kana = font_for(fonts, kScriptKana);
  EXPECT_EQ(kana, &fonts.front()) << "the language's own groups come first";
  EXPECT_TRUE(kana->face->charmap.contains(U'\u3042'));
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    for (std::size_t j = i + 1; j < fonts.size(); ++j)
      EXPECT_NE(fonts[i].face, fonts[j].face) << "listed once";
    if (fonts[i].groups & kScriptHangul) {
      EXPECT_TRUE(fonts[i].face->charmap.contains(U'\uD55C'));
    }
    if (fonts[i].groups & kScriptHan) {
      EXPECT_TRUE(fonts[i].face->charmap.contains(U'\u6F22'));
    }
    EXPECT_FALSE(fonts[i].face->italic);
  }
}

TEST(FindFallbackFonts, UnreadableFilesAndUncoveredGroupsAreLeftOut) {
  platform::testing::ScratchDir dir;
  const auto broken = dir.path / "broken.ttf";
  std::ofstream(broken) << "not a font";
  FontCandidate candidate{
      "Noto Sans CJK JP",
      {},
      {text::PendingFace{broken, "Regular", 0}, text::PendingFace{dir.path / "missing.otf", "Bold", 0}}};
  EXPECT_TRUE(find_fallback_fonts(kAllScripts, "ja", {candidate}).empty());
  // A face without the group's characters is passed over.
  text::FontDatabase builtin = text::FontDatabase::new_builtin();
  FontCandidate inter{"Source Han Sans", {builtin.default_face()}, {}};
  EXPECT_TRUE(find_fallback_fonts(kAllScripts, "ja", {inter}).empty());
}

TEST(FindFallbackFonts, HanComesFromTheLanguagesOwnFamiliesFirst) {
  // Two built-in faces with ideographs, filed under a Chinese and a
  // Japanese family name.
  text::FontDatabase builtin = text::FontDatabase::new_builtin();
  const text::FontFacePtr mincho = builtin.match_face("BIZ UDMincho", "Regular");
  const text::FontFacePtr gothic = builtin.match_face("BIZ UDPGothic", "Regular");
  ASSERT_TRUE(mincho && gothic);
  const std::vector<FontCandidate> candidates = {{"WenQuanYi Zen Hei", {mincho}, {}},
                                                 {"BIZ UDPGothic", {gothic}, {}}};
  struct Case {
    const char* language;
    text::FontFacePtr han;
  };
  for (const Case& c :
       {Case{"zh-Hans", mincho}, Case{"ja", gothic}, Case{"ko", gothic}, Case{"en", gothic}}) {
    const auto fonts = find_fallback_fonts(kScriptHan, c.language, candidates);
    ASSERT_EQ(fonts.size(), 1u) << c.language;
    EXPECT_EQ(fonts[0].face, c.han) << c.language;
  }
  // A candidate whose best face does not load gives way to its next one.
  platform::testing::ScratchDir dir;
  std::ofstream(dir.path / "broken.ttf") << "not a font";
  {
    const auto bytes = gothic->data.bytes();
    std::ofstream(dir.path / "good.ttf", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const FontCandidate indexed{"Noto Sans CJK JP",
                              {},
                              {text::PendingFace{dir.path / "broken.ttf", "Regular", 0},
                               text::PendingFace{dir.path / "good.ttf", "Bold", 0}}};
  const auto fonts = find_fallback_fonts(kScriptKana, "ja", {indexed});
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_TRUE(fonts[0].face->charmap.contains(U'\u3042'));
}

TEST(InstallUiFonts, FallbacksAddGlyphsAndLeaveTheInterfaceFontAlone) {
  ToolkitFrames frames;
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  install_ui_fonts();
  ASSERT_TRUE(atlas.Build());
  ASSERT_EQ(atlas.Fonts.Size, 2);
  const float advance_a = atlas.Fonts[0]->FindGlyphNoFallback('A')->AdvanceX;
  EXPECT_EQ(atlas.Fonts[0]->FindGlyphNoFallback(0x3042), nullptr);

  const auto fonts = find_fallback_fonts(kScriptKana | kScriptHan, "ja", installed_candidates());
  if (fonts.empty()) GTEST_SKIP() << "no installed face has kana";
  install_ui_fonts(fonts);
  ASSERT_TRUE(atlas.Build());
  ASSERT_EQ(atlas.Fonts.Size, 2) << "merged, not added";
  for (ImFont* font : atlas.Fonts) {
    EXPECT_NE(font->FindGlyphNoFallback(0x3042), nullptr);
    EXPECT_NE(font->FindGlyphNoFallback(0x65E5), nullptr);  // a common ideograph
    EXPECT_EQ(font->FindGlyphNoFallback(0xD55C), nullptr) << "Hangul was not asked for";
  }
  EXPECT_EQ(atlas.Fonts[0]->FindGlyphNoFallback('A')->AdvanceX, advance_a);
}

TEST(ApplyRequestedFonts, ChangesTheAtlasOnlyWhenTheFacesDiffer) {
  ToolkitFrames frames;
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  install_ui_fonts();
  EXPECT_FALSE(apply_requested_fonts()) << "nothing asked for";
  discover_fonts(false, kAllScripts);
  EXPECT_FALSE(apply_requested_fonts()) << "the built-in faces alone are installed already";
  // This process never indexes the installed fonts; the built-in faces
  // include a Japanese one, which serves kana and Han.
  discover_fonts(true, kScriptKana);
  ASSERT_TRUE(apply_requested_fonts());
  EXPECT_TRUE(atlas.IsBuilt());
  EXPECT_NE(atlas.Fonts[0]->FindGlyphNoFallback(0x3042), nullptr);
  discover_fonts(true, kScriptKana);
  EXPECT_FALSE(apply_requested_fonts()) << "the same face again";
  discover_fonts(false, 0);
  EXPECT_TRUE(apply_requested_fonts());
  EXPECT_EQ(atlas.Fonts[0]->FindGlyphNoFallback(0x3042), nullptr);
  EXPECT_EQ(atlas.Fonts.Size, 2);
}

}  // namespace
}  // namespace sketvane::ui
