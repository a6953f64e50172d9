#pragma once

// The installed families that carry each writing system, the Linux way.
//
// The text defaults name families of other systems ("Hiragino Sans",
// "Microsoft YaHei", "Apple Color Emoji"); a Linux machine has Debian's font
// packages instead (fonts-noto-core, fonts-noto-cjk, fonts-nanum,
// fonts-noto-color-emoji, fonts-dejavu). Here each script gets the families
// that carry it, best first. Text layout tries them for characters that the
// chosen font and the general fallback list lack, and the interface fonts
// take their East Asian fallbacks from the same lists, so the canvas, the
// exports and the interface agree on where a script's glyphs come from.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sketvane::platform {

// Scripts are ISO 15924 codes: "Latn", "Cyrl", "Grek", "Arab", "Hebr",
// "Deva", "Thai", "Hira", "Kana", "Hang", "Hani", "Bopo"; the writing
// systems "Jpan", "Kore", "Hans" and "Hant" (an East Asian language's own
// order for its ideographs); "Zsye" for emoji and "Zsym" for symbols and
// other characters common to all scripts ("Zyyy" reads as "Zsym"). Family
// names as their fonts spell them; empty for a script the table does not
// know.
std::span<const std::string_view> script_font_families(std::string_view script);

// The families for a script named by its ISO 15924 code and its Unicode name
// ("Bengali", "Old_Italic"): the table's, else the one family that Noto
// makes for it ("Noto Sans Bengali", "Noto Sans Old Italic").
std::vector<std::string> script_fallback_families(std::string_view code, std::string_view unicode_name);

}  // namespace sketvane::platform
