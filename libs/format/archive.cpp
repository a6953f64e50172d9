#include "format/archive.hpp"

#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "base/quote_input.hpp"
#include "format/entry_stream.hpp"

namespace sketvane::format {
namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint16_t kVersionNeeded = 20;  // deflate, no zip64
constexpr std::uint16_t kVersionMadeBy = 20;  // MS-DOS host: no Unix mode bits
constexpr std::uint16_t kDosTime = 0x0000;
constexpr std::uint16_t kDosDate = 0x0021;    // 1980-01-01
constexpr std::uint16_t kFlagUtf8Name = 0x0800;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflate = 8;
constexpr std::uint64_t kMax32 = 0xFFFFFFFFu;  // at and above this zip64 would be needed
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kDeflateChunk = kArchiveDeflateStep;

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void patch16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void patch32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The checksum `crc` continued over `bytes`; crc32 takes at most uInt
// bytes at a time.
std::uint32_t crc_of(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t step = std::min<std::size_t>(bytes.size() - at, std::numeric_limits<uInt>::max());
    crc = static_cast<std::uint32_t>(crc32(crc, bytes.data() + at, static_cast<uInt>(step)));
    at += step;
  }
  return crc;
}

bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::span<const std::uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

struct CentralRecord {
  std::string name;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint32_t compressed = 0;
  std::uint32_t uncompressed = 0;
  std::uint32_t offset = 0;
};

}  // namespace

std::string zip_code_text(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  std::string text = zip_error_strerror(&e);
  zip_error_fini(&e);
  return text;
}

struct ArchiveWriter::State {
  std::vector<std::uint8_t> out;
  std::vector<CentralRecord> records;
  std::unordered_set<std::string> names;
  std::optional<FileError> failed;

  // The entry being written.
  bool open = false;
  std::string name;
  Compression compression = Compression::Stored;
  std::size_t header_at = 0;
  std::size_t data_at = 0;
  std::uint32_t crc = 0;
  std::uint64_t uncompressed = 0;
  z_stream z{};
  bool z_ready = false;

  ~State() { end_zlib(); }

  void end_zlib() {
    if (z_ready) deflateEnd(&z);
    z_ready = false;
  }

  std::expected<void, FileError> fail(std::string message) {
    end_zlib();
    open = false;
    failed = FileError::other(std::move(message));
    return std::unexpected(*failed);
  }

  std::expected<void, FileError> check_usable() const {
    if (failed) return std::unexpected(*failed);
    return {};
  }

  // Runs the deflater over `in` (empty with Z_FINISH to end the stream),
  // appending what comes out.
  bool deflate_into(std::span<const std::uint8_t> in, int flush) {
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = 0;
    std::size_t left = in.size();
    for (;;) {
      if (z.avail_in == 0 && left > 0) {
        const auto step = static_cast<uInt>(std::min<std::size_t>(left, std::numeric_limits<uInt>::max()));
        z.avail_in = step;
        left -= step;
      }
      const std::size_t before = out.size();
      out.resize(before + kDeflateChunk);
      z.next_out = out.data() + before;
      z.avail_out = static_cast<uInt>(kDeflateChunk);
      const int step_flush = left > 0 ? Z_NO_FLUSH : flush;
      const int rc = deflate(&z, step_flush);
      out.resize(before + (kDeflateChunk - z.avail_out));
      if (rc == Z_STREAM_ERROR) return false;
      if (step_flush == Z_FINISH) {
        if (rc == Z_STREAM_END) return true;
        continue;
      }
      if (z.avail_in == 0 && left == 0 && z.avail_out != 0) return true;
    }
  }
};

ArchiveWriter::ArchiveWriter() : state_(std::make_unique<State>()) {}
ArchiveWriter::~ArchiveWriter() = default;
ArchiveWriter::ArchiveWriter(ArchiveWriter&&) noexcept = default;
ArchiveWriter& ArchiveWriter::operator=(ArchiveWriter&&) noexcept = default;

std::expected<void, FileError> ArchiveWriter::add_entry(std::string_view name, std::span<const std::uint8_t> bytes,
                                                        Compression compression) {
  if (auto r = begin_entry(name, compression); !r) return r;
  if (auto r = write_entry(bytes); !r) return r;
  return end_entry();
}

std::expected<void, FileError> ArchiveWriter::add_entry(std::string_view name, std::string_view bytes,
                                                        Compression compression) {
  return add_entry(name, as_bytes(bytes), compression);
}

std::expected<void, FileError> ArchiveWriter::add_raw_entry(std::string_view name, const RawEntry& entry) {
  State& s = *state_;
  if (entry.size >= kMax32 || entry.data.size() >= kMax32) {
    if (auto r = s.check_usable(); !r) return r;
    return s.fail(fmt::format("{}: the entry reaches 4 GiB", name));
  }
  // Begun as stored, so that the bytes go in as they are; the method and
  // checksum are the entry's own.
  if (auto r = begin_entry(name, Compression::Stored); !r) return r;
  s.out.insert(s.out.end(), entry.data.begin(), entry.data.end());
  const std::uint16_t method = entry.compression == Compression::Deflate ? kMethodDeflate : kMethodStored;
  if (s.header_at >= kMax32 || s.out.size() - s.data_at >= kMax32) {
    return s.fail(fmt::format("{}: the archive reaches 4 GiB", name));
  }
  patch16(s.out, s.header_at + 8, method);
  patch32(s.out, s.header_at + 14, entry.crc);
  patch32(s.out, s.header_at + 18, static_cast<std::uint32_t>(entry.data.size()));
  patch32(s.out, s.header_at + 22, static_cast<std::uint32_t>(entry.size));
  s.records.push_back(CentralRecord{
      .name = s.name,
      .method = method,
      .crc = entry.crc,
      .compressed = static_cast<std::uint32_t>(entry.data.size()),
      .uncompressed = static_cast<std::uint32_t>(entry.size),
      .offset = static_cast<std::uint32_t>(s.header_at),
  });
  s.names.insert(s.name);
  s.open = false;
  return {};
}

std::expected<void, FileError> ArchiveWriter::begin_entry(std::string_view name, Compression compression) {
  State& s = *state_;
  if (auto r = s.check_usable(); !r) return r;
  if (s.open) return s.fail(fmt::format("{}: entry {} is still being written", name, s.name));
  if (name.empty() || name.size() > 0xFFFF || name.find('\0') != std::string_view::npos) {
    return s.fail(fmt::format("invalid entry name `{}`", base::quote_input(name)));
  }
  if (s.names.contains(std::string(name))) return s.fail(fmt::format("{}: the archive already has this entry", name));
  if (s.records.size() >= kMaxArchiveEntries) {
    return s.fail(fmt::format("{}: an archive holds at most {} entries", name, kMaxArchiveEntries));
  }
  if (s.out.size() >= kMax32) return s.fail(fmt::format("{}: the archive reaches 4 GiB", name));

  s.open = true;
  s.name = std::string(name);
  s.compression = compression;
  s.crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
  s.uncompressed = 0;
  s.header_at = s.out.size();
  const std::uint16_t method = compression == Compression::Deflate ? kMethodDeflate : kMethodStored;
  put32(s.out, kLocalHeaderSignature);
  put16(s.out, kVersionNeeded);
  put16(s.out, is_ascii(name) ? 0 : kFlagUtf8Name);
  put16(s.out, method);
  put16(s.out, kDosTime);
  put16(s.out, kDosDate);
  put32(s.out, 0);  // crc, sizes: set when the entry ends
  put32(s.out, 0);
  put32(s.out, 0);
  put16(s.out, static_cast<std::uint16_t>(name.size()));
  put16(s.out, 0);  // no extra field
  s.out.insert(s.out.end(), name.begin(), name.end());
  s.data_at = s.out.size();

  if (compression == Compression::Deflate) {
    s.z = z_stream{};
    if (deflateInit2(&s.z, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      return s.fail(fmt::format("{}: the deflater could not start", name));
    }
    s.z_ready = true;
  }
  return {};
}

std::expected<void, FileError> ArchiveWriter::write_entry(std::span<const std::uint8_t> bytes) {
  State& s = *state_;
  if (auto r = s.check_usable(); !r) return r;
  if (!s.open) return s.fail("no archive entry is being written");
  if (bytes.empty()) return {};
  // A stored entry's checksum is taken over its bytes in the archive when
  // it ends, after whatever was put in ahead.
  if (s.compression == Compression::Deflate) s.crc = crc_of(s.crc, bytes);
  s.uncompressed += bytes.size();
  if (s.uncompressed >= kMax32) return s.fail(fmt::format("{}: the entry reaches 4 GiB", s.name));
  if (s.compression == Compression::Stored) {
    s.out.insert(s.out.end(), bytes.begin(), bytes.end());
  } else if (!s.deflate_into(bytes, Z_NO_FLUSH)) {
    return s.fail(fmt::format("{}: the deflater failed", s.name));
  }
  return {};
}

std::expected<void, FileError> ArchiveWriter::write_entry(std::string_view bytes) { return write_entry(as_bytes(bytes)); }

std::expected<void, FileError> ArchiveWriter::insert_entry(std::uint64_t at,
                                                           std::span<const std::uint8_t> bytes) {
  State& s = *state_;
  if (auto r = s.check_usable(); !r) return r;
  if (!s.open) return s.fail("no archive entry is being written");
  if (s.compression != Compression::Stored)
    return s.fail(fmt::format("{}: only a stored entry takes bytes ahead of its end", s.name));
  if (at > s.uncompressed)
    return s.fail(fmt::format("{}: the entry holds {} bytes, none at {}", s.name, s.uncompressed, at));
  if (bytes.empty()) return {};
  s.uncompressed += bytes.size();
  if (s.uncompressed >= kMax32) return s.fail(fmt::format("{}: the entry reaches 4 GiB", s.name));
  s.out.insert(s.out.begin() + static_cast<std::ptrdiff_t>(s.data_at + at), bytes.begin(), bytes.end());
  return {};
}

std::size_t ArchiveWriter::size() const { return state_->out.size(); }

std::expected<void, FileError> ArchiveWriter::end_entry() {
  State& s = *state_;
  if (auto r = s.check_usable(); !r) return r;
  if (!s.open) return s.fail("no archive entry is being written");
  if (s.compression == Compression::Deflate) {
    if (!s.deflate_into({}, Z_FINISH)) return s.fail(fmt::format("{}: the deflater failed", s.name));
    s.end_zlib();
  }
  if (s.compression == Compression::Stored) s.crc = crc_of(s.crc, std::span(s.out).subspan(s.data_at));
  const std::uint64_t compressed = s.out.size() - s.data_at;
  if (compressed >= kMax32 || s.uncompressed >= kMax32) {
    return s.fail(fmt::format("{}: the entry reaches 4 GiB", s.name));
  }
  if (s.compression == Compression::Deflate && s.uncompressed > inflate_allowance(compressed)) {
    return s.fail(fmt::format("{}: its {} bytes deflate to {}, more than {} times smaller, which a reader refuses",
                              s.name, s.uncompressed, compressed, kMaxInflateRatio));
  }
  if (s.header_at >= kMax32) return s.fail(fmt::format("{}: the archive reaches 4 GiB", s.name));
  patch32(s.out, s.header_at + 14, s.crc);
  patch32(s.out, s.header_at + 18, static_cast<std::uint32_t>(compressed));
  patch32(s.out, s.header_at + 22, static_cast<std::uint32_t>(s.uncompressed));
  s.records.push_back(CentralRecord{
      .name = s.name,
      .method = s.compression == Compression::Deflate ? kMethodDeflate : kMethodStored,
      .crc = s.crc,
      .compressed = static_cast<std::uint32_t>(compressed),
      .uncompressed = static_cast<std::uint32_t>(s.uncompressed),
      .offset = static_cast<std::uint32_t>(s.header_at),
  });
  s.names.insert(s.name);
  s.open = false;
  return {};
}

void ArchiveWriter::reserve(std::size_t bytes) { state_->out.reserve(bytes); }

bool ArchiveWriter::has_entry(std::string_view name) const {
  const State& s = *state_;
  return s.names.contains(std::string(name)) || (s.open && s.name == name);
}

std::size_t ArchiveWriter::entry_count() const { return state_->records.size(); }

std::expected<std::vector<std::uint8_t>, FileError> ArchiveWriter::finish() {
  State& s = *state_;
  if (auto r = s.check_usable(); !r) return std::unexpected(r.error());
  if (s.open) {
    const std::string name = s.name;
    return std::unexpected(s.fail(fmt::format("{}: the entry was not ended", name)).error());
  }
  const std::uint64_t directory_at = s.out.size();
  for (const CentralRecord& r : s.records) {
    put32(s.out, kCentralHeaderSignature);
    put16(s.out, kVersionMadeBy);
    put16(s.out, kVersionNeeded);
    put16(s.out, is_ascii(r.name) ? 0 : kFlagUtf8Name);
    put16(s.out, r.method);
    put16(s.out, kDosTime);
    put16(s.out, kDosDate);
    put32(s.out, r.crc);
    put32(s.out, r.compressed);
    put32(s.out, r.uncompressed);
    put16(s.out, static_cast<std::uint16_t>(r.name.size()));
    put16(s.out, 0);  // extra field
    put16(s.out, 0);  // comment
    put16(s.out, 0);  // disk
    put16(s.out, 0);  // internal attributes
    put32(s.out, 0);  // external attributes: a plain file
    put32(s.out, r.offset);
    s.out.insert(s.out.end(), r.name.begin(), r.name.end());
  }
  const std::uint64_t directory_size = s.out.size() - directory_at;
  if (directory_at >= kMax32 || directory_size >= kMax32) {
    return std::unexpected(s.fail("the archive reaches 4 GiB").error());
  }
  put32(s.out, kEndSignature);
  put16(s.out, 0);
  put16(s.out, 0);
  put16(s.out, static_cast<std::uint16_t>(s.records.size()));
  put16(s.out, static_cast<std::uint16_t>(s.records.size()));
  put32(s.out, static_cast<std::uint32_t>(directory_size));
  put32(s.out, static_cast<std::uint32_t>(directory_at));
  put16(s.out, 0);  // comment
  std::vector<std::uint8_t> bytes = std::move(s.out);
  state_ = std::make_unique<State>();
  return bytes;
}

// ---------------------------------------------------------------------------

namespace {

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

std::string zip_error_text(zip_error_t* e) { return zip_error_strerror(e); }

constexpr std::size_t kReadChunk = 64 * 1024;

}  // namespace

struct ArchiveReader::State {
  std::span<const std::uint8_t> bytes;
  std::unique_ptr<zip_t, ZipCloser> zip;
  std::vector<std::string> names;
  std::unordered_map<std::string, zip_uint64_t> index;  // first entry of each name
};

ArchiveReader::ArchiveReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
ArchiveReader::~ArchiveReader() = default;
ArchiveReader::ArchiveReader(ArchiveReader&&) noexcept = default;
ArchiveReader& ArchiveReader::operator=(ArchiveReader&&) noexcept = default;

namespace {

// The archive library's handle on bytes the caller keeps alive.
std::expected<std::unique_ptr<zip_t, ZipCloser>, FileError> open_zip(std::span<const std::uint8_t> bytes) {
  // The archive library takes an empty buffer for a new, empty archive.
  if (bytes.empty()) return std::unexpected(FileError::not_valid(zip_code_text(ZIP_ER_NOZIP)));
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    FileError e = FileError::not_valid(zip_error_text(&error));
    zip_error_fini(&error);
    return std::unexpected(std::move(e));
  }
  zip_t* raw = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (raw == nullptr) {
    zip_source_free(source);
    FileError e = FileError::not_valid(zip_error_text(&error));
    zip_error_fini(&error);
    return std::unexpected(std::move(e));
  }
  zip_error_fini(&error);
  return std::unique_ptr<zip_t, ZipCloser>(raw);
}

// A deflated entry inflated here from its stored bytes, which the archive
// library hands over as they are: the library checks what it inflates with
// zlib's table checksum, which cost as much as the inflating itself, while
// libdeflate's checksum folds with carry-less multiplication at a small
// fraction of that. It serves only entries that inflate whole and sound:
// the stream ends with the last stored byte, and the size and checksum are
// the declared ones. On anything else the reading goes over to the library
// at the same place, so errors and what is accepted stay the library's.
struct OwnInflate {
  std::unique_ptr<zip_file_t, ZipFileCloser> stored;
  z_stream z{};
  bool live = false;
  bool ended = false;
  bool stored_done = false;
  std::uint32_t crc = 0;
  std::uint32_t want_crc = 0;
  std::uint64_t want_size = 0;
  std::vector<std::uint8_t> in;

  OwnInflate() = default;
  OwnInflate(const OwnInflate&) = delete;
  OwnInflate& operator=(const OwnInflate&) = delete;
  ~OwnInflate() {
    if (live) inflateEnd(&z);
  }

  // The next bytes into `out` (at most its size): how many, zero at the
  // end; none when this reading cannot go on.
  std::optional<std::size_t> read(std::span<std::uint8_t> out, std::uint64_t given) {
    if (ended) return 0;
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size(), std::numeric_limits<uInt>::max()));
    while (z.avail_out > 0 && !ended) {
      if (z.avail_in == 0 && !stored_done) {
        in.resize(kStoredChunk);
        const zip_int64_t got = zip_fread(stored.get(), in.data(), in.size());
        if (got < 0) return std::nullopt;
        if (got == 0) stored_done = true;
        z.next_in = in.data();
        z.avail_in = static_cast<uInt>(got);
      }
      const uInt before = z.avail_out;
      const int ret = inflate(&z, Z_NO_FLUSH);
      if (ret == Z_STREAM_END) {
        ended = true;
      } else if (ret != Z_OK && !(ret == Z_BUF_ERROR && z.avail_in == 0 && !stored_done)) {
        return std::nullopt;
      }
      if (!ended && z.avail_out == before && z.avail_in == 0 && stored_done) return std::nullopt;  // cut short
    }
    const std::size_t made = static_cast<std::size_t>(z.next_out - out.data());
    crc = static_cast<std::uint32_t>(libdeflate_crc32(crc, out.data(), made));
    if (given + made > want_size) return std::nullopt;
    if (ended) {
      // Nothing may follow the stream, and it must be what was declared.
      if (z.avail_in != 0) return std::nullopt;
      std::uint8_t probe = 0;
      if (!stored_done && zip_fread(stored.get(), &probe, 1) != 0) return std::nullopt;
      if (crc != want_crc || given + made != want_size) return std::nullopt;
    }
    return made;
  }

  static constexpr std::size_t kStoredChunk = 16 * 1024;
};

// An entry being read: never more than one byte past the least of the
// limit, the declared size and the inflate allowance is asked for in all,
// that byte telling which one the entry went past.
struct EntryReading {
  std::unique_ptr<zip_file_t, ZipFileCloser> file;
  std::unique_ptr<OwnInflate> own;  // none: the library inflates
  std::string name;
  std::uint64_t limit = 0;
  std::uint64_t declared = UINT64_MAX;
  std::uint64_t allowance = UINT64_MAX;
  std::uint64_t cap = 0;
  std::uint64_t total = 0;
  zip_stat_t stat;
};

bool is_deflated(const zip_stat_t& st) {
  return (st.valid & ZIP_STAT_COMP_METHOD) != 0 && st.comp_method != ZIP_CM_STORE;
}

// The most a deflated entry may inflate to, from its stored size; no bound
// for a stored one.
std::uint64_t allowance_of(const zip_stat_t& st) {
  if (!is_deflated(st) || (st.valid & ZIP_STAT_COMP_SIZE) == 0) return UINT64_MAX;
  return inflate_allowance(st.comp_size);
}

std::string inflates_too_far(std::string_view name, std::uint64_t stored) {
  return fmt::format("{} inflates to more than {} times its {} stored bytes, which no file of ours does", name,
                     kMaxInflateRatio, stored);
}

// What the entry's header says, judged before any of it is read.
std::expected<void, FileError> check_declared(const zip_stat_t& st, std::string_view name, std::uint64_t limit) {
  if ((st.valid & ZIP_STAT_SIZE) == 0) return {};
  if (st.size > limit) return std::unexpected(FileError::not_valid(fmt::format("{} is too large", name)));
  if (st.size > allowance_of(st)) return std::unexpected(FileError::not_valid(inflates_too_far(name, st.comp_size)));
  return {};
}

// Our own inflate of a deflated, unencrypted entry whose checksum and sizes
// the archive declares; none for any other.
std::unique_ptr<OwnInflate> own_inflate(zip_t* z, zip_uint64_t index, const zip_stat_t& st) {
  constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                                   ZIP_STAT_ENCRYPTION_METHOD;
  if ((st.valid & kNeeded) != kNeeded || st.comp_method != ZIP_CM_DEFLATE || st.encryption_method != ZIP_EM_NONE) {
    return nullptr;
  }
  auto own = std::make_unique<OwnInflate>();
  own->stored.reset(zip_fopen_index(z, index, ZIP_FL_COMPRESSED));
  if (!own->stored || inflateInit2(&own->z, -MAX_WBITS) != Z_OK) return nullptr;
  own->live = true;
  own->want_crc = st.crc;
  own->want_size = st.size;
  return own;
}

std::expected<EntryReading, FileError> begin_reading(zip_t* z, zip_uint64_t index, std::string_view name,
                                                     std::uint64_t limit) {
  EntryReading r;
  zip_stat_init(&r.stat);
  if (zip_stat_index(z, index, 0, &r.stat) != 0) {
    return std::unexpected(FileError::not_valid(fmt::format("{}: {}", name, zip_error_text(zip_get_error(z)))));
  }
  if (auto declared = check_declared(r.stat, name, limit); !declared) return std::unexpected(std::move(declared.error()));
  r.file.reset(zip_fopen_index(z, index, 0));
  if (!r.file) {
    return std::unexpected(FileError::not_valid(fmt::format("{}: {}", name, zip_error_text(zip_get_error(z)))));
  }
  r.own = own_inflate(z, index, r.stat);
  r.name = std::string(name);
  r.limit = limit;
  if ((r.stat.valid & ZIP_STAT_SIZE) != 0) r.declared = r.stat.size;
  r.allowance = allowance_of(r.stat);
  const std::uint64_t least = std::min({limit, r.declared, r.allowance});
  r.cap = least == UINT64_MAX ? least : least + 1;
  return r;
}

std::expected<std::size_t, FileError> library_error(const EntryReading& r) {
  return std::unexpected(
      FileError::not_valid(fmt::format("{}: {}", r.name, zip_error_text(zip_file_get_error(r.file.get())))));
}

// Hands the reading over to the library after our own inflate gave up:
// the library inflates again what was given out already (the same bytes)
// and goes on from there.
std::expected<void, FileError> go_over_to_library(EntryReading& r) {
  r.own.reset();
  std::vector<std::uint8_t> skipped(std::min<std::uint64_t>(r.total, kReadChunk));
  for (std::uint64_t left = r.total; left > 0;) {
    const zip_int64_t got = zip_fread(r.file.get(), skipped.data(), std::min<std::uint64_t>(left, skipped.size()));
    if (got < 0) return std::unexpected(library_error(r).error());
    // The library ending sooner than our inflate did cannot be: both
    // inflate the same stored bytes.
    if (got == 0) return std::unexpected(FileError::not_valid(fmt::format("{}: {}", r.name, zip_code_text(ZIP_ER_INCONS))));
    left -= static_cast<std::uint64_t>(got);
  }
  return {};
}

// The next bytes into `out`: how many, zero at the end.
std::expected<std::size_t, FileError> read_some(EntryReading& r, std::span<std::uint8_t> out) {
  const std::uint64_t want = std::min<std::uint64_t>(r.cap - r.total, out.size());
  if (want == 0) return 0;
  std::optional<std::size_t> own_got;
  if (r.own) {
    own_got = r.own->read(out.first(static_cast<std::size_t>(want)), r.total);
    if (!own_got) {
      if (auto over = go_over_to_library(r); !over) return std::unexpected(std::move(over.error()));
    }
  }
  zip_int64_t got = 0;
  if (own_got) {
    got = static_cast<zip_int64_t>(*own_got);
  } else {
    got = zip_fread(r.file.get(), out.data(), want);
    if (got < 0) return library_error(r);
  }
  r.total += static_cast<std::uint64_t>(got);
  if (r.total > r.limit) return std::unexpected(FileError::not_valid(fmt::format("{} is too large", r.name)));
  // An entry that goes on past the size it declares may go on without end:
  // it stops here, not at its checksum after the whole of it.
  if (r.total > r.declared)
    return std::unexpected(
        FileError::not_valid(fmt::format("{} inflates past the {} bytes it declares", r.name, r.declared)));
  if (r.total > r.allowance) return std::unexpected(FileError::not_valid(inflates_too_far(r.name, r.stat.comp_size)));
  return static_cast<std::size_t>(got);
}

std::string missing_entry(std::string_view name) { return fmt::format("{}: {}", name, zip_code_text(ZIP_ER_NOENT)); }

}  // namespace

std::expected<ArchiveReader, FileError> ArchiveReader::open(std::span<const std::uint8_t> bytes) {
  auto zip = open_zip(bytes);
  if (!zip) return std::unexpected(std::move(zip.error()));
  zip_t* raw = zip->get();
  auto state = std::make_unique<State>();
  state->bytes = bytes;
  state->zip = std::move(*zip);
  const zip_int64_t count = zip_get_num_entries(raw, 0);
  if (count < 0 || static_cast<zip_uint64_t>(count) > kMaxArchiveEntries) {
    return std::unexpected(FileError::not_valid(
        fmt::format("the archive has {} entries, more than the {} allowed", count, kMaxArchiveEntries)));
  }
  state->names.reserve(static_cast<std::size_t>(count));
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    const char* name = zip_get_name(raw, i, ZIP_FL_ENC_RAW);
    if (name == nullptr) continue;
    auto [it, fresh] = state->index.emplace(name, i);
    if (fresh) state->names.push_back(it->first);
  }
  return ArchiveReader(std::move(state));
}

const std::vector<std::string>& ArchiveReader::entry_names() const { return state_->names; }

bool ArchiveReader::contains(std::string_view name) const { return state_->index.contains(std::string(name)); }

namespace {

std::uint32_t le(std::span<const std::uint8_t> bytes, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
  return v;
}

constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;

// Where the data of the `index`-th entry of the central directory begins
// and how long it is, in an archive without zip64 records whose one end
// record closes the bytes, the entry being stored, unencrypted and named
// `name` in both its headers and agreeing with what the archive library
// read of it; none otherwise.
std::optional<std::span<const std::uint8_t>> stored_data(std::span<const std::uint8_t> z, zip_uint64_t index,
                                                         std::string_view name, const zip_stat_t& st) {
  if (z.size() < kEndSize) return std::nullopt;
  // The end record with no comment, or with one that reaches the end.
  std::optional<std::size_t> end;
  const std::size_t lowest = z.size() - std::min<std::size_t>(z.size(), kEndSize + 0xFFFF);
  for (std::size_t at = z.size() - kEndSize + 1; at-- > lowest;) {
    if (le(z, at, 4) == kEndSignature && at + kEndSize + le(z, at + 20, 2) == z.size()) {
      end = at;
      break;
    }
  }
  if (!end) return std::nullopt;
  const std::uint32_t entries = le(z, *end + 10, 2);
  const std::uint64_t directory_size = le(z, *end + 12, 4);
  const std::uint64_t directory = le(z, *end + 16, 4);
  if (index >= entries || entries == 0xFFFF || directory + directory_size > *end) return std::nullopt;
  std::uint64_t at = directory;
  for (zip_uint64_t i = 0;; ++i) {
    if (at + kCentralHeaderSize > directory + directory_size || le(z, at, 4) != kCentralHeaderSignature)
      return std::nullopt;
    const std::uint64_t next = at + kCentralHeaderSize + le(z, at + 28, 2) + le(z, at + 30, 2) + le(z, at + 32, 2);
    if (i == index) break;
    at = next;
  }
  const std::uint16_t flags = static_cast<std::uint16_t>(le(z, at + 8, 2));
  const std::uint32_t size = le(z, at + 24, 4);
  const std::uint64_t name_length = le(z, at + 28, 2);
  const std::uint64_t local = le(z, at + 42, 4);
  if ((flags & (kFlagEncrypted | kFlagDataDescriptor)) != 0 || le(z, at + 10, 2) != kMethodStored ||
      le(z, at + 16, 4) != st.crc || le(z, at + 20, 4) != size || size != st.size || size >= kMax32 ||
      at + kCentralHeaderSize + name_length > directory + directory_size ||
      std::string_view(reinterpret_cast<const char*>(z.data() + at + kCentralHeaderSize), name_length) != name) {
    return std::nullopt;
  }
  if (local + kLocalHeaderSize > directory || le(z, local, 4) != kLocalHeaderSignature ||
      le(z, local + 6, 2) != flags || le(z, local + 8, 2) != kMethodStored || le(z, local + 26, 2) != name_length ||
      local + kLocalHeaderSize + name_length > directory ||
      std::string_view(reinterpret_cast<const char*>(z.data() + local + kLocalHeaderSize), name_length) != name) {
    return std::nullopt;
  }
  const std::uint64_t data = local + kLocalHeaderSize + name_length + le(z, local + 28, 2);
  if (data + size > directory) return std::nullopt;
  return z.subspan(static_cast<std::size_t>(data), size);
}

}  // namespace

std::optional<std::span<const std::uint8_t>> ArchiveReader::stored_entry(std::string_view name,
                                                                          std::uint64_t limit) const {
  const auto it = state_->index.find(std::string(name));
  if (it == state_->index.end()) return std::nullopt;
  zip_stat_t st;
  zip_stat_init(&st);
  constexpr zip_uint64_t kNeeded =
      ZIP_STAT_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
  if (zip_stat_index(state_->zip.get(), it->second, 0, &st) != 0 || (st.valid & kNeeded) != kNeeded ||
      st.comp_method != ZIP_CM_STORE || st.encryption_method != ZIP_EM_NONE || st.size > limit) {
    return std::nullopt;
  }
  auto data = stored_data(state_->bytes, it->second, name, st);
  if (!data || libdeflate_crc32(0, data->data(), data->size()) != st.crc) return std::nullopt;
  return data;
}

std::optional<RawEntry> ArchiveReader::raw_entry(std::string_view name) const {
  const auto it = state_->index.find(std::string(name));
  if (it == state_->index.end()) return std::nullopt;
  zip_t* z = state_->zip.get();
  zip_stat_t st;
  zip_stat_init(&st);
  constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                                   ZIP_STAT_ENCRYPTION_METHOD;
  if (zip_stat_index(z, it->second, 0, &st) != 0 || (st.valid & kNeeded) != kNeeded ||
      st.encryption_method != ZIP_EM_NONE || (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE) ||
      st.size >= kMax32 || st.comp_size >= kMax32 || st.comp_size > state_->bytes.size()) {
    return std::nullopt;
  }
  std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(z, it->second, ZIP_FL_COMPRESSED));
  if (!file) return std::nullopt;
  RawEntry raw;
  raw.compression = st.comp_method == ZIP_CM_DEFLATE ? Compression::Deflate : Compression::Stored;
  raw.crc = st.crc;
  raw.size = st.size;
  raw.data.resize(static_cast<std::size_t>(st.comp_size));
  std::size_t at = 0;
  while (at < raw.data.size()) {
    const zip_int64_t got = zip_fread(file.get(), raw.data.data() + at, raw.data.size() - at);
    if (got <= 0) return std::nullopt;
    at += static_cast<std::size_t>(got);
  }
  return raw;
}

std::optional<std::uint64_t> ArchiveReader::declared_size(std::string_view name) const {
  const auto it = state_->index.find(std::string(name));
  if (it == state_->index.end()) return std::nullopt;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(state_->zip.get(), it->second, 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) return std::nullopt;
  return st.size;
}

std::expected<void, FileError> ArchiveReader::check_declared_size(std::string_view name, std::uint64_t limit) const {
  const auto it = state_->index.find(std::string(name));
  if (it == state_->index.end()) return std::unexpected(FileError::not_valid(missing_entry(name)));
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(state_->zip.get(), it->second, 0, &st) != 0) {
    return std::unexpected(
        FileError::not_valid(fmt::format("{}: {}", name, zip_error_text(zip_get_error(state_->zip.get())))));
  }
  return check_declared(st, name, limit);
}

std::expected<std::vector<std::uint8_t>, FileError> ArchiveReader::read_entry(std::string_view name,
                                                                             std::uint64_t limit) const {
  const auto it = state_->index.find(std::string(name));
  if (it == state_->index.end()) return std::unexpected(FileError::not_valid(missing_entry(name)));
  auto reading = begin_reading(state_->zip.get(), it->second, name, limit);
  if (!reading) return std::unexpected(std::move(reading.error()));
  const zip_stat_t& st = reading->stat;
  std::vector<std::uint8_t> out;
  // The declared size is only a hint: reserve no more than it and the limit
  // allow, and let a lying size grow the buffer chunk by chunk.
  std::uint64_t hint = (st.valid & ZIP_STAT_SIZE) != 0 ? std::min<std::uint64_t>(st.size, limit) : 0;
  // Nor more than the stored bytes can inflate to (deflate's ratio is at
  // most 1032 to 1).
  if ((st.valid & ZIP_STAT_COMP_SIZE) != 0 && st.comp_size < hint / 1032) hint = st.comp_size * 1032;
  // One byte more than the declared size lets the read that finds the end
  // go into room already there: an entry of a few bytes (a small image, of
  // which a file may hold tens of thousands) then keeps a buffer of its own
  // size, not one of a whole read chunk.
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(hint, std::uint64_t{64} << 20)) + 1);
  for (;;) {
    const std::size_t before = out.size();
    const std::size_t room = out.capacity() - before;
    out.resize(before + (room > 0 ? room : kReadChunk));
    auto got = read_some(*reading, std::span(out).subspan(before));
    if (!got) return std::unexpected(std::move(got.error()));
    out.resize(before + *got);
    if (*got != 0) continue;
    // A size that was not declared, or declared too small, grew the buffer
    // by whole chunks; what is kept holds only the bytes.
    if (out.capacity() - out.size() > out.size() / 8 + 64) out.shrink_to_fit();
    return out;
  }
}

struct EntryStream::State {
  std::unique_ptr<zip_t, ZipCloser> zip;
  EntryReading reading;
};

EntryStream::EntryStream(std::unique_ptr<State> state) : state_(std::move(state)) {}
EntryStream::~EntryStream() = default;
EntryStream::EntryStream(EntryStream&&) noexcept = default;
EntryStream& EntryStream::operator=(EntryStream&&) noexcept = default;

std::expected<EntryStream, FileError> EntryStream::open(std::span<const std::uint8_t> archive, std::string_view name,
                                                        std::uint64_t limit) {
  auto zip = open_zip(archive);
  if (!zip) return std::unexpected(std::move(zip.error()));
  // The archive library finds the first entry of a name.
  const zip_int64_t index = zip_name_locate(zip->get(), std::string(name).c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) return std::unexpected(FileError::not_valid(missing_entry(name)));
  auto reading = begin_reading(zip->get(), static_cast<zip_uint64_t>(index), name, limit);
  if (!reading) return std::unexpected(std::move(reading.error()));
  // The entry keeps the handle it was opened from.
  auto state = std::unique_ptr<State>(new State{std::move(*zip), std::move(*reading)});
  return EntryStream(std::move(state));
}

std::expected<std::size_t, FileError> EntryStream::read(std::span<std::uint8_t> out) {
  return read_some(state_->reading, out);
}

}  // namespace sketvane::format
