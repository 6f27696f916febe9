// Internal: the member tables of the record classes.
//
// Each record class names its members once, in one table: a specialisation
// of JexRecordMembers for the class, in the class's own source file (the
// class declares the template a friend, so that the rows can point at its
// private members):
//
//   template <>
//   struct JexRecordMembers<JobError> {
//     static constexpr const char* kWrittenType = "ns3:JobError";  // the
//     static constexpr const char* kReadType = "ns2:JobError";     // record pattern
//     static constexpr auto kMembers = std::make_tuple(plain("iDescription", &JobError::fDescription),
//                                                      plain("iSeverity", &JobError::fSeverity));
//   };
//
// The rows are in wire order. The same table then drives writing (encode),
// reading (decode), copying (operator=, and the copy constructors that start
// from a default record and assign) and equality, each visiting the rows in
// order and doing exactly what a hand-written member list would: the same
// encodeMember / decodeMember calls, member by member, with nothing looked up
// at run time (the rows are constants and every visit is unrolled).
//
// The form of a row says how the member travels:
//   plain      encodeMember / decodeMember
//   simple     a JexInteger or JexBoolean asked for the simple form right
//              before each encode; read as plain
//   base64     a text that travels Base64-coded (encodeBase64Member /
//              decodeBase64Member); the member holds the plain text
//   base64When a text that travels Base64-coded only when the record's
//              predicate holds, judged after every member has been read (the
//              predicate may depend on a later member); read raw in its place
//   list       a list member: given its entry class, written under its name,
//              read from the first element of its name (when there is one)
//
// The uses of a row (its template argument; every use by default) state the
// exceptions: a member left out of equality (kNotCompared), copied but never
// on the wire (kCopied alone), on the wire but neither copied nor compared
// (kOnWire), read but not written, read after the other members
// (kReadLast), read from the record element's own children only rather than
// from any descendant (kFromChildren), or copied as text only, keeping the
// target member's null flag and element name (kTextCopied).
#ifndef JEX_RECORDS_INTERNAL_MEMBERTABLE_H
#define JEX_RECORDS_INTERNAL_MEMBERTABLE_H

#include <memory>
#include <tuple>
#include <type_traits>

#include "jex/dom/internal/Document.h"
#include "jex/records/internal/RecordSupport.h"
#include "jex/value/JexList.h"
#include "jex/value/internal/LocalText.h"

template <class Record>
struct JexRecordMembers;

// Not a table: what the visits below read of a record beyond its members.
// Being a specialisation of the friend template, it may read the record's
// protected tag name without a copy.
template <>
struct JexRecordMembers<void> {
  template <class R>
  static const char* tagName(const R& r) {
    return r.fTagName;
  }
};

namespace jex::detail {

enum Use : unsigned {
  kWritten = 1u << 0,
  kRead = 1u << 1,
  kCopied = 1u << 2,
  kCompared = 1u << 3,
  kReadLast = 1u << 4,
  kFromChildren = 1u << 5,
  kTextCopied = 1u << 6,

  kEveryUse = kWritten | kRead | kCopied | kCompared,
  kNotCompared = kWritten | kRead | kCopied,
  kOnWire = kWritten | kRead,
};

// The rows. C is the record class or one of its bases (the class the member
// is declared in), M the member's class.
template <unsigned U, class C, class M>
struct Plain {
  static constexpr unsigned uses = U;
  const char* name;
  M C::*member;
};

template <unsigned U, class C, class M>
struct Simple {
  static constexpr unsigned uses = U;
  const char* name;
  M C::*member;
};

template <unsigned U, class C>
struct Base64 {
  static constexpr unsigned uses = U;
  const char* name;
  JexString C::*member;
};

template <unsigned U, class C>
struct Base64When {
  static constexpr unsigned uses = U;
  const char* name;
  JexString C::*member;
  bool (C::*applies)() const;
};

template <unsigned U, class C, class L>
struct ListMember {
  static constexpr unsigned uses = U;
  const char* name;
  L C::*member;
  const char* entryClass;
};

template <unsigned U = kEveryUse, class C, class M>
constexpr Plain<U, C, M> plain(const char* name, M C::*member) {
  return {name, member};
}

template <unsigned U = kEveryUse, class C, class M>
constexpr Simple<U, C, M> simple(const char* name, M C::*member) {
  static_assert(std::is_same_v<M, JexInteger> || std::is_same_v<M, JexBoolean>, "only integers and flags");
  return {name, member};
}

template <unsigned U = kEveryUse, class C>
constexpr Base64<U, C> base64(const char* name, JexString C::*member) {
  return {name, member};
}

template <unsigned U = kEveryUse, class C>
constexpr Base64When<U, C> base64When(const char* name, JexString C::*member, bool (C::*applies)() const) {
  return {name, member, applies};
}

template <unsigned U = kEveryUse, class C, class L>
constexpr ListMember<U, C, L> list(const char* name, L C::*member, const char* entryClass) {
  return {name, member, entryClass};
}

// A member that exists only on the side that holds the record: copied, never
// written, read or compared.
template <class C, class M>
constexpr Plain<kCopied, C, M> kept(M C::*member) {
  return {nullptr, member};
}

// ---- Writing

template <unsigned U, class C, class M, class R>
inline void writeRow(const Plain<U, C, M>& row, R& r, DOM_Element& into) {
  encodeMember(r.*row.member, row.name, into);
}

template <unsigned U, class C, class M, class R>
inline void writeRow(const Simple<U, C, M>& row, R& r, DOM_Element& into) {
  encodeSimpleMember(r.*row.member, row.name, into);
}

template <unsigned U, class C, class R>
inline void writeRow(const Base64<U, C>& row, R& r, DOM_Element& into) {
  encodeBase64Member(r.*row.member, row.name, into);  // the member keeps its plain text
}

template <unsigned U, class C, class R>
inline void writeRow(const Base64When<U, C>& row, R& r, DOM_Element& into) {
  if ((r.*row.applies)())
    encodeBase64Member(r.*row.member, row.name, into);  // the member keeps its plain text
  else
    encodeMember(r.*row.member, row.name, into);
}

template <unsigned U, class C, class L, class R>
inline void writeRow(const ListMember<U, C, L>& row, R& r, DOM_Element& into) {
  L& l = r.*row.member;
  l.setClassName(JexString(row.entryClass));
  l.setTagName(row.name);
  l.encode(into);
}

// ---- Fetching ahead (see EntryFetch): hints only, they change nothing

// Asks the processor to fetch the cache line at p (never faults).
inline void fetchLine(const void* p) { __builtin_prefetch(p); }

// Every cache line of an object.
template <class T>
inline void fetchObject(const T& object) {
  const char* p = reinterpret_cast<const char*>(&object);
  for (std::size_t at = 0; at < sizeof(T); at += 64) fetchLine(p + at);
  fetchLine(p + sizeof(T) - 1);
}

// ---- Reading

// What reading keeps from one row for the end of the record: the element of
// a base64When member.
struct ReadState {
  DOM_Element deferred;
};
struct NoReadState {};

// The first child element (not a deeper descendant) named name, or a null
// handle.
inline DOM_Element firstChildNamed(const DOM_Element& element, const DOMString& name) {
  for (DOM_Node n = element.getFirstChild(); !n.isNull(); n = n.getNextSibling())
    if (n.isElement() && n.getNodeName() == name) return n.asElement();
  return DOM_Element();
}

// A text member whose element is empty (no child: "<iName/>", or one that
// carries xsi:null) reads as the empty text, not as whatever the member held
// before, so that a record read twice shows the second reply only.
inline void readTextElement(JexString& member, const DOM_Element& element) {
  if (element.hasChildNodes()) {
    member.decode(element);
  } else {
    member.setString("");
    JexStringAccess::markLocalText(member);  // read from the reply
  }
}

template <unsigned U, class M>
inline void readPlain(const char* name, M& member, BaseConstruct& r, DOM_Element& from) {
  if constexpr (std::is_same_v<M, JexString>) {
    const DOM_Element element =
        (U & kFromChildren) != 0 ? firstChildNamed(from, DOMString(name)) : firstElementNamed(from, name);
    if (element.isNull())
      member.setNull(true);
    else
      readTextElement(member, element);
  } else if constexpr ((U & kFromChildren) != 0) {
    const DOM_Element child = firstChildNamed(from, DOMString(name));
    if (child.isNull())
      member.setNull(true);
    else
      member.decode(child);
  } else {
    r.decodeMember(from, name, member);
  }
}

template <unsigned U, class C, class M, class R, class S>
inline void readRow(const Plain<U, C, M>& row, R& r, DOM_Element& from, S&) {
  readPlain<U>(row.name, r.*row.member, r, from);
}

template <unsigned U, class C, class M, class R, class S>
inline void readRow(const Simple<U, C, M>& row, R& r, DOM_Element& from, S&) {
  readPlain<U>(row.name, r.*row.member, r, from);
}

template <unsigned U, class C, class R, class S>
inline void readRow(const Base64<U, C>& row, R& r, DOM_Element& from, S&) {
  decodeBase64Member(from, row.name, r.*row.member);
}

// Read as decodeMember reads it, keeping the element for the end.
template <unsigned U, class C, class R>
inline void readRow(const Base64When<U, C>& row, R& r, DOM_Element& from, ReadState& state) {
  state.deferred = from.getFirstElementByTagName(DOMString(row.name));
  JexString& text = r.*row.member;
  if (state.deferred.isNull())
    text.setNull(true);
  else
    text.decode(state.deferred);
}

template <unsigned U, class C, class L, class R, class S>
inline void readRow(const ListMember<U, C, L>& row, R& r, DOM_Element& from, S&) {
  const DOM_Element element = from.getFirstElementByTagName(DOMString(row.name));
  L& l = r.*row.member;
  l.setClassName(JexString(row.entryClass));
  if (!element.isNull()) l.decode(element);
}

template <class Row, class R, class S>
inline void finishRow(const Row&, R&, S&) {}

// Once the predicate can be judged: an empty or missing element carries the
// empty text (the text the member kept from before is plain, not Base64, and
// must not be decoded); otherwise the text read is decoded.
template <unsigned U, class C, class R>
inline void finishRow(const Base64When<U, C>& row, R& r, ReadState& state) {
  if (!(r.*row.applies)()) return;
  JexString& text = r.*row.member;
  if (!state.deferred.hasChildNodes()) {
    text.setString("");
  } else {
    std::unique_ptr<JexString> plainText(text.FromBase64());
    text.setString(*plainText);
  }
  JexStringAccess::markLocalText(text);  // read from the reply
}

template <class Row>
struct IsDeferred : std::false_type {};
template <unsigned U, class C>
struct IsDeferred<Base64When<U, C>> : std::true_type {};

template <class Rows>
struct AnyDeferred;
template <class... Rows>
struct AnyDeferred<std::tuple<Rows...>> : std::bool_constant<(IsDeferred<Rows>::value || ...)> {};

// ---- Copying and comparing

template <class Row, class R>
inline void copyRow(const Row& row, R& to, const R& from) {
  if constexpr ((Row::uses & kTextCopied) != 0)
    JexStringAccess::copyText(to.*row.member, from.*row.member);
  else
    to.*row.member = from.*row.member;
}

template <class Row, class R>
inline bool sameRow(const Row& row, const R& a, const R& b) {
  if constexpr ((Row::uses & kCompared) != 0)
    return a.*row.member == b.*row.member;
  else
    return true;
}

// ---- The record's visits

template <class R>
constexpr const auto& rowsOf() {
  return JexRecordMembers<R>::kMembers;
}

// Writes every written member into the element that takes the members.
template <class R>
inline void writeMembers(R& r, DOM_Element& into) {
  std::apply(
      [&](const auto&... row) {
        auto one = [&](const auto& each) {
          if constexpr ((std::decay_t<decltype(each)>::uses & kWritten) != 0) writeRow(each, r, into);
        };
        (one(row), ...);
      },
      rowsOf<R>());
}

// Reads every read member from the element that holds the members: the rows
// in order, then those read last, then the base64When members are finished.
template <class R>
inline void readMembers(R& r, DOM_Element& from) {
  using Rows = std::remove_cv_t<std::remove_reference_t<decltype(rowsOf<R>())>>;
  std::conditional_t<AnyDeferred<Rows>::value, ReadState, NoReadState> state;
  std::apply(
      [&](const auto&... row) {
        auto inOrder = [&](const auto& each) {
          constexpr unsigned u = std::decay_t<decltype(each)>::uses;
          if constexpr ((u & kRead) != 0 && (u & kReadLast) == 0) readRow(each, r, from, state);
        };
        (inOrder(row), ...);
        auto last = [&](const auto& each) {
          constexpr unsigned u = std::decay_t<decltype(each)>::uses;
          if constexpr ((u & kRead) != 0 && (u & kReadLast) != 0) readRow(each, r, from, state);
        };
        (last(row), ...);
        if constexpr (AnyDeferred<Rows>::value) (finishRow(row, r, state), ...);
      },
      rowsOf<R>());
}

// Copies every copied member (not the null flag, not the tag name).
template <class R>
inline void copyMembers(R& to, const R& from) {
  std::apply(
      [&](const auto&... row) {
        auto one = [&](const auto& each) {
          if constexpr ((std::decay_t<decltype(each)>::uses & kCopied) != 0) copyRow(each, to, from);
        };
        (one(row), ...);
      },
      rowsOf<R>());
}

// Whether every compared member is equal.
template <class R>
inline bool sameMembers(const R& a, const R& b) {
  return std::apply([&](const auto&... row) { return (sameRow(row, a, b) && ...); }, rowsOf<R>());
}

// ---- The record pattern (a multi-reference element of its own)

// The member element under parent referring to the "ns3:" element holding the
// members (in place inside lists); a null record writes only its null-marked
// element.
template <class R>
inline void encodeRecord(R& r, DOM_Element& parent) {
  DOM_Element into = r.genericEncode(JexRecordMembers<void>::tagName(r), JexRecordMembers<R>::kWrittenType, parent);
  if (r.isNull()) return;
  writeMembers(r, into);
}

// Follows the reference to the "ns2:" element (element then is that
// element); an element without children (or a null handle) leaves the record
// as it was.
template <class R>
inline void decodeRecord(R& r, DOM_Element& element) {
  r.genericDecode(JexRecordMembers<R>::kReadType, element);
  if (!element.hasChildNodes()) return;
  readMembers(r, element);
}

// Assignment: the copied members and the null flag, never the tag name.
template <class R>
inline R& assignRecord(R& to, const R& from) {
  if (&to == &from) return to;
  copyMembers(to, from);
  to.setNull(from.isNull());
  return to;
}

// Assignment of a list with members of its own: the element pointers (into
// the target's element vector), the copied members and the null flag.
template <class L>
inline const L& assignList(L& to, const L& from) {
  if (&to == &from) return to;
  to.JexList::operator=(from);
  copyMembers(to, from);
  to.setNull(from.isNull());
  return to;
}

}  // namespace jex::detail

#endif
