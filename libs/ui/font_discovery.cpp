#include "ui/font_discovery.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <utility>

#include "base/log.hpp"
#include "base/utf8.hpp"
#include "doc/tree/document.hpp"
#include "platform/script_fonts.hpp"
#include "text/font_face.hpp"
#include "ui/shortcuts/toolkit_input.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

namespace {

// ---- choosing the groups

constexpr std::array<ScriptFlags, 3> kGroupOrder = {kScriptKana, kScriptHangul, kScriptHan};

ScriptFlags all_language_scripts() {
  ScriptFlags out = 0;
  for (const Language& language : language_table()) out |= language_scripts(language.code);
  return out;
}

// ---- finding faces

// Well-known families by the writing they were made for, lower-cased: the
// platform's choice for each script, the same lists that text layout
// falls back on.
std::vector<std::string> lowered_families(std::string_view script) {
  std::vector<std::string> out;
  for (std::string_view family : platform::script_font_families(script)) out.push_back(base::utf8::to_lower(family));
  return out;
}
const std::vector<std::string>& japanese_families() {
  static const std::vector<std::string> list = lowered_families("Jpan");
  return list;
}
const std::vector<std::string>& korean_families() {
  static const std::vector<std::string> list = lowered_families("Kore");
  return list;
}
const std::vector<std::string>& chinese_families() {
  static const std::vector<std::string> list = lowered_families("Hans");
  return list;
}

// Words of a family name that suggest East Asian glyphs; other families
// are not opened at all (there may be thousands).
constexpr auto kHintWords = std::to_array<std::string_view>(
    {"cjk",     "gothic",   "pgothic", "mincho", "pmincho", "ming",    "mingliu", "song",  "hei",
     "kai",     "jp",       "kr",      "sc",     "tc",      "hk",      "gulim",   "dotum", "batang",
     "gungsuh", "fallback", "yahei",   "simsun", "simhei",  "undotum", "unbatang"});
constexpr auto kHintPrefixes =
    std::to_array<std::string_view>({"nanum", "wenquanyi", "baekmuk", "ipa", "takao"});

std::string lower(std::string_view text) { return base::utf8::to_lower(text); }

bool well_known(const std::string& key) {
  auto in = [&](const auto& list) { return std::find(list.begin(), list.end(), key) != list.end(); };
  return in(japanese_families()) || in(korean_families()) || in(chinese_families());
}

bool hints_east_asian(const std::string& key) {
  std::size_t start = 0;
  while (start < key.size()) {
    std::size_t end = key.find(' ', start);
    if (end == std::string::npos) end = key.size();
    const std::string_view word = std::string_view(key).substr(start, end - start);
    if (std::find(kHintWords.begin(), kHintWords.end(), word) != kHintWords.end()) return true;
    for (std::string_view prefix : kHintPrefixes) {
      if (word.starts_with(prefix)) return true;
    }
    start = end + 1;
  }
  return false;
}

// A character every face of the group has.
char32_t probe_of(ScriptFlags group) {
  switch (group) {
    case kScriptKana:
      return U'\u3042';  // hiragana a
    case kScriptHangul:
      return U'\uD55C';  // han
    default:
      return U'\u6F22';  // the ideograph for "Han"
  }
}

// Faces read from the installed fonts, kept for the life of the process:
// an atlas holds on to their bytes. A file that fails stays failed.
struct FaceCache {
  std::mutex mutex;
  std::map<std::pair<std::string, std::uint32_t>, text::FontFacePtr> faces;
};

FaceCache& face_cache() {
  static FaceCache cache;
  return cache;
}

text::FontFacePtr read_face(const text::PendingFace& pending) {
  FaceCache& cache = face_cache();
  const auto key = std::make_pair(pending.path.string(), pending.index);
  {
    std::lock_guard lock(cache.mutex);
    if (auto it = cache.faces.find(key); it != cache.faces.end()) return it->second;
  }
  text::FontFacePtr face;
  std::error_code ec;
  const auto size = std::filesystem::file_size(pending.path, ec);
  if (!ec && size <= text::kMaxFontFileSize) {
    std::ifstream in(pending.path, std::ios::binary);
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(size));
    if (in.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()))) {
      if (auto loaded = text::FontFace::load(text::FontData::from_shared(bytes), pending.index))
        face = *loaded;
    }
  }
  if (!face) base::logger("sketvane_ui::fonts")->debug("font {} could not be read", pending.path.string());
  std::lock_guard lock(cache.mutex);
  return cache.faces.emplace(key, face).first->second;
}

// The candidate's upright face nearest to regular weight.
text::FontFacePtr regular_face(const FontCandidate& candidate) {
  text::FontFacePtr best;
  auto distance = [](const text::FontFace& f) {
    return (f.italic ? 1000 : 0) + std::abs(int(f.weight) - 400);
  };
  for (const auto& face : candidate.loaded) {
    if (face && (!best || distance(*face) < distance(*best))) best = face;
  }
  if (best) return best;
  // Indexed faces best first; one that does not load gives way to the next.
  std::vector<std::pair<std::int32_t, const text::PendingFace*>> ranked;
  for (const auto& pending : candidate.pending) {
    ranked.emplace_back(text::pending_face_score(pending, "Regular", 400), &pending);
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [score, pending] : ranked) {
    if (auto face = read_face(*pending)) return face;
  }
  return nullptr;
}

// The families to try for a group, the well-known ones in the order that
// suits the language.
std::vector<std::string_view> family_order(ScriptFlags group, std::string_view language) {
  using List = std::span<const std::string>;
  const List ja(japanese_families()), ko(korean_families()), zh(chinese_families());
  std::array<List, 3> lists = {ja, zh, ko};
  if (group == kScriptHangul) lists = {ko, ja, zh};
  if (group == kScriptHan) {
    const ScriptFlags own = language_scripts(language);
    if (own == kScriptHan) lists = {zh, ja, ko};
    if (own == kScriptHangul) lists = {ko, ja, zh};
  }
  std::vector<std::string_view> out;
  for (const List& list : lists) out.insert(out.end(), list.begin(), list.end());
  return out;
}

const std::string_view kRequestKey = "ui_fonts_request";
const std::string_view kInstalledKey = "ui_fonts_installed";

struct FontRequest {
  ScriptFlags groups = 0;
  std::string language;
};

// What an atlas holds besides the built-in faces: each fallback face with
// its groups. The faces live in the process-wide cache or database, so
// their addresses name them.
using InstalledFonts = std::vector<std::pair<const text::FontFace*, ScriptFlags>>;

InstalledFonts installed_of(const std::vector<FallbackFont>& fonts) {
  InstalledFonts out;
  for (const auto& font : fonts) out.emplace_back(font.face.get(), font.groups);
  return out;
}

}  // namespace

FontChoice next_font_groups(const std::optional<FontKey>& installed,
                            const std::optional<DocumentStamp>& checked, const FontFrameInput& input,
                            const std::function<ScriptFlags()>& document_scripts) {
  FontChoice choice;
  choice.scripts = installed ? installed->scripts : 0;
  if ((choice.scripts & kAllScripts) != kAllScripts) {
    choice.scripts |= language_scripts(input.language);
    if (input.preferences_open) choice.scripts |= all_language_scripts();
    choice.scripts |= input.typed & kAllScripts;
    if (!input.pointer_down && input.active_document && input.active_document != checked) {
      if (document_scripts) choice.scripts |= document_scripts() & kAllScripts;
      choice.checked_document = input.active_document;
    }
  }
  choice.reinstall =
      !installed || installed->scripts != choice.scripts || installed->language != input.language;
  return choice;
}

void prepare_window_fonts(WindowFonts& fonts, bool window_ready, const FontFrameInput& input,
                          const std::function<ScriptFlags()>& document_scripts) {
  if (!window_ready) {
    discover_fonts(false, 0);
    return;
  }
  if (!input.database_built) return;
  const FontChoice choice = next_font_groups(fonts.font_key, fonts.checked_document, input, document_scripts);
  if (choice.checked_document) fonts.checked_document = choice.checked_document;
  if (!choice.reinstall) return;
  discover_fonts(true, choice.scripts);
  fonts.font_key = FontKey{choice.scripts, std::string(input.language)};
}

ScriptFlags document_scripts(const doc::Document& document) {
  ScriptFlags out = text_scripts(document.name);
  document.nodes().for_each([&](const doc::NodeId&, const doc::NodeRef& node) {
    if ((out & kAllScripts) == kAllScripts) return;
    out |= text_scripts(node->name);
    if (const auto* text = node->as<doc::kinds::Text>()) out |= text_scripts(text->characters);
  });
  return out;
}

ScriptFlags typed_scripts(const ImGuiIO& io) { return text_scripts(frame_typed_text(io)); }

bool font_database_built() {
  bool built = false;
  text::with_font_database([&](const text::FontDatabase& database) { built = database.system_indexed; });
  return built;
}

std::vector<FontCandidate> fallback_candidates(const text::FontDatabase& database) {
  std::map<std::string, FontCandidate> out;
  for (const auto& [key, family] : database.families) {
    if (!well_known(key) && !hints_east_asian(key)) continue;
    FontCandidate& candidate = out[key];
    candidate.family = family.name;
    for (std::size_t index : family.faces) {
      if (index < database.faces.size()) candidate.loaded.push_back(database.faces[index]);
    }
  }
  for (const auto& [key, family] : database.pending) {
    if (!well_known(key) && !hints_east_asian(key)) continue;
    FontCandidate& candidate = out[key];
    if (candidate.family.empty()) candidate.family = family.name;
    candidate.pending.insert(candidate.pending.end(), family.faces.begin(), family.faces.end());
  }
  std::vector<FontCandidate> list;
  for (auto& [key, candidate] : out) list.push_back(std::move(candidate));
  return list;
}

std::vector<FallbackFont> find_fallback_fonts(ScriptFlags groups, std::string_view language,
                                              const std::vector<FontCandidate>& candidates) {
  std::map<std::string, const FontCandidate*> by_key;
  for (const auto& candidate : candidates) by_key.emplace(lower(candidate.family), &candidate);
  // The language's own groups first: where two faces have the same
  // character, the first one merged gives it.
  std::vector<ScriptFlags> order;
  const ScriptFlags own = language_scripts(language);
  for (ScriptFlags g : kGroupOrder) {
    if (g & own) order.push_back(g);
  }
  for (ScriptFlags g : kGroupOrder) {
    if (!(g & own)) order.push_back(g);
  }
  std::vector<FallbackFont> out;
  for (ScriptFlags group : order) {
    if (!(groups & group)) continue;
    const char32_t probe = probe_of(group);
    text::FontFacePtr found;
    auto try_candidate = [&](const FontCandidate& candidate) {
      text::FontFacePtr face = regular_face(candidate);
      if (face && face->charmap.contains(probe)) found = std::move(face);
      return found != nullptr;
    };
    for (std::string_view key : family_order(group, language)) {
      auto it = by_key.find(std::string(key));
      if (it != by_key.end() && try_candidate(*it->second)) break;
    }
    for (auto it = by_key.begin(); !found && it != by_key.end(); ++it) {
      if (!well_known(it->first)) try_candidate(*it->second);
    }
    if (!found) continue;
    auto same = std::find_if(out.begin(), out.end(), [&](const FallbackFont& f) { return f.face == found; });
    if (same != out.end()) {
      same->groups |= group;
    } else {
      out.push_back(FallbackFont{group, found});
    }
  }
  return out;
}

void discover_fonts(bool fallbacks, ScriptFlags groups) {
  const std::size_t language = current_language();
  const auto table = language_table();
  FontRequest request{fallbacks ? static_cast<ScriptFlags>(groups & kAllScripts) : ScriptFlags{0},
                      std::string(language < table.size() ? table[language].code : "en")};
  widget_memory(ImGui::GetCurrentContext()).store(widget_id(kRequestKey), std::move(request));
}

bool apply_requested_fonts() {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const auto request = memory.get<FontRequest>(widget_id(kRequestKey));
  if (!request) return false;
  memory.remove<FontRequest>(widget_id(kRequestKey));
  std::vector<FallbackFont> fonts;
  if (request->groups) {
    std::vector<FontCandidate> candidates;
    // The built-in families are parsed on first use; the candidates must
    // see them all.
    text::with_font_database_mut([&](text::FontDatabase& database) {
      database.load_builtin();
      candidates = fallback_candidates(database);
    });
    fonts = find_fallback_fonts(request->groups, request->language, candidates);
  }
  InstalledFonts wanted = installed_of(fonts);
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  const auto installed = memory.get<InstalledFonts>(widget_id(kInstalledKey));
  // An atlas filled before the first request holds the built-in faces alone.
  if (installed ? *installed == wanted : (wanted.empty() && atlas.Fonts.Size > 0)) return false;
  install_ui_fonts(fonts);
  if (!atlas.Build() && !fonts.empty()) {
    base::logger("sketvane_ui::fonts")
        ->warn("fallback fonts could not be added; the interface font is used alone");
    install_ui_fonts({});
    atlas.Build();
    wanted.clear();
  }
  memory.store(widget_id(kInstalledKey), std::move(wanted));
  return true;
}

}  // namespace sketvane::ui
