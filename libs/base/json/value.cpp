#include "base/json/value.hpp"

#include <algorithm>
#include <cmath>

namespace sketvane::base::json {

namespace {
// a < b in byte order, with the usual first-byte difference settled inline.
inline bool key_before(const std::string& a, const std::string& b) noexcept {
  if (!a.empty() && !b.empty() && a[0] != b[0]) {
    return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
  }
  return a < b;
}

struct KeyLess {
  bool operator()(const Member& m, std::string_view k) const noexcept { return m.key < k; }
};
}  // namespace

Object::Object(std::initializer_list<Member> members)
    : Object(from_members(std::vector<Member>(members))) {}

Object Object::from_members(std::vector<Member> members) {
  Object o;
  bool sorted = true;
  for (std::size_t i = 1; i < members.size(); ++i) {
    if (!key_before(members[i - 1].key, members[i].key)) {
      sorted = false;
      break;
    }
  }
  if (!sorted) {
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& a, const Member& b) { return a.key < b.key; });
    // Keep the last of each run of equal keys.
    std::size_t out = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i + 1 < members.size() && members[i + 1].key == members[i].key) continue;
      if (out != i) members[out] = std::move(members[i]);
      ++out;
    }
    members.erase(members.begin() + static_cast<std::ptrdiff_t>(out), members.end());
  }
  o.members_ = std::move(members);
  return o;
}

std::size_t Object::size() const noexcept { return members_.size(); }
bool Object::empty() const noexcept { return members_.empty(); }
const Member* Object::begin() const noexcept { return members_.data(); }
const Member* Object::end() const noexcept { return members_.data() + members_.size(); }
Member* Object::begin() noexcept { return members_.data(); }
Member* Object::end() noexcept { return members_.data() + members_.size(); }

const Value* Object::find(std::string_view key) const noexcept {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, KeyLess{});
  if (it == members_.end() || it->key != key) return nullptr;
  return &it->value;
}

Value* Object::find(std::string_view key) noexcept {
  return const_cast<Value*>(std::as_const(*this).find(key));
}

Value& Object::insert(std::string key, Value value) {
  auto it = std::lower_bound(members_.begin(), members_.end(), std::string_view(key), KeyLess{});
  if (it != members_.end() && it->key == key) {
    it->value = std::move(value);
    return it->value;
  }
  it = members_.insert(it, Member{std::move(key), std::move(value)});
  return it->value;
}

bool Object::erase(std::string_view key) {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, KeyLess{});
  if (it == members_.end() || it->key != key) return false;
  members_.erase(it);
  return true;
}

void Object::reserve(std::size_t n) { members_.reserve(n); }

bool operator==(const Object& a, const Object& b) { return a.members_ == b.members_; }

std::expected<Value, Error> Value::from_f64(double d) {
  if (!std::isfinite(d)) return std::unexpected(Error{std::string(msg::kNonFiniteFloat)});
  return f64_or_null(d);
}

Value::Value(const Value& o) : u_(0) {
  switch (o.kind_) {
    case Kind::String: new (&s_) std::string(o.s_); break;
    case Kind::Array: new (&a_) Array(o.a_); break;
    case Kind::Object: new (&o_) Object(o.o_); break;
    default: u_ = o.u_; break;
  }
  kind_ = o.kind_;
}

Value& Value::operator=(const Value& o) {
  if (this == &o) return *this;
  Value tmp(o);
  *this = std::move(tmp);
  return *this;
}

std::optional<double> Value::number_as_f64() const noexcept {
  switch (kind()) {
    case Kind::U64: return static_cast<double>(as_u64());
    case Kind::I64: return static_cast<double>(as_i64());
    case Kind::F64: return as_f64();
    default: return std::nullopt;
  }
}

const Value* Value::find(std::string_view key) const noexcept {
  const Object* o = if_object();
  return o ? o->find(key) : nullptr;
}

bool operator==(const Value& a, const Value& b) {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case Kind::Null: return true;
    case Kind::Bool: return a.b_ == b.b_;
    case Kind::U64: return a.u_ == b.u_;
    case Kind::I64: return a.i_ == b.i_;
    case Kind::F64: return a.f_ == b.f_;
    case Kind::String: return a.s_ == b.s_;
    case Kind::Array: return a.a_ == b.a_;
    case Kind::Object: return a.o_ == b.o_;
  }
  return false;
}

}  // namespace sketvane::base::json
