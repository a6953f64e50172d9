// The typed readers of the model's JSON forms. The first byte picks the
// type; the rest is the text. A value read must be written and read back
// unchanged, through text and through an in-memory value, and the text
// reader and the buffered-content reader must agree.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/typed.hpp"
#include "base/json/writer.hpp"
#include "doc/layout/grid_json.hpp"
#include "doc/layout/guide_json.hpp"
#include "doc/layout/layout_json.hpp"
#include "doc/paint/color_json.hpp"
#include "doc/paint/effect_json.hpp"
#include "doc/paint/gradient_json.hpp"
#include "doc/paint/paint_json.hpp"
#include "doc/paint/paint_json_preset.hpp"
#include "doc/paint/stroke_json.hpp"
#include "doc/prototype/prototype_json.hpp"
#include "doc/text/text_json.hpp"
#include "doc/variables/expr_json.hpp"
#include "doc/tree/library_json.hpp"
#include "doc/tree/node_json.hpp"
#include "doc/values/comment_json.hpp"
#include "doc/values/dev_json.hpp"
#include "doc/values/dev_snapshot_json.hpp"
#include "doc/values/export_json.hpp"
#include "doc/variables/style_json.hpp"
#include "doc/variables/variable_json.hpp"
#include "doc/values/image_json.hpp"
#include "doc/vector/vector_network_json.hpp"
#include "fuzz_check.hpp"

namespace json = sketvane::base::json;
namespace doc = sketvane::doc;

namespace {

// Two reads of the same bytes, from content and straight from text, are made first, but the text
// reader decides how far the run goes. If it refuses the input, the run ends there, even if
// another reader took it. If it accepts, its value becomes the reference that each later form is
// compared with, so T needs an equality that holds between separately read copies.
template <class T>
void run(std::string_view text) {
  // Every reader runs on every input, whatever the others say.
  if (auto value = json::parse(text)) {
    // The result is dropped because this reader may differ from the text reader on raw input; its
    // agreement is checked further down, on a value the writer made.
    auto from_value = json::from_value<T>(*value);
    (void)from_value;
  }
  auto content = json::parse_content(text);
  // Starting as an error makes content that does not parse count as a failed read, so text the
  // typed reader accepts but the content parser refuses trips the check below.
  std::expected<T, json::Error> from_content = std::unexpected(json::Error{});
  if (content) from_content = json::from_content<T>(*content);

  auto read = json::from_text<T>(text);
  if (!read) {
    // A refusal is a normal outcome, but it must come with a message.
    SKETVANE_FUZZ_CHECK(!read.error().message.empty());
    return;
  }
  // The content reader takes all the text reader takes (and variant indexes
  // besides).
  SKETVANE_FUZZ_CHECK(from_content.has_value());
  SKETVANE_FUZZ_CHECK(*from_content == *read);

  // Nothing read from text may be unwritable (a non-finite number, say).
  auto written = json::to_text(*read);
  SKETVANE_FUZZ_CHECK(written.has_value());
  auto reread = json::from_text<T>(*written);
  SKETVANE_FUZZ_CHECK(reread.has_value());
  SKETVANE_FUZZ_CHECK(*reread == *read);
  // Comparing the two texts catches what equality of values can miss: a float -0 equals 0, yet the
  // two may be written differently.
  auto rewritten = json::to_text(*reread);
  SKETVANE_FUZZ_CHECK(rewritten.has_value() && *rewritten == *written);

  auto value = json::to_value(*read);
  SKETVANE_FUZZ_CHECK(value.has_value());
  auto from_value = json::from_value<T>(*value);
  SKETVANE_FUZZ_CHECK(from_value.has_value());
  SKETVANE_FUZZ_CHECK(*from_value == *read);

  // The indented form only has to read back as the same value; its text is not compared with the
  // compact one.
  auto pretty = json::to_pretty_text(*read);
  SKETVANE_FUZZ_CHECK(pretty.has_value());
  auto from_pretty = json::from_text<T>(*pretty);
  SKETVANE_FUZZ_CHECK(from_pretty.has_value() && *from_pretty == *read);
}

// Nothing is written back here. Text that is not JSON is skipped, an accepted profile passes
// unchecked, and a refusal must begin with the label passed in, so that the message says which
// field was wrong.
void run_color_profile(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return;
  auto profile = doc::color_profile_from_value(*value, "color_profile");
  if (!profile) SKETVANE_FUZZ_CHECK(profile.error().message.starts_with("color_profile: "));
}

// The document's dev snapshots, which have no equality of their own: every
// reader agrees on the ids and on each snapshot's layers, and what is read
// writes and reads back the same.
using Snapshots = std::map<doc::NodeId, std::shared_ptr<const doc::DevSnapshot>>;

// Only the ids and the nodes lists are compared. A null snapshot or null layer makes the result
// false even when both sides have it, so a reader that yields one fails the check.
bool same_snapshots(const Snapshots& a, const Snapshots& b) {
  if (a.size() != b.size()) return false;
  // Maps iterate in key order, so one step on each side pairs equal ids. The size test above keeps
  // ib from running past its end, since only ia is tested.
  for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
    if (ia->first != ib->first || !ia->second || !ib->second) return false;
    const auto& na = ia->second->nodes;
    const auto& nb = ib->second->nodes;
    if (na.size() != nb.size()) return false;
    for (std::size_t i = 0; i < na.size(); ++i) {
      // The layers themselves are compared, not their pointers, because two separate reads
      // allocate separate objects.
      if (!na[i] || !nb[i] || !(*na[i] == *nb[i])) return false;
    }
  }
  return true;
}

// Follows the same order as run, with same_snapshots in place of ==, and leaves out the second
// writing and the indented text.
void run_dev_snapshots(std::string_view text) {
  if (auto value = json::parse(text)) (void)json::from_value<Snapshots>(*value);
  auto content = json::parse_content(text);
  std::expected<Snapshots, json::Error> from_content = std::unexpected(json::Error{});
  if (content) from_content = json::from_content<Snapshots>(*content);
  auto read = json::from_text<Snapshots>(text);
  if (!read) {
    SKETVANE_FUZZ_CHECK(!read.error().message.empty());
    return;
  }
  // The has_value test must come first: it stops the dereference when the content reader failed.
  SKETVANE_FUZZ_CHECK(from_content.has_value() && same_snapshots(*from_content, *read));
  auto written = json::to_text(*read);
  SKETVANE_FUZZ_CHECK(written.has_value());
  auto reread = json::from_text<Snapshots>(*written);
  SKETVANE_FUZZ_CHECK(reread.has_value() && same_snapshots(*reread, *read));
  auto value = json::to_value(*read);
  SKETVANE_FUZZ_CHECK(value.has_value());
  auto from_value = json::from_value<Snapshots>(*value);
  SKETVANE_FUZZ_CHECK(from_value.has_value() && same_snapshots(*from_value, *read));
}

using Runner = void (*)(std::string_view);

// Append only: a corpus file's first byte names its entry.
constexpr Runner kRunners[] = {
    run<doc::Color>,                   // 0
    run<doc::Paint>,                   // 1
    run<doc::Effect>,                  // 2
    run<doc::AutoLayout>,              // 3
    run<doc::ChildLayout>,             // 4
    run<doc::Constraints>,             // 5
    run<doc::Corners>,                 // 6
    run<doc::VectorNetwork>,           // 7
    run<doc::TextData>,                // 8
    run<doc::TextStyle>,               // 9
    run<doc::StrokeProps>,             // 10
    run<doc::LayoutGrid>,              // 11
    run<doc::Guide>,                   // 12
    run<doc::Gradient>,                // 13
    run<doc::ImageFilters>,            // 14
    run<doc::ExportSetting>,           // 15
    run<doc::Comment>,                 // 16
    run<std::vector<doc::Paint>>,      // 17
    run<std::vector<doc::Effect>>,     // 18
    run<doc::ImagePreset>,             // 19
    run_color_profile,                 // 20
    run<doc::Libraries>,               // 21
    run<doc::LibraryManifest>,         // 22
    run<doc::ImageValueRecord>,        // 23
    run<doc::Annotation>,              // 24
    run<doc::AnnotationCategory>,      // 25
    run<doc::CodeLink>,                // 26
    run<doc::DevResource>,             // 27
    run_dev_snapshots,                 // 28
    run<std::vector<doc::Interaction>>,  // 29
    run<doc::Action>,                  // 30
    run<doc::Expr>,                    // 31
    run<doc::Style>,                   // 32
    run<doc::StyleRefs>,               // 33
    run<doc::Variables>,               // 34
    run<doc::VariableValue>,           // 35
    run<doc::Node>,                    // 36
};
// Taken from the table, so a new entry is reachable without another edit. Appending keeps the
// meaning of the bytes that name an entry directly, but changes where larger ones wrap: with 37
// entries, byte 40 runs entry 3, and with 38 it would run entry 2.
constexpr std::size_t kRunnerCount = sizeof(kRunners) / sizeof(kRunners[0]);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without a first byte there is no type to pick, and size - 1 would wrap round to a huge length.
  if (size == 0) return 0;
  // The view borrows the fuzzer's buffer and has no terminating zero, so runners must go by its
  // length. A one-byte input gives an empty text, which still reaches its runner.
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  kRunners[data[0] % kRunnerCount](text);
  return 0;
}
