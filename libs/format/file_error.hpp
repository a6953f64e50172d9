#pragma once

// The error of every document-file operation, and the warnings a read
// collects for the parts of a file it had to leave out.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace sketvane::format {

struct FileError {
  // Writing failed (archive, output or JSON error, a bad id): the message
  // alone is shown.
  struct Other {
    std::string message;
    friend bool operator==(const Other&, const Other&) = default;
  };
  // The bytes are not a file we can open; the detail says why.
  struct NotValid {
    std::string detail;
    friend bool operator==(const NotValid&, const NotValid&) = default;
  };
  // The file declares a format version above the one we write.
  struct TooNew {
    std::uint32_t version = 0;
    friend bool operator==(const TooNew&, const TooNew&) = default;
  };
  std::variant<Other, NotValid, TooNew> value;

  static FileError other(std::string message) { return {Other{std::move(message)}}; }
  static FileError not_valid(std::string detail) { return {NotValid{std::move(detail)}}; }
  static FileError too_new(std::uint32_t version) { return {TooNew{version}}; }

  bool is_other() const { return std::holds_alternative<Other>(value); }
  bool is_not_valid() const { return std::holds_alternative<NotValid>(value); }
  bool is_too_new() const { return std::holds_alternative<TooNew>(value); }

  // The text people see: "{message}", "not a valid tallowbay UI file:
  // {detail}" or "this file was saved by a newer tallowbay UI (format
  // version {version})".
  std::string text() const;
  // The text without the "not a valid tallowbay UI file: " lead-in: the
  // detail of NotValid, the full text of the other kinds.
  std::string detail() const;

  friend bool operator==(const FileError&, const FileError&) = default;
};

// Texts for the user about optional parts of a file that were left out, in
// the order they were found.
using Warnings = std::vector<std::string>;

}  // namespace sketvane::format
