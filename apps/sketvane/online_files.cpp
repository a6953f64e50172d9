#include "sketvane/online_files.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "engine/collab/collab_ops.hpp"
#include "platform/protect.hpp"
#include "sketvane/record_reader.hpp"

namespace sketvane::app {

using base::json::Object;
using base::json::Value;
using engine::OnlineFile;
using engine::Shared;
using engine::SharedLink;

namespace {

constexpr std::size_t kMaxServer = 512;
constexpr std::size_t kMaxFileId = 64;
constexpr std::size_t kMaxOwner = 512;
constexpr std::size_t kMaxLink = 2048;
constexpr std::size_t kMaxLinkId = 64;
constexpr std::size_t kMaxName = 256;

bool is_control(UChar32 c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool is_link(std::string_view s) { return is_token_text(s, kMaxLink) && s.find("://") != std::string_view::npos; }

bool has_control(std::string_view s) {
  std::int32_t i = 0;
  const auto n = static_cast<std::int32_t>(s.size());
  while (i < n) {
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(s.data()), i, n, c);
    if (c < 0 || is_control(c)) return true;
  }
  return false;
}

bool link_passes(const SharedLink& l) {
  return is_link(l.link) && l.id.size() <= kMaxLinkId && !has_control(l.id);
}

// The name trimmed, without control characters, cut to its first 256
// characters.
std::string clean_name(std::string_view s) {
  std::string out;
  std::int32_t i = 0;
  const auto n = static_cast<std::int32_t>(s.size());
  std::vector<std::pair<std::int32_t, std::int32_t>> kept;  // byte ranges of kept characters
  while (i < n) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(s.data()), i, n, c);
    if (c < 0 || is_control(c)) continue;
    kept.emplace_back(start, i);
  }
  // Trim white space at both ends of what is kept.
  auto is_space_at = [&](std::size_t k) {
    UChar32 c = 0;
    std::int32_t j = kept[k].first;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(s.data()), j, n, c);
    return u_isUWhiteSpace(c) != 0;
  };
  std::size_t b = 0, e = kept.size();
  while (b < e && is_space_at(b)) ++b;
  while (e > b && is_space_at(e - 1)) --e;
  // A name cut at the limit is trimmed again, so that it reads back as it
  // was written.
  e = std::min(e, b + kMaxName);
  while (e > b && is_space_at(e - 1)) --e;
  for (std::size_t k = b; k < e; ++k) out.append(s.substr(kept[k].first, kept[k].second - kept[k].first));
  return out;
}

std::optional<std::string> join_code(std::optional<std::string> code) {
  engine::CollabState state{.pending_join_code = std::move(code)};
  engine::take_join_code(state);
  return std::move(state.pending_join_code);
}

// A text field that may hold a protected value.
ReadResult read_secret(const Value& v, std::string& out, const SecretCodec& codec) {
  auto t = read_text(v);
  if (!t) return std::unexpected(t.error());
  if (!platform::is_protected_value(*t)) {
    out = std::move(*t);
    return {};
  }
  if (!codec.unprotect) return std::unexpected(std::string("a protected value and no way to open it"));
  auto plain = codec.unprotect(*t);
  if (!plain) return std::unexpected(plain.error());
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
         if (auto r = read_secret(x, c, codec); !r) return r;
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

std::expected<Value, std::string> protected_value(std::string_view plain, const SecretCodec& codec) {
  if (!codec.protect) return std::unexpected(std::string("no way to protect the secrets"));
  auto sealed = codec.protect(plain);
  if (!sealed) return std::unexpected(sealed.error());
  return Value(*sealed);
}

std::expected<Value, std::string> shared_link_to_value(const SharedLink& l, const SecretCodec& codec) {
  auto link = protected_value(l.link, codec);
  if (!link) return std::unexpected(link.error());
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
  auto shared = std::make_shared<const platform::DataProtector>(std::move(protector));
  return SecretCodec{[shared](std::string_view plain) { return shared->protect(plain); },
                     [shared](std::string_view text) { return shared->unprotect(text); }};
}

bool is_token_text(std::string_view text, std::size_t max) {
  if (text.empty() || text.size() > max) return false;
  std::int32_t i = 0;
  const auto n = static_cast<std::int32_t>(text.size());
  while (i < n) {
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), i, n, c);
    if (c < 0 || is_control(c) || u_isUWhiteSpace(c)) return false;
  }
  return true;
}

std::string address_without_query(std::string_view address) {
  address = address.substr(0, address.find('?'));
  std::int32_t b = 0, e = static_cast<std::int32_t>(address.size());
  const auto* p = reinterpret_cast<const std::uint8_t*>(address.data());
  while (b < e) {
    std::int32_t j = b;
    UChar32 c = 0;
    U8_NEXT(p, j, e, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    b = j;
  }
  while (e > b) {
    std::int32_t j = e;
    UChar32 c = 0;
    U8_PREV(p, b, j, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    e = j;
  }
  return std::string(address.substr(b, e - b));
}

std::optional<OnlineFile> sanitize_online_file(OnlineFile r) {
  r.server = address_without_query(r.server);
  if (!(r.server.starts_with("ws://") || r.server.starts_with("wss://")) || !is_token_text(r.server, kMaxServer)) {
    return std::nullopt;
  }
  if (r.file.empty() || r.file.size() > kMaxFileId) return std::nullopt;
  for (char c : r.file) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return std::nullopt;
  }
  if (!is_token_text(r.owner, kMaxOwner) || !is_link(r.edit)) return std::nullopt;
  if (!is_link(r.view)) r.view.clear();
  r.name = clean_name(r.name);
  if (r.shared) {
    if (!link_passes(r.shared->edit)) {
      r.shared.reset();
    } else {
      if (r.shared->view && !link_passes(*r.shared->view)) r.shared->view.reset();
      r.shared->edit.code = join_code(std::move(r.shared->edit.code));
      if (r.shared->view) r.shared->view->code = join_code(std::move(r.shared->view->code));
    }
  }
  return r;
}

std::expected<OnlineFile, std::string> online_file_from_value(const Value& v, const SecretCodec& codec) {
  OnlineFile f;
  constexpr std::uint64_t kAny = ~std::uint64_t{0};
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
  const std::size_t looked = std::min(items->size(), kOnlineFilesLooked);
  for (std::size_t i = 0; i < looked; ++i) {
    auto read = online_file_from_value((*items)[i], codec);
    if (!read) continue;
    auto clean = sanitize_online_file(std::move(*read));
    if (!clean || kept.size() >= kOnlineFilesKept) continue;
    bool repeat = false;
    for (const auto& k : kept) {
      if (k.file == clean->file && engine::same_server(k.server, clean->server)) {
        repeat = true;
        break;
      }
    }
    if (!repeat) kept.push_back(std::move(*clean));
  }
  return kept;
}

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
