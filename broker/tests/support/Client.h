// A raw-wire client of one running broker, and the setup steps several tests
// share (connect, add a user, a service with templates, a provider).
//
// post() sends a Req exactly as the client library would (Connect with its
// line feeds turned into CR LF); call() also checks for HTTP 200 and parses
// the reply. The step helpers fail the test (EXPECT) on an unexpected result
// and return what the reply carried.
#pragma once

#include <string>
#include <vector>

#include "BrokerProcess.h"
#include "LibWire.h"
#include "RawHttp.h"
#include "ReplyDoc.h"

namespace jexbroker {

class Client {
 public:
  explicit Client(const BrokerProcess& broker) : port_(broker.port()) {}
  explicit Client(int port) : port_(port) {}
  int port() const { return port_; }

  // The HTTP request bytes the library sends for r.
  std::string bytes(const Req& r) const;
  HttpReply post(const Req& r) const;
  ReplyDoc call(const Req& r) const;
  std::string result(const Req& r) const { return call(r).result(); }

  // Steps.
  std::string connect(const std::string& user, const std::string& password,
                      const std::string& application = "test-app");
  std::string connectProvider(const std::string& user, const std::string& password, const std::string& service,
                              const std::string& provider);
  void addUser(const std::string& admin, const std::string& user, const std::string& password);
  void addService(const std::string& admin, const std::string& service, const TService& info = TService{});
  void setTemplates(const std::string& admin, const std::string& service, const std::vector<TParam>& in,
                    const std::vector<TParam>& out);
  // AddProvider, then BIND_PROVIDER to account when one is given.
  void addProvider(const std::string& admin, const std::string& service, const std::string& provider,
                   const std::string& account = "");
  // The broker command BIND_PROVIDER (a message to the broker); its result.
  std::string bindProvider(const std::string& conn, const std::string& service, const std::string& provider,
                           const std::string& account);
  // SubmitJob; returns the job id.
  std::string submitJob(const std::string& conn, const std::string& service, const TJob& info,
                        const std::vector<TParam>& params = {});
  // The "iID" of an id record member ("jobID", "id", ...).
  static std::string idOf(const ReplyDoc& d, const std::string& member);
  // The names or ids of a list member.
  static std::vector<std::string> listNames(const ReplyDoc& d, const std::string& member);
  static std::vector<std::string> listIds(const ReplyDoc& d, const std::string& member);

 private:
  // Connect with c; the connection id.
  std::string connectWith(const TConn& c, const std::string& step);

  int port_;
};

// Frequently used records.
TParam param(const std::string& name, const std::string& value, const std::string& type = "STRING",
             const std::string& prim = "STRING", bool required = false);

}  // namespace jexbroker
