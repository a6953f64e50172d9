#include "engine/core/library_texts.hpp"

#include <fmt/format.h>

#include "base/overloaded.hpp"
#include "base/quote_input.hpp"

namespace sketvane::engine {
namespace {

// Appends "[a, b, …]" with at most kAnswerListedItems items written; the
// rest are counted ("… 5 more").
template <class T, class Write>
void append_list(std::string& out, const std::vector<T>& items, Write write) {
  out += '[';
  const std::size_t shown = std::min(items.size(), kAnswerListedItems);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) out += ", ";
    write(out, items[i]);
  }
  if (items.size() > shown) fmt::format_to(std::back_inserter(out), ", … {} more", items.size() - shown);
  out += ']';
}

void append_usage(std::string& out, const Usage& usage) {
  out += "Usage { file: ";
  out += base::quote_input_json(usage.file);
  out += ", components: ";
  append_list(out, usage.components, [](std::string& o, const std::pair<std::uint64_t, std::uint32_t>& c) {
    fmt::format_to(std::back_inserter(o), "({}, {})", c.first, c.second);
  });
  out += " }";
}

void append_file_usage(std::string& out, const FileUsage& file) {
  out += "FileUsage { usage: ";
  append_usage(out, file.usage);
  fmt::format_to(std::back_inserter(out), ", updated: {} }}", file.updated);
}

}  // namespace

std::string library_answer_text(const LibraryServerAnswer& answer) {
  using A = LibraryServerAnswer;
  return std::visit(
      base::Overloaded{
          [](const A::Ready& r) {
            return fmt::format("Ready {{ access: {} }}", r.access == LinkAccess::View ? "View" : "Edit");
          },
          // Every byte of an archive would make a message of megabytes: its
          // size says all a reader can use.
          [](const A::Library& l) {
            return fmt::format("Library {{ version: {}, archive: <{} bytes> }}", l.version, l.archive.size());
          },
          [](const A::Unchanged& u) { return fmt::format("Unchanged {{ version: {} }}", u.version); },
          [](const A::Empty&) { return std::string("Empty"); },
          [](const A::Published& p) { return fmt::format("Published {{ version: {} }}", p.version); },
          [](const A::Usage& u) {
            std::string out = "Usage(";
            append_list(out, u.files, append_file_usage);
            out += ')';
            return out;
          },
          [](const A::Failed& f) { return "Failed { reason: " + base::quote_input_json(f.reason) + " }"; },
      },
      answer.value);
}

std::string unexpected_answer_message(const LibraryServerAnswer& answer) {
  return "the server answered " + library_answer_text(answer);
}

std::string layer_export_error_message(const LayerExportError& error) {
  return std::visit(base::Overloaded{
                        [](const LayerExportError::NothingToExport&) { return std::string("nothing to export"); },
                        [](const LayerExportError::TooDeep& d) {
                          return fmt::format(
                              "cannot export layer {}: layer {} exceeds the maximum export depth of {}; select an "
                              "inner layer or reduce nesting",
                              d.layer, d.inner, kMaxExportDepth);
                        },
                    },
                    error.value);
}

}  // namespace sketvane::engine
