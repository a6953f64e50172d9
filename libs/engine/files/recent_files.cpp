/*
 * Keeps the recent list as plain path strings in the engine's preferences and turns such a list
 * into JSON. Entries are matched by exact text, so two spellings of one path stay two entries; the
 * disk is consulted only while the JSON is built.
 */
#include "engine/files/recent_files.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "base/utf8.hpp"

namespace sketvane::engine {

namespace {

// The last component of the path with invalid UTF-8 replaced; the whole
// path when it names no file.
std::string display_name(const std::string& path) {
  std::string_view p = path;
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  // Trailing slashes are gone by now, so "dir/sub/" yields "sub"; "/" keeps its one slash, leaves
  // an empty name and falls back to the path.
  const std::size_t slash = p.rfind('/');
  std::string_view name = slash == std::string_view::npos ? p : p.substr(slash + 1);
  if (name.empty() || name == "." || name == ".." || name == "/") name = path;
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    const auto d = base::utf8::decode(name, i);
    base::utf8::append(out, d.code_point);
    i += d.length;
  }
  return out;
}

}  // namespace

void add_recent_file(Engine& engine, std::string_view path) {
  auto& files = engine.prefs.recent_files;
  std::erase(files, path);
  files.insert(files.begin(), std::string(path));
  if (files.size() > kMaxRecentFiles) files.resize(kMaxRecentFiles);
}

void remove_recent_file(Engine& engine, std::string_view path) { std::erase(engine.prefs.recent_files, path); }

base::json::Value recent_files_json(const std::vector<std::string>& files) {
  base::json::Array out;
  for (const std::string& path : files) {
    // stat follows links, so a dangling link counts as missing and a folder as existing.
    struct stat st{};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    out.push_back(base::json::Value(
        base::json::Object{{"path", path}, {"name", display_name(path)}, {"exists", exists}}));
  }
  return base::json::Value(std::move(out));
}

}  // namespace sketvane::engine
