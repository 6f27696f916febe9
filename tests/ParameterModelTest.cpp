// The parameter model: Base64 values, parameter equality and copies, the
// lookups of parameter lists, their copies and equality, and the CDATA
// forms of the three lists, outermost and inside another list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "jex/records/ParameterModel.h"
#include "jex/value/internal/ListFrame.h"
#include "support/ScriptedServer.h"
#include "support/Texts.h"
#include "support/XmlFixture.h"

using namespace jextest;

namespace {

// The entry form of a parameter named name of type kString, value "abc",
// with nothing else set.
std::string stringEntry(const char* name) {
  return std::string("<com.zarq.jex.utils.Parameter><iName>") + name +
         "</iName><iValue>YWJj</iValue><iType><iType>STRING</iType><iPrimitiveType>STRING</iPrimitiveType>"
         "</iType><iConstraints><iList><vectorOfcom.zarq.jex.utils.JexString/></iList></iConstraints>"
         "<iUIName></iUIName><iUIDescription></iUIDescription><iRequired><iValue>0</iValue></iRequired>"
         "<iCanBeArray><iValue>0</iValue></iCanBeArray></com.zarq.jex.utils.Parameter>";
}

std::string cdataMember(const char* tag, const std::string& classElement, const std::string& inside) {
  return std::string("<") + tag + "><![CDATA[<?xml version='1.0' encoding='UTF-8'?><com.zarq.jex.utils." +
         classElement + ">" + inside + "</com.zarq.jex.utils." + classElement + ">]]></" + tag + ">";
}

const char* kEmptyParameterList = "<iList><vectorOfcom.zarq.jex.utils.Parameter/></iList>";

// An entry of an outer list that carries a parameter list, as the job and
// profile records do.
struct ListHolder : BaseConstruct {
  explicit ListHolder(ParameterList* list) : params(list) {}
  void encode(DOM_Element& parent) override {
    char tag[100];
    getTagName(tag);
    DOM_Element into = genericEncode(tag, "ns3:Holder", parent);
    params->setTagName("iParams");
    params->encode(into);
  }
  void decode(DOM_Element) override {}
  ParameterList* params;
};

}  // namespace

class ParameterXml : public XmlTest {};

TEST_F(ParameterXml, StringValuesTravelBase64) {
  struct Case {
    const char* what;
    const ParameterType& type;
    const char* value;
    const char* written;
  };
  const ParameterType untyped;
  const Case cases[] = {
      {"kString", ParameterType::kString, "abc", "YWJj"},
      {"kInteger", ParameterType::kInteger, "42", "42"},
      {"default type", untyped, "abc", "abc"},
      {"kUnspecified", ParameterType::kUnspecified, "abc", "YWJj"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RequestFrame frame;
    Parameter p(JexString("p"), JexString(c.value), c.type, JexString(""), JexString(""), false);
    p.setTagName("parameter");
    BaseConstruct::resetSID();
    p.encode(frame.request);
    BaseConstruct::resetSID();
    DOM_Element multiRef = frame.body.getFirstElementByTagName(DOMString("ns3:Parameter"));
    EXPECT_EQ(firstChildText(multiRef.getFirstElementByTagName(DOMString("iValue"))), c.written);
    EXPECT_EQ(text(p.getValue()), c.value);  // the member stays plain
  }
}

TEST_F(ParameterXml, StringValueReadFromEmptyOrMissingElementIsEmpty) {
  auto reply = [](const std::string& value) {
    return parseReply(std::string("<r ") + kReplyNamespaces +
                      "><parameter s:href=\"#sid1\"/><ns2:Parameter s:id=\"sid1\"><iName>p</iName>" + value +
                      "<iType s:href=\"#sid2\"/></ns2:Parameter><ns2:ParameterType s:id=\"sid2\">"
                      "<iType>STRING</iType><iPrimitiveType>STRING</iPrimitiveType></ns2:ParameterType></r>");
  };
  Parameter reused;
  DOM_Document doc = reply("<iValue>aGVsbG8gd29ybGQ=</iValue>");
  reused.decode(firstElement(doc, "parameter"));
  EXPECT_EQ(text(reused.getValue()), "hello world");
  EXPECT_TRUE(reused.getType() == ParameterType::kString);

  doc = reply("<iValue/>");
  reused.decode(firstElement(doc, "parameter"));
  EXPECT_EQ(text(reused.getValue()), "");
  EXPECT_FALSE(reused.getValue().isNull());

  reused.setValue(JexString("hello world"));
  doc = reply("");
  reused.decode(firstElement(doc, "parameter"));
  EXPECT_EQ(text(reused.getValue()), "");
  EXPECT_TRUE(reused.getValue().isNull());
  EXPECT_EQ(text(reused.getName()), "p");
}

TEST(Parameter, EqualityAndCopiesLeaveConstraintsToCopyConstruction) {
  JexString type("Enumeration"), red("red");
  Parameter a(JexString("n"), JexString("v"), ParameterType::kEnumeration, JexString("UI"), JexString("D"), true);
  Parameter b(a);
  EXPECT_EQ(b.getConstraints().size(), 0);
  a.getConstraints().setType(&type);
  a.getConstraints().appendValue(&red);
  EXPECT_TRUE(a == b);  // constraints take no part

  Parameter copied(a);
  EXPECT_EQ(copied.getConstraints().numValues(), 1);
  EXPECT_EQ(copied.getConstraints().getType(), &type);
  a.getConstraints().appendValue(&red);
  EXPECT_EQ(copied.getConstraints().numValues(), 1);  // its own element vector

  Parameter assigned;
  assigned.setTagName("keep");
  assigned = a;
  EXPECT_TRUE(assigned == a);
  EXPECT_EQ(assigned.getConstraints().size(), 0);
  EXPECT_TRUE(assigned.getRequired());
  char tag[100];
  assigned.getTagName(tag);
  EXPECT_STREQ(tag, "keep");

  assigned.setCanBeArray(true);
  EXPECT_FALSE(assigned == a);
  Parameter other(a);
  other.setType(ParameterType::kString);
  EXPECT_FALSE(other == a);
  EXPECT_EQ(text(Parameter::JOBINFO_PREF_PROVIDER), "JOBINFO_PREF_PROVIDER");
}

TEST(ParameterList, LookupsByName) {
  Parameter a1(JexString("A"), JexString("1"), ParameterType::kString, JexString(""), JexString(""), false);
  Parameter b(JexString("B"), JexString("2"), ParameterType::kString, JexString(""), JexString(""), false);
  Parameter a2(JexString("A"), JexString("3"), ParameterType::kString, JexString(""), JexString(""), false);
  std::vector<BaseConstruct*> v{&a1, &b, &a2};
  ParameterList list(&v);
  EXPECT_EQ(&list.getParameter(JexString("A")), &a2);
  EXPECT_EQ(&list.getParameter(JexString("A"), 1), &a1);
  EXPECT_EQ(&list.getParameter(JexString("A"), 2), &a2);
  EXPECT_EQ(list.countInstances(JexString("A")), 2);
  EXPECT_EQ(&list.elementAt(1), &b);

  // Every failed lookup, on any list, answers the one null parameter.
  const Parameter& none = list.getParameter(JexString("A"), 3);
  EXPECT_TRUE(none.isNull());
  EXPECT_EQ(&list.getParameter(JexString("A"), 0), &none);
  EXPECT_EQ(&list.getParameter(JexString("C")), &none);
  std::vector<BaseConstruct*> empty{nullptr};  // an empty entry matches nothing
  JobParameterList other(&empty);
  EXPECT_EQ(&other.getParameter(JexString("A")), &none);
  EXPECT_EQ(&other.getParameter(JexString("A"), 1), &none);
  EXPECT_EQ(other.countInstances(JexString("")), 0);
}

TEST(ParameterList, CopiesEqualityAndAppend) {
  Parameter a(JexString("A"), JexString("1"), ParameterType::kString, JexString(""), JexString(""), false);
  Parameter twin(a);
  std::vector<BaseConstruct*> v{&a};
  ParameterList list(&v);
  list.setVersion(2);
  ParameterList copy(list);
  std::vector<BaseConstruct*> w;
  ParameterList assigned(&w);
  assigned = list;
  list.addElement(&twin);
  EXPECT_EQ(copy.size(), 2);      // one vector
  EXPECT_EQ(assigned.size(), 1);  // the pointers at the time
  EXPECT_EQ(assigned.getVersion(), 2);
  EXPECT_TRUE(copy == list);

  // Equal but distinct parameters make unequal lists.
  std::vector<BaseConstruct*> x{&a}, y{&twin};
  EXPECT_FALSE(ParameterList(&x) == ParameterList(&y));
  JexList shared(&x);
  ParameterList v1(shared, 1), v2(shared, 2);
  EXPECT_FALSE(v1 == v2);

  JobID job(JexString("job-1"));
  JobParameterList j1(job, shared), j2(job, shared);
  j2.setVersion(5);
  EXPECT_TRUE(j1 == j2);  // versions take no part
  j2.setJobID(JobID(JexString("job-2")));
  EXPECT_FALSE(j1 == j2);

  ServiceParameterList s1(1, shared, ServiceParameterList::OUTPUT_SERVICE_PARAMETER, JexString("svc"));
  ServiceParameterList s2(9, shared, ServiceParameterList::OUTPUT_SERVICE_PARAMETER, JexString("svc"));
  EXPECT_TRUE(s1 == s2);
  s2.setDirection(ServiceParameterList::INPUT_SERVICE_PARAMETER);
  EXPECT_FALSE(s1 == s2);
  ServiceParameterList s3(s1);
  EXPECT_EQ(text(s3.getServicename()), "svc");
  s3.setServiceName(JexString("other"));
  EXPECT_FALSE(s1 == s3);

  // append adds new copies, also of a list appended to itself.
  std::vector<BaseConstruct*>* out = JexList::getNewOUTVector();
  ParameterList target(out);
  target.append(list);
  target.append(target);
  ASSERT_EQ(target.size(), 4);
  EXPECT_NE(&target.elementAt(0), &a);
  EXPECT_TRUE(target.elementAt(3) == twin);
  JexList::deleteOUTVector(out, "Parameter");
}

TEST_F(ParameterXml, ListsWriteTheirMembersAfterTheList) {
  RequestFrame frame;
  Parameter a(JexString("A"), JexString("abc"), ParameterType::kString, JexString(""), JexString(""), false);
  std::vector<BaseConstruct*> v{&a};
  ParameterList plain(&v);
  plain.setVersion(3);
  plain.setTagName("parameterListAsString");
  plain.encode(frame.request);
  JobParameterList job(JobID(JexString("j1")), JexList(&v));
  job.setVersion(7);
  job.setTagName("jobParameters");
  job.encode(frame.request);
  std::vector<BaseConstruct*> none;
  ServiceParameterList service(4, JexList(&none), ServiceParameterList::OUTPUT_SERVICE_PARAMETER, JexString("render"));
  service.setTagName("serviceParameters");
  service.encode(frame.request);
  ParameterList null(&none);
  null.setNull(true);
  null.setTagName("nullList");
  null.encode(frame.request);
  EXPECT_FALSE(BaseConstruct::getIsInVector());

  const std::string entries = "<iList><vectorOfcom.zarq.jex.utils.Parameter>" + stringEntry("A") +
                              "</vectorOfcom.zarq.jex.utils.Parameter></iList>";
  EXPECT_EQ(
      frame.xml(),
      "<s:Body><req>" + cdataMember("parameterListAsString", "ParameterList", entries + "<iVersion>3</iVersion>") +
          cdataMember("jobParameters", "JobParameterList", entries + "<iJobID><iID>j1</iID></iJobID>") +
          cdataMember(
              "serviceParameters", "ServiceParameterList",
              std::string(kEmptyParameterList) + "<iDirection>1</iDirection><iServiceName>render</iServiceName>") +
          "<nullList xsi:null=\"1\"/></req></s:Body>");
  char tag[100];
  job.getTagName(tag);
  EXPECT_STREQ(tag, "iList");
}

// Empty entries anywhere (first, between, and as the last two, which the
// list looks ahead to), a value whose Base64 form is long, and texts that
// need escapes: the entries are written exactly, and the parameters come out
// as they went in.
TEST_F(ParameterXml, ListEntriesWrittenExactlyAroundEmptyEntriesAndLongValues) {
  auto entry = [](const std::string& name, const std::string& wire, const std::string& uiName) {
    return "<com.zarq.jex.utils.Parameter><iName>" + name + "</iName><iValue>" + wire +
           "</iValue><iType><iType>STRING</iType><iPrimitiveType>STRING</iPrimitiveType></iType><iConstraints>"
           "<iList><vectorOfcom.zarq.jex.utils.JexString/></iList></iConstraints><iUIName>" +
           uiName +
           "</iUIName><iUIDescription></iUIDescription><iRequired><iValue>0</iValue></iRequired>"
           "<iCanBeArray><iValue>0</iValue></iCanBeArray></com.zarq.jex.utils.Parameter>";
  };
  std::string longWire;
  for (int i = 0; i < 400; ++i) longWire += "YWFh";  // "aaa" in Base64
  const std::string longValue(1201, 'a');
  Parameter a(JexString("A"), JexString("abc"), ParameterType::kString, JexString("x<y & \"z\">\r"), JexString(""),
              false);
  Parameter b(JexString("B"), JexString(longValue.c_str()), ParameterType::kString, JexString(""), JexString(""),
              false);
  Parameter c(JexString("C"), JexString(""), ParameterType::kString, JexString(""), JexString(""), false);
  std::vector<BaseConstruct*> v{nullptr, &a, nullptr, &b, &c, nullptr, nullptr};
  JobParameterList list(&v);
  list.setTagName("parameterListAsString");
  RequestFrame frame;
  list.encode(frame.request);

  const std::string entries =
      "<iList><vectorOfcom.zarq.jex.utils.Parameter>" + entry("A", "YWJj", "x&lt;y &amp; &quot;z&quot;&gt;&#xD;") +
      entry("B", longWire + "YQ==", "") + entry("C", "", "") + "</vectorOfcom.zarq.jex.utils.Parameter></iList>";
  EXPECT_EQ(frame.xml(),
            "<s:Body><req>" +
                cdataMember("parameterListAsString", "JobParameterList", entries + "<iJobID><iID></iID></iJobID>") +
                "</req></s:Body>");
  EXPECT_EQ(text(b.getValue()), longValue);
  EXPECT_EQ(text(a.getUIName()), "x<y & \"z\">\r");
  EXPECT_EQ(list.getClassName(), JexString("Parameter"));
}

TEST_F(ParameterXml, ListInsideAnotherListIsWrittenInPlace) {
  Parameter a(JexString("A"), JexString("abc"), ParameterType::kString, JexString(""), JexString(""), false);
  std::vector<BaseConstruct*> params{&a};
  ParameterList inner(&params);
  inner.setVersion(3);
  ListHolder holder(&inner);
  std::vector<BaseConstruct*> holders{&holder};
  JexVector outer(&holders);
  outer.setClassName("Holder");
  outer.setTagName("holders");
  RequestFrame frame;
  outer.encode(frame.request);
  EXPECT_FALSE(BaseConstruct::getIsInVector());

  const std::string written = frame.xml();
  EXPECT_EQ(occurrences(written, "<![CDATA["), 1u);
  const std::string innerForm = "<iParams><iList><vectorOfcom.zarq.jex.utils.Parameter>" + stringEntry("A") +
                                "</vectorOfcom.zarq.jex.utils.Parameter></iList><iVersion>3</iVersion></iParams>";
  EXPECT_NE(written.find("<com.zarq.jex.utils.Holder>" + innerForm + "</com.zarq.jex.utils.Holder>"), std::string::npos)
      << written;

  // Read back in place, as an outer list reads its entries.
  DOM_Document doc = parseReply(firstChildText(frame.request.getFirstElementByTagName(DOMString("holders"))));
  std::vector<BaseConstruct*>* out = JexList::getNewOUTVector();
  ParameterList read(out);
  {
    jex::detail::RecurScope nested;
    read.decode(firstElement(doc, "iParams"));
  }
  ASSERT_EQ(read.size(), 1);
  EXPECT_EQ(text(read.elementAt(0).getValue()), "abc");
  EXPECT_EQ(read.getVersion(), 3);
  JexList::deleteOUTVector(out, "Parameter");
}

TEST_F(ParameterXml, ServiceListReadFromReply) {
  const std::string entry =
      "<com.zarq.jex.utils.Parameter><iName>size</iName><iValue>MTI=</iValue>"
      "<iType><iType>STRING</iType><iPrimitiveType>STRING</iPrimitiveType></iType>"
      "<iConstraints><iList><vectorOfcom.zarq.jex.utils.JexString><string>Enumeration</string>"
      "<string>12</string></vectorOfcom.zarq.jex.utils.JexString></iList></iConstraints>"
      "<iRequired><iValue>1</iValue></iRequired></com.zarq.jex.utils.Parameter>";
  auto reply = [&](const std::string& members) {
    return parseReply(std::string("<r ") + kReplyNamespaces +
                      "><list><![CDATA[<?xml version='1.0' encoding='UTF-8'?>"
                      "<com.zarq.jex.utils.ServiceParameterList><iList><vectorOfcom.zarq.jex.utils.Parameter>" +
                      entry + "</vectorOfcom.zarq.jex.utils.Parameter></iList>" + members +
                      "</com.zarq.jex.utils.ServiceParameterList>]]></list></r>");
  };
  std::vector<BaseConstruct*>* out = JexList::getNewOUTVector();
  ServiceParameterList list(out);
  DOM_Document doc = reply("<iVersion>6</iVersion><iDirection>1</iDirection><iServiceName>scale</iServiceName>");
  list.decode(firstElement(doc, "list"));
  ASSERT_EQ(list.size(), 1);
  const Parameter& p = list.elementAt(0);
  EXPECT_EQ(text(p.getValue()), "12");
  EXPECT_TRUE(p.getRequired());
  // The type read is "STRING", not "ENUM": the value is not an enumeration.
  EXPECT_FALSE(EnumerationConstraints(&p.getConstraints()).MeetsConstraints(JexString("12"), p.getType()));
  EXPECT_EQ(text(*p.getConstraints().getType()), "Enumeration");
  EXPECT_EQ(list.getVersion(), 6);
  EXPECT_EQ(list.getDirection(), ServiceParameterList::OUTPUT_SERVICE_PARAMETER);
  EXPECT_EQ(text(list.getServicename()), "scale");

  // A reply without "iVersion" reads the rest.
  std::vector<BaseConstruct*>* out2 = JexList::getNewOUTVector();
  ServiceParameterList second(out2);
  doc = reply("<iDirection>0</iDirection>");
  second.decode(firstElement(doc, "list"));
  EXPECT_EQ(second.size(), 1);
  EXPECT_EQ(second.getVersion(), 0);
  EXPECT_EQ(second.getDirection(), ServiceParameterList::INPUT_SERVICE_PARAMETER);
  JexList::deleteOUTVector(out, "Parameter");
  JexList::deleteOUTVector(out2, "Parameter");

  // A null-marked member marks the list null and reads nothing.
  doc = parseReply(std::string("<r ") + kReplyNamespaces + "><list xsi:null=\"1\"/></r>");
  std::vector<BaseConstruct*> none;
  JobParameterList null(&none);
  null.decode(firstElement(doc, "list"));
  EXPECT_TRUE(null.isNull());
  EXPECT_TRUE(none.empty());
}

TEST_F(ParameterXml, TypesDecodedIntoAnOutVectorAreFreedByClassName) {
  DOM_Document doc =
      parseReply(std::string("<r ") + kReplyNamespaces + "><types>" +
                 cdataList("ParameterType", "ParameterType",
                           "<com.zarq.jex.utils.ParameterType><iType>URL</iType><iPrimitiveType>STRING</iPrimitiveType>"
                           "</com.zarq.jex.utils.ParameterType>") +
                 "</types></r>");
  std::vector<BaseConstruct*>* out = JexList::getNewOUTVector();
  JexVector vector(out);
  vector.setTagName("ParameterType");
  vector.setClassName("ParameterType");
  vector.decode(firstElement(doc, "types"));
  ASSERT_EQ(out->size(), 1u);
  EXPECT_TRUE(*static_cast<ParameterType*>((*out)[0]) == ParameterType::kURL);
  JexList::deleteOUTVector(out, "ParameterType");
}
