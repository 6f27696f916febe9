// Services with their superclass chains and templates, providers, profiles.
#include "BrokerTest.h"

using namespace jexbroker;

namespace {

class Catalog : public BrokerTest {
 protected:
  Catalog() : BrokerTest({"--max-providers", "2"}) {}
  std::string addService(const std::string& name, TService info) {
    return c.result(Req("AddService").conn(admin).text("serviceName", name).serviceInfo("serviceInfoAsString", info));
  }
  ReplyDoc templ(const char* op, const std::string& service) {
    return c.call(Req(op).conn(admin).text("serviceName", service));
  }
  static std::vector<std::string> names(const ReplyDoc& d) {
    std::vector<std::string> out;
    for (const Node& p : listEntries(d.member("parameterListAsString").doc()))
      out.push_back(p.child("iName").text() + ":" + p.child("iType/iType").text());
    return out;
  }
};

TEST_F(Catalog, TemplatesResolveAlongTheSuperclassChain) {
  TService base;
  base.version = "2.1";
  base.types = {{"INT", "INT"}};
  ASSERT_EQ(addService("base", base), "NOERR");
  TService child;
  child.superclass = "base";
  child.superclassVersion = "2.1";
  ASSERT_EQ(addService("child", child), "NOERR");
  EXPECT_EQ(templ("GetOfflineServiceInputParameterList", "child").result(), "NO_TEMPLATE");
  c.setTemplates(admin, "base", {param("a", "", "INT", "INT"), param("b", "")}, {param("r", "")});
  c.setTemplates(admin, "child", {param("b", "", "INT", "INT"), param("c", "")}, {});

  ReplyDoc resolved = templ("GetOfflineServiceInputParameterList", "child");
  ASSERT_EQ(resolved.result(), "NOERR");
  EXPECT_EQ(names(resolved), (std::vector<std::string>{"a:INT", "b:INT", "c:STRING"}));
  Node doc = resolved.member("parameterListAsString").doc();
  EXPECT_EQ(doc.name(), "com.zarq.jex.utils.ServiceParameterList");
  EXPECT_EQ(doc.child("iVersion").text(), "1");
  EXPECT_EQ(doc.child("iDirection").text(), "0");
  EXPECT_EQ(doc.child("iServiceName").text(), "child");
  EXPECT_EQ(names(templ("GetRawServiceInputParameterList", "child")), (std::vector<std::string>{"b:INT", "c:STRING"}));
  EXPECT_EQ(names(templ("GetServiceOutputParameterList", "child")), (std::vector<std::string>{"r:STRING"}));
  EXPECT_EQ(templ("GetServiceInputParameterList", "child").result(), "NO_CONNECTED_PROVIDERS");
  c.setTemplates(admin, "child", {param("c", "")}, {});
  EXPECT_EQ(
      templ("GetRawServiceInputParameterList", "child").member("parameterListAsString").doc().child("iVersion").text(),
      "2");

  Node info = templ("GetServiceInfo", "base").member("serviceInfoAsString").doc();
  EXPECT_EQ(info.child("iVersion").text(), "2.1");
  EXPECT_EQ(
      info.child(
              "iRequiredParameterTypes/vectorOfcom.zarq.jex.utils.ParameterType/com.zarq.jex.utils.ParameterType/iType")
          .text(),
      "INT");

  // Deleting the parent leaves the child's chain broken.
  ASSERT_EQ(c.result(Req("DeleteService").conn(admin).text("serviceName", "base")), "NOERR");
  EXPECT_EQ(templ("GetOfflineServiceInputParameterList", "child").result(), "PARENT_TEMPLATE_MISSING");
  EXPECT_EQ(templ("GetRawServiceInputParameterList", "child").result(), "NOERR");
}

TEST_F(Catalog, ServiceRecordChecks) {
  TService v1;
  v1.version = "1";
  ASSERT_EQ(addService("a", v1), "NOERR");
  TService wrongVersion;
  wrongVersion.superclass = "a";
  wrongVersion.superclassVersion = "2";
  TService missingParent;
  missingParent.superclass = "zz";
  TService otherName;
  otherName.name = "other";
  TService ofA;
  ofA.superclass = "a";
  EXPECT_EQ(addService("a", v1), "SERVICE_EXISTS");
  EXPECT_EQ(addService("b", wrongVersion), "PARENT_TEMPLATE_VERSION_MISMATCH");
  EXPECT_EQ(addService("b", missingParent), "PARENT_TEMPLATE_MISSING");
  EXPECT_EQ(addService("b", otherName), "BAD_SERVICE_INFO");
  EXPECT_EQ(addService("a\\b", v1), "USING_COMPOUND_NAME");
  EXPECT_EQ(addService(" b", v1), "BAD_SERVICE_INFO");
  ASSERT_EQ(addService("b", ofA), "NOERR");
  // a may not become a descendant of its own child.
  TService loop;
  loop.superclass = "b";
  EXPECT_EQ(
      c.result(Req("SetServiceInfo").conn(admin).text("serviceName", "a").serviceInfo("serviceInfoAsString", loop)),
      "BAD_SERVICE_INFO");
  auto setLists = [&](int inDir, const std::string& svc, std::vector<TParam> in) {
    return c.result(Req("SetServiceParameterList")
                        .conn(admin)
                        .text("serviceName", "a")
                        .serviceParams("inListAsString", in, inDir, svc)
                        .serviceParams("outListAsString", {}, 1, "a"));
  };
  EXPECT_EQ(setLists(1, "a", {}), "BAD_PARAMETER_TEMPLATE");
  EXPECT_EQ(setLists(0, "", {}), "BAD_PARAMETER_TEMPLATE");
  EXPECT_EQ(setLists(0, "a", {param("x", ""), param("x", "")}), "BAD_PARAMETER_TEMPLATE");
  EXPECT_EQ(setLists(0, "a", {param("x", "")}), "NOERR");
  std::string user = userConn("eve");
  EXPECT_EQ(c.result(Req("AddService").conn(user).text("serviceName", "c").serviceInfo("serviceInfoAsString", v1)),
            "INSUFFICIENT_PRIVILEGES");

  ReplyDoc all = c.call(Req("ListServicesInfo").conn(user));
  auto entries = listEntries(all.member("servicesAsString").doc());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].child("iSuperclass").text(), "a");
  EXPECT_EQ(Client::listNames(c.call(Req("ListServices").conn(user)), "servicesAsString"),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(c.result(Req("ListConnectedServices").conn(user)), "NO_CONNECTED_SERVICES");
}

TEST_F(Catalog, ProvidersAndTheirConnections) {
  ASSERT_EQ(addService("render", TService{}), "NOERR");
  TProvider info;
  info.machineIp = "10.1.2.3";
  info.privateInfo = "key=\xE9";
  auto add = [&](const std::string& name, const std::string& machine, const TProvider& p) {
    return c.result(Req("AddProvider")
                        .conn(admin)
                        .text("serviceName", "render")
                        .text("providerName", name)
                        .text("machineName", machine)
                        .text("appName", "")
                        .providerInfo("info", p));
  };
  EXPECT_EQ(add("far", "", info), "NOERR");
  EXPECT_EQ(add("near", "host-a", TProvider{}), "NOERR");
  EXPECT_EQ(add("near", "", TProvider{}), "PROVIDER_EXISTS");
  EXPECT_EQ(add("third", "", TProvider{}), "TOO_MANY_PROVIDERS");
  EXPECT_EQ(add("x\\y", "", TProvider{}), "USING_COMPOUND_NAME");
  EXPECT_EQ(c.result(Req("AddProvider")
                         .conn(admin)
                         .text("serviceName", "paint")
                         .text("providerName", "p")
                         .text("machineName", "")
                         .text("appName", "")
                         .providerInfo("info", TProvider{})),
            "UNKNOWN_SERVICE");

  c.addUser(admin, "op", "op-pw");
  for (const char* p : {"far", "near"}) ASSERT_EQ(c.bindProvider(admin, "render", p, "op"), "NOERR");
  auto connectAs = [&](const std::string& provider, const std::string& machine) {
    TConn k;
    k.type = 0;  // the client's PROVIDER constant
    k.user = "op";
    k.password = "op-pw";
    k.service = "render";
    k.provider = provider;
    k.machine = machine;
    ReplyDoc d = c.call(Req("Connect").connectionInfo("connectionInfo", k));
    return std::make_pair(d.result(), Client::idOf(d, "id"));
  };
  EXPECT_EQ(connectAs("far", "any").first, "WRONG_IP_ADDRESS");
  EXPECT_EQ(connectAs("near", "host-b").first, "BAD_MACHINE_NAME");
  EXPECT_EQ(connectAs("gone", "host-a").first, "UNKNOWN_PROVIDER");
  auto [code, near] = connectAs("near", "host-a");
  ASSERT_EQ(code, "NOERR");
  Node conn = c.call(Req("GetConnectionInfo").conn(near).conn(near)).member("info");
  EXPECT_EQ(conn.child("iType").value(), "2");
  EXPECT_EQ(conn.child("iProvider").text(), "near");
  EXPECT_EQ(conn.child("iIP").text(), "127.0.0.1");

  auto providerInfo = [&](const std::string& name) {
    return c.call(Req("GetProviderInfo").conn(admin).text("serviceName", "render").text("providerName", name))
        .member("info");
  };
  EXPECT_EQ(providerInfo("near").child("iConnected").text(), "1");
  EXPECT_EQ(providerInfo("far").child("iConnected").text(), "0");
  EXPECT_EQ(providerInfo("far").child("iPrivateInfo").text(), b64("key=\xE9"));
  EXPECT_EQ(Client::listNames(c.call(Req("ListConnectedProviders").conn(admin).text("serviceName", "render")),
                              "ProvidersAsString"),
            std::vector<std::string>{"near"});
  EXPECT_EQ(
      Client::listNames(c.call(Req("ListProviders").conn(admin).text("serviceName", "render")), "ProvidersAsString"),
      (std::vector<std::string>{"far", "near"}));

  // The provider itself may change its record, another provider may not.
  TProvider changed;
  changed.machine = "host-a";
  changed.privateInfo = "new";
  EXPECT_EQ(c.result(Req("SetProviderInfo")
                         .conn(near)
                         .text("serviceName", "render")
                         .text("providerName", "near")
                         .providerInfo("info", changed)),
            "NOERR");
  EXPECT_EQ(c.result(Req("SetProviderInfo")
                         .conn(near)
                         .text("serviceName", "render")
                         .text("providerName", "far")
                         .providerInfo("info", changed)),
            "INSUFFICIENT_PRIVILEGES");
  changed.provider = "other";
  EXPECT_EQ(c.result(Req("SetProviderInfo")
                         .conn(admin)
                         .text("serviceName", "render")
                         .text("providerName", "near")
                         .providerInfo("info", changed)),
            "BAD_PROVIDER_INFO");

  // Deleting a provider ends its connection and queues its running job again.
  std::string job = c.submitJob(admin, "render", TJob{});
  ASSERT_EQ(c.result(Req("AcceptRequests").conn(near)), "NOERR");
  ASSERT_EQ(c.result(Req("DeleteProvider").conn(admin).text("serviceName", "render").text("providerName", "near")),
            "NOERR");
  EXPECT_EQ(stateOf(job), "1");
  EXPECT_EQ(c.result(Req("Heartbeat").conn(near)), "BAD_CONNECTION_ID");
  // Deleting the service cancels its unfinished jobs.
  ASSERT_EQ(c.result(Req("DeleteService").conn(admin).text("serviceName", "render")), "NOERR");
  EXPECT_EQ(stateOf(job), "6");
}

TEST_F(Catalog, ProfilesBelongToTheirCreator) {
  ASSERT_EQ(addService("render", TService{}), "NOERR");
  c.setTemplates(admin, "render", {param("size", "", "INT", "INT"), param("title", "")}, {});
  c.addProvider(admin, "render", "p1");
  c.addProvider(admin, "render", "p2");
  c.connectProvider("admin", kAdminPassword, "render", "p2");
  std::string eve = userConn("eve");
  std::string mallory = userConn("mallory");
  TProfile p;
  p.params = {param("size", "7", "INT", "INT"), param("title", "T\xE9")};
  auto add = [&](const char* op, const std::string& conn, const std::string& name, const TProfile& prof) {
    return c.result(Req(op)
                        .conn(conn)
                        .text("serviceName", "render")
                        .text("profileName", b64(name))
                        .profile("profileAsString", prof));
  };
  EXPECT_EQ(add("AddProfile", eve, "small", p), "NOERR");
  EXPECT_EQ(add("AddProfile", eve, "small", p), "PROFILE_EXISTS");
  TProfile wrongType = p;
  wrongType.params[0].type = "STRING";
  wrongType.params[0].prim = "STRING";
  EXPECT_EQ(add("AddProfile", eve, "odd", wrongType), "BAD_PROFILE");
  TProfile otherName = p;
  otherName.name = "big";
  EXPECT_EQ(add("AddProfile", eve, "odd", otherName), "BAD_PROFILE");
  EXPECT_EQ(add("AddProfile", eve, "a\\b", p), "USING_COMPOUND_NAME");
  EXPECT_EQ(add("UpdateProfile", mallory, "small", p), "INSUFFICIENT_PRIVILEGES");
  EXPECT_EQ(add("UpdateProfile", eve, "large", p), "UNKNOWN_PROFILE");
  EXPECT_EQ(add("UpdateProfile", eve, "small", p), "NOERR");

  ReplyDoc got = c.call(Req("GetProfile").conn(mallory).text("serviceName", "render").text("profileName", "small"));
  ASSERT_EQ(got.result(), "NOERR");
  Node doc = got.member("profileAsString").doc();
  EXPECT_EQ(doc.name(), "com.zarq.jex.utils.Profile");
  EXPECT_EQ(doc.child("iName").text(), b64("small"));
  EXPECT_EQ(doc.child("iParams/iVersion").text(), "1");
  EXPECT_EQ(doc.child("iCompatibleProviders/iValue").text(), "2");
  EXPECT_EQ(doc.child("iCompatibleConnectedProviders/iValue").text(), "1");
  EXPECT_EQ(doc.child("iProviderNames").text(), "p1\\p2");
  EXPECT_EQ(doc.child("iConnectedProviderNames").text(), "p2");
  auto params = listEntries(doc.child("iParams"));
  ASSERT_EQ(params.size(), 2u);
  EXPECT_EQ(params[1].child("iValue").text(), b64("T\xE9"));

  EXPECT_EQ(
      Client::listNames(c.call(Req("ListProfiles").conn(mallory).text("serviceName", "render")), "profilesAsString"),
      std::vector<std::string>{"small"});
  EXPECT_EQ(
      listEntries(
          c.call(Req("ListProfilesInfo").conn(mallory).text("serviceName", "render")).member("profilesAsString").doc())
          .size(),
      1u);
  EXPECT_EQ(c.result(Req("DeleteProfile").conn(mallory).text("serviceName", "render").text("profileName", "small")),
            "INSUFFICIENT_PRIVILEGES");
  EXPECT_EQ(c.result(Req("DeleteProfile").conn(admin).text("serviceName", "render").text("profileName", "small")),
            "NOERR");
  EXPECT_EQ(c.result(Req("ListProfiles").conn(eve).text("serviceName", "render")), "NO_KNOWN_PROFILES");
}

}  // namespace
