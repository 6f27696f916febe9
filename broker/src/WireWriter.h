// Writing replies: the envelope, the out-value members and the documents
// that travel inside CDATA sections, byte for byte in the form the client
// reads.
//
// An Emitter writes the members of one record. At the top level of a reply
// (Reply::top()) records and "simple" integers and booleans become references
// to multi-reference elements, numbered "sid1", "sid2", ... in writing order
// (a record before its members, depth first). InPlaceEmitter writes inside
// CDATA documents: every value in place, nulls omitted.
//
// Texts are escaped (& < > " and carriage return); everything else is written
// as UTF-8. Element names are the broker's own, never taken from input, with
// one exception: the response element of an unknown method is named from the
// request element as parsed, which makes it a valid XML name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Results.h"

namespace jexbroker {

void appendEscaped(std::string& out, std::string_view text);

class Emitter {
 public:
  using Fill = std::function<void(Emitter&)>;
  virtual ~Emitter() = default;

  void text(std::string_view name, std::string_view value);
  void plainInt(std::string_view name, long long v);
  void plainBool(std::string_view name, bool v) { plainInt(name, v ? 1 : 0); }
  void real(std::string_view name, double v);  // six decimals, as "%f"
  void date(std::string_view name, std::int64_t ms);
  void base64(std::string_view name, std::string_view bytes);
  void simpleInt(std::string_view name, long long v) { simple(name, v, false); }
  void simpleBool(std::string_view name, bool v) { simple(name, v ? 1 : 0, true); }

  virtual void null(std::string_view name) = 0;
  // A record member of class cls ("JobInfo") whose members fill writes.
  virtual void record(std::string_view name, std::string_view cls, const Fill& fill) = 0;
  // Well-formed XML appended to the element being written.
  void raw(std::string_view xml) { out_ += xml; }

 protected:
  // Members are appended to out.
  explicit Emitter(std::string& out) : out_(out) {}
  virtual void simple(std::string_view name, long long v, bool boolean) = 0;

  std::string& out_;
};

// Writes everything in place into a string (CDATA documents).
class InPlaceEmitter : public Emitter {
 public:
  explicit InPlaceEmitter(std::string& out) : Emitter(out) {}
  void null(std::string_view) override {}
  void record(std::string_view name, std::string_view cls, const Fill& fill) override;

 protected:
  void simple(std::string_view name, long long v, bool boolean) override;
};

// A CDATA document: the declaration and one document element whose content
// root() writes.
class Document {
 public:
  explicit Document(std::string_view rootName);
  Emitter& root() { return emitter_; }
  std::string finish();

 private:
  std::string text_;
  std::string rootName_;
  InPlaceEmitter emitter_{text_};
};

// A list document: "com.zarq.jex.utils.{Tag}List" / "iList" /
// "vectorOfcom.zarq.jex.utils.{Tag}" with one entry per add. Name lists (tag
// "Name") hold "string" entries in "vectorOfcom.zarq.jex.utils.string".
class ListDocument {
 public:
  explicit ListDocument(std::string_view tag);
  // Writes the document at the end of out instead (a member opened with
  // Reply::openCdataMember); close() ends it there.
  ListDocument(std::string_view tag, std::string& out);
  void addName(std::string_view name);
  // An entry record "com.zarq.jex.utils.{Tag}" written in place.
  void addRecord(const Emitter::Fill& fill);
  bool empty() const { return count_ == 0; }
  // Ends the document and hands back its text (the first constructor).
  std::string finish();
  // Ends the document in the text it was written into (the second).
  void close();

 private:
  void start();

  std::string tag_;
  std::string entry_;  // the element of an entry record, "com.zarq.jex.utils.{Tag}"
  std::string own_;    // the text, unless written elsewhere
  std::string& text_;
  InPlaceEmitter emitter_{text_};
  int count_ = 0;
};

class Reply;

// Writes the members of the response element and of multi-reference elements.
class TopEmitter : public Emitter {
 public:
  TopEmitter(Reply& reply, std::string& out) : Emitter(out), reply_(reply) {}
  void null(std::string_view name) override;
  void record(std::string_view name, std::string_view cls, const Fill& fill) override;

 protected:
  void simple(std::string_view name, long long v, bool boolean) override;

 private:
  Reply& reply_;
};

// One reply envelope. Members are written through top() and cdataMember();
// finish() adds "jexresult", the result element and the envelope.
class Reply {
 public:
  explicit Reply(std::string_view method);
  Emitter& top() { return top_; }
  // A member holding a CDATA document (from Document or ListDocument::finish).
  void cdataMember(std::string_view name, const std::string& document);
  // The same written in place, for a large document: open returns the text
  // the document is appended to (by a ListDocument on it), close ends the
  // member. Nothing else is written to the reply in between.
  std::string& openCdataMember(std::string_view name);
  void closeCdataMember(std::string_view name);
  std::string finish(Res result);

 private:
  friend class TopEmitter;
  std::string method_;
  std::string members_;                 // the envelope up to the response element, then its children
  std::vector<std::string> multiRefs_;  // in numbering order
  int sid_ = 0;
  TopEmitter top_{*this, members_};
};

// The SOAP fault sent with HTTP 500; code is "s:Client" or "s:Server".
std::string faultBody(std::string_view code, std::string_view message);

// The reply to a method the broker does not know: a response element named
// from the method as received, holding only "jexresult".
std::string unknownMethodReply(std::string_view method);

// The text of an empty list document, for error replies of list operations.
std::string emptyList(std::string_view tag);

}  // namespace jexbroker
