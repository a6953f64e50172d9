/*
 * Turns JSON values into remembered online files and back, opening secrets on the way in and
 * sealing them on the way out. Reading goes from the list to each element, through tables of field
 * readers that nest for shares, then through the engine's check and a search for repeats. Reading
 * drops what it can't use, while writing stops at the first secret it can't seal. Nothing is kept
 * between calls: the codec is passed down by reference, and the field readers borrow it and the
 * record being filled.
 */
#include "sketvane/online_files.hpp"

#include <algorithm>

#include "engine/collab/collab_ops.hpp"
#include "engine/online/online_files.hpp"
#include "platform/protect.hpp"
#include "sketvane/record_reader.hpp"

namespace sketvane::app {

using base::json::Object;
using base::json::Value;
using engine::OnlineFile;
using engine::Shared;
using engine::SharedLink;

namespace {

// A text field that may hold a protected value. A protected value that
// does not open here (sealed under another user's key, or damaged) is lost
// alone: the field reads as empty and `lost` is set, and the record's own
// checks then decide whether what is left is still a record (a file
// without its owner token or edit link is not; one without a share link
// only loses the share).
ReadResult read_secret(const Value& v, std::string& out, const SecretCodec& codec, bool* lost = nullptr) {
  auto t = read_text(v);
  if (!t) return std::unexpected(t.error());
  // Plain text is taken as it stands, so an owner written as "tok" reads as "tok" and is sealed at
  // the next write.
  if (!platform::is_protected_value(*t)) {
    out = std::move(*t);
    return {};
  }
  // Calling an empty std::function throws, so a codec without `unprotect` counts as a value that
  // does not open, not as an error of the record.
  auto plain = codec.unprotect ? codec.unprotect(*t) : std::unexpected(std::string("no way to open it"));
  if (!plain) {
    out.clear();
    // The flag is set here but never cleared, so the caller has to start it at false.
    if (lost) *lost = true;
    return {};
  }
  out = std::move(*plain);
  return {};
}

std::expected<SharedLink, std::string> read_shared_link(const Value& v, const SecretCodec& codec) {
  SharedLink l;
  const FieldReader fields[] = {
      {"id", [&](const Value& x) { return store(read_text(x), l.id); }},
      {"link", [&](const Value& x) { return read_secret(x, l.link, codec); }},
      {"code",
       [&](const Value& x) -> ReadResult {
         if (x.is_null()) {
           l.code.reset();
           return {};
         }
         std::string c;
         bool lost = false;
         if (auto r = read_secret(x, c, codec, &lost); !r) return r;
         // A lost code has to become no code. Storing the emptied text would leave a share that
         // claims to have a join code of "".
         if (lost)
           l.code.reset();
         else
           l.code = std::move(c);
         return {};
       }},
  };
  if (auto r = read_record(v, "SharedLink", fields); !r) return std::unexpected(r.error());
  return l;
}

std::expected<Shared, std::string> read_shared(const Value& v, const SecretCodec& codec) {
  Shared s;
  const FieldReader fields[] = {
      {"edit", [&](const Value& x) { return store(read_shared_link(x, codec), s.edit); }},
      {"view",
       [&](const Value& x) {
         return read_optional(x, s.view, [&](const Value& y) { return read_shared_link(y, codec); });
       }},
  };
  if (auto r = read_record(v, "Shared", fields); !r) return std::unexpected(r.error());
  return s;
}

// Fails instead of falling back to plain text, so a secret never reaches the JSON unsealed. Empty
// text is passed to the codec like any other.
std::expected<Value, std::string> protected_value(std::string_view plain, const SecretCodec& codec) {
  if (!codec.protect) return std::unexpected(std::string("no way to protect the secrets"));
  auto sealed = codec.protect(plain);
  if (!sealed) return std::unexpected(sealed.error());
  return Value(*sealed);
}

std::expected<Value, std::string> shared_link_to_value(const SharedLink& l, const SecretCodec& codec) {
  auto link = protected_value(l.link, codec);
  if (!link) return std::unexpected(link.error());
  // Stays null when there is no code, so the key is still written.
  Value code;
  if (l.code) {
    auto c = protected_value(*l.code, codec);
    if (!c) return std::unexpected(c.error());
    code = std::move(*c);
  }
  return Value(Object{{"id", l.id}, {"link", std::move(*link)}, {"code", std::move(code)}});
}

}  // namespace

SecretCodec secret_codec_of(platform::DataProtector protector) {
  // Both closures hold the same protector, and it lives as long as the last copy of either. The
  // shared pointer also keeps the closures copyable, as std::function requires.
  auto shared = std::make_shared<const platform::DataProtector>(std::move(protector));
  return SecretCodec{[shared](std::string_view plain) { return shared->protect(plain); },
                     [shared](std::string_view text) { return shared->unprotect(text); }};
}

std::expected<OnlineFile, std::string> online_file_from_value(const Value& v, const SecretCodec& codec) {
  OnlineFile f;
  constexpr std::uint64_t kAny = ~std::uint64_t{0};
  // Keep this order: the array form of an entry is read by position, from server to shared.
  const FieldReader fields[] = {
      {"server", [&](const Value& x) { return store(read_text(x), f.server); }},
      {"file", [&](const Value& x) { return store(read_text(x), f.file); }},
      {"name", [&](const Value& x) { return store(read_text(x), f.name); }},
      {"owner", [&](const Value& x) { return read_secret(x, f.owner, codec); }},
      {"edit", [&](const Value& x) { return read_secret(x, f.edit, codec); }},
      {"view", [&](const Value& x) { return read_secret(x, f.view, codec); }},
      {"created", [&](const Value& x) { return store(read_whole(x, kAny), f.created); }},
      {"opened", [&](const Value& x) { return store(read_whole(x, kAny), f.opened); }},
      {"shared",
       [&](const Value& x) { return read_optional(x, f.shared, [&](const Value& y) { return read_shared(y, codec); }); }},
  };
  if (auto r = read_record(v, "OnlineFile", fields); !r) return std::unexpected(r.error());
  return f;
}

std::vector<OnlineFile> read_online_files(const Value& v, const SecretCodec& codec) {
  std::vector<OnlineFile> kept;
  auto items = v.if_array();
  if (!items) return kept;
  // Bad elements count too, which bounds the work on a long list of junk.
  const std::size_t looked = std::min(items->size(), kOnlineFilesLooked);
  for (std::size_t i = 0; i < looked; ++i) {
    auto read = online_file_from_value((*items)[i], codec);
    if (!read) continue;
    // Cleaning comes before the search for repeats, so entries are compared in their cleaned form.
    auto clean = engine::check_online_file(std::move(*read));
    if (!clean || kept.size() >= engine::kMaxOnlineFiles) continue;
    bool repeat = false;
    for (const auto& k : kept) {
      // The file id alone does not identify an entry, as two servers may both have an "f1". The
      // earlier entry wins and list order is kept.
      if (k.file == clean->file && engine::same_server(k.server, clean->server)) {
        repeat = true;
        break;
      }
    }
    if (!repeat) kept.push_back(std::move(*clean));
  }
  return kept;
}

// The engine's `state` is not among the keys written, so an entry read back starts as Unknown.
std::expected<Value, std::string> online_file_to_value(const OnlineFile& f, const SecretCodec& codec) {
  auto owner = protected_value(f.owner, codec);
  if (!owner) return std::unexpected(owner.error());
  auto edit = protected_value(f.edit, codec);
  if (!edit) return std::unexpected(edit.error());
  auto view = protected_value(f.view, codec);
  if (!view) return std::unexpected(view.error());
  Value shared;
  if (f.shared) {
    auto e = shared_link_to_value(f.shared->edit, codec);
    if (!e) return std::unexpected(e.error());
    Value vw;
    if (f.shared->view) {
      auto s = shared_link_to_value(*f.shared->view, codec);
      if (!s) return std::unexpected(s.error());
      vw = std::move(*s);
    }
    shared = Value(Object{{"edit", std::move(*e)}, {"view", std::move(vw)}});
  }
  return Value(Object{{"server", f.server},       {"file", f.file},         {"name", f.name},
                      {"owner", std::move(*owner)}, {"edit", std::move(*edit)}, {"view", std::move(*view)},
                      {"created", f.created},     {"opened", f.opened},     {"shared", std::move(shared)}});
}

}  // namespace sketvane::app
