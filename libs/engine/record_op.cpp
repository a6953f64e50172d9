/*
 * Turns document field indexes and change history errors into the texts that callers show. Both
 * functions only read their argument and keep no state.
 */
#include "engine/record_op.hpp"

#include <array>

#include <fmt/format.h>

#include "base/overloaded.hpp"

namespace sketvane::engine {

std::string_view doc_field_name(DocField field) {
  // The order must follow DocField, because the enum value is the index: CurrentPage is 1 and
  // gives "currentPage". A name too many fails to compile, but a missing one would only leave an
  // empty entry at the end.
  static constexpr std::array<std::string_view, kDocFieldCount> names{"name",
                                                                      "currentPage",
                                                                      "documentColors",
                                                                      "colorProfile",
                                                                      "imagePresets",
                                                                      "annotationCategories",
                                                                      "libraries",
                                                                      "styles",
                                                                      "styleOrder",
                                                                      "comments",
                                                                      "commentOrder",
                                                                      "collections",
                                                                      "collectionOrder",
                                                                      "variables",
                                                                      "variableOrder"};
  const auto i = static_cast<std::size_t>(field);
  // The enum can hold any byte, so a value such as 15, one past the last field, gives an empty
  // view instead of reading outside the array. The views point to literals and stay valid for the
  // whole run.
  return i < names.size() ? names[i] : std::string_view{};
}

std::string CollabError::to_string() const {
  // Each alternative needs its own lambda, and all must return std::string, or the visit won't
  // compile. Other is passed on without a prefix, since its text is already the full message.
  return std::visit(base::Overloaded{
                        [](const NoSuchNode& e) { return fmt::format("no such node {}", e.id); },
                        [](const Other& e) { return e.text; },
                        [](const Encode& e) { return fmt::format("can't encode: {}", e.detail); },
                        [](const Decode& e) { return fmt::format("can't decode: {}", e.detail); },
                        [](const Protocol& e) { return fmt::format("protocol error: {}", e.detail); },
                    },
                    value);
}

}  // namespace sketvane::engine
