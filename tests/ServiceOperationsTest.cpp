// The service, profile and provider-administration operations through the
// scripted server, as one table: method and URN, argument names in order,
// which names travel converted from UTF-8 (the queries' names) and which
// as the caller holds them, the profile name in Base64 only where a
// profile is stored, and the reply values read also under an error
// result: parameter lists, records, and the name and record lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "jex/JexClientLib.h"
#include "support/OperationTable.h"
#include "support/Texts.h"

using namespace jextest;

namespace {

// UTF-8 texts; their converted forms travel as the same UTF-8 bytes, while
// unconverted ones are read as local text and travel as other bytes.
constexpr const char* kServiceUtf8 = "S\xC3\xA9rv";
constexpr const char* kProviderUtf8 = "J\xC3\xBCrg";
constexpr const char* kMachineUtf8 = "M\xC3\xA4schine";
constexpr const char* kAppUtf8 = "\xC3\x84pp";

std::string tagOf(const JexString& s) {
  char tag[100];
  s.getTagName(tag);
  return tag;
}

// The caller's objects of one call.
struct Objects {
  ConnectionID connection{JexString("c-1")};
  JexString service{kServiceUtf8};
  JexString provider{kProviderUtf8};
  JexString machine{kMachineUtf8};
  JexString app{kAppUtf8};
  JexString profileName{"abc"};

  std::vector<BaseConstruct*> none;
  ServiceInfo serviceInfo{&none};
  ProviderInfo providerInfo;
  Profile profile{&none};
  ServiceParameterList inputs{0, JexList(&none), ServiceParameterList::INPUT_SERVICE_PARAMETER, JexString("in")};
  ServiceParameterList outputs{0, JexList(&none), ServiceParameterList::OUTPUT_SERVICE_PARAMETER, JexString("out")};

  // Out-values; the objects decoding creates are freed at the end.
  std::vector<BaseConstruct*>* readParameters = JexList::getNewOUTVector();
  std::vector<BaseConstruct*>* readTypes = JexList::getNewOUTVector();
  std::vector<BaseConstruct*>* readProfileParameters = JexList::getNewOUTVector();
  ServiceParameterList parameters{readParameters};
  ServiceInfo readService{readTypes};
  Profile readProfile{readProfileParameters};
  ProviderInfo readProvider;
  BrokerProxy::OutVector* list = JexList::getNewOUTVector();
  const char* listClass = "JexString";

  Objects() {
    profileName.setTagName("mine");
    serviceInfo.setName(JexString("render"));
    providerInfo.setProviderName(JexString("prov"));
    providerInfo.setPrivateInfo(JexString("abc"));
    profile.setName(JexString("xyz"));
  }
  ~Objects() {
    JexList::deleteOUTVector(list, listClass);
    JexList::deleteOUTVector(readParameters, "Parameter");
    JexList::deleteOUTVector(readTypes, "ParameterType");
    JexList::deleteOUTVector(readProfileParameters, "Parameter");
  }
};

std::string cdata(const char* member, const char* classElement, const std::string& inside) {
  return std::string("<") + member + "><![CDATA[<?xml version='1.0' encoding='UTF-8'?><com.zarq.jex.utils." +
         classElement + ">" + inside + "</com.zarq.jex.utils." + classElement + ">]]></" + member + ">";
}

const std::string kParameterEntry =
    "<com.zarq.jex.utils.Parameter><iName>width</iName><iValue>640</iValue><iType><iType>INT</iType>"
    "<iPrimitiveType>INT</iPrimitiveType></iType></com.zarq.jex.utils.Parameter>";
const std::string kParameters = "<iList><vectorOfcom.zarq.jex.utils.Parameter>" + kParameterEntry +
                                "</vectorOfcom.zarq.jex.utils.Parameter></iList>";
const std::string kServiceMembers =
    "<iName>render</iName><iManufacturer>Zarq</iManufacturer><iRequiredParameterTypes>"
    "<vectorOfcom.zarq.jex.utils.ParameterType><com.zarq.jex.utils.ParameterType><iType>INT</iType>"
    "</com.zarq.jex.utils.ParameterType></vectorOfcom.zarq.jex.utils.ParameterType></iRequiredParameterTypes>";
const std::string kProfileMembers =
    "<iName>YWJj</iName><iServiceName>render</iServiceName><iParams>" + kParameters + "</iParams>";

const std::string kParameterListReply =
    cdata("parameterListAsString", "ServiceParameterList",
          kParameters + "<iVersion>3</iVersion><iDirection>1</iDirection><iServiceName>render</iServiceName>");
const std::string kServiceReply = cdata("serviceInfoAsString", "ServiceInfo", kServiceMembers);
const std::string kProfileReply = cdata("profileAsString", "Profile", kProfileMembers);
const std::string kProviderMember = "<info s:href=\"#sid1\"/>";
const std::string kProviderRefs =
    "<ns2:ProviderInfo s:id=\"sid1\"><iProviderName>prov</iProviderName><iMachineName>m1</iMachineName>"
    "<iPrivateInfo>aGVsbG8=</iPrivateInfo><iConnected>1</iConnected></ns2:ProviderInfo>";

std::string namesReply(const char* member) {
  return std::string("<") + member + ">" + cdataList("Name", "string", "<string>ann</string><string>bob</string>") +
         "</" + member + ">";
}
const std::string kServicesReply =
    "<servicesAsString>" +
    cdataList("ServiceInfo", "ServiceInfo",
              "<com.zarq.jex.utils.ServiceInfo>" + kServiceMembers +
                  "</com.zarq.jex.utils.ServiceInfo>"
                  "<com.zarq.jex.utils.ServiceInfo><iName>scale</iName></com.zarq.jex.utils.ServiceInfo>") +
    "</servicesAsString>";
const std::string kProfilesReply =
    "<profilesAsString>" +
    cdataList("Profile", "Profile",
              "<com.zarq.jex.utils.Profile>" + kProfileMembers +
                  "</com.zarq.jex.utils.Profile>"
                  "<com.zarq.jex.utils.Profile><iName>eHl6</iName></com.zarq.jex.utils.Profile>") +
    "</profilesAsString>";

using Check = std::function<void(Objects&, const std::string& body)>;

void readsParameterList(Objects& o, const std::string&) {
  ASSERT_EQ(o.parameters.size(), 1);
  EXPECT_EQ(text(o.parameters.elementAt(0).getName()), "width");
  EXPECT_EQ(o.parameters.getVersion(), 3);
  EXPECT_EQ(o.parameters.getDirection(), ServiceParameterList::OUTPUT_SERVICE_PARAMETER);
  EXPECT_EQ(text(o.parameters.getServicename()), "render");
}

void readsNames(Objects& o, const std::string&) {
  ASSERT_EQ(o.list->size(), 2u);
  EXPECT_EQ(text(*static_cast<JexString*>((*o.list)[0])), "ann");
  EXPECT_EQ(text(*static_cast<JexString*>((*o.list)[1])), "bob");
}

void sendsService(Objects&, const std::string& body) {
  EXPECT_NE(body.find("<serviceInfoAsString><![CDATA[<?xml version='1.0' encoding='UTF-8'?>"
                      "<com.zarq.jex.utils.ServiceInfo><iName>render</iName>"),
            std::string::npos);
}

// The profile record's own name travels Base64-coded inside its document.
void sendsProfile(Objects& o, const std::string& body) {
  EXPECT_NE(body.find("<profileAsString><![CDATA[<?xml version='1.0' encoding='UTF-8'?>"
                      "<com.zarq.jex.utils.Profile><iName>eHl6</iName>"),
            std::string::npos);
  EXPECT_EQ(text(o.profile.getName()), "xyz");
}

// A row of the table (see support/OperationTable.h).
struct Case {
  const char* method;
  std::vector<std::string> arguments;
  std::set<std::string> converted;  // the text arguments sent converted
  const char* profileNameSent;      // the profileName element, when sent
  std::string members;
  std::string multiRefs;
  std::function<const JexResult*(BrokerProxy&, Objects&)> call;
  Check check;
};

std::vector<Case> cases() {
  const std::vector<std::string> nameQuery{"connectionID", "serviceName"};
  const std::set<std::string> service{"serviceName"};
  const std::set<std::string> none;
  const std::vector<std::string> profileArguments{"connectionID", "serviceName", "profileName", "profileAsString"};
  std::vector<Case> c;

  c.push_back({"GetServiceInputParameterList", nameQuery, service, nullptr, kParameterListReply, "",
               [](BrokerProxy& p, Objects& o) {
                 return &p.GetServiceInputParameterList(o.connection, o.service, &o.parameters);
               },
               readsParameterList});
  c.push_back({"GetOfflineServiceInputParameterList", nameQuery, service, nullptr, kParameterListReply, "",
               [](BrokerProxy& p, Objects& o) {
                 return &p.GetOfflineServiceInputParameterList(o.connection, o.service, &o.parameters);
               },
               readsParameterList});
  c.push_back({"GetRawServiceInputParameterList", nameQuery, service, nullptr, kParameterListReply, "",
               [](BrokerProxy& p, Objects& o) {
                 return &p.GetRawServiceInputParameterList(o.connection, o.service, &o.parameters);
               },
               readsParameterList});
  c.push_back({"GetServiceOutputParameterList", nameQuery, service, nullptr, kParameterListReply, "",
               [](BrokerProxy& p, Objects& o) {
                 return &p.GetServiceOutputParameterList(o.connection, o.service, &o.parameters);
               },
               readsParameterList});
  c.push_back({"GetServiceInfo", nameQuery, service, nullptr, kServiceReply, "",
               [](BrokerProxy& p, Objects& o) { return &p.GetServiceInfo(o.connection, o.service, &o.readService); },
               [](Objects& o, const std::string&) {
                 EXPECT_EQ(text(o.readService.getName()), "render");
                 EXPECT_EQ(text(o.readService.getManufacturer()), "Zarq");
                 ASSERT_EQ(o.readTypes->size(), 1u);
                 EXPECT_TRUE(*static_cast<ParameterType*>((*o.readTypes)[0]) == ParameterType::kInteger);
               }});
  c.push_back({"SetServiceInfo",
               {"connectionID", "serviceName", "serviceInfoAsString"},
               none,
               nullptr,
               "",
               "",
               [](BrokerProxy& p, Objects& o) { return &p.SetServiceInfo(o.connection, o.service, o.serviceInfo); },
               sendsService});
  c.push_back({"AddService",
               {"connectionID", "serviceName", "serviceInfoAsString"},
               none,
               nullptr,
               "",
               "",
               [](BrokerProxy& p, Objects& o) { return &p.AddService(o.connection, o.service, o.serviceInfo); },
               sendsService});
  c.push_back({"DeleteService", nameQuery, none, nullptr, "", "",
               [](BrokerProxy& p, Objects& o) { return &p.DeleteService(o.connection, o.service); }, nullptr});
  c.push_back({"SetServiceParameterList",
               {"connectionID", "serviceName", "inListAsString", "outListAsString"},
               none,
               nullptr,
               "",
               "",
               [](BrokerProxy& p, Objects& o) {
                 return &p.SetServiceParameterList(o.connection, o.service, o.inputs, o.outputs);
               },
               [](Objects&, const std::string& body) {
                 // The input list goes under the first name, the output list under the second.
                 const std::size_t in = body.find("<inListAsString>");
                 const std::size_t out = body.find("<outListAsString>");
                 EXPECT_LT(in, body.find("<iDirection>0</iDirection><iServiceName>in</iServiceName>"));
                 EXPECT_LT(body.find("<iDirection>0</iDirection><iServiceName>in</iServiceName>"), out);
                 EXPECT_LT(out, body.find("<iDirection>1</iDirection><iServiceName>out</iServiceName>"));
               }});
  c.push_back({"ListServicesInfo",
               {"connectionID"},
               none,
               nullptr,
               kServicesReply,
               "",
               [](BrokerProxy& p, Objects& o) {
                 o.listClass = "ServiceInfo";
                 return &p.ListServicesInfo(o.connection, o.list);
               },
               [](Objects& o, const std::string&) {
                 ASSERT_EQ(o.list->size(), 2u);
                 const auto& first = *static_cast<ServiceInfo*>((*o.list)[0]);
                 EXPECT_EQ(text(first.getName()), "render");
                 EXPECT_EQ(first.getRequiredParameterTypes().size(), 1);
                 EXPECT_EQ(text(static_cast<ServiceInfo*>((*o.list)[1])->getName()), "scale");
               }});
  c.push_back({"ListServices",
               {"connectionID"},
               none,
               nullptr,
               namesReply("servicesAsString"),
               "",
               [](BrokerProxy& p, Objects& o) { return &p.ListServices(o.connection, o.list); },
               readsNames});
  c.push_back({"ListConnectedServices",
               {"connectionID"},
               none,
               nullptr,
               namesReply("servicesAsString"),
               "",
               [](BrokerProxy& p, Objects& o) { return &p.ListConnectedServices(o.connection, o.list); },
               readsNames});

  c.push_back(
      {"GetProfile",
       {"connectionID", "serviceName", "profileName"},
       none,
       "<profileName>abc</profileName>",
       kProfileReply,
       "",
       [](BrokerProxy& p, Objects& o) { return &p.GetProfile(o.connection, o.service, o.profileName, &o.readProfile); },
       [](Objects& o, const std::string&) {
         EXPECT_EQ(text(o.readProfile.getName()), "abc");
         EXPECT_EQ(text(o.readProfile.getServiceName()), "render");
         ASSERT_EQ(o.readProfileParameters->size(), 1u);
         EXPECT_EQ(text(o.readProfile.getParameters().elementAt(0).getValue()), "640");
       }});
  c.push_back(
      {"AddProfile", profileArguments, none, "<profileName>YWJj</profileName>", "", "",
       [](BrokerProxy& p, Objects& o) { return &p.AddProfile(o.connection, o.service, o.profileName, o.profile); },
       sendsProfile});
  c.push_back({"AddProfile", profileArguments, none, "<profileName></profileName>", "", "",
               [](BrokerProxy& p, Objects& o) {
                 o.profileName = "";
                 o.profileName.setTagName("mine");
                 return &p.AddProfile(o.connection, o.service, o.profileName, o.profile);
               },
               sendsProfile});
  c.push_back(
      {"UpdateProfile", profileArguments, none, "<profileName>YWJj</profileName>", "", "",
       [](BrokerProxy& p, Objects& o) { return &p.UpdateProfile(o.connection, o.service, o.profileName, o.profile); },
       sendsProfile});
  c.push_back({"DeleteProfile",
               {"connectionID", "serviceName", "profileName"},
               none,
               "<profileName>abc</profileName>",
               "",
               "",
               [](BrokerProxy& p, Objects& o) { return &p.DeleteProfile(o.connection, o.service, o.profileName); },
               nullptr});
  c.push_back({"ListProfiles", nameQuery, service, nullptr, namesReply("profilesAsString"), "",
               [](BrokerProxy& p, Objects& o) { return &p.ListProfiles(o.connection, o.service, o.list); },
               readsNames});
  c.push_back({"ListProfilesInfo", nameQuery, service, nullptr, kProfilesReply, "",
               [](BrokerProxy& p, Objects& o) {
                 o.listClass = "Profile";
                 return &p.ListProfilesInfo(o.connection, o.service, o.list);
               },
               [](Objects& o, const std::string&) {
                 ASSERT_EQ(o.list->size(), 2u);
                 const auto& first = *static_cast<Profile*>((*o.list)[0]);
                 EXPECT_EQ(text(first.getName()), "abc");
                 EXPECT_EQ(first.getParameters().size(), 1);
                 EXPECT_EQ(text(static_cast<Profile*>((*o.list)[1])->getName()), "xyz");
               }});

  c.push_back({"GetProviderInfo",
               {"connectionID", "serviceName", "providerName"},
               {"serviceName", "providerName"},
               nullptr,
               kProviderMember,
               kProviderRefs,
               [](BrokerProxy& p, Objects& o) {
                 return &p.GetProviderInfo(o.connection, o.service, o.provider, &o.readProvider);
               },
               [](Objects& o, const std::string&) {
                 EXPECT_EQ(text(o.readProvider.getProviderName()), "prov");
                 EXPECT_EQ(text(o.readProvider.getMachineName()), "m1");
                 EXPECT_EQ(text(o.readProvider.getPrivateInfo()), "hello");
                 EXPECT_TRUE(o.readProvider.getConnected());
               }});
  c.push_back({"SetProviderInfo",
               {"connectionID", "serviceName", "providerName", "info"},
               none,
               nullptr,
               "",
               "",
               [](BrokerProxy& p, Objects& o) {
                 return &p.SetProviderInfo(o.connection, o.service, o.provider, o.providerInfo);
               },
               [](Objects&, const std::string& body) {
                 EXPECT_NE(body.find("<iPrivateInfo>YWJj</iPrivateInfo><iConnected>0</iConnected>"), std::string::npos);
               }});
  c.push_back({"AddProvider",
               {"connectionID", "serviceName", "providerName", "machineName", "appName", "info"},
               none,
               nullptr,
               "",
               "",
               [](BrokerProxy& p, Objects& o) {
                 return &p.AddProvider(o.connection, o.service, o.provider, o.machine, o.app, o.providerInfo);
               },
               [](Objects&, const std::string& body) {
                 EXPECT_NE(body.find("<iProviderName>prov</iProviderName>"), std::string::npos);
               }});
  c.push_back({"DeleteProvider",
               {"connectionID", "serviceName", "providerName"},
               none,
               nullptr,
               "",
               "",
               [](BrokerProxy& p, Objects& o) { return &p.DeleteProvider(o.connection, o.service, o.provider); },
               nullptr});
  c.push_back({"ListProviders", nameQuery, service, nullptr, namesReply("ProvidersAsString"), "",
               [](BrokerProxy& p, Objects& o) { return &p.ListProviders(o.connection, o.service, o.list); },
               readsNames});
  c.push_back({"ListConnectedProviders", nameQuery, service, nullptr, namesReply("ProvidersAsString"), "",
               [](BrokerProxy& p, Objects& o) { return &p.ListConnectedProviders(o.connection, o.service, o.list); },
               readsNames});
  return c;
}

}  // namespace

TEST(ServiceOperations, EachOperationSendsAndReadsItsElements) {
  const struct {
    const char* name;
    const char* utf8;
    JexString Objects::*member;
  } texts[] = {{"serviceName", kServiceUtf8, &Objects::service},
               {"providerName", kProviderUtf8, &Objects::provider},
               {"machineName", kMachineUtf8, &Objects::machine},
               {"appName", kAppUtf8, &Objects::app}};

  for (const Case& c : cases()) {
    SCOPED_TRACE(std::string(c.method) + (c.profileNameSent ? std::string(" ") + c.profileNameSent : ""));
    // The values come back under an error result, which must not keep them
    // from being read.
    runOperation<Objects>(
        c, {"UNKNOWN_SERVICE", &JexResult::errUnknownService},
        [&texts](const Case& c, Objects& o, const std::string& body) {
          // Converted names travel as the characters their UTF-8 bytes mean; the
          // caller's texts are unchanged either way, and carry their element names.
          for (const auto& t : texts) {
            const bool sent = std::find(c.arguments.begin(), c.arguments.end(), t.name) != c.arguments.end();
            const std::string element = std::string("<") + t.name + ">" + t.utf8 + "</" + t.name + ">";
            EXPECT_EQ(body.find(element) != std::string::npos, c.converted.count(t.name) == 1) << t.name;
            EXPECT_EQ(text(o.*t.member), t.utf8);
            if (sent) {
              EXPECT_EQ(tagOf(o.*t.member), t.name);
            }
          }

          // The profile name: Base64 where a profile is stored, as held elsewhere;
          // in AddProfile and UpdateProfile the caller's object gets no name.
          const std::size_t sentName = body.find("<profileName");
          if (c.profileNameSent == nullptr) {
            EXPECT_EQ(sentName, std::string::npos);
          } else {
            EXPECT_EQ(body.compare(sentName, std::string(c.profileNameSent).size(), c.profileNameSent), 0);
            const std::string sentAs = c.profileNameSent;
            EXPECT_EQ(tagOf(o.profileName), sentAs == "<profileName>abc</profileName>" ? "profileName" : "mine");
            EXPECT_EQ(text(o.profileName), sentAs == "<profileName></profileName>" ? "" : "abc");
          }

          if (c.check) c.check(o, body);
          if (std::string(c.method).compare(0, 4, "List") != 0) {
            EXPECT_TRUE(o.list->empty());
          }
        });
  }
}
