#include "base/json/content.hpp"

namespace sketvane::base::json {

Content::Content(std::vector<Content> a) {
  set_heap(Kind::Array, detail::owned_heap<detail::HeapContentArray>(std::move(a)));
}

Content::Content(std::vector<ContentEntry> o) {
  set_heap(Kind::Object, detail::owned_heap<detail::HeapContentObject>(std::move(o)));
}

Content Content::from_value(const Value& v) {
  switch (v.kind()) {
    case Kind::Null: return Content();
    case Kind::Bool: return Content(v.as_bool());
    case Kind::U64: return Content(v.as_u64());
    case Kind::I64: return Content(v.as_i64());
    case Kind::F64: return Content(v.as_f64());
    case Kind::String: return Content(v.as_string());
    case Kind::Array: {
      std::vector<Content> a;
      a.reserve(v.as_array().size());
      for (const Value& e : v.as_array()) a.push_back(from_value(e));
      return Content(std::move(a));
    }
    case Kind::Object: {
      std::vector<ContentEntry> o;
      o.reserve(v.as_object().size());
      for (const Member& m : v.as_object()) o.push_back(ContentEntry{m.key, from_value(m.value), npos});
      return Content(std::move(o));
    }
  }
  return Content();
}

Value Content::to_value() const {
  switch (kind()) {
    case Kind::Null: return Value();
    case Kind::Bool: return Value(as_bool());
    case Kind::U64: return Value(as_u64());
    case Kind::I64: return Value(as_i64());
    case Kind::F64: return Value::f64_or_null(as_f64());
    case Kind::String: return Value(as_string());
    case Kind::Array: {
      Array a;
      a.reserve(as_array().size());
      for (const Content& e : as_array()) a.push_back(e.to_value());
      return Value(std::move(a));
    }
    case Kind::Object: {
      std::vector<Member> m;
      m.reserve(as_object().size());
      for (const ContentEntry& e : as_object()) m.push_back(Member{e.key, e.value.to_value()});
      return Value(Object::from_members(std::move(m)));
    }
  }
  return Value();
}

}  // namespace sketvane::base::json
