#pragma once

// The characters and names of variable expressions: which characters make
// words and which are space (for the parser and the display), and an index of
// the names and ids by which typed text refers to a variable.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/variables/variable.hpp"

namespace sketvane::doc {

// Space between tokens: the characters with the Unicode White_Space property.
bool is_expr_space(char32_t c);
// Word characters: ASCII letters and digits, '_', and the characters that are
// Alphabetic or of a numeric category (Nd, Nl, No).
bool is_expr_word(char32_t c);

// The decoded characters of an expression's text, with prefix hashes (made on
// first use) so that any stretch of it hashes in constant time.
class ExprChars {
 public:
  // Each byte that does not start a well-formed sequence is one U+FFFD.
  explicit ExprChars(std::string_view utf8);

  const std::u32string& chars() const { return chars_; }
  std::size_t size() const { return chars_.size(); }
  // The hash of chars()[begin, begin + length), as ExprNames hashes names.
  std::uint64_t hash(std::size_t begin, std::size_t length) const;

 private:
  std::u32string chars_;
  mutable std::vector<std::uint64_t> prefix_;  // prefix_[i]: hash of the first i characters
  mutable std::vector<std::uint64_t> power_;
};

// The names and ids of a list of variables (those no longer than an
// expression), looked up by hash: a lookup costs about the length of the
// text compared, whatever the number of variables. It refers to variables by
// their place in the list and compares against the list it is given, so it
// serves every list with the same names and ids in the same order; a
// VariableList keeps one (expr_name_index()) for as long as it is unchanged.
class ExprNameIndex {
 public:
  // One pass over the variables.
  explicit ExprNameIndex(const std::vector<Variable>& variables);

  // The place of the first variable whose id or name is the key, tested
  // variable by variable in list order (as variable_by_id); -1 when none.
  std::ptrdiff_t find(const std::vector<Variable>& variables, std::string_view key) const;

  struct Match {
    std::size_t place = 0;
    std::size_t length = 0;  // in characters
  };
  // See ExprNames::match_at.
  std::optional<Match> match_at(const std::vector<Variable>& variables, const ExprChars& text, std::size_t at) const;

 private:
  struct Entry {
    std::uint32_t place = 0;  // in the list
    bool is_id = false;       // the variable's id, else its name
    std::uint32_t chars = 0;
    std::uint64_t hash = 0;
  };

  // In the order of the known-name list before sorting: per variable its
  // name, then its id; empty keys left out.
  std::vector<Entry> entries_;
  // Open addressing with linear probing: an entry's index + 1, 0 when free.
  // An entry is found after every earlier entry with the same key.
  std::vector<std::uint32_t> slots_;
  // The distinct key lengths, longest first.
  std::vector<std::uint32_t> lengths_;

  static std::string_view key_of(const std::vector<Variable>& variables, const Entry& e);
  std::size_t home(std::uint64_t hash, std::uint32_t chars) const;
};

// The names and ids of a document's variables, through the index the
// variables keep: making one builds that index only when the variables have
// none yet. It keeps a view of the `Variables` and is valid while they are
// alive and unchanged.
class ExprNames {
 public:
  explicit ExprNames(const Variables& variables);

  // The first variable whose id or name is the key, tested variable by
  // variable in list order (as variable_by_id). Null when none.
  const Variable* find(std::string_view key) const;

  struct Match {
    const Variable* variable = nullptr;
    std::size_t length = 0;  // in characters
  };
  // The known name at character `at` of the text: of the names and ids that
  // stand there, the longest, and among equal keys the first variable's; a
  // key ending in a word character counts only when no word character
  // follows it.
  std::optional<Match> match_at(const ExprChars& text, std::size_t at) const;

 private:
  const Variables& variables_;
  std::shared_ptr<const ExprNameIndex> index_;
};

}  // namespace sketvane::doc
