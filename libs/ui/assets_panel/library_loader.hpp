#pragma once

// Keeps the library files a document uses fresh without the frame waiting
// for them: a thread of its own looks at each file's stamp and reads and
// parses a changed file (up to the library size limit); the result enters
// the engine's library cache on the UI thread, where the next listing sees
// it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/library_cache.hpp"
#include "engine/core/services.hpp"
#include "ui/render_worker.hpp"

namespace sketvane::ui {

inline constexpr const char* kLibraryLoaderThreadName = "library-load";

class LibraryLoader {
 public:
  LibraryLoader(engine::LibraryServices services, std::function<void()> wake);
  ~LibraryLoader();
  LibraryLoader(const LibraryLoader&) = delete;
  LibraryLoader& operator=(const LibraryLoader&) = delete;

  // Asks for the file to be looked at again; `known` is what the cache
  // holds for it now, kept when the file's stamp is unchanged. A path
  // already asked for and not back yet is not asked again.
  void check(const std::string& path, std::optional<engine::LibraryCacheEntry> known);
  // Puts what came back into the cache; true when an entry changed.
  bool deliver(engine::LibraryCache& cache);
  // Some path asked for is not back yet.
  bool waiting() const { return !asked_.empty(); }

 private:
  struct Job {
    std::string path;
    std::optional<engine::LibraryCacheEntry> known;
  };
  struct Done {
    std::string path;
    engine::LibraryCacheEntry entry;
  };
  std::shared_ptr<Channel<Job>> jobs_;
  std::shared_ptr<Channel<Done>> done_;
  std::vector<std::string> asked_;
  std::jthread thread_;
};

}  // namespace sketvane::ui
