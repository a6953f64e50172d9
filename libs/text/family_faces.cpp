/*
 * Lists a family's style names by one of two routes: the loading, sorting style_names, or the
 * names already held by loaded and pending faces. The process-wide entry takes the exclusive lock
 * because the first route can change the database.
 */
#include "text/family_faces.hpp"

#include <algorithm>

#include "base/utf8.hpp"

namespace sketvane::text {

std::vector<std::string> indexed_style_names(FontDatabase& db, std::string_view family) {
  const std::string key = base::utf8::to_lower(family);
  const auto pending = db.pending.find(key);
  const bool on_disk = pending != db.pending.end() && !pending->second.faces.empty() && !db.builtin_pending.contains(key);
  if (!on_disk) return db.style_names(family);
  std::vector<std::string> out;
  if (const auto it = db.families.find(key); it != db.families.end()) {
    for (const std::size_t i : it->second.faces) {
      const FontFace& face = *db.faces[i];
      if (face.instances.empty()) {
        out.push_back(face.style);
      } else {
        for (const NamedInstance& inst : face.instances) out.push_back(inst.name);
      }
    }
  }
  // A pending style that repeats a loaded name is dropped, so one loaded "Bold" and one pending
  // "Bold" give a single entry.
  for (const PendingFace& face : pending->second.faces) {
    if (std::find(out.begin(), out.end(), face.style) == out.end()) out.push_back(face.style);
  }
  return out;
}

std::vector<std::string> family_faces(std::string_view family) {
  std::vector<std::string> out;
  with_font_database_mut([&](FontDatabase& db) { out = indexed_style_names(db, family); });
  return out;
}

}  // namespace sketvane::text
