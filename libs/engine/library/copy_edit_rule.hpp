#pragma once

// The rule that keeps a team library's copies read-only in the file that
// uses them. The copies (component copies on the hidden store page, copied
// variables, collections and styles) change only through the library
// commands, pasting and importing a file; the dispatcher checks every other
// command that changed the document against it, whatever its own checks
// (the variable and style commands refuse such edits themselves first, and
// name the command).

#include <optional>
#include <string>
#include <string_view>

#include "doc/tree/document.hpp"

namespace sketvane::engine {

// Whether the command may change library copies: ids that begin with
// "library." or "edit.paste", and "file.import".
bool may_edit_library_copies(std::string_view command);

// The refusal text when the command, which turned `before` into `after`,
// changed a library copy; none when it did not or may. Cheap when nothing
// of a library changed: the copy lists are compared only when the libraries
// record stayed the same shared record and a list differs, and only the
// layers `after` records as changed, and not left as the shared records
// `before` holds, are walked to their page.
std::optional<std::string> check_library_copy_edits(std::string_view command, const doc::Document& before,
                                                    const doc::Document& after);

// The rule in the dispatcher's form.
std::optional<std::string> library_copy_rule(const doc::Document& before, const doc::Document& after,
                                             std::string_view rule_id);

}  // namespace sketvane::engine
