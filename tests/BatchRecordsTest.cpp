// The batch records: a batch list written as one CDATA section with the
// records and their parameter lists in place, read back into records that
// own their element vectors (the record's own priority, not its job's), the
// null list, the shared parameter vectors of the constructors and copies,
// and equality.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jex/records/BatchRecords.h"
#include "support/Texts.h"
#include "support/XmlFixture.h"

using namespace jextest;

namespace {

// The names of the element's child elements, in order.
std::vector<std::string> childNames(const DOM_Element& element) {
  std::vector<std::string> names;
  for (DOM_Node n = element.getFirstChild(); !n.isNull(); n = n.getNextSibling())
    if (n.isElement()) names.push_back(n.getNodeName().transcode());
  return names;
}

DOM_Element child(const DOM_Element& element, const char* name) {
  for (DOM_Node n = element.getFirstChild(); !n.isNull(); n = n.getNextSibling())
    if (n.isElement() && n.getNodeName().transcode() == name) return n.asElement();
  return DOM_Element();
}

// Two jobs of a batch: one built from a description and a parameter list,
// one over an element vector.
struct Batch {
  Parameter width{JexString("width"), JexString("640"), ParameterType::kInteger, JexString(""), JexString(""), true};
  Parameter title{JexString("title"), JexString("abc"), ParameterType::kString, JexString(""), JexString(""), false};
  std::vector<BaseConstruct*> firstParams{&width};
  std::vector<BaseConstruct*> secondParams{&title};
  JobInfo info;
  JobParameterList firstList{&firstParams};
  JobStuff first;
  JobStuff second{&secondParams};
  std::vector<BaseConstruct*> records{&first, &second};
  JobStuffList list{&records};

  Batch() : first(makeInfo(info), withJob(firstList), JexString("Render"), 3) {
    second.setServiceName(JexString("Print"));
    second.setPriority(8);
  }
  static const JobInfo& makeInfo(JobInfo& info) {
    info.setName(JexString("frame"));
    info.setPriority(7);  // the job's own priority, beside the record's
    return info;
  }
  static const JobParameterList& withJob(JobParameterList& list) {
    list.setJobID(JobID(JexString("j-1")));
    return list;
  }
};

class BatchRecords : public XmlTest {};

}  // namespace

TEST_F(BatchRecords, BatchListIsOneCdataSectionWithRecordsAndParameterListsInPlace) {
  Batch batch;
  RequestFrame frame;
  batch.list.setTagName("jobstuffListAsString");
  batch.list.encode(frame.request);
  EXPECT_FALSE(BaseConstruct::getIsInVector());
  EXPECT_EQ(JexList::getRecurCount(), 0);

  const std::string xml = frame.xml();
  EXPECT_EQ(occurrences(xml, "<![CDATA["), 1u);
  EXPECT_EQ(xml.rfind("</req></s:Body>"), xml.size() - 15);  // no multi-reference element
  const std::string prefix = "<s:Body><req><jobstuffListAsString><![CDATA[<?xml version='1.0' encoding='UTF-8'?>";
  ASSERT_EQ(xml.compare(0, prefix.size(), prefix), 0);
  const std::size_t open = xml.find("<![CDATA[") + 9;
  const std::string document = xml.substr(open, xml.find("]]>") - open);
  EXPECT_EQ(document.find("s:href"), std::string::npos);

  DOM_Document doc = parseReply(document);
  DOM_Element root = doc.getDocumentElement();
  EXPECT_EQ(root.getNodeName().transcode(), "com.zarq.jex.utils.JobStuffList");
  EXPECT_EQ(childNames(root), std::vector<std::string>{"iList"});
  DOM_Element vector = child(child(root, "iList"), "vectorOfcom.zarq.jex.utils.JobStuff");
  EXPECT_EQ(childNames(vector),
            (std::vector<std::string>{"com.zarq.jex.utils.JobStuff", "com.zarq.jex.utils.JobStuff"}));

  DOM_Element entry = child(vector, "com.zarq.jex.utils.JobStuff");
  EXPECT_EQ(childNames(entry), (std::vector<std::string>{"iInfo", "iParams", "iServiceName", "iPriority"}));
  EXPECT_EQ(firstChildText(child(child(entry, "iInfo"), "iName")), "ZnJhbWU=");
  EXPECT_EQ(firstChildText(child(child(entry, "iPriority"), "iValue")), "3");
  EXPECT_EQ(firstChildText(child(entry, "iServiceName")), "Render");
  // The parameter list in place: its entries, then its job identifier.
  DOM_Element params = child(entry, "iParams");
  EXPECT_EQ(childNames(params), (std::vector<std::string>{"iList", "iJobID"}));
  DOM_Element parameter =
      child(child(child(params, "iList"), "vectorOfcom.zarq.jex.utils.Parameter"), "com.zarq.jex.utils.Parameter");
  EXPECT_EQ(firstChildText(child(parameter, "iName")), "width");
  EXPECT_EQ(firstChildText(child(parameter, "iValue")), "640");
  EXPECT_EQ(firstChildText(child(child(params, "iJobID"), "iID")), "j-1");

  DOM_Element secondEntry = entry.getNextSibling().asElement();
  EXPECT_EQ(firstChildText(child(secondEntry, "iServiceName")), "Print");
  EXPECT_EQ(firstChildText(child(child(secondEntry, "iPriority"), "iValue")), "8");
}

TEST_F(BatchRecords, BatchListReadsBackIntoRecordsThatOwnTheirVectors) {
  Batch batch;
  RequestFrame frame;
  batch.list.setTagName("jobs");
  batch.list.encode(frame.request);
  DOM_Document doc = parseReply(std::string("<r ") + kReplyNamespaces + ">" + frame.xml() + "</r>");

  std::vector<BaseConstruct*>* records = JexList::getNewOUTVector();
  JobStuffList read(records);
  read.decode(doc.getDocumentElement().getFirstElementByTagName(DOMString("jobs")));
  ASSERT_EQ(records->size(), 2u);
  const auto& first = *static_cast<JobStuff*>((*records)[0]);
  const auto& second = *static_cast<JobStuff*>((*records)[1]);
  EXPECT_EQ(first.getPriority(), 3);  // not the job's own 7
  EXPECT_EQ(first.getInfo().getPriority(), 7);
  EXPECT_STREQ(first.getInfo().getName(), "frame");
  EXPECT_STREQ(first.getServiceName(), "Render");
  EXPECT_STREQ(first.getParams().getJobID().getID(), "j-1");
  ASSERT_EQ(first.getParams().size(), 1);
  EXPECT_TRUE(first.getParams().elementAt(0) == batch.width);
  EXPECT_EQ(second.getPriority(), 8);
  ASSERT_EQ(second.getParams().size(), 1);
  EXPECT_STREQ(second.getParams().elementAt(0).getValue(), "abc");  // Base64 on the wire
  // Each record works on a vector of its own, not on the caller's.
  EXPECT_NE(&first.getParams().getVector(), &second.getParams().getVector());

  // Records, their parameters and their vectors are freed (the leak check
  // of the sanitizer build watches this).
  JexList::deleteOUTVector(records, "JobStuff");
}

TEST_F(BatchRecords, NullBatchListIsOnlyItsNullMarkedElement) {
  std::vector<BaseConstruct*> none;
  JobStuffList list(&none);
  list.setNull(true);
  RequestFrame frame;
  list.setTagName("jobstuffListAsString");
  list.encode(frame.request);
  EXPECT_EQ(frame.xml(), "<s:Body><req><jobstuffListAsString xsi:null=\"1\"/></req></s:Body>");

  std::vector<BaseConstruct*> read;
  JobStuffList back(&read);
  DOM_Document doc = parseReply(std::string("<r ") + kReplyNamespaces + "><jobs xsi:null=\"1\"/></r>");
  back.decode(doc.getDocumentElement().getFirstElementByTagName(DOMString("jobs")));
  EXPECT_TRUE(back.isNull());
  EXPECT_TRUE(read.empty());
}

TEST_F(BatchRecords, JobStuffAtTopLevelWritesItsMembersInOrder) {
  Batch batch;
  RequestFrame frame;
  batch.first.setTagName("stuff");
  batch.first.encode(frame.request);
  const std::string xml = frame.xml();
  const std::size_t record = xml.find("<ns3:JobStuff s:id=\"sid1\"");
  const std::size_t info = xml.find("<iInfo s:href=\"#sid2\"/>");
  const std::size_t params = xml.find("<iParams><![CDATA[");
  const std::size_t service = xml.find("<iServiceName>Render</iServiceName>");
  const std::size_t priority = xml.find("<iPriority s:href=\"#sid");
  ASSERT_NE(record, std::string::npos);
  EXPECT_LT(record, info);
  EXPECT_LT(info, params);
  EXPECT_LT(params, service);
  EXPECT_LT(service, priority);
  EXPECT_NE(priority, std::string::npos);
  EXPECT_NE(xml.find("<iValue>3</iValue></ns3:SimpleInteger>"), std::string::npos);
}

TEST(JobStuff, ConstructorsShareParameterVectorsAndEqualityComparesObjects) {
  Parameter a(JexString("a"), JexString("1"), ParameterType::kInteger, JexString(""), JexString(""), false);
  Parameter b(JexString("b"), JexString("2"), ParameterType::kInteger, JexString(""), JexString(""), false);
  std::vector<BaseConstruct*> elements{&a};
  JobParameterList params(&elements);
  JobInfo info;
  JobStuff stuff(info, params, JexString("Render"), 2);
  params.addElement(&b);  // added after construction, shows in the record
  ASSERT_EQ(stuff.getParams().size(), 2);
  EXPECT_EQ(&stuff.getParams().elementAt(1), &b);
  EXPECT_STREQ(stuff.getServiceName(), "Render");
  EXPECT_EQ(stuff.getPriority(), 2);

  JobStuff copy(stuff);
  EXPECT_TRUE(copy == stuff);
  EXPECT_EQ(&copy.getParams().getVector(), &elements);

  // Equal but distinct parameter objects make the records unequal.
  Parameter a2(a);
  Parameter b2(b);
  std::vector<BaseConstruct*> otherElements{&a2, &b2};
  JobParameterList otherParams(&otherElements);
  JobStuff other(info, otherParams, JexString("Render"), 2);
  EXPECT_FALSE(other == stuff);

  // Assignment copies the pointers into the target's own vector.
  std::vector<BaseConstruct*> targetElements;
  JobStuff target(&targetElements);
  target = stuff;
  EXPECT_TRUE(target == stuff);
  EXPECT_EQ(targetElements, elements);
  EXPECT_EQ(&target.getParams().getVector(), &targetElements);

  JobStuff differentService(stuff);
  differentService.setServiceName(JexString("Print"));
  EXPECT_FALSE(differentService == stuff);
  JobStuff differentPriority(stuff);
  differentPriority.setPriority(3);
  EXPECT_FALSE(differentPriority == stuff);
}
