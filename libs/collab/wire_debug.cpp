/*
 * Builds the text of a server message or answer by walking the wire code's field lists, so a
 * record needs no printing code of its own. Each `debug_text` call makes one writer, whose `put`
 * overloads call each other down to numbers, flags and texts and append to a single string. The
 * only other state is a flag telling whether a 64-bit number is a node id; the enclosing record
 * sets it around each field.
 */
#include "collab/wire_debug.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/number_text.hpp"
#include "base/json/writer.hpp"
#include "base/quote_input.hpp"
#include "collab/wire_fields_p.hpp"

namespace sketvane::collab {

namespace {

using namespace wire_detail;

// The shown name of a record: its own C++ name, save where the variant's
// name is taken by its payload's record.
template <class T>
std::string_view record_name() {
  std::string_view name = Fields<T>::type;
  // A name without "::", such as "HostInfo", must stay whole: npos + 2 would wrap to 1 and cut its
  // first letter.
  name.remove_prefix(name.rfind("::") == std::string_view::npos ? 0 : name.rfind("::") + 2);
  if (name == "PresenceOf" || name == "PresenceUpdate") return "Presence";
  if (name == "SignalFrom" || name == "SignalMessage") return "Signal";
  return name;
}

// The i-th member's name, from the list as written ("&R::a, &R::b").
template <class T>
std::string_view field_name(std::size_t i) {
  std::string_view members = Fields<T>::members;
  // For i = 1, "&R::seq, &R::author" becomes " &R::author". i must be below the member count: with
  // no comma left, npos + 1 is 0 and nothing is removed.
  for (; i > 0; --i) members.remove_prefix(members.find(',') + 1);
  members = members.substr(0, members.find(','));
  members.remove_prefix(members.find("::") + 2);
  while (!members.empty() && members.back() == ' ') members.remove_suffix(1);
  // `operator` is a C++ keyword.
  if (members == "operator_name") return "operator";
  return members;
}

std::string capitalised(std::string_view name) {
  std::string out(name);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

class DebugWriter {
 public:
  std::string out;

  void put(std::uint64_t v) {
    if (node_ids_) {
      fmt::format_to(std::back_inserter(out), "NodeId({})", v);
    } else {
      fmt::format_to(std::back_inserter(out), "{}", v);
    }
  }
  // Does not look at `node_ids_`, so a 32-bit number stays plain even within a field marked as
  // node ids.
  void put(std::uint32_t v) { fmt::format_to(std::back_inserter(out), "{}", v); }
  void put(bool b) { out += b ? "true" : "false"; }
  void put(double d) {
    // JSON has no number for NaN or the infinities, so they are written here and do not reach
    // `append_f64`.
    if (std::isnan(d)) {
      out += "NaN";
    } else if (std::isinf(d)) {
      out += d < 0 ? "-inf" : "inf";
    } else {
      base::json::append_f64(out, d);
    }
  }
  void put(const std::string& s) { out += base::quote_input_json(s); }
  // Every byte of an archive would make a text of megabytes.
  void put(const std::vector<std::uint8_t>& bytes) { fmt::format_to(std::back_inserter(out), "<{} bytes>", bytes.size()); }
  void put(const base::json::Value& v) { out += base::quote_input_json(base::json::to_string(v)); }
  void put(Access a) { out += a == Access::Edit ? "Edit" : "View"; }
  void put(NodeField f) { out += capitalised(node_field_name(f)); }
  void put(DocField f) { out += capitalised(doc_field_name(f)); }
  template <class T>
  void put(const std::optional<T>& o) {
    if (!o) {
      out += "None";
      return;
    }
    out += "Some(";
    put(*o);
    out += ')';
  }
  // A byte vector does not come here: on an equal match the non-template overload above wins.
  template <class T>
  void put(const std::vector<T>& list) {
    out += '[';
    const std::size_t shown = std::min(list.size(), kDebugListedItems);
    for (std::size_t i = 0; i < shown; ++i) {
      if (i > 0) out += ", ";
      put(list[i]);
    }
    if (list.size() > shown) fmt::format_to(std::back_inserter(out), ", … {} more", list.size() - shown);
    out += ']';
  }
  template <class A, class B>
  void put(const std::pair<A, B>& p) {
    out += '(';
    put(p.first);
    out += ", ";
    put(p.second);
    out += ')';
  }
  template <Record T>
  void put(const T& record) {
    constexpr Form form = Fields<T>::form;
    if constexpr (form != Form::Tuple) out += record_name<T>();
    // Returns before the brackets: a unit's empty field list would still leave "()" after its
    // name.
    if constexpr (form == Form::Unit) return;
    out += form == Form::Named ? " { " : "(";
    std::size_t i = 0;
    for_each_field(record, [&](const auto& field) {
      if (i > 0) out += ", ";
      if (form == Form::Named) {
        out += field_name<T>(i);
        out += ": ";
      }
      const bool outer = node_ids_;
      // Bit i belongs to field i: Presence has 0b10, so the numbers in its selection (i = 1) are
      // node ids. A nested record goes by its own mask, not this flag, which is why Cursor's page
      // is marked although bit 0 of Presence is clear. The old value is put back for the caller's
      // remaining fields.
      node_ids_ = (kNodeIdFields<T> >> i & 1) != 0;
      put(field);
      node_ids_ = outer;
      ++i;
    });
    out += form == Form::Named ? " }" : ")";
  }
  template <Enumeration T>
  void put(const T& e) {
    std::visit([&](const auto& alternative) { put(alternative); }, e.value);
  }

 private:
  bool node_ids_ = false;
};

template <class T>
std::string text_of(const T& value) {
  DebugWriter writer;
  writer.put(value);
  // A member of a local is not moved implicitly on return; without the move the text would be
  // copied.
  return std::move(writer.out);
}

}  // namespace

std::string debug_text(const ServerMessage& message) { return text_of(message); }
std::string debug_text(const ServerAnswer& answer) { return text_of(answer); }
std::string debug_text(const LibraryAnswer& answer) { return text_of(answer); }
std::string debug_text(const PluginAnswer& answer) { return text_of(answer); }

}  // namespace sketvane::collab
