/*
 * Turns schema text into a list of definitions, and such a list into its binary form. The parser
 * cuts the text into lines of words and makes one definition from each line that has words, in
 * order, so the index of a line is also the index of its definition in the result. Type names are
 * resolved to these indexes, which lets a field use a type defined further down. The encoder then
 * writes primitives as negative numbers and definitions as their index, so both fit in one signed
 * number.
 */
#include "format/fig/export/fig_schema.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

#include "base/utf8.hpp"

namespace sketvane::format {

namespace {

using Primitive = FieldType::Primitive;

// Words are cut at any Unicode white space, as the language says.
bool is_space(char32_t c) { return base::utf8::is_white_space(c); }

// Calls f(start, end, is_space) for each character of s.
template <typename F>
void for_each_char(std::string_view s, F&& f) {
  for (std::size_t i = 0; i < s.size();) {
    const base::utf8::Decoded d = base::utf8::decode(s, i);
    // A decoded length of 0 still moves on by one byte, otherwise the loop would never end.
    const std::size_t next = i + (d.length ? d.length : 1);
    f(i, next, is_space(d.code_point));
    i = next;
  }
}

// The line cut into words at runs of white space.
std::vector<std::string_view> words_of(std::string_view line) {
  // The words are views into the line, so the text behind it has to outlive them. A start of npos
  // means that no word is open.
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  for_each_char(line, [&](std::size_t at, std::size_t, bool space) {
    if (space) {
      if (start != std::string_view::npos) words.push_back(line.substr(start, at - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
  });
  if (start != std::string_view::npos) words.push_back(line.substr(start));
  return words;
}

// Remembers the end of the last character that is not a space rather than its start, so a
// character of several bytes at the end is kept whole. Text of nothing but spaces gives an empty
// view.
std::string_view trim(std::string_view s) {
  std::size_t first = std::string_view::npos, last = 0;
  for_each_char(s, [&](std::size_t at, std::size_t next, bool space) {
    if (space) return;
    if (first == std::string_view::npos) first = at;
    last = next;
  });
  if (first == std::string_view::npos) return {};
  return s.substr(first, last - first);
}

// Names match exactly, case included. The parser asks here before it looks at definitions, so a
// primitive name always means the primitive.
std::optional<Primitive> primitive_named(std::string_view name) {
  static constexpr std::pair<std::string_view, Primitive> kNames[] = {
      {"bool", Primitive::Bool},   {"byte", Primitive::Byte},     {"int", Primitive::Int},
      {"uint", Primitive::Uint},   {"float", Primitive::Float},   {"string", Primitive::Str},
      {"int64", Primitive::Int64}, {"uint64", Primitive::Uint64},
  };
  for (const auto& [n, p] : kNames)
    if (n == name) return p;
  return std::nullopt;
}

}  // namespace

// Cuts at the first "=". With a default of 0, "A" gives A and 0, and "B=5" gives B and 5. "B=",
// "B=-1" and "B=++5" are errors.
std::expected<std::pair<std::string, std::uint32_t>, std::string> parse_name_number(
    std::string_view word, std::uint32_t default_number) {
  const std::size_t eq = word.find('=');
  if (eq == std::string_view::npos) return std::pair{std::string(word), default_number};
  std::string_view digits = word.substr(eq + 1);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  const bool all_digits = !digits.empty() && std::all_of(digits.begin(), digits.end(),
                                                         [](char c) { return c >= '0' && c <= '9'; });
  std::uint32_t n = 0;
  if (all_digits) {
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // Digits alone are not enough: 4294967296 does not fit in 32 bits, from_chars reports it, and
    // the word is refused instead of wrapping round.
    if (ec == std::errc() && end == digits.data() + digits.size())
      return std::pair{std::string(word.substr(0, eq)), n};
  }
  return std::unexpected("schema text: bad number in `" + std::string(word) + "`");
}

std::expected<FigSchema, std::string> parse_schema_text(std::string_view text) {
  // Lines with words, each cut into words, in order.
  std::vector<std::vector<std::string_view>> lines;
  // The bound includes the end of the text, so a last line without a newline is read too. The
  // empty piece after a final newline has no words and is dropped.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r' && end < text.size()) line.remove_suffix(1);
    std::vector<std::string_view> words = words_of(line);
    // Lines without words must go before any index is taken, or type indexes would count blank
    // lines.
    if (!words.empty()) lines.push_back(std::move(words));
    start = end + 1;
  }
  // Types may name definitions further down: look names up among every
  // line's second word, first line first.
  auto definition_named = [&](std::string_view name) -> std::optional<std::uint32_t> {
    // The first definition of a name wins. Lines of one word are passed over here and reported
    // when their turn comes.
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].size() > 1 && lines[i][1] == name) return static_cast<std::uint32_t>(i);
    return std::nullopt;
  };
  FigSchema schema;
  schema.reserve(lines.size());
  for (const auto& words : lines) {
    if (words.size() < 2) return std::unexpected("schema text: a definition needs a kind and a name");
    SchemaDef def;
    def.name = std::string(words[1]);
    const std::string_view kind = words[0];
    if (kind == "enum") {
      def.kind = DefKind::Enum;
      for (std::size_t i = 2; i < words.size(); ++i) {
        // The default is the place in the list from 0, whatever numbers came before: "A B=5 C"
        // gives 0, 5 and 2.
        auto value = parse_name_number(words[i], static_cast<std::uint32_t>(i - 2));
        if (!value) return std::unexpected(value.error());
        def.fields.push_back(SchemaField{std::move(value->first), std::nullopt, false, value->second});
      }
    } else if (kind == "struct" || kind == "message") {
      def.kind = kind == "struct" ? DefKind::Struct : DefKind::Message;
      // Fields are separated by commas, not by words, so the words are put together again with
      // single spaces. After that a plain space is the only gap to look for.
      std::string joined;
      for (std::size_t i = 2; i < words.size(); ++i) {
        if (i > 2) joined += ' ';
        joined += words[i];
      }
      std::uint32_t position = 0;
      for (std::size_t start = 0; start <= joined.size();) {
        std::size_t comma = joined.find(',', start);
        if (comma == std::string::npos) comma = joined.size();
        const std::string_view piece = std::string_view(joined).substr(start, comma - start);
        start = comma + 1;
        // Counts each piece, numbered or not: "int a, int b=7, int c" gives 1, 7 and 3. An empty
        // piece, as from a trailing comma or a definition without fields, is refused as a bad
        // field.
        ++position;
        const std::string_view field = trim(piece);
        const std::size_t space = field.find(' ');
        if (space == std::string_view::npos)
          return std::unexpected("schema text: bad field `" + std::string(piece) + "` in " + def.name);
        std::string_view type_word = field.substr(0, space);
        SchemaField f;
        // Any number of "[]" pairs sets the same flag, so "int[][]" is read as an array of int.
        if (type_word.size() >= 2 && type_word.ends_with("[]")) {
          f.array = true;
          while (type_word.ends_with("[]")) type_word.remove_suffix(2);
        }
        if (const auto p = primitive_named(type_word)) {
          f.type = FieldType{*p, 0};
        } else if (const auto d = definition_named(type_word)) {
          f.type = FieldType{Primitive::Def, *d};
        } else {
          return std::unexpected("schema text: unknown type " + std::string(type_word));
        }
        auto named = parse_name_number(trim(field.substr(space + 1)), position);
        if (!named) return std::unexpected(named.error());
        f.name = std::move(named->first);
        f.number = named->second;
        def.fields.push_back(std::move(f));
      }
    } else {
      return std::unexpected("schema text: unknown kind " + std::string(kind));
    }
    schema.push_back(std::move(def));
  }
  return schema;
}

FigBytes encode_schema(const FigSchema& schema) {
  FigBytes out;
  write_varuint(out, static_cast<std::uint32_t>(schema.size()));
  for (const SchemaDef& def : schema) {
    write_fig_text(out, def.name);
    out.push_back(static_cast<std::uint8_t>(def.kind));
    write_varuint(out, static_cast<std::uint32_t>(def.fields.size()));
    for (const SchemaField& f : def.fields) {
      write_fig_text(out, f.name);
      // An enum value has no type and writes 0, the same number as a field of the first
      // definition's type. The kind byte written earlier tells them apart.
      std::int32_t type = 0;
      if (f.type) {
        switch (f.type->primitive) {
          case Primitive::Bool:
            type = -1;
            break;
          case Primitive::Byte:
            type = -2;
            break;
          case Primitive::Int:
            type = -3;
            break;
          case Primitive::Uint:
            type = -4;
            break;
          case Primitive::Float:
            type = -5;
            break;
          case Primitive::Str:
            type = -6;
            break;
          case Primitive::Int64:
            type = -7;
            break;
          case Primitive::Uint64:
            type = -8;
            break;
          case Primitive::Def:
            // The cap keeps a huge index from turning negative in the conversion, where it would
            // read as a primitive.
            type = static_cast<std::int32_t>(
                std::min<std::uint32_t>(f.type->def, std::numeric_limits<std::int32_t>::max()));
            break;
        }
      }
      write_varint(out, type);
      out.push_back(f.array ? 1 : 0);
      write_varuint(out, f.number);
    }
  }
  return out;
}

// The result is signed and 64 bits wide so that -1 cannot be mistaken for an index; check for it
// before using the value as one.
std::int64_t find_definition(const FigSchema& schema, std::string_view name) {
  for (std::size_t i = 0; i < schema.size(); ++i)
    if (schema[i].name == name) return static_cast<std::int64_t>(i);
  return -1;
}

}  // namespace sketvane::format
