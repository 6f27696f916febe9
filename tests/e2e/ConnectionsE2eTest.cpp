// Connections and users through the library against the real broker:
// Connect, Heartbeat, Disconnect, GetConnectionInfo, the user records,
// passwords, adding, deleting and listing users.
#include "support/E2eFixture.h"

using namespace jextest;

namespace {

class E2eConnections : public E2eTest {
 protected:
  // Connects with a description built from the arguments.
  const JexResult& tryConnect(int type, const char* user, const char* password, bool encrypted,
                              const char* service = "", const char* provider = "", const char* machine = "e2e-host",
                              const char* application = "e2e-app", ConnectionID* id = nullptr) {
    ConnectionInfo info;
    info.setType(type);
    info.setUserName(JexString(user));
    info.setPassword(Password(JexString(password), encrypted));
    info.setService(JexString(service));
    info.setProvider(JexString(provider));
    info.setMachine(JexString(machine));
    info.setApplication(JexString(application));
    ConnectionID local;
    return proxy.Connect(id ? id : &local, info);
  }
};

TEST_F(E2eConnections, ConnectDescribesTheConnectionUntilDisconnect) {
  addUser("carol", "carol-pw");
  ConnectionInfo mine;
  mine.setType(ConnectionInfo::USER);
  mine.setUserName(JexString("carol"));
  mine.setPassword(Password(JexString("carol-pw")));
  mine.setApplication(JexString("e2e-app"));
  mine.setMachine(JexString("e2e-host"));
  mine.setPort(5603);
  ConnectionID carol;
  ASSERT_EQ(wire(connect(mine, &carol)), "NOERR");
  ConnectionID dave = newUser("dave");
  ASSERT_FALSE(carol.getID() == "");
  EXPECT_FALSE(carol == dave);

  ConnectionInfo info;
  ConnectionID asked(carol);
  ASSERT_EQ(wire(proxy.GetConnectionInfo(carol, asked, &info)), "NOERR");
  EXPECT_TRUE(info.getID() == carol);
  EXPECT_EQ(info.getType(), ConnectionInfo::USER);
  EXPECT_STREQ(info.getUserName(), "carol");
  EXPECT_STREQ(info.getApplication(), "e2e-app");
  EXPECT_STREQ(info.getMachine(), "e2e-host");
  EXPECT_STREQ(info.getIP(), "127.0.0.1");
  EXPECT_STREQ(info.getService(), "");
  EXPECT_EQ(info.getPort(), 5603);                     // as declared
  EXPECT_STREQ(info.getPassword().getPassword(), "");  // no password leaves the broker
  EXPECT_GE(info.getLastHeartbeat().getYear(), 2024);

  EXPECT_EQ(wire(proxy.Heartbeat(carol)), "NOERR");
  ConnectionInfo byAdmin;
  EXPECT_EQ(wire(proxy.GetConnectionInfo(admin, asked, &byAdmin)), "NOERR");
  EXPECT_STREQ(byAdmin.getUserName(), "carol");
  ConnectionInfo byOther;
  EXPECT_EQ(wire(proxy.GetConnectionInfo(dave, asked, &byOther)), "INSUFFICIENT_PRIVILEGES");

  EXPECT_EQ(wire(proxy.Disconnect(carol)), "NOERR");
  EXPECT_EQ(wire(proxy.Heartbeat(carol)), "BAD_CONNECTION_ID");
  EXPECT_EQ(wire(proxy.Disconnect(carol)), "BAD_CONNECTION_ID");
  EXPECT_EQ(wire(proxy.GetConnectionInfo(admin, asked, &byAdmin)), "BAD_CONNECTION_ID");
  EXPECT_EQ(wire(proxy.Heartbeat(dave)), "NOERR");
}

TEST_F(E2eConnections, ProviderConnectionReplacesTheProvidersEarlierOne) {
  addUser("worker", "worker-pw");
  addService("render");
  addProvider("render", "p1");
  ConnectionID first = connectProvider("worker", "worker-pw", "render", "p1");
  ConnectionInfo info;
  ConnectionID asked(first);
  ASSERT_EQ(wire(proxy.GetConnectionInfo(first, asked, &info)), "NOERR");
  EXPECT_EQ(info.getType(), 2);  // the broker's number for a provider connection
  EXPECT_STREQ(info.getService(), "render");
  EXPECT_STREQ(info.getProvider(), "p1");
  EXPECT_STREQ(info.getUserName(), "worker");

  ConnectionID second = connectProvider("worker", "worker-pw", "render", "p1");
  EXPECT_EQ(wire(proxy.Heartbeat(first)), "BAD_CONNECTION_ID");
  EXPECT_EQ(wire(proxy.Heartbeat(second)), "NOERR");
}

TEST_F(E2eConnections, ConnectRefusals) {
  addUser("worker", "worker-pw");
  addService("render");
  addProvider("render", "p1");
  auto provider = [&](const char* name, const char* machine, const char* app, const char* ip) {
    JexString service("render"), providerName(name), machineName(machine), appName(app);
    ProviderInfo info;
    info.setMachineIP(JexString(ip));
    EXPECT_EQ(wire(proxy.AddProvider(admin, service, providerName, machineName, appName, info)), "NOERR");
    EXPECT_EQ(bindProvider("render", name, "worker"), "NOERR");
  };
  provider("p2", "registered-host", "", "");
  provider("p3", "", "registered-app", "");
  provider("p4", "", "", "10.9.8.7");

  const int U = ConnectionInfo::USER, P = 2;
  struct Case {
    const char* what;
    int type;
    const char* user;
    const char* password;
    bool encrypted;
    const char* service;
    const char* provider;
    const char* machine;
    const char* expected;
  } cases[] = {
      {"wrong password", U, "worker", "nope", false, "", "", "e2e-host", "BAD_USER_OR_PASSWORD"},
      {"unknown user", U, "nobody", "worker-pw", false, "", "", "e2e-host", "BAD_USER_OR_PASSWORD"},
      {"empty user", U, "", "worker-pw", false, "", "", "e2e-host", "BAD_CONNECTION_INFO"},
      {"unknown kind", 7, "worker", "worker-pw", false, "", "", "e2e-host", "BAD_CONNECTION_INFO"},
      {"empty password", U, "worker", "", false, "", "", "e2e-host", "BAD_PASSWORD"},
      {"enciphered password", U, "worker", "worker-pw", true, "", "", "e2e-host", "BAD_PASSWORD"},
      {"unknown service", P, "worker", "worker-pw", false, "paint", "p1", "e2e-host", "UNKNOWN_SERVICE"},
      {"unknown provider", P, "worker", "worker-pw", false, "render", "p9", "e2e-host", "UNKNOWN_PROVIDER"},
      {"other machine", P, "worker", "worker-pw", false, "render", "p2", "e2e-host", "BAD_MACHINE_NAME"},
      {"other application", P, "worker", "worker-pw", false, "render", "p3", "e2e-host", "BAD_APPLICATION_NAME"},
      {"other address", P, "worker", "worker-pw", false, "render", "p4", "e2e-host", "WRONG_IP_ADDRESS"},
  };
  for (const Case& k : cases) {
    ConnectionID id(JexString("stale"));
    EXPECT_EQ(
        wire(tryConnect(k.type, k.user, k.password, k.encrypted, k.service, k.provider, k.machine, "e2e-app", &id)),
        k.expected)
        << k.what;
    EXPECT_TRUE(id.isNull()) << k.what << ": the reply's identifier is null";
  }
  // The registered names and address, when they match, let the provider in.
  EXPECT_EQ(wire(tryConnect(P, "worker", "worker-pw", false, "render", "p2", "registered-host")), "NOERR");
  EXPECT_EQ(wire(tryConnect(P, "worker", "worker-pw", false, "render", "p3", "e2e-host", "registered-app")), "NOERR");
  // Kind 0 (the library's PROVIDER constant) with service and provider is a
  // provider connection.
  EXPECT_EQ(wire(tryConnect(ConnectionInfo::PROVIDER, "worker", "worker-pw", false, "render", "p1")), "NOERR");
}

TEST_F(E2eConnections, AddUserFillsTheRecordAndRefusesBadUsers) {
  JexString erin("erin");
  Password pw(JexString("erin-pw"), false);
  UserInfo info;
  ASSERT_EQ(wire(proxy.AddUser(admin, erin, pw, info)), "NOERR");
  EXPECT_STREQ(info.getUserName(), "erin");
  EXPECT_FALSE(info.isAdmin());
  EXPECT_STREQ(info.getRealName(), "");

  ConnectionID carol = newUser("carol");
  struct Case {
    ConnectionID* caller;
    const char* name;
    const char* password;
    const char* expected;
  } cases[] = {
      {&admin, "erin", "x", "USER_EXISTS"},    {&admin, "a\\b", "x", "USING_COMPOUND_NAME"},
      {&admin, " lead", "x", "BAD_USER_INFO"}, {&admin, "", "x", "BAD_USER_INFO"},
      {&admin, "frank", "", "BAD_PASSWORD"},   {&carol, "frank", "x", "INSUFFICIENT_PRIVILEGES"},
  };
  for (const Case& k : cases) {
    JexString name(k.name);
    Password password(JexString(k.password), false);
    UserInfo filled;
    filled.setUserName(JexString("stale"));
    EXPECT_EQ(wire(proxy.AddUser(*k.caller, name, password, filled)), k.expected) << k.name;
    EXPECT_TRUE(filled.isNull()) << k.name;
  }
  ConnectionID erinConn = connectUser("erin", "erin-pw");
  EXPECT_EQ(wire(proxy.Heartbeat(erinConn)), "NOERR");
}

TEST_F(E2eConnections, UserRecordsAreReadAndChangedBySelfOrAdministrator) {
  ConnectionID carol = newUser("carol");
  ConnectionID dave = newUser("dave");
  JexString carolName("carol"), daveName("dave"), nobody("nobody"), adminName("admin");

  UserInfo mine;
  mine.setUserName(JexString("carol"));
  mine.setRealName(JexString("Carol Example"));
  mine.setEMailAddress(JexString("carol@example.org"));
  mine.setPhone(JexString("+1 555 0100"));
  ASSERT_EQ(wire(proxy.SetUserInfo(carol, carolName, mine)), "NOERR");
  UserInfo read;
  ASSERT_EQ(wire(proxy.GetUserInfo(carol, carolName, &read)), "NOERR");
  EXPECT_TRUE(read == mine);
  EXPECT_STREQ(read.getPhone(), "+1 555 0100");
  EXPECT_FALSE(read.isAdmin());
  UserInfo byAdmin;
  ASSERT_EQ(wire(proxy.GetUserInfo(admin, carolName, &byAdmin)), "NOERR");
  EXPECT_TRUE(byAdmin == mine);

  UserInfo promoted(mine);
  promoted.setIsAdmin(true);
  UserInfo renamed(mine);
  renamed.setUserName(JexString("carl"));
  UserInfo plainAdmin;
  plainAdmin.setUserName(JexString("admin"));
  struct Case {
    const char* what;
    ConnectionID* caller;
    JexString* user;
    UserInfo* info;
    const char* expected;
  } sets[] = {
      {"own flag", &carol, &carolName, &promoted, "INSUFFICIENT_PRIVILEGES"},
      {"another user", &carol, &daveName, &mine, "INSUFFICIENT_PRIVILEGES"},
      {"unknown user by a user", &carol, &nobody, &mine, "INSUFFICIENT_PRIVILEGES"},
      {"unknown user", &admin, &nobody, &mine, "UNKNOWN_USER"},
      {"other name in the record", &admin, &carolName, &renamed, "BAD_USER_INFO"},
      {"last administrator's flag", &admin, &adminName, &plainAdmin, "CANT_DELETE_ADMINISTRATOR"},
  };
  for (const Case& k : sets) EXPECT_EQ(wire(proxy.SetUserInfo(*k.caller, *k.user, *k.info)), k.expected) << k.what;

  struct Get {
    ConnectionID* caller;
    JexString* user;
    const char* expected;
  } gets[] = {
      {&carol, &daveName, "INSUFFICIENT_PRIVILEGES"},
      {&carol, &nobody, "INSUFFICIENT_PRIVILEGES"},
      {&admin, &nobody, "UNKNOWN_USER"},
  };
  for (const Get& k : gets) {
    UserInfo filled(mine);
    EXPECT_EQ(wire(proxy.GetUserInfo(*k.caller, *k.user, &filled)), k.expected) << static_cast<const char*>(*k.user);
    EXPECT_TRUE(filled.isNull());
  }

  // The administrator grants the flag; carol may then administer.
  ASSERT_EQ(wire(proxy.SetUserInfo(admin, carolName, promoted)), "NOERR");
  ASSERT_EQ(wire(proxy.GetUserInfo(dave, daveName, &read)), "NOERR");
  UserInfo carolNow;
  ASSERT_EQ(wire(proxy.GetUserInfo(carol, carolName, &carolNow)), "NOERR");
  EXPECT_TRUE(carolNow.isAdmin());
  EXPECT_EQ(wire(proxy.GetUserInfo(carol, daveName, &read)), "NOERR");
  // With two administrators, one may give the flag up.
  UserInfo adminRecord;
  ASSERT_EQ(wire(proxy.GetUserInfo(admin, adminName, &adminRecord)), "NOERR");
  adminRecord.setIsAdmin(false);
  EXPECT_EQ(wire(proxy.SetUserInfo(admin, adminName, adminRecord)), "NOERR");
}

TEST_F(E2eConnections, ChangePassword) {
  ConnectionID carol = newUser("carol");
  addUser("dave", "dave-pw");
  JexString carolName("carol"), daveName("dave"), nobody("nobody");
  Password fresh(JexString("carol-new"), false);
  ASSERT_EQ(wire(proxy.ChangePassword(carol, carolName, fresh)), "NOERR");
  EXPECT_EQ(wire(tryConnect(ConnectionInfo::USER, "carol", "carol-pw", false)), "BAD_USER_OR_PASSWORD");
  EXPECT_EQ(wire(tryConnect(ConnectionInfo::USER, "carol", "carol-new", false)), "NOERR");

  Password empty(JexString(""), false), enciphered(JexString("x"), true);
  struct Case {
    ConnectionID* caller;
    JexString* user;
    Password* password;
    const char* expected;
  } cases[] = {
      {&carol, &daveName, &fresh, "INSUFFICIENT_PRIVILEGES"},
      {&admin, &nobody, &fresh, "UNKNOWN_USER"},
      {&carol, &carolName, &empty, "BAD_PASSWORD"},
      {&carol, &carolName, &enciphered, "BAD_PASSWORD"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(wire(proxy.ChangePassword(*k.caller, *k.user, *k.password)), k.expected)
        << static_cast<const char*>(*k.user);
  // The administrator may set anyone's password.
  EXPECT_EQ(wire(proxy.ChangePassword(admin, daveName, fresh)), "NOERR");
  EXPECT_EQ(wire(tryConnect(ConnectionInfo::USER, "dave", "carol-new", false)), "NOERR");
}

TEST_F(E2eConnections, DeleteUserEndsItsConnections) {
  ConnectionID carol = newUser("carol");
  ConnectionID dave = newUser("dave");
  JexString daveName("dave"), nobody("nobody"), adminName("admin");
  EXPECT_EQ(wire(proxy.DeleteUser(carol, daveName)), "INSUFFICIENT_PRIVILEGES");
  EXPECT_EQ(wire(proxy.DeleteUser(admin, nobody)), "UNKNOWN_USER");
  EXPECT_EQ(wire(proxy.DeleteUser(admin, adminName)), "CANT_DELETE_ADMINISTRATOR");
  ASSERT_EQ(wire(proxy.DeleteUser(admin, daveName)), "NOERR");
  EXPECT_EQ(wire(proxy.Heartbeat(dave)), "BAD_CONNECTION_ID");
  UserInfo gone;
  EXPECT_EQ(wire(proxy.GetUserInfo(admin, daveName, &gone)), "UNKNOWN_USER");
  EXPECT_EQ(wire(proxy.Heartbeat(carol)), "NOERR");
}

TEST_F(E2eConnections, UserLists) {
  ConnectionID carol = newUser("carol");
  ConnectionID dave = newUser("dave");
  addUser("erin", "erin-pw");

  Out names("JexString");
  names.addStale();
  ASSERT_EQ(wire(proxy.ListUsers(carol, names.get())), "NOERR");
  EXPECT_FALSE(names.holdsStale());
  EXPECT_EQ(names.texts(), (std::vector<std::string>{"admin", "carol", "dave", "erin"}));

  Out infos("UserInfo");
  ASSERT_EQ(wire(proxy.ListUsersInfo(admin, infos.get())), "NOERR");
  ASSERT_EQ(infos.size(), 4u);
  EXPECT_STREQ(infos.entry<UserInfo>(0).getUserName(), "admin");
  EXPECT_TRUE(infos.entry<UserInfo>(0).isAdmin());
  EXPECT_STREQ(infos.entry<UserInfo>(3).getUserName(), "erin");
  EXPECT_FALSE(infos.entry<UserInfo>(3).isAdmin());

  ASSERT_EQ(wire(proxy.Disconnect(dave)), "NOERR");
  Out connected("JexString");
  connected.addStale();
  ASSERT_EQ(wire(proxy.ListConnectedUsers(carol, connected.get())), "NOERR");
  EXPECT_FALSE(connected.holdsStale());
  EXPECT_EQ(connected.texts(), (std::vector<std::string>{"admin", "carol"}));
}

class E2eLimits : public E2eTest {
 protected:
  E2eLimits() : E2eTest({"--max-connections", "3", "--max-providers", "1"}) {}
};

TEST_F(E2eLimits, TooManyConnectionsAndProviders) {
  ConnectionID carol = newUser("carol");
  ConnectionID third = connectUser("carol", "carol-pw");
  ConnectionInfo info;
  info.setType(ConnectionInfo::USER);
  info.setUserName(JexString("carol"));
  info.setPassword(Password(JexString("carol-pw")));
  ConnectionID refused;
  EXPECT_EQ(wire(connect(info, &refused)), "TOO_MANY_CONNECTIONS");
  ASSERT_EQ(wire(proxy.Disconnect(third)), "NOERR");
  EXPECT_EQ(wire(connect(info, &refused)), "NOERR");  // room again

  addService("render");
  addProvider("render", "p1", "");
  JexString render("render"), p2("p2"), machine(""), app("");
  ProviderInfo provider;
  EXPECT_EQ(wire(proxy.AddProvider(admin, render, p2, machine, app, provider)), "TOO_MANY_PROVIDERS");
}

}  // namespace
