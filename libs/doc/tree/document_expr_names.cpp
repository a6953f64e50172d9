#include "doc/tree/document_expr_names.hpp"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace sketvane::doc {

namespace {

// One version's index. The index holds views of the version's variables, so
// it is handed out only together with the version.
struct Kept {
  std::weak_ptr<const Document> version;
  std::shared_ptr<const ExprNames> names;
};

// What a caller holds: the version and its index, alive together.
struct Held {
  std::shared_ptr<const Document> version;
  std::shared_ptr<const ExprNames> names;
};

// The versions used last, most recent first. An editor parses against the
// version on screen and perhaps the one before it; more than a handful of
// versions in use at once only costs a rebuild.
constexpr std::size_t kKeptVersions = 8;

struct Cache {
  std::mutex mutex;
  std::vector<Kept> kept;
};

Cache& cache() {
  static Cache c;
  return c;
}

// True when the weak reference is to this very version (not merely to the
// same address): owners compare equal only for the same control block, which
// the weak reference keeps from being reused.
bool same_version(const std::weak_ptr<const Document>& w, const std::shared_ptr<const Document>& doc) {
  return !w.owner_before(doc) && !doc.owner_before(w) && !w.expired();
}

std::shared_ptr<const ExprNames> hand_out(const std::shared_ptr<const Document>& doc,
                                          std::shared_ptr<const ExprNames> names) {
  auto held = std::make_shared<Held>(Held{doc, std::move(names)});
  const ExprNames* p = held->names.get();
  return std::shared_ptr<const ExprNames>(std::move(held), p);
}

}  // namespace

std::shared_ptr<const ExprNames> expr_names_of(const std::shared_ptr<const Document>& doc) {
  if (!doc) return nullptr;
  Cache& c = cache();
  {
    std::lock_guard lock(c.mutex);
    for (std::size_t i = 0; i < c.kept.size(); ++i) {
      if (!same_version(c.kept[i].version, doc)) continue;
      std::shared_ptr<const ExprNames> names = c.kept[i].names;
      std::rotate(c.kept.begin(), c.kept.begin() + static_cast<std::ptrdiff_t>(i),
                  c.kept.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return hand_out(doc, std::move(names));
    }
  }
  // Built outside the lock: one pass over the variables. Two threads that
  // build the same version's index at once both get a right one.
  auto names = std::make_shared<const ExprNames>(doc->variables);
  {
    std::lock_guard lock(c.mutex);
    std::erase_if(c.kept, [](const Kept& k) { return k.version.expired(); });
    if (c.kept.size() >= kKeptVersions) c.kept.pop_back();
    c.kept.insert(c.kept.begin(), Kept{doc, names});
  }
  return hand_out(doc, std::move(names));
}

std::expected<Expr, ParseError> parse_expr(std::string_view text, const std::shared_ptr<const Document>& doc) {
  if (!doc) return parse_expr(text, Variables{});
  const std::shared_ptr<const ExprNames> names = expr_names_of(doc);
  return parse_expr(text, doc->variables, *names);
}

}  // namespace sketvane::doc
