#include "sketvane/recovery_copy.hpp"

#include <fstream>

#include "base/atomic_file.hpp"
#include "format/container.hpp"

namespace sketvane::app {

namespace fs = std::filesystem;

bool write_recovery_copy(const fs::path& copy, const doc::Document& document) {
  auto bytes = format::write_document_file(document, std::nullopt, {}, {});
  if (!bytes) return false;
  fs::path tmp = copy;
  tmp.replace_extension("tmp");
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    if (!out || !(out.flush())) {
      out.close();
      std::error_code ec;
      fs::remove(tmp, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(tmp, copy, ec);
  if (ec) {
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

void recovery_copy_job(const fs::path& copy, std::shared_ptr<const doc::Document> snapshot, const fs::path& note_path,
                       const std::optional<std::string>& note) {
  if (!snapshot || !write_recovery_copy(copy, *snapshot)) return;
  if (note) {
    (void)base::write_file_atomic(note_path, *note);
    return;
  }
  std::error_code ec;
  fs::remove(note_path, ec);
}

}  // namespace sketvane::app
