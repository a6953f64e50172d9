/*
 * Decides which fonts the interface atlas holds and rebuilds it when that changes.
 * prepare_window_fonts collects the scripts needed by the language, the typed text and the active
 * document, and on a change discover_fonts leaves a request in the widget memory.
 * apply_requested_fonts takes the request, builds the set and compares it with the installed one
 * before touching the atlas. The two steps meet only in the memory of the current ImGui context,
 * so both need that context to be current. Within a set, order is priority: built-in fallbacks,
 * then system faces for what those lack, then a second built-in pass.
 */
#include "ui/font_discovery.hpp"

#include "ui/emoji_atlas.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "base/log.hpp"
#include "doc/tree/document.hpp"
#include "text/font_face.hpp"
#include "ui/emoji_atlas.hpp"
#include "ui/shortcuts/toolkit_input.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

namespace {

ScriptMask all_language_scripts() {
  ScriptMask out = 0;
  for (const Language& language : language_table()) out |= language_base(language.code);
  return out;
}

// ---- the font set

constexpr std::string_view kBuiltinPrefix = "sketvane-";
// The two prefixes keep a built-in font and a system font of the same family from sharing an id.
constexpr std::string_view kSystemPrefix = "system-";

template <std::size_t N>
std::vector<std::string> family_list(const std::array<std::string_view, N>& families) {
  // The finders take a span of std::string, so the constant views are copied into owned strings.
  return {families.begin(), families.end()};
}

const text::BuiltinFont* builtin_row(std::string_view family, std::string_view style) {
  for (const text::BuiltinFont& row : text::builtin_fonts()) {
    if (row.family == family && row.style == style) return &row;
  }
  return nullptr;
}

bool has_builtin_family(std::string_view family) {
  const auto rows = text::builtin_fonts();
  return std::any_of(rows.begin(), rows.end(), [&](const text::BuiltinFont& r) { return r.family == family; });
}

UiFontEntry builtin_entry(std::string id, const text::BuiltinFont& row) { return {std::move(id), row.data, 0, {}}; }

text::FontFacePtr find_with(const FaceWithGlyph& find, char32_t ch, std::span<const std::string> families) {
  // An empty `find` means the text library's own search; a caller can pass another one in its
  // place.
  return find ? find(ch, families) : text::face_with_char(ch, families);
}

bool picked_has(const std::vector<text::FontFacePtr>& picked, char32_t ch) {
  return std::any_of(picked.begin(), picked.end(),
                     [&](const text::FontFacePtr& f) { return f && f->charmap.contains(ch); });
}

void append_to_families(UiFontSet& set, UiFontEntry entry) {
  // The id is copied before the entry is moved away. The monospace list is not extended here,
  // because build_font_set copies the finished proportional list into it.
  const std::string id = entry.id;
  set.add_font(std::move(entry));
  set.proportional.push_back(id);
  set.semibold.push_back(id);
}

}  // namespace

bool is_builtin_fallback(const text::BuiltinFont& row, std::string_view language_code, bool second_pass) {
  if (row.style != "Regular") return false;
  const bool chinese = language_base(language_code) == kScriptHan;
  // Under a Chinese language this is false in the first pass and true in the second; under any
  // other language it is the reverse. The family thus appears exactly once, and for Chinese it
  // comes last, so that its Japanese forms do not take Han characters ahead of the Chinese fonts.
  if (row.family == "BIZ UDPGothic") return second_pass == chinese;
  if (row.family == "Noto Sans CJK SC" || row.family == "Noto Sans Arabic") return !second_pass;
  return false;
}

// Within a pass the entries keep the order of the built-in table, which becomes their fallback
// order.
std::vector<UiFontEntry> builtin_fallback_entries(std::string_view language_code, bool second_pass) {
  std::vector<UiFontEntry> out;
  for (const text::BuiltinFont& row : text::builtin_fonts()) {
    if (is_builtin_fallback(row, language_code, second_pass))
      out.push_back(builtin_entry(std::string(kBuiltinPrefix) + std::string(row.family), row));
  }
  return out;
}

bool builtin_fallback_covers(std::string_view language_code, char32_t ch) {
  const bool chinese = language_base(language_code) == kScriptHan;
  for (std::string_view family : {"Inter", "BIZ UDPGothic", "Noto Sans CJK SC", "Noto Sans Arabic"}) {
    // Matches the first pass: for Chinese this family comes after the system faces, so a character
    // only it holds must count as not covered and still be looked for on the system.
    if (family == "BIZ UDPGothic" && chinese) continue;
    if (!has_builtin_family(family)) continue;
    const text::FontFacePtr face = text::match_font(family, "Regular");
    if (face && face->charmap.contains(ch)) return true;
  }
  return false;
}

std::vector<UiFontEntry> rtl_fallback_entries(const CoversChar& covers, const FaceWithGlyph& find) {
  static const std::vector<std::string> families = family_list(kRtlFallbackFamilies);
  std::vector<text::FontFacePtr> picked;
  // Hebrew alef, Arabic beh and the initial form of beh. The last is tested on its own because a
  // font can have the base letter without the presentation forms. A face that holds all three is
  // picked once, since picked_has then skips the rest.
  for (const char32_t ch : {U'\u05D0', U'\u0628', U'\uFE91'}) {
    if ((covers && covers(ch)) || picked_has(picked, ch)) continue;
    if (text::FontFacePtr face = find_with(find, ch, families)) picked.push_back(std::move(face));
  }
  return system_font_entries(picked);
}

// Looks for one face per requested script by a probe character. The result's order is the fallback
// order, and a script is skipped when the built-in fonts or a face already picked hold its probe.
std::vector<text::FontFacePtr> cjk_fallback_faces(ScriptMask scripts, std::string_view language_code,
                                                  const CoversChar& covers, const FaceWithGlyph& find) {
  static const std::vector<std::string> ja = family_list(kJapaneseFallbackFamilies);
  static const std::vector<std::string> ko = family_list(kKoreanFallbackFamilies);
  static const std::vector<std::string> zh = family_list(kChineseFallbackFamilies);
  auto joined = [](std::initializer_list<const std::vector<std::string>*> lists) {
    std::vector<std::string> out;
    for (const auto* list : lists) out.insert(out.end(), list->begin(), list->end());
    return out;
  };
  const ScriptMask own = language_base(language_code);
  struct Entry {
    ScriptMask bit;
    char32_t ch;
    std::vector<std::string> families;
  };
  // The default probe 漢 is written this way in Japanese, Korean and traditional Chinese, so the
  // family list decides whose forms are shown.
  Entry han{kScriptHan, U'\u6F22', joined({&ja, &ko, &zh})};
  // Chinese forms are chosen for a Chinese language, or for a language with no script of its own
  // when Han is wanted without kana. With an English interface, Han alone probes 们, a simplified
  // character, in the Chinese families first; Han with kana keeps 漢 and the Japanese families.
  if ((scripts & kScriptHan) && (own == kScriptHan || (own == 0 && !(scripts & kScriptKana)))) {
    han = {kScriptHan, U'\u4EEC', joined({&zh, &ja, &ko})};
  } else if (own == kScriptHangul) {
    han = {kScriptHan, U'\u6F22', joined({&ko, &ja, &zh})};
  }
  Entry kana{kScriptKana, U'\u3042', ja};
  Entry hangul{kScriptHangul, U'\uD55C', ko};
  std::vector<const Entry*> order = {&kana, &han, &hangul};
  // The language's own script goes first, so its face supplies the characters that several of the
  // faces share.
  if (own == kScriptHan) order = {&han, &kana, &hangul};
  if (own == kScriptHangul) order = {&hangul, &han, &kana};
  std::vector<text::FontFacePtr> picked;
  for (const Entry* entry : order) {
    if (!(scripts & entry->bit)) continue;
    if ((covers && covers(entry->ch)) || picked_has(picked, entry->ch)) continue;
    if (text::FontFacePtr face = find_with(find, entry->ch, entry->families)) picked.push_back(std::move(face));
  }
  return picked;
}

std::vector<UiFontEntry> system_font_entries(std::span<const text::FontFacePtr> faces) {
  std::vector<UiFontEntry> out;
  for (const text::FontFacePtr& face : faces) {
    if (!face) continue;
    // The face travels with the bytes taken from it, while a built-in entry has none.
    out.push_back({std::string(kSystemPrefix) + face->family + "-" + face->style, face->data.bytes(), face->index,
                   face});
  }
  return out;
}

UiFontSet build_font_set(bool with_system_fallbacks, ScriptMask scripts, std::string_view language_code,
                         const FaceWithGlyph& find) {
  UiFontSet set;
  if (const text::BuiltinFont* inter = builtin_row("Inter", "Regular")) {
    set.add_font(builtin_entry("inter", *inter));
    set.proportional.insert(set.proportional.begin(), "inter");
  }
  std::string semibold_id = "inter";
  // Falls back from SemiBold to Bold, and then to the regular Inter through the initial value of
  // semibold_id.
  const text::BuiltinFont* semibold = builtin_row("Inter", "SemiBold");
  if (!semibold) semibold = builtin_row("Inter", "Bold");
  if (semibold) {
    set.add_font(builtin_entry("inter-semibold", *semibold));
    semibold_id = "inter-semibold";
  }
  // Listed only when the set really holds it, since without any built-in Inter the id would name
  // no font.
  if (set.font(semibold_id)) set.semibold.push_back(semibold_id);
  set.semibold.insert(set.semibold.end(), set.proportional.begin(), set.proportional.end());

  std::vector<UiFontEntry> entries = builtin_fallback_entries(language_code, false);
  if (with_system_fallbacks) {
    const std::string code(language_code);
    // Holds its own copy of the language code. System faces are searched only for probes that the
    // first built-in pass lacks.
    const CoversChar covers = [code](char32_t ch) { return builtin_fallback_covers(code, ch); };
    for (UiFontEntry& e : rtl_fallback_entries(covers, find)) entries.push_back(std::move(e));
    const std::vector<text::FontFacePtr> faces = cjk_fallback_faces(scripts, language_code, covers, find);
    for (UiFontEntry& e : system_font_entries(faces)) entries.push_back(std::move(e));
  }
  for (UiFontEntry& e : builtin_fallback_entries(language_code, true)) entries.push_back(std::move(e));
  // Must follow the copy of the proportional list into semibold above, because each entry is added
  // to both families here.
  for (UiFontEntry& e : entries) append_to_families(set, std::move(e));
  // Code is drawn in Liberation Mono, with what it lacks from the
  // proportional family.
  if (const text::BuiltinFont* mono = builtin_row("Liberation Mono", "Regular")) {
    set.add_font(builtin_entry("liberation-mono", *mono));
    set.monospace.push_back("liberation-mono");
  }
  // Comes last so that monospace receives the complete fallback list.
  set.monospace.insert(set.monospace.end(), set.proportional.begin(), set.proportional.end());
  return set;
}

FontChoice next_font_groups(const std::optional<FontKey>& installed,
                            const std::optional<DocumentStamp>& checked, const FontFrameInput& input,
                            const std::function<ScriptMask()>& document_scripts) {
  FontChoice choice;
  // Starts from the installed scripts, so the mask only grows: closing a document or the
  // preferences does not take fonts away again.
  choice.scripts = installed ? installed->scripts : 0;
  // Once every script is in, nothing can be added, and the document is not scanned.
  if ((choice.scripts & kAllScripts) != kAllScripts) {
    choice.scripts |= language_base(input.language);
    if (input.preferences_open) choice.scripts |= all_language_scripts();
    choice.scripts |= input.typed & kAllScripts;
    // The scan waits while the pointer is down. The stamp is then not reported as checked, so a
    // later call still does it.
    if (!input.pointer_down && input.active_document && input.active_document != checked) {
      if (document_scripts) choice.scripts |= document_scripts() & kAllScripts;
      choice.checked_document = input.active_document;
    }
  }
  // Changed scripts are not the only reason: another language alters the order of the faces, and a
  // font database that has been built since makes system faces available.
  choice.reinstall = !installed || installed->scripts != choice.scripts ||
                     installed->language != input.language || installed->system != input.database_built;
  return choice;
}

void prepare_window_fonts(WindowFonts& fonts, bool window_ready, const FontFrameInput& input,
                          const std::function<ScriptMask()>& document_scripts) {
  if (!window_ready) {
    // Before the window is ready only the built-in fonts are asked for. font_key stays as it is,
    // so with an empty key the first ready call always reinstalls.
    discover_fonts(false, 0);
    return;
  }
  const FontChoice choice = next_font_groups(fonts.font_key, fonts.checked_document, input, document_scripts);
  // Kept even when nothing is reinstalled; otherwise a document that adds no script would be
  // scanned on every call.
  if (choice.checked_document) fonts.checked_document = choice.checked_document;
  if (!choice.reinstall) return;
  discover_fonts(input.database_built, choice.scripts);
  fonts.font_key = FontKey{choice.scripts, std::string(input.language), input.database_built};
}

ScriptMask document_scripts(const doc::Document& document) {
  ScriptMask out = text_scripts(document.name);
  document.nodes().for_each([&](const doc::NodeId&, const doc::NodeRef& node) {
    // The loop visits the remaining nodes regardless, but once all scripts are found their texts
    // need no scan.
    if ((out & kAllScripts) == kAllScripts) return;
    out |= text_scripts(node->name);
    if (const auto* text = node->as<doc::kinds::Text>()) out |= text_scripts(text->characters);
  });
  return out;
}

ScriptMask typed_scripts(const ImGuiIO& io) { return text_scripts(frame_typed_text(io)); }

bool font_database_built() {
  // The callback reports through this variable, which stays false if it is not run.
  bool built = false;
  text::with_font_database([&](const text::FontDatabase& database) { built = database.system_indexed; });
  return built;
}

namespace {

const std::string_view kRequestKey = "ui_fonts_request";
const std::string_view kInstalledKey = "ui_fonts_installed";

struct FontRequest {
  bool system = false;
  ScriptMask scripts = 0;
  std::string language;
};

// What an atlas holds: the fonts of each family by id and the bytes they
// name (a system face found again for another script is the same face),
// and the scripts asked for.
struct InstalledFonts {
  // Fonts are compared by id and by the address of their bytes, not by content, which keeps the
  // comparison cheap.
  std::vector<std::pair<std::string, const std::uint8_t*>> proportional, semibold, monospace;
  ScriptMask scripts = 0;
  // The scripts take part in the comparison, so a new script rebuilds the atlas even when the list
  // of fonts stays the same.
  friend bool operator==(const InstalledFonts&, const InstalledFonts&) = default;
};

InstalledFonts installed_of(const UiFontSet& set, ScriptMask scripts) {
  InstalledFonts out;
  out.scripts = scripts;
  auto list = [&](const std::vector<std::string>& family, auto& into) {
    for (const std::string& id : family) {
      const UiFontEntry* e = set.font(id);
      into.emplace_back(id, e ? e->bytes.data() : nullptr);
    }
  };
  list(set.proportional, out.proportional);
  list(set.semibold, out.semibold);
  list(set.monospace, out.monospace);
  return out;
}

}  // namespace

void discover_fonts(bool with_system_fallbacks, ScriptMask scripts) {
  const std::size_t language = current_language();
  const auto table = language_table();
  // Bits outside kAllScripts are dropped, and a language index beyond the table falls back to
  // "en". The code is stored as an owned string because the request is read later.
  FontRequest request{with_system_fallbacks, static_cast<ScriptMask>(scripts & kAllScripts),
                      std::string(language < table.size() ? table[language].code : "en")};
  widget_memory(ImGui::GetCurrentContext()).store(widget_id(kRequestKey), std::move(request));
}

// Returns true only when the atlas was rebuilt; without a request, or when the wanted fonts are
// already in, it is false.
bool apply_requested_fonts() {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const auto request = memory.get<FontRequest>(widget_id(kRequestKey));
  if (!request) return false;
  // Removed before the work starts, so one request is served once, whatever the outcome.
  memory.remove<FontRequest>(widget_id(kRequestKey));
  const UiFontSet set = build_font_set(request->system, request->scripts, request->language);
  InstalledFonts wanted = installed_of(set, request->scripts);
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  auto installed = memory.get<InstalledFonts>(widget_id(kInstalledKey));
  // An atlas filled before the first request holds the first-frame set.
  if (!installed && atlas.Fonts.Size > 0) installed = installed_of(build_font_set(false, 0, "en"), 0);
  if (installed && *installed == wanted) return false;
  install_ui_fonts(set, request->scripts);
  // When the atlas cannot be built with the fallbacks, it is built again with Inter alone and no
  // extra scripts.
  if (!build_ui_atlas(atlas)) {
    base::logger("sketvane_ui::fonts")->warn("fallback fonts could not be added; the interface font is used alone");
    UiFontSet alone;
    if (const UiFontEntry* inter = set.font("inter")) {
      alone.add_font(*inter);
      alone.proportional = {"inter"};
    }
    install_ui_fonts(alone, 0);
    (void)build_ui_atlas(atlas);
    // Records what the atlas really holds. A later request for the full set then differs from it
    // and is tried again, instead of being taken as already installed.
    wanted = installed_of(alone, 0);
  }
  memory.store(widget_id(kInstalledKey), std::move(wanted));
  return true;
}

}  // namespace sketvane::ui
