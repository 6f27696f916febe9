// Requests in exactly the form the client library writes them, built
// independently of the broker's code.
//
// XNode is a small element tree written with the library's writer rules
// (only & < > " escaped, "/>" for an element without children, CDATA
// verbatim). Enc writes values the way the library's values write themselves:
// at the top level a record is a member element pointing ("s:href") to a
// multi-reference element "ns3:{Class}" appended to the body, numbered
// sid1, sid2, ... in writing order; in CDATA documents (in-vector mode) every
// value is written in place and nulls are left out. Req puts a whole request
// together, one argument at a time, in the operation's order.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace jexbroker {

std::string b64(const std::string& bytes);

struct XNode {
  enum Kind { Element, Text, CData };
  Kind kind = Element;
  std::string name;   // element name
  std::string value;  // text or CDATA content
  std::vector<std::pair<std::string, std::string>> attrs;
  std::vector<std::unique_ptr<XNode>> kids;

  XNode& add(const std::string& childName);
  void addText(const std::string& text);
  void addCData(const std::string& text);
  void attr(const std::string& n, const std::string& v) { attrs.emplace_back(n, v); }
  void write(std::string& out) const;
};

class Enc {
 public:
  explicit Enc(XNode* body) : body_(body) {}  // top level: multi-references go to body
  Enc() = default;                            // in-vector mode (CDATA documents)
  bool inVector() const { return body_ == nullptr; }

  // Returns the element that receives the record's members.
  XNode& record(XNode& parent, const std::string& name, const std::string& cls);
  void null(XNode& parent, const std::string& name);
  void text(XNode& parent, const std::string& name, const std::string& value);
  void plainInt(XNode& parent, const std::string& name, long long v);
  void real(XNode& parent, const std::string& name, double v);
  void simpleInt(XNode& parent, const std::string& name, long long v);
  void simpleBool(XNode& parent, const std::string& name, bool v);

 private:
  XNode* body_ = nullptr;
  int sid_ = 0;
};

struct TParam {
  std::string name, value;
  std::string type = "STRING", prim = "STRING";
  std::string uiName, uiDescription;
  bool required = false, canBeArray = false;
  std::vector<std::string> constraints;
};

struct TNotify {
  std::string address;
  int port = 0, type = 0;
  bool onErrors = false, onComplete = false;
};

struct TJob {
  std::string id, batchId, service, provider, preferred, consumer, user, name;
  int priority = 0, state = 0;
  bool ignoreResults = false;
  double percent = 0;
  int msLeft = 0, itemsDone = 0, totalItems = 0;
  std::string statusName, statusDetail, errDescription;
  int errSeverity = 0;
  TNotify notify;
};

struct TConn {
  int type = 1;
  std::string user, password;
  bool encrypted = false;
  std::string service, provider, application = "test-app", machine = "test-host", ip;
  int port = 0;
};

struct TUser {
  std::string name;
  bool admin = false;
  std::string realName, email, phone;
};

struct TProvider {
  std::string provider, service, machine, application, machineIp, privateInfo;
  bool connected = false;
};

struct TParty {
  std::string name, service;
  int kind = 0;
};

struct TMessage {
  std::string id;
  TParty from, to;
  std::string body, type;
};

struct TService {
  std::string name, uiName, uiDescription, version, manufacturer, guiUrl, superclass, superclassVersion;
  std::vector<std::pair<std::string, std::string>> types;  // type id, primitive type
};

struct TProfile {
  std::string name, service;
  std::vector<TParam> params;
};

struct TJobStuff {
  TJob info;
  std::vector<TParam> params;
  std::string service;
  int priority = 0;
};

class Req {
 public:
  explicit Req(std::string method);
  const std::string& method() const { return method_; }

  Req& conn(const std::string& id);
  Req& text(const std::string& name, const std::string& value);
  Req& null(const std::string& name);
  Req& integer(const std::string& name, long long v);
  Req& jobId(const std::string& name, const std::string& id);
  Req& messageId(const std::string& name, const std::string& id);
  Req& password(const std::string& name, const std::string& pw, bool encrypted = false);
  Req& connectionInfo(const std::string& name, const TConn& c);
  Req& userInfo(const std::string& name, const TUser& u);
  Req& jobInfo(const std::string& name, const TJob& j);
  Req& notify(const std::string& name, const TNotify& n);
  Req& providerInfo(const std::string& name, const TProvider& p);
  Req& recipient(const std::string& name, const TParty& p);
  Req& messageInfo(const std::string& name, const TMessage& m);
  Req& jobParams(const std::string& name, const std::vector<TParam>& params, const std::string& jobId = "");
  Req& serviceParams(const std::string& name, const std::vector<TParam>& params, int direction,
                     const std::string& service);
  Req& serviceInfo(const std::string& name, const TService& s);
  Req& profile(const std::string& name, const TProfile& p);
  Req& jobStuff(const std::string& name, const std::vector<TJobStuff>& entries);

  // The envelope text as the library writes it (line feeds; Connect's CR LF
  // rewrite is the sender's business).
  std::string envelope() const;

  // Raw access, for malformed variants.
  XNode& request() { return *request_; }
  XNode& body() { return *body_; }
  Enc& enc() { return enc_; }

 private:
  std::string method_;
  XNode root_;
  XNode* body_;
  XNode* request_;
  Enc enc_;
};

// Writers for a record's members, usable at the top level and in place.
void writeJob(Enc& e, XNode& r, const TJob& j);
void writeParam(Enc& e, XNode& r, const TParam& p);

}  // namespace jexbroker
