// The service, provider and profile records: the CDATA forms of ServiceInfo
// and Profile (the profile's parameter list in place inside its document,
// the process-wide counts left as they were on every exit), Base64 texts
// both ways and from empty or missing elements of reused records, copies
// and equality, and list entries that own their element vectors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "jex/dom/DOM_DOMException.h"
#include "jex/records/ServiceRecords.h"
#include "support/Texts.h"
#include "support/XmlFixture.h"

using namespace jextest;

namespace {

const char* const kXmlDecl = "<?xml version='1.0' encoding='UTF-8'?>";

// The entry form of an integer parameter named n with the value 42.
const char* const kParameterEntry =
    "<com.zarq.jex.utils.Parameter><iName>n</iName><iValue>42</iValue><iType><iType>INT</iType>"
    "<iPrimitiveType>INT</iPrimitiveType></iType><iConstraints><iList><vectorOfcom.zarq.jex.utils.JexString/>"
    "</iList></iConstraints><iUIName></iUIName><iUIDescription></iUIDescription><iRequired><iValue>0</iValue>"
    "</iRequired><iCanBeArray><iValue>0</iValue></iCanBeArray></com.zarq.jex.utils.Parameter>";

// The members of a profile named "abc" of service "svc" holding that
// parameter, with provider counts 2 and 1 and the provider names.
const std::string kProfileMembers =
    std::string(
        "<iName>YWJj</iName><iServiceName>svc</iServiceName><iParams><iList>"
        "<vectorOfcom.zarq.jex.utils.Parameter>") +
    kParameterEntry +
    "</vectorOfcom.zarq.jex.utils.Parameter></iList><iVersion>0</iVersion></iParams>"
    "<iCompatibleProviders><iValue>2</iValue></iCompatibleProviders>"
    "<iCompatibleConnectedProviders><iValue>1</iValue></iCompatibleConnectedProviders>"
    "<iProviderNames>p1\\p2</iProviderNames><iConnectedProviderNames>p1</iConnectedProviderNames>";

std::string cdataMember(const char* tag, const char* classElement, const std::string& inside) {
  return std::string("<") + tag + "><![CDATA[" + kXmlDecl + "<com.zarq.jex.utils." + classElement + ">" + inside +
         "</com.zarq.jex.utils." + classElement + ">]]></" + tag + ">";
}

DOM_Document replyWith(const std::string& inside) {
  return parseReply(std::string("<r ") + kReplyNamespaces + ">" + inside + "</r>");
}

// Writes the value as the outermost argument of a request and returns the
// written body.
std::string encoded(BaseConstruct& value, const char* tag) {
  RequestFrame frame;
  value.setTagName(tag);
  value.encode(frame.request);
  BaseConstruct::resetSID();
  return frame.xml();
}

std::string asArgument(const std::string& member) { return "<s:Body><req>" + member + "</req></s:Body>"; }

// A list entry that fails to write itself.
struct FailingEntry : BaseConstruct {
  void encode(DOM_Element&) override { throw DOM_DOMException(DOM_DOMException::INVALID_CHARACTER_ERR); }
  void decode(DOM_Element) override {}
};

}  // namespace

class ServiceRecordsXml : public XmlTest {};

TEST_F(ServiceRecordsXml, ProfileTravelsAsOneDocumentWithItsParametersInPlace) {
  // Read from a reply, so that the four members without accessors are set.
  std::vector<BaseConstruct*>* parameters = JexList::getNewOUTVector();
  {
    Profile read(parameters);
    DOM_Document doc = replyWith(cdataMember("profileAsString", "Profile", kProfileMembers));
    read.decode(firstElement(doc, "profileAsString"));
    EXPECT_EQ(JexList::getRecurCount(), 0);
    EXPECT_EQ(text(read.getName()), "abc");
    EXPECT_EQ(text(read.getServiceName()), "svc");
    ASSERT_EQ(read.getParameters().size(), 1);
    EXPECT_EQ(text(read.getParameters().elementAt(0).getValue()), "42");

    // Written back, all seven members are in the one CDATA section, the
    // parameter list in place; nothing is a multi-reference element.
    const std::string xml = encoded(read, "profileAsString");
    EXPECT_EQ(xml, asArgument(cdataMember("profileAsString", "Profile", kProfileMembers)));
    EXPECT_EQ(occurrences(xml, "<![CDATA["), 1u);
    EXPECT_EQ(JexList::getRecurCount(), 0);
    EXPECT_FALSE(BaseConstruct::getIsInVector());
    EXPECT_EQ(text(read.getName()), "abc");  // the member stays plain

    // An assigned copy keeps every member after the source is gone.
    std::vector<BaseConstruct*> mine;
    Profile assigned(&mine);
    {
      auto source = std::make_unique<Profile>(read);
      EXPECT_TRUE(*source == read);
      assigned = *source;
    }
    EXPECT_TRUE(assigned == read);
    EXPECT_EQ(mine.size(), 1u);
    EXPECT_EQ(encoded(assigned, "profileAsString"), xml);

    Profile other(assigned);
    other.setServiceName(JexString("other"));
    EXPECT_FALSE(other == assigned);
  }
  JexList::deleteOUTVector(parameters, "Parameter");
  EXPECT_STREQ(Profile::separator, "\\");
}

TEST_F(ServiceRecordsXml, NullProfileTouchesNoCountsAndAFailingWriteRestoresThem) {
  std::vector<BaseConstruct*> none;
  Profile profile(&none);
  DOM_Document doc = replyWith("<profileAsString xsi:null=\"1\"/>");
  profile.decode(firstElement(doc, "profileAsString"));
  EXPECT_TRUE(profile.isNull());
  EXPECT_EQ(JexList::getRecurCount(), 0);
  EXPECT_EQ(encoded(profile, "profileAsString"), asArgument("<profileAsString xsi:null=\"1\"/>"));
  EXPECT_EQ(JexList::getRecurCount(), 0);

  // A service written next is still the outermost list of its message.
  ServiceInfo service(&none);
  service.setName(JexString("render"));
  const std::string xml = encoded(service, "serviceInfoAsString");
  EXPECT_EQ(occurrences(xml, "<serviceInfoAsString><![CDATA["), 1u);

  // A profile whose parameter fails to write leaves both counts as they were.
  FailingEntry failing;
  std::vector<BaseConstruct*> bad{&failing};
  Profile broken(&bad);
  RequestFrame frame;
  broken.setTagName("profileAsString");
  EXPECT_THROW(broken.encode(frame.request), DOM_DOMException);
  EXPECT_EQ(JexList::getRecurCount(), 0);
  EXPECT_FALSE(BaseConstruct::getIsInVector());
}

TEST_F(ServiceRecordsXml, ServiceInfoTravelsAsOneDocumentWithItsRequiredTypes) {
  ParameterType stringType(ParameterType::kString);
  std::vector<BaseConstruct*> types{&stringType};
  ServiceInfo service(&types);
  service.setName(JexString("render"));
  service.setUIName(JexString("Render"));
  service.setUIDescription(JexString("Renders"));
  service.setVersion(JexString("2.1"));
  service.setManufacturer(JexString("Zarq"));
  service.setGUIURL(JexString("http://ui"));
  service.setSuperClass(JexString("base"));
  service.setSuperclassVersion(JexString("1.0"));
  const std::string members =
      "<iName>render</iName><iUIName>Render</iUIName><iUIDescription>Renders</iUIDescription>"
      "<iVersion>2.1</iVersion><iManufacturer>Zarq</iManufacturer><iGUIURL>http://ui</iGUIURL>"
      "<iSuperclass>base</iSuperclass><iSuperclassVersion>1.0</iSuperclassVersion>"
      "<iRequiredParameterTypes><vectorOfcom.zarq.jex.utils.ParameterType><com.zarq.jex.utils.ParameterType>"
      "<iType>STRING</iType><iPrimitiveType>STRING</iPrimitiveType></com.zarq.jex.utils.ParameterType>"
      "</vectorOfcom.zarq.jex.utils.ParameterType></iRequiredParameterTypes>";
  EXPECT_EQ(encoded(service, "serviceInfoAsString"),
            asArgument(cdataMember("serviceInfoAsString", "ServiceInfo", members)));
  EXPECT_FALSE(BaseConstruct::getIsInVector());

  // Read back: the texts, and a new type object appended to the vector.
  std::vector<BaseConstruct*>* read = JexList::getNewOUTVector();
  {
    ServiceInfo back(read);
    DOM_Document doc = replyWith(cdataMember("serviceInfoAsString", "ServiceInfo", members));
    back.decode(firstElement(doc, "serviceInfoAsString"));
    EXPECT_EQ(text(back.getSuperClass()), "base");
    EXPECT_EQ(text(back.getGUIURL()), "http://ui");
    ASSERT_EQ(read->size(), 1u);
    EXPECT_TRUE(*static_cast<ParameterType*>((*read)[0]) == ParameterType::kString);
  }
  JexList::deleteOUTVector(read, "ParameterType");
}

TEST(ServiceRecords, EqualityCopiesAndVersion) {
  std::vector<BaseConstruct*> types;
  ServiceInfo a(&types);
  a.setName(JexString("render"));
  ServiceInfo b(a);
  EXPECT_TRUE(a == b);
  b.setNull(true);
  EXPECT_FALSE(a == b);  // the null flags count for services
  ServiceInfo c(&types);
  c = b;
  EXPECT_TRUE(c == b);
  ParameterType t;
  types.push_back(&t);
  EXPECT_EQ(b.getRequiredParameterTypes().size(), 0);  // a copy works on a vector of its own
  EXPECT_EQ(c.getRequiredParameterTypes().size(), 1);  // assignment keeps the target's vector
  EXPECT_TRUE(ServiceInfo(a) == a);                    // the same type objects
  ParameterType twin(t);
  std::vector<BaseConstruct*> others{&twin};
  ServiceInfo d(&others);
  d.setName(JexString("render"));
  EXPECT_FALSE(d == a);  // equal but other type objects

  ProviderInfo p;
  p.setProviderName(JexString("prov"));
  p.setConnected(true);
  ProviderInfo q(p);
  q.setNull(true);
  EXPECT_TRUE(p == q);  // not for providers
  q.setPrivateInfo(JexString("secret"));
  EXPECT_FALSE(p == q);
  ProviderInfo r;
  r.setTagName("keep");
  r = q;
  EXPECT_TRUE(r == q);
  EXPECT_TRUE(r.isNull());
  char tag[100];
  r.getTagName(tag);
  EXPECT_STREQ(tag, "keep");

  Version v(3, 1, JexString("beta"));
  v.setRevision(4, 0);
  EXPECT_EQ(v.getMajorRev(), 4);
  EXPECT_EQ(v.getMinorRev(), 0);
  EXPECT_EQ(text(v.getVersionInfo()), "beta");
  Version w(v);
  EXPECT_TRUE(w == v);
  w.setMinorRev(2);
  EXPECT_FALSE(w == v);
}

TEST_F(ServiceRecordsXml, ProviderAndVersionAreRecordsWithPlainNumbers) {
  ProviderInfo provider;
  provider.setProviderName(JexString("prov"));
  provider.setPrivateInfo(JexString("hello world"));
  provider.setConnected(true);
  Version version(3, 1, JexString("beta"));
  RequestFrame frame;
  provider.setTagName("info");
  provider.encode(frame.request);
  version.setTagName("version");
  version.encode(frame.request);
  BaseConstruct::resetSID();
  EXPECT_EQ(frame.xml(),
            "<s:Body><req><info s:href=\"#sid1\"/><version s:href=\"#sid2\"/></req>"
            "<ns3:ProviderInfo s:id=\"sid1\" xmlns:ns3=\"urn:develop-com:javaclass:com.zarq.jex.utils\">"
            "<iProviderName>prov</iProviderName><iServiceName></iServiceName><iMachineName></iMachineName>"
            "<iApplicationName></iApplicationName><iMachineIP></iMachineIP>"
            "<iPrivateInfo>aGVsbG8gd29ybGQ=</iPrivateInfo><iConnected>1</iConnected></ns3:ProviderInfo>"
            "<ns3:Version s:id=\"sid2\" xmlns:ns3=\"urn:develop-com:javaclass:com.zarq.jex.utils\">"
            "<iMajorRev>3</iMajorRev><iMinorRev>1</iMinorRev><iInfo>beta</iInfo></ns3:Version></s:Body>");
  EXPECT_EQ(text(provider.getPrivateInfo()), "hello world");

  Version back;
  DOM_Document doc = replyWith(
      "<version s:href=\"#sid1\"/><ns2:Version s:id=\"sid1\"><iMajorRev>4</iMajorRev><iMinorRev>2</iMinorRev>"
      "<iInfo>rc</iInfo></ns2:Version>");
  back.decode(firstElement(doc, "version"));
  EXPECT_TRUE(back == Version(4, 2, JexString("rc")));
}

// A reused record must not Base64-decode the plain text it held when the
// reply's element is empty or missing.
TEST_F(ServiceRecordsXml, Base64TextsReadFromEmptyOrMissingElementsAreEmpty) {
  struct Case {
    const char* element;
    const char* expected;
    bool null;
  };
  const Case cases[] = {
      {"<X>aGVsbG8gd29ybGQ=</X>", "hello world", false},
      {"<X/>", "", false},
      {"", "", true},
  };
  auto withName = [](const char* element, const char* name) {
    std::string e = element;
    for (std::size_t at = e.find('X'); at != std::string::npos; at = e.find('X')) e.replace(at, 1, name);
    return e;
  };

  ProviderInfo provider;
  std::vector<BaseConstruct*> none;
  Profile profile(&none);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    provider.setPrivateInfo(JexString("hello world"));
    DOM_Document doc = replyWith(
        "<info s:href=\"#sid1\"/><ns2:ProviderInfo s:id=\"sid1\"><iProviderName>prov"
        "</iProviderName>" +
        withName(c.element, "iPrivateInfo") + "<iConnected>1</iConnected></ns2:ProviderInfo>");
    provider.decode(firstElement(doc, "info"));
    EXPECT_EQ(text(provider.getPrivateInfo()), c.expected);
    EXPECT_EQ(provider.getPrivateInfo().isNull(), c.null);
    EXPECT_TRUE(provider.getConnected());

    profile.setName(JexString("hello world"));
    doc = replyWith(
        cdataMember("profileAsString", "Profile", withName(c.element, "iName") + "<iServiceName>svc</iServiceName>"));
    profile.decode(firstElement(doc, "profileAsString"));
    EXPECT_EQ(text(profile.getName()), c.expected);
    EXPECT_EQ(profile.getName().isNull(), c.null);
    EXPECT_EQ(text(profile.getServiceName()), "svc");
  }
}

TEST_F(ServiceRecordsXml, ListEntriesOwnTheirVectorsAndAreWrittenInPlace) {
  // A list of two profiles read as a list reply creates profiles that work
  // on vectors of their own.
  const std::string entry = "<com.zarq.jex.utils.Profile>" + kProfileMembers + "</com.zarq.jex.utils.Profile>";
  DOM_Document doc =
      replyWith("<profilesAsString><![CDATA[" + std::string(kXmlDecl) +
                "<com.zarq.jex.utils.ProfileList><iList><vectorOfcom.zarq.jex.utils.Profile>" + entry + entry +
                "</vectorOfcom.zarq.jex.utils.Profile></iList></com.zarq.jex.utils.ProfileList>]]>"
                "</profilesAsString>");
  std::vector<BaseConstruct*>* out = JexList::getNewOUTVector();
  JexVector list(out);
  list.setTagName("Profile");
  list.setClassName("Profile");
  list.decode(firstElement(doc, "profilesAsString"));
  ASSERT_EQ(out->size(), 2u);
  auto* first = static_cast<Profile*>((*out)[0]);
  auto* second = static_cast<Profile*>((*out)[1]);
  EXPECT_EQ(text(first->getName()), "abc");
  ASSERT_EQ(first->getParameters().size(), 1);
  EXPECT_NE(&first->getParameters().getVector(), &second->getParameters().getVector());
  EXPECT_EQ(JexList::getRecurCount(), 0);

  // Written as a list, the profiles go in place: one CDATA section only.
  JexVector written(out);
  written.setClassName("Profile");
  const std::string xml = encoded(written, "profilesAsString");
  EXPECT_EQ(occurrences(xml, "<![CDATA["), 1u);
  EXPECT_EQ(occurrences(xml, "<com.zarq.jex.utils.Profile>" + kProfileMembers + "</com.zarq.jex.utils.Profile>"), 2u);
  EXPECT_FALSE(BaseConstruct::getIsInVector());

  // A copy shares the entry's vector and keeps it alive after the entries
  // (their parameters, the records and their vectors) are freed.
  Profile copy(*first);
  EXPECT_EQ(&copy.getParameters().getVector(), &first->getParameters().getVector());
  JexList::deleteOUTVector(out, "Profile");
  EXPECT_EQ(copy.getParameters().size(), 1);

  // Service entries free their types with themselves.
  doc = replyWith("<servicesAsString><![CDATA[" + std::string(kXmlDecl) +
                  "<com.zarq.jex.utils.ServiceInfoList><iList><vectorOfcom.zarq.jex.utils.ServiceInfo>"
                  "<com.zarq.jex.utils.ServiceInfo><iName>render</iName><iRequiredParameterTypes>"
                  "<vectorOfcom.zarq.jex.utils.ParameterType><com.zarq.jex.utils.ParameterType><iType>INT</iType>"
                  "</com.zarq.jex.utils.ParameterType></vectorOfcom.zarq.jex.utils.ParameterType>"
                  "</iRequiredParameterTypes></com.zarq.jex.utils.ServiceInfo>"
                  "</vectorOfcom.zarq.jex.utils.ServiceInfo></iList></com.zarq.jex.utils.ServiceInfoList>]]>"
                  "</servicesAsString>");
  out = JexList::getNewOUTVector();
  JexVector services(out);
  services.setTagName("ServiceInfo");
  services.setClassName("ServiceInfo");
  services.decode(firstElement(doc, "servicesAsString"));
  ASSERT_EQ(out->size(), 1u);
  const ServiceInfo& service = *static_cast<ServiceInfo*>((*out)[0]);
  EXPECT_EQ(text(service.getName()), "render");
  ASSERT_EQ(service.getRequiredParameterTypes().size(), 1);
  EXPECT_TRUE(static_cast<const ParameterType&>(service.getRequiredParameterTypes().elementAt(0)) ==
              ParameterType::kInteger);
  JexList::deleteOUTVector(out, "ServiceInfo");
}
