// The JSON readers' entry points: each takes a workspace and runs the parser's direct or plain path.

#include "base/json/reader.hpp"
#include "base/json/parts.hpp"

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "base/json/reader_reference.hpp"

// The parser is spread over the private headers below, which only this file includes. Their names
// stay in an unnamed namespace, as in one file: the compiler may then specialise, clone and drop the
// parse's functions knowing that nothing else calls them, which the hot path relies on.
#include "base/json/reader_direct_p.hpp"
#include "base/json/reader_numbers_p.hpp"
#include "base/json/reader_parser_p.hpp"
#include "base/json/reader_strings_p.hpp"
#include "base/json/reader_work_p.hpp"

namespace sketvane::base::json {

std::expected<Value, Error> parse(std::string_view text, ParseOptions options) {
  // Small and middling texts are read from a padded copy on the direct
  // path; what it gives up on (errors, nesting at the limit), larger texts
  // and texts whose repeated keys are refused are read by run(), which
  // reports the errors. The two take the same workspace one after the other.
  // A text that can be read where it lies is not copied: for a small one
  // the copy, read back at once, costs as much as a good part of the reading.
  const WorkspaceLease lease;
  if (!options.reject_duplicate_keys && text.size() <= kPaddedMax) {
    std::optional<Value> v;
    if (readable_in_place(text)) {
      v = Parser<ValueBuild>(lease.get(), text, options).run_direct();
    } else {
      const PaddedText padded(text, lease.get());
      v = Parser<ValueBuild>(lease.get(), padded.view(), options).run_direct();
    }
    if (v) return *std::move(v);
  }
  return Parser<ValueBuild>(lease.get(), text, options).run();
}

std::expected<Content, Error> parse_content(std::string_view text) {
  const WorkspaceLease lease;
  return Parser<ContentBuild>(lease.get(), text, {}).run();
}

std::expected<Content, Error> parse_content_prefix(std::string_view text, int levels_down, std::size_t& used) {
  // The value is most often a small part of a long text: its tree starts
  // with a block for a few kilobytes and grows as it needs.
  constexpr std::size_t kPartText = 1024;
  const WorkspaceLease lease;
  return Parser<ContentBuild>(lease.get(), text, {}, kDepthBudget - levels_down, kPartText).run(&used);
}

std::optional<Content> parse_padded_content_prefix(std::string_view text, int levels_down, std::size_t& used,
                                                   std::span<const KnownMember> known) {
  static_assert(kTextPadding <= kPrefixPadding);
  // Only a whole object's or array's text may be stepped over: a prefix of
  // any other value need not end where the value does.
  for (const KnownMember& k : known) {
    if (!k.text.empty() && k.text.front() != '{' && k.text.front() != '[') return std::nullopt;
  }
  constexpr std::size_t kPartText = 1024;
  const WorkspaceLease lease;
  return Parser<ContentBuild>(lease.get(), text, {}, kDepthBudget - levels_down, kPartText).run_direct(&used, known);
}

namespace detail {

std::expected<Value, Error> parse_reference(std::string_view text, ParseOptions options) {
  const WorkspaceLease lease;
  return Parser<ValueBuild, false>(lease.get(), text, options).run();
}

std::expected<Content, Error> parse_content_reference(std::string_view text) {
  const WorkspaceLease lease;
  return Parser<ContentBuild, false>(lease.get(), text, {}).run();
}

std::optional<Value> parse_in_place(std::string_view text) {
  const WorkspaceLease lease;
  return Parser<ValueBuild>(lease.get(), text, {}).run_direct();
}

std::size_t kept_work_bytes() noexcept { return t_workspace.busy ? 0 : t_workspace.bytes(); }

std::expected<Value, Error> parse_around(std::string_view text, const std::function<void()>& inside) {
  // run() rather than run_direct(): a second caller of the direct path would
  // keep it from being inlined into parse().
  const WorkspaceLease lease;
  const PaddedText padded(text, lease.get());
  Parser<ValueBuild> parser(lease.get(), padded.view(), {});
  inside();
  return parser.run();
}

}  // namespace detail

}  // namespace sketvane::base::json
