// Reading requests: the SOAP envelope, the arguments of the method and the
// values inside them.
//
// Request::parse() checks the envelope (document element, body, request
// element, multi-reference elements with unique ids) and throws ClientFault
// when it is not one. Args then reads argument k named N as the k-th child
// of the request element with that name; a missing or null argument throws
// Fail{SOAP_MISSING_PARAMETER}, a badly formed one Fail{SOAP_BAD_PARAMETER_TYPE}.
//
// Values come in three forms: plain text, a reference ("s:href") to a
// multi-reference element of the expected class, or in place (members as
// children), which is how records travel inside CDATA documents. Rec gives
// access to a record's members by name among its direct children. At the top
// level, in strict mode, each member of a record must be present exactly once
// and unknown children are refused; in CDATA documents absent members take
// their defaults.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Results.h"
#include "Xml.h"

namespace jexbroker {

struct ClientFault {
  std::string message;  // at most 99 characters, no request values
};

class Request {
 public:
  // Parses and checks the envelope; throws ClientFault.
  explicit Request(std::string_view body);

  const std::string& method() const { return method_; }
  const XElem* element() const { return request_; }
  // The multi-reference element with this "s:id", or null.
  const XElem* byId(const std::string& id) const;

 private:
  std::unique_ptr<XmlDoc> doc_;
  std::string method_;
  const XElem* request_ = nullptr;
  std::unordered_map<std::string, const XElem*> ids_;
};

// The member list of a record class, for the strict check.
struct ClassDef {
  const char* name;  // "UserInfo"; references must name "ns3:" + this
  std::vector<const char*> members;
};

// The record classes read from requests.
extern const ClassDef kConnectionIDClass, kJobIDClass, kMessageIDClass, kMessageTypeClass, kConnectionInfoClass,
    kPasswordClass, kUserInfoClass, kJobInfoClass, kJobStatusClass, kJobErrorClass, kNotifyInfoClass, kRecipientClass,
    kMessageInfoClass, kProviderInfoClass, kSimpleIntegerClass, kSimpleBooleanClass;

class Args;

// A record: the element holding its members, or absent (every member default).
class Rec {
 public:
  Rec() = default;
  bool present() const { return e_ != nullptr; }

  std::string text(const char* member) const;
  // A Base64 member: the decoded bytes.
  std::string bytes(const char* member) const;
  int integer(const char* member) const;
  bool boolean(const char* member) const;
  double real(const char* member) const;
  Rec record(const char* member, const ClassDef& cls) const;
  // An in-place record member of a CDATA document (no class check).
  Rec inPlace(const char* member) const;
  // The entries of a list member: the element children of its vector
  // element, whose name must be vectorName. An absent member is an empty list.
  std::vector<Rec> list(const char* member, const char* vectorName) const;
  // The member element itself (null when absent or null-marked).
  const XElem* member(const char* name) const;
  const XElem* element() const { return e_; }

 private:
  friend class Args;
  Rec(const Args* a, const XElem* e, bool topLevel) : args_(a), e_(e), top_(topLevel) {}
  const Args* args_ = nullptr;
  const XElem* e_ = nullptr;
  bool top_ = false;
};

class Args {
 public:
  Args(const Request& req, bool strict) : req_(req), strict_(strict) {}

  std::string text(const char* name, int occurrence = 1) const;
  int integer(const char* name) const;
  // A top-level record argument.
  Rec record(const char* name, const ClassDef& cls, int occurrence = 1) const;
  // The "iID" of a ConnectionID argument "connectionID".
  std::string connectionId(int occurrence = 1) const;
  // The "iID" of a JobID or MessageID argument.
  std::string jobId(const char* name) const;
  std::string messageId(const char* name) const;
  // A CDATA document argument: its document element, which must be named
  // classElement ("com.zarq.jex.utils.JobParameterList").
  Rec document(const char* name, const char* classElement) const;
  // True when an optional argument is there and not null.
  bool has(const char* name) const;

  // Value forms, shared with Rec.
  Rec resolve(const XElem* e, const ClassDef& cls, bool topLevel) const;
  int integerOf(const XElem* e, bool topLevel, bool boolean) const;

 private:
  const XElem* arg(const char* name, int occurrence) const;
  void strictCheck(const XElem* holder, const ClassDef& cls) const;
  const Request& req_;
  bool strict_;
  mutable std::vector<std::unique_ptr<XmlDoc>> docs_;  // parsed CDATA documents
};

}  // namespace jexbroker
