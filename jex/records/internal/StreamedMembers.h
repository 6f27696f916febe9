// Internal: records read from list documents in one pass, by their member
// tables (see jex/value/internal/ListStream.h for the pass itself).
//
// In the plain form a record's members stand in its element in table order,
// each once, in place. The pass reads them in that order, each by the rule
// its decode uses on the tree: the row's form (plain, simple, Base64) and the
// member's class decide the shapes it takes and what its text becomes
// (ValueText.h, LocalText.h, readBase64Text). A record member reads its own
// members the same way, through its class's reader.
//
// The tree finds a member as the first element of its name anywhere below
// the record, so the pass agrees with it only where that element is the
// member's own place. For each class the readers check this once from the
// tables: a row whose name can stand inside an earlier member makes the
// class one the pass never takes, and a member may be left out of the text
// (then read as the tree reads a missing member) only when its name can
// stand nowhere else in the record.
//
// Every row form other than plain, simple and Base64 (a Base64 form that
// depends on another member, a list member), and member classes other than
// texts, numbers, flags, dates and the records declared below, make the
// class one the pass never takes.
#ifndef JEX_RECORDS_INTERNAL_STREAMEDMEMBERS_H
#define JEX_RECORDS_INTERNAL_STREAMEDMEMBERS_H

#include <algorithm>
#include <array>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "jex/records/internal/MemberTable.h"
#include "jex/value/JexDate.h"
#include "jex/value/JexScalars.h"
#include "jex/value/internal/ListStream.h"
#include "jex/value/internal/LocalText.h"
#include "jex/value/internal/ValueText.h"

class ConnectionID;
class JobID;
class MessageID;
class MessageType;
class Password;
class ConnectionInfo;
class UserInfo;
class Recipient;
class MessageInfo;
class ParameterType;
class JobStatus;
class JobError;
class NotifyInfo;
class JobInfo;

namespace jex::detail {

template <class R>
struct IsStreamedRecord : std::false_type {};

// The records that read themselves from the stream. Each reader is defined
// in the source file of its class's member table (JEX_STREAMED_RECORD).
// readStreamedBody reads after the record element's start tag (not one that
// closes itself), up to and with its end tag, named name; false for what
// goes beyond the plain form. streamedNames gives every element name that
// can stand inside the record's element in the plain form.
#define JEX_DECLARE_STREAMED_RECORD(Class)                                            \
  bool readStreamedBody(Class& record, ListStream& stream, std::string_view name); \
  const std::vector<std::string_view>& streamedNames(const Class*);                \
  template <>                                                                      \
  struct IsStreamedRecord<Class> : std::true_type {};

JEX_DECLARE_STREAMED_RECORD(ConnectionID)
JEX_DECLARE_STREAMED_RECORD(JobID)
JEX_DECLARE_STREAMED_RECORD(MessageID)
JEX_DECLARE_STREAMED_RECORD(MessageType)
JEX_DECLARE_STREAMED_RECORD(Password)
JEX_DECLARE_STREAMED_RECORD(ConnectionInfo)
JEX_DECLARE_STREAMED_RECORD(UserInfo)
JEX_DECLARE_STREAMED_RECORD(Recipient)
JEX_DECLARE_STREAMED_RECORD(MessageInfo)
JEX_DECLARE_STREAMED_RECORD(ParameterType)
JEX_DECLARE_STREAMED_RECORD(JobStatus)
JEX_DECLARE_STREAMED_RECORD(JobError)
JEX_DECLARE_STREAMED_RECORD(NotifyInfo)
JEX_DECLARE_STREAMED_RECORD(JobInfo)

#undef JEX_DECLARE_STREAMED_RECORD

// ---- What a member of class M is to the pass

enum class StreamedKind { Text, Scalar, Number, Date, Record, None };

template <class M>
constexpr StreamedKind streamedKindOf() {
  if constexpr (std::is_same_v<M, JexString>) return StreamedKind::Text;
  else if constexpr (std::is_same_v<M, JexInteger> || std::is_same_v<M, JexBoolean>) return StreamedKind::Scalar;
  else if constexpr (std::is_same_v<M, JexLong> || std::is_same_v<M, JexDouble>) return StreamedKind::Number;
  else if constexpr (std::is_same_v<M, JexDate>) return StreamedKind::Date;
  else if constexpr (IsStreamedRecord<M>::value) return StreamedKind::Record;
  else return StreamedKind::None;
}

// Whether the pass reads a row, and whether it can: rows that are neither
// read nor written (kept by one side) are passed over.
template <class Row>
struct StreamedRow {
  static constexpr bool kOnWire = (Row::uses & (kRead | kWritten)) != 0;
  static constexpr bool kSupported = false;
};
template <unsigned U, class C, class M>
struct StreamedRow<Plain<U, C, M>> {
  static constexpr bool kOnWire = (U & (kRead | kWritten)) != 0;
  static constexpr bool kSupported = (U & kRead) != 0 && (U & kWritten) != 0 && streamedKindOf<M>() != StreamedKind::None;
};
template <unsigned U, class C, class M>
struct StreamedRow<Simple<U, C, M>> : StreamedRow<Plain<U, C, M>> {};
template <unsigned U, class C>
struct StreamedRow<Base64<U, C>> {
  static constexpr bool kOnWire = (U & (kRead | kWritten)) != 0;
  static constexpr bool kSupported = (U & kRead) != 0 && (U & kWritten) != 0;
};

template <class Rows>
struct StreamedTable;
template <class... Rows>
struct StreamedTable<std::tuple<Rows...>> {
  static constexpr bool kSupported = ((!StreamedRow<Rows>::kOnWire || StreamedRow<Rows>::kSupported) && ...);
  static constexpr std::size_t kCount = sizeof...(Rows);
};

template <class R>
using RowsOf = std::remove_cv_t<std::remove_reference_t<decltype(rowsOf<R>())>>;

// ---- Element names

template <class Row>
struct RowMember;
template <unsigned U, class C, class M>
struct RowMember<Plain<U, C, M>> {
  using type = M;
};
template <unsigned U, class C, class M>
struct RowMember<Simple<U, C, M>> {
  using type = M;
};
template <unsigned U, class C>
struct RowMember<Base64<U, C>> {
  using type = JexString;
};

// The names that can stand inside a member of class M.
template <class M>
void appendInnerNames(std::vector<std::string_view>& out) {
  constexpr StreamedKind kind = streamedKindOf<M>();
  if constexpr (kind == StreamedKind::Scalar) {
    out.push_back("iValue");
  } else if constexpr (kind == StreamedKind::Record) {
    const std::vector<std::string_view>& inner = streamedNames(static_cast<const M*>(nullptr));
    out.insert(out.end(), inner.begin(), inner.end());
  }
}

// What the pass knows of a record class from its table: the names of the
// rows on the wire, the names inside each, whether the class can be read at
// all, and which members may be left out.
template <class R>
struct StreamedRules {
  static constexpr std::size_t kRows = StreamedTable<RowsOf<R>>::kCount;
  std::array<std::string_view, kRows> names{};
  std::array<std::vector<std::string_view>, kRows> inner{};
  std::array<bool, kRows> onWire{};
  std::array<bool, kRows> mayBeMissing{};
  bool readable = false;

  StreamedRules() {
    if constexpr (StreamedTable<RowsOf<R>>::kSupported) {
      std::size_t i = 0;
      std::apply(
          [&](const auto&... row) {
            auto one = [&](const auto& each) {
              using Row = std::decay_t<decltype(each)>;
              if constexpr (StreamedRow<Row>::kOnWire) {
                onWire[i] = true;
                names[i] = each.name;
                appendInnerNames<typename RowMember<Row>::type>(inner[i]);
              }
              ++i;
            };
            (one(row), ...);
          },
          rowsOf<R>());
      auto holds = [&](std::size_t j, std::string_view name) {
        return names[j] == name || std::find(inner[j].begin(), inner[j].end(), name) != inner[j].end();
      };
      readable = true;
      for (std::size_t k = 0; k < kRows; ++k) {
        if (!onWire[k]) continue;
        bool elsewhere = false;
        for (std::size_t j = 0; j < kRows; ++j) {
          if (j == k || !onWire[j] || !holds(j, names[k])) continue;
          elsewhere = true;
          if (j < k) readable = false;  // the tree would find it inside an earlier member
        }
        mayBeMissing[k] = !elsewhere;
      }
    }
  }

  static const StreamedRules& get() {
    static const StreamedRules rules;
    return rules;
  }
};

// ---- Reading the rows

// A member whose element is not in the text, as the tree reads it.
// A plain or simple row (the Base64 one below is the other form the pass
// takes).
template <class Row, class R>
void readAbsent(const Row& row, R& r) {
  (r.*row.member).setNull(true);
}
template <unsigned U, class C, class R>
void readAbsent(const Base64<U, C>& row, R& r) {
  JexString& text = r.*row.member;
  text.setString("");
  text.setNull(true);
  JexStringAccess::markLocalText(text);
}

template <class M>
bool readPresent(M& member, ListStream& s, std::string_view name) {
  constexpr StreamedKind kind = streamedKindOf<M>();
  bool present = false;
  if constexpr (kind == StreamedKind::Text) {
    if (!s.textContent(name, present)) return false;
    if (!present) {
      member.setString("");
      JexStringAccess::markLocalText(member);
    } else {
      const std::string_view text = s.textView();
      JexStringAccess::readUtf8(member, text.data(), text.size());
    }
  } else if constexpr (kind == StreamedKind::Scalar) {
    if (!s.scalarContent(name, present)) return false;
    if (!present) return true;
    if constexpr (std::is_same_v<M, JexInteger>)
      JexValueAccess::readInteger(member, s.textCString());
    else
      JexValueAccess::readBoolean(member, s.textCString());
  } else if constexpr (kind == StreamedKind::Number) {
    if (!s.textContent(name, present)) return false;
    if (!present) return true;
    if constexpr (std::is_same_v<M, JexLong>)
      JexValueAccess::readLong(member, s.textCString());
    else
      JexValueAccess::readDouble(member, s.textCString());
  } else if constexpr (kind == StreamedKind::Date) {
    if (!s.textContent(name, present)) return false;
    if (present) {
      const std::string_view text = s.textView();
      JexValueAccess::readDate(member, text.data(), text.size());
    }
  } else if constexpr (kind == StreamedKind::Record) {
    if (!s.selfClosing() && !readStreamedBody(member, s, name)) return false;
  }
  return true;
}

// Reads the member of row after the start tag of its element, named name.
template <class Row, class R>
bool readStreamedRow(const Row& row, R& r, ListStream& s, std::string_view name) {
  return readPresent(r.*row.member, s, name);
}
template <unsigned U, class C, class R>
bool readStreamedRow(const Base64<U, C>& row, R& r, ListStream& s, std::string_view name) {
  bool present = false;
  if (!s.textContent(name, present)) return false;
  if (!present) {
    readBase64Text(r.*row.member, nullptr, 0);
  } else {
    const char* text = s.textCString();
    readBase64Text(r.*row.member, text, s.textView().size());
  }
  return true;
}

// The members of record r after its element's start tag, through the end
// tag (see the readers declared above).
template <class R>
bool readBodyByTable(R& r, ListStream& s, std::string_view name) {
  // An element without children leaves the record as it was.
  if (s.next() == ListStream::Kind::End && s.name() == name) return true;
  s.back();
  const StreamedRules<R>& rules = StreamedRules<R>::get();
  if constexpr (!StreamedTable<RowsOf<R>>::kSupported) {
    return false;
  } else {
    if (!rules.readable) return false;
    std::size_t i = 0;
    bool ok = true;
    std::apply(
        [&](const auto&... row) {
          auto one = [&](const auto& each) {
            using Row = std::decay_t<decltype(each)>;
            if constexpr (StreamedRow<Row>::kOnWire) {
              if (ok) {
                if (s.startOf(rules.names[i]))
                  ok = readStreamedRow(each, r, s, rules.names[i]);
                else if (rules.mayBeMissing[i])
                  readAbsent(each, r);
                else
                  ok = false;
              }
            }
            ++i;
          };
          (one(row), ...);
        },
        rowsOf<R>());
    return ok && s.endOf(name);
  }
}

// The names inside a record's element, from its table.
template <class R>
std::vector<std::string_view> namesByTable() {
  std::vector<std::string_view> names;
  const StreamedRules<R>& rules = StreamedRules<R>::get();
  for (std::size_t k = 0; k < rules.kRows; ++k) {
    if (!rules.onWire[k]) continue;
    names.push_back(rules.names[k]);
    names.insert(names.end(), rules.inner[k].begin(), rules.inner[k].end());
  }
  return names;
}

}  // namespace jex::detail

// Defines the readers of a record class declared above, in the source file
// of its member table.
#define JEX_STREAMED_RECORD(Class)                                                                            \
  bool jex::detail::readStreamedBody(Class& record, ListStream& stream, std::string_view name) {             \
    return readBodyByTable(record, stream, name);                                                             \
  }                                                                                                           \
  const std::vector<std::string_view>& jex::detail::streamedNames(const Class*) {                            \
    static const std::vector<std::string_view> names = namesByTable<Class>();                                 \
    return names;                                                                                             \
  }

#endif
