#include "ui/translate.hpp"

namespace sketvane::ui {

std::string_view tr(std::string_view english) { return english; }

std::string fill_placeholders(std::string_view text, const Placeholders& values) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '{') {
      const std::size_t close = text.find('}', i + 1);
      if (close != std::string_view::npos) {
        const std::string_view name = text.substr(i + 1, close - i - 1);
        const std::pair<std::string_view, std::string>* found = nullptr;
        for (const auto& v : values) {
          if (v.first == name) {
            found = &v;
            break;
          }
        }
        if (found) {
          out += found->second;
          i = close + 1;
          continue;
        }
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

std::string tr_fill(std::string_view english, const Placeholders& values) {
  return fill_placeholders(tr(english), values);
}

std::string tr_plural(std::string_view english_other, std::string_view english_one, std::int64_t n,
                      const Placeholders& values) {
  Placeholders all = values;
  bool has_n = false;
  for (const auto& v : values) has_n = has_n || v.first == "n";
  if (!has_n) all.emplace_back("n", std::to_string(n));
  return fill_placeholders(n == 1 ? tr(english_one) : tr(english_other), all);
}

std::optional<std::string_view> command_label(std::string_view, bool) { return std::nullopt; }

}  // namespace sketvane::ui
