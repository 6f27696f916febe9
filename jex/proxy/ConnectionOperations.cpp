// BrokerProxy: connecting, reading connection descriptions, and managing
// and listing users.
#include <string>

#include "jex/proxy/BrokerProxy.h"
#include "jex/proxy/internal/Call.h"
#include "jex/records/ConnectionRecords.h"

using jex::detail::Call;
using jex::detail::convertedToLocal;

namespace {

// The texts an application hands to Connect arrive as UTF-8; the user name,
// application, machine and password text are turned into local text in the
// caller's own description before it is sent (and stay so afterwards).
void convertConnectTexts(ConnectionInfo& info) {
  info.setUserName(convertedToLocal(info.getUserName()));
  info.setApplication(convertedToLocal(info.getApplication()));
  info.setMachine(convertedToLocal(info.getMachine()));
  Password password(info.getPassword());
  password.setPassword(convertedToLocal(password.getPassword()));
  info.setPassword(password);
}

// The broker reads the Connect request with CR LF line ends: a carriage
// return goes before every line feed that does not already follow one.
DOMString withCrLf(const DOMString& request) {
  const std::string& in = request.utf8();
  std::string out;
  out.reserve(in.size() + 2);
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\n' && (i == 0 || in[i - 1] != '\r')) out += '\r';
    out += in[i];
  }
  return DOMString::fromUTF8(std::move(out));
}

}  // namespace

const JexResult& BrokerProxy::Connect(ConnectionID* id, ConnectionInfo& info) {
  return Call(*this, "Connect")
      .arg("connectionInfo", info)
      .before([&info] { convertConnectTexts(info); })
      .rewrite(&withCrLf)
      .out("id", id)
      .run();
}

const JexResult& BrokerProxy::GetConnectionInfo(ConnectionID& connection, ConnectionID& asked, ConnectionInfo* info) {
  return Call(*this, "GetConnectionInfo")
      .arg("connectionID", connection)
      .arg("connectionID", asked)
      .out("info", info)
      .run();
}

const JexResult& BrokerProxy::ChangePassword(ConnectionID& connection, JexString& userName, Password& password) {
  return Call(*this, "ChangePassword")
      .arg("connectionID", connection)
      .arg("userName", userName)
      .arg("password", password)
      .run();
}

const JexResult& BrokerProxy::GetUserInfo(ConnectionID& connection, JexString& userName, UserInfo* info) {
  return Call(*this, "GetUserInfo").arg("connectionID", connection).arg("userName", userName).out("info", info).run();
}

const JexResult& BrokerProxy::DeleteUser(ConnectionID& connection, JexString& userName) {
  return Call(*this, "DeleteUser").arg("connectionID", connection).arg("userName", userName).run();
}

// The description is not sent; it is filled from the reply.
const JexResult& BrokerProxy::AddUser(ConnectionID& connection, JexString& userName, Password& password,
                                      UserInfo& info) {
  return Call(*this, "AddUser")
      .arg("connectionID", connection)
      .arg("userName", userName)
      .arg("password", password)
      .out("info", &info)
      .run();
}

const JexResult& BrokerProxy::SetUserInfo(ConnectionID& connection, JexString& userName, UserInfo& info) {
  return Call(*this, "SetUserInfo").arg("connectionID", connection).arg("userName", userName).arg("info", info).run();
}

const JexResult& BrokerProxy::ListUsers(ConnectionID& connection, OutVector* users) {
  return Call(*this, "ListUsers")
      .arg("connectionID", connection)
      .outList("UsersAsString", "Name", "string", users)
      .run();
}

const JexResult& BrokerProxy::ListUsersInfo(ConnectionID& connection, OutVector* users) {
  return Call(*this, "ListUsersInfo")
      .arg("connectionID", connection)
      .outList("UsersAsString", "UserInfo", "UserInfo", users)
      .run();
}

const JexResult& BrokerProxy::ListConnectedUsers(ConnectionID& connection, OutVector* users) {
  return Call(*this, "ListConnectedUsers")
      .arg("connectionID", connection)
      .outList("ConUsersAsString", "Name", "string", users)
      .run();
}
