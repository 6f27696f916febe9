// Lists and vectors: the list body, the CDATA wrapping of outermost lists,
// in-place nesting, copies, the list-call decoding into an OUT vector and
// freeing entries by class name.
#include <gtest/gtest.h>

#include "jex/JexClientLib.h"
#include "jex/proxy/internal/Call.h"
#include "support/ScriptedServer.h"
#include "support/XmlFixture.h"

using namespace jextest;

// The in-vector flag and the SID state are static and shared by all tests of the process. They are
// reset after each test because one below leaves the flag raised on purpose, and later encodings
// would otherwise start from it.
class Collections : public XmlTest {
 protected:
  void TearDown() override {
    BaseConstruct::setIsInVector(false);
    BaseConstruct::resetSID();
  }
};

namespace {

// The body expected for the identifiers J1 and J2. Its root is named after the entries' class; the
// vector's tag, jobs in the test below, names the element around the CDATA section instead.
constexpr const char* kJobIdList =
    "<com.zarq.jex.utils.JobID><iList><vectorOfcom.zarq.jex.utils.JobID>"
    "<com.zarq.jex.utils.JobID><iID>J1</iID></com.zarq.jex.utils.JobID>"
    "<com.zarq.jex.utils.JobID><iID>J2</iID></com.zarq.jex.utils.JobID>"
    "</vectorOfcom.zarq.jex.utils.JobID></iList></com.zarq.jex.utils.JobID>";

}  // namespace

TEST_F(Collections, OutermostVectorTravelsAsOneCdataSection) {
  JobID j1(JexString("J1")), j2(JexString("J2"));
  std::vector<BaseConstruct*> entries{&j1, nullptr, &j2};  // null entries are skipped
  JexVector vector(&entries);
  vector.setTagName("jobs");
  vector.setClassName("JobID");
  DOM_Element root;
  DOM_Document doc = makeDocument("r", &root);
  vector.encode(root);
  EXPECT_EQ(writeXml(root),
            std::string("<r><jobs><![CDATA[<?xml version='1.0' encoding='UTF-8'?>") + kJobIdList + "]]></jobs></r>");
  // Encoding changes the vector's own tag: jobs was set, iList is read back. Whoever encodes the
  // same vector again has to set the tag anew.
  char tag[100];
  vector.getTagName(tag);
  EXPECT_STREQ(tag, "iList");
  EXPECT_FALSE(BaseConstruct::getIsInVector());
}

TEST_F(Collections, NestedVectorIsWrittenInPlace) {
  JobID j1(JexString("J1"));
  std::vector<BaseConstruct*> entries{&j1};
  JexVector vector(&entries);
  vector.setTagName("inner");
  vector.setClassName("JobID");
  DOM_Element root;
  DOM_Document doc = makeDocument("r", &root);
  // A count above zero is what marks a vector as nested. It is static and TearDown does not reset
  // it, so the decrement below must balance it or later vectors would be written as nested ones.
  JexList::incrementRecurCount();  // as inside the body of another list
  vector.encode(root);
  JexList::decrementRecurCount();
  // No CDATA section, XML declaration or class element here: the outer list supplies them once,
  // and iList stands directly below the tag.
  EXPECT_EQ(writeXml(root),
            "<r><inner><iList><vectorOfcom.zarq.jex.utils.JobID><com.zarq.jex.utils.JobID><iID>J1</iID>"
            "</com.zarq.jex.utils.JobID></vectorOfcom.zarq.jex.utils.JobID></iList></inner></r>");
  EXPECT_TRUE(BaseConstruct::getIsInVector());  // left raised for the outer list to lower
}

TEST_F(Collections, NullVectors) {
  std::vector<BaseConstruct*> entries;
  JexVector vector(&entries);
  vector.setTagName("jobs");
  vector.setNull(true);
  DOM_Element root;
  DOM_Document doc = makeDocument("r", &root);
  vector.encode(root);
  EXPECT_EQ(writeXml(root), "<r><jobs xsi:null=\"1\"/></r>");

  SOAP_Message m;
  // The element has text as well as the null mark, and the mark must win. The URI bound to xsi is
  // arbitrary, so recognising the mark cannot depend on it.
  m.genericDecode(DOMString("<r xmlns:xsi='x'><m xsi:null='1'>ignored</m></r>"));
  JexVector read(&entries);
  read.setTagName("JobID");
  read.setClassName("JobID");
  read.decode(m.GetDOM_Document().getFirstElementByTagName("m"));
  EXPECT_TRUE(read.isNull());
  EXPECT_TRUE(entries.empty());
}

TEST_F(Collections, CopiesAndElementStoring) {
  JobID a, b, c;
  std::vector<BaseConstruct*> entries{&a, &b};
  JexList list(&entries);
  // Copying a list copies the vector of pointers, while building a JexVector from a list shares
  // it. After c is added the copy still has two entries and the shared one three.
  JexList copy(list);
  JexVector shared(list);
  list.addElement(&c);
  EXPECT_EQ(copy.size(), 2);    // a copy works on a vector of its own
  EXPECT_EQ(shared.size(), 3);  // a vector over the list shares it
  EXPECT_TRUE(shared == list);
  EXPECT_FALSE(copy == list);

  // The index may equal the size, which appends. The entries go from a, b, c to a, b, c, a;
  // replacing the first gives c, b, c, a, and removing it leaves b in front. The objects are on
  // the stack, so replacing and removing may only drop pointers, never free.
  list.setElementAt(&a, list.size());  // at size(): appended
  EXPECT_EQ(list.size(), 4);
  list.setElementAt(&c, 0);  // below size(): replaced
  EXPECT_EQ(&list.elementAt(0), &c);
  list.removeElementAt(0);
  EXPECT_EQ(&list.elementAt(0), &b);

  // Equal contents in different objects are not equal lists.
  JobID a2, b2;
  // Equality compares the pointers, not what they point to. The last check also shows that the
  // copy still holds a and b after all the changes to the original.
  std::vector<BaseConstruct*> other{&a2, &b2};
  std::vector<BaseConstruct*> same{&a, &b};
  EXPECT_FALSE(JexList(&other) == JexList(&same));
  EXPECT_TRUE(JexList(&same) == copy);
}

TEST_F(Collections, ListCallDecodesIntoTheOutVector) {
  struct Case {
    const char* what;
    std::string member;
    std::vector<std::string> names;
  };
  // The last three replies differ on the wire but must all give an empty vector and a successful
  // result.
  const Case cases[] = {
      {"two entries",
       "<UsersAsString>" + cdataList("Name", "string", "<string>alice</string><string>bob</string>") +
           "</UsersAsString>",
       {"alice", "bob"}},
      {"empty element", "<UsersAsString/>", {}},
      {"null-marked", "<UsersAsString xsi:null=\"1\"/>", {}},
      {"missing member", "", {}},
  };
  for (const Case& c : cases) {
    ScriptedServer server;
    server.replyBody(replyEnvelope("ListUsers", c.member, "", "NOERR"));
    BrokerProxy proxy(server.url().c_str());
    ConnectionID id;
    JobID stale;
    std::vector<BaseConstruct*>* out = JexList::getNewOUTVector();
    // This object is on the stack, so the call may drop the pointer but must not delete it. It has
    // to be gone even when the reply has no list member, as the size check shows.
    out->push_back(&stale);  // replaced, not freed
    const JexResult& r = jex::detail::Call(proxy, "ListUsers")
                             .arg("connectionID", id)
                             .outList("UsersAsString", "Name", "string", out)
                             .run();
    // Results are shared constants, so the address is compared and not a copy of the value.
    EXPECT_EQ(&r, &JexResult::errNone) << c.what;
    ASSERT_EQ(out->size(), c.names.size()) << c.what;
    for (std::size_t i = 0; i < c.names.size(); ++i)
      EXPECT_STREQ(*static_cast<JexString*>((*out)[i]), c.names[i].c_str()) << c.what;
    // The entries were created under the name string but are freed as JexString. Passing string
    // here would free the vector alone and leave the texts allocated.
    JexList::deleteOUTVector(out, "JexString");
  }
}

TEST_F(Collections, FailedListCallLeavesTheOutVector) {
  // A SOAP fault, a list that breaks off during decoding, and a bare HTTP error. The second is the
  // demanding one: decoding has already begun, and the caller's vector must still show no trace of
  // it.
  const std::string replies[] = {
      httpOk("<s:Envelope xmlns:s='urn:schemas-xmlsoap-org:soap.v1'><s:Body><s:Fault><faultcode>s:Server"
             "</faultcode></s:Fault></s:Body></s:Envelope>"),
      // The CDATA text is not well-formed: the decoding fails midway.
      httpOk(replyEnvelope("ListUsers", "<UsersAsString><![CDATA[<a><b></a>]]></UsersAsString>")),
      "HTTP/1.1 500 Internal Server Error\r\n\r\n",
  };
  for (const std::string& reply : replies) {
    ScriptedServer server;
    server.reply(reply);
    BrokerProxy proxy(server.url().c_str());
    ConnectionID id;
    JobID kept;
    std::vector<BaseConstruct*> out{&kept};
    EXPECT_EQ(&jex::detail::Call(proxy, "ListUsers")
                   .arg("connectionID", id)
                   .outList("UsersAsString", "Name", "string", &out)
                   .run(),
              &JexResult::errUnknown);
    // A successful call replaces the content and a failed one leaves it, so the caller's vector
    // may be changed only once the whole reply has been decoded.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], &kept);
  }
}

TEST_F(Collections, DecodingAppendsAndUnknownClassesCreateNothing) {
  SOAP_Message m;
  m.genericDecode(DOMString(("<r><m>" +
                             cdataList("JobID", "JobID",
                                       "<com.zarq.jex.utils.JobID><iID>J1</iID></com.zarq.jex.utils.JobID>"
                                       "<com.zarq.jex.utils.JobID><iID>J2</iID></com.zarq.jex.utils.JobID>") +
                             "</m></r>")
                                .c_str()));
  DOM_Element member = m.GetDOM_Document().getFirstElementByTagName("m");
  JobID existing;
  std::vector<BaseConstruct*> entries{&existing};
  JexVector vector(&entries);
  vector.setTagName("JobID");
  vector.setClassName("JobID");
  vector.decode(member);
  // Decoding a vector directly appends, one entry plus two here, unlike a list call, which
  // replaces what was there.
  ASSERT_EQ(entries.size(), 3u);  // appended after what was there
  EXPECT_STREQ(static_cast<JobID*>(entries[2])->getID(), "J2");
  // The decoded entries are heap objects that belong to the caller. The first entry is the local
  // variable and must not be deleted.
  delete static_cast<JobID*>(entries[1]);
  delete static_cast<JobID*>(entries[2]);

  std::vector<BaseConstruct*> none;
  JexVector unknown(&none);
  unknown.setTagName("JobID");
  // An unknown class name is no error: the same member decodes without an exception and adds no
  // entries.
  unknown.setClassName("NoSuchClass");
  unknown.decode(member);
  EXPECT_TRUE(none.empty());
}

TEST_F(Collections, DeleteOutVectorByClassName) {
  std::vector<BaseConstruct*>* texts = JexList::getNewOUTVector();
  texts->push_back(new JexString("a"));
  // Null entries are allowed in a vector that is freed together with its contents.
  texts->push_back(nullptr);
  JexList::deleteOUTVector(texts, "JexString");  // frees the texts too

  std::vector<BaseConstruct*>* kept = JexList::getNewOUTVector();
  JexString* survivor = new JexString("b");
  kept->push_back(survivor);
  // With this name the entries are left alone, so the text can still be read afterwards and has to
  // be deleted separately.
  JexList::deleteOUTVector(kept, "string");  // frees only the vector
  EXPECT_STREQ(*survivor, "b");
  delete survivor;
  // A null vector is accepted, with or without a class name, so callers need not check before
  // freeing.
  JexList::deleteOUTVector(nullptr, "JexString");
  JexList::deleteOUTVector(nullptr);
}
