// The optional parts of a document file read from an archive: the published
// library, the version history (each stored version then loaded) and the
// branches. None may fail the read as a whole; whatever is kept must obey the
// limits (ids by the entry-id rule, at most 100 versions and branches, names
// and descriptions cut) and write back.

#include <cstddef>
#include <cstdint>
#include <span>

#include "format/archive.hpp"
#include "format/branches.hpp"
#include "format/published_library.hpp"
#include "format/versions.hpp"
#include "fuzz_check.hpp"

namespace format = sketvane::format;

namespace {

void check_versions(const std::vector<format::Version>& versions) {
  SKETVANE_FUZZ_CHECK(versions.size() <= format::kMaxVersions);
  for (const format::Version& v : versions) {
    SKETVANE_FUZZ_CHECK(format::is_valid_entry_id(v.id));
    SKETVANE_FUZZ_CHECK(v.name.size() <= format::kMaxNameChars * 4);
    SKETVANE_FUZZ_CHECK(v.description.size() <= format::kMaxDescriptionChars * 4);
    (void)format::load_version_design(v);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto archive = format::ArchiveReader::open(std::span<const std::uint8_t>(data, size));
  if (!archive) return 0;
  format::ImageMap loaded;
  for (const std::string& name : archive->entry_names()) {
    if (name.rfind("images/", 0) != 0) continue;
    auto bytes = archive->read_entry(name, 1 << 20);
    if (bytes)
      loaded.insert_or_assign(
          name.substr(7), sketvane::doc::ImageValue{
                              0, 0, std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes))});
  }
  format::Warnings warnings;
  auto library = format::read_published_library(*archive, loaded, UINT64_MAX);
  if (library && *library) SKETVANE_FUZZ_CHECK(format::is_valid_entry_id((*library)->manifest.id));
  std::uint64_t budget = format::kVersionBudget;
  auto versions = format::read_versions(*archive, "versions", loaded, warnings, budget);
  check_versions(versions);
  auto branches = format::read_branches(*archive, loaded, warnings);
  SKETVANE_FUZZ_CHECK(branches.size() <= format::kMaxBranches);
  for (const format::Branch& b : branches) {
    SKETVANE_FUZZ_CHECK(format::is_valid_entry_id(b.id));
    SKETVANE_FUZZ_CHECK(b.base && b.head);
    check_versions(b.versions);
  }

  // What was read writes back.
  format::ArchiveWriter writer;
  SKETVANE_FUZZ_CHECK(format::write_versions(writer, "versions", versions).has_value());
  SKETVANE_FUZZ_CHECK(format::write_branches(writer, branches).has_value());
  if (library && *library) {
    SKETVANE_FUZZ_CHECK(format::write_published_library(writer, **library, {}).has_value());
  }
  SKETVANE_FUZZ_CHECK(writer.finish().has_value());
  return 0;
}
