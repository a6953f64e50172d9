/*
 * Maps a snapshot record to JSON through one described key, `nodes`, and layers a codec for shared
 * snapshot pointers on top of that record codec. Both pointer reads, from a Value and from a
 * Content, run through one template, while the two writers test for null and then pass the
 * pointed-to record on.
 */
#include "doc/values/dev_snapshot_json.hpp"

#include "base/json/typed.hpp"

namespace sketvane::doc {

constexpr auto json_describe(base::json::Tag<DevSnapshot>) {
  namespace j = base::json;
  return j::record<DevSnapshot>("DevSnapshot",
                                j::field("nodes", &DevSnapshot::nodes).with_codec<SnapshotNodes>());
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

// The header declares this instantiation extern, so its members are emitted here. It has to follow
// json_describe, whose auto return type is known only once its body has been seen.
template struct RecordCodec<doc::DevSnapshot>;

namespace {

template <class N>
bool read_shared(const N& n, std::shared_ptr<const doc::DevSnapshot>& out, ReadContext& ctx) {
  auto snapshot = std::make_shared<doc::DevSnapshot>();
  // The new record is filled before `out` is touched, so a failed read leaves the caller's pointer
  // as it was.
  if (!Codec<doc::DevSnapshot>::read(n, *snapshot, ctx)) return false;
  out = std::move(snapshot);
  return true;
}

}  // namespace

bool Codec<std::shared_ptr<const doc::DevSnapshot>>::read(const Value& n,
                                                          std::shared_ptr<const doc::DevSnapshot>& out,
                                                          ReadContext& ctx) {
  return read_shared(n, out, ctx);
}

bool Codec<std::shared_ptr<const doc::DevSnapshot>>::read(const Content& n,
                                                          std::shared_ptr<const doc::DevSnapshot>& out,
                                                          ReadContext& ctx) {
  return read_shared(n, out, ctx);
}

std::expected<Value, Error> Codec<std::shared_ptr<const doc::DevSnapshot>>::to_value(
    const std::shared_ptr<const doc::DevSnapshot>& v) {
  if (!v) return std::unexpected(Error{std::string(doc::kNullSnapshot)});
  return Codec<doc::DevSnapshot>::to_value(*v);
}

void Codec<std::shared_ptr<const doc::DevSnapshot>>::write_text(const std::shared_ptr<const doc::DevSnapshot>& v,
                                                                TextWriter& w) {
  if (!v) {
    // This function returns nothing, so the error is recorded in the writer; the null then fills
    // the place where a value is due.
    w.fail(Error{std::string(doc::kNullSnapshot)});
    w.null();
    return;
  }
  Codec<doc::DevSnapshot>::write_text(*v, w);
}

}  // namespace sketvane::base::json
