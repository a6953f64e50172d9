/*
 * Reads library files on one worker thread and passes the answers back through a pair of channels.
 * check queues a path with the entry already held for it, the worker runs the engine's loader on
 * that path, and deliver drains the finished answers into the caller's cache without blocking. The
 * list of paths in flight is not touched by the worker and has no lock, so check, deliver and
 * waiting belong on one thread.
 */
#include "ui/assets_panel/library_loader.hpp"

#include <algorithm>

#include "base/thread.hpp"

namespace sketvane::ui {

namespace {

bool same_entry(const engine::LibraryCacheEntry& a, const engine::LibraryCacheEntry& b) {
  if (a.stamp != b.stamp || a.result.has_value() != b.result.has_value()) return false;
  // Two successes are equal only when they hold the same library object, so a reread that parses
  // to equal content still counts as a change. Two failures compare by their error text.
  return a.result ? a.result->get() == b.result->get() : a.result.error() == b.result.error();
}

}  // namespace

LibraryLoader::LibraryLoader(engine::LibraryServices services, std::function<void()> wake)
    : jobs_(std::make_shared<Channel<Job>>()), done_(std::make_shared<Channel<Done>>()) {
  thread_ = base::start_named_thread(kLibraryLoaderThreadName, [jobs = jobs_, done = done_,
                                                                services = std::move(services),
                                                                wake = std::move(wake)] {
    while (std::optional<Job> job = jobs->receive()) {
      // A cache of this one entry: the loader reads the file only when its
      // stamp differs from the one the entry was read with.
      engine::LibraryCache scratch;
      if (job->known) scratch.emplace(job->path, *job->known);
      engine::LibraryCacheEntry entry{std::nullopt, std::unexpected(std::string())};
      try {
        engine::LibraryResult result = engine::load_library(scratch, services, job->path, engine::kLibrarySizeLimit);
        const auto it = scratch.find(job->path);
        // A refusal that left the entry alone (a file over the limit) is
        // what the file now shows.
        const engine::LibraryCacheEntry answered{std::nullopt, result};
        entry = it != scratch.end() && same_entry(it->second, {it->second.stamp, result}) ? it->second : answered;
      } catch (...) {
        entry.result = std::unexpected(job->path + ": the library could not be read");
      }
      done->send({std::move(job->path), std::move(entry)});
      if (wake) wake();
    }
  });
}

LibraryLoader::~LibraryLoader() {
  // The worker leaves its loop when receive returns nothing, so the channel is closed before the
  // join.
  jobs_->close();
  if (thread_.joinable()) thread_.join();
}

void LibraryLoader::check(const std::string& path, std::optional<engine::LibraryCacheEntry> known) {
  if (std::ranges::find(asked_, path) != asked_.end()) return;
  asked_.push_back(path);
  jobs_->send({path, std::move(known)});
}

bool LibraryLoader::deliver(engine::LibraryCache& cache) {
  bool changed = false;
  while (std::optional<Done> done = done_->try_receive()) {
    // Erased before the comparison below, so that an unchanged answer also frees its path for the
    // next check.
    std::erase(asked_, done->path);
    const auto it = cache.find(done->path);
    if (it != cache.end() && same_entry(it->second, done->entry)) continue;
    engine::cache_insert(cache, done->path, std::move(done->entry));
    changed = true;
  }
  return changed;
}

}  // namespace sketvane::ui
