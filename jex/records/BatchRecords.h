// The batch records: JobStuff (one job of a batch: its description, its
// parameters, the service to run it and its priority) and JobStuffList (the
// jobs of one batch, sent together).
//
// JobStuff contract (the record pattern of Identifiers.h):
// - Members, named once in the member table (BatchRecords.cpp), which drives
//   encode, decode, copy and equality, in wire order: "iInfo" JobInfo, "iParams" JobParameterList,
//   "iServiceName" JexString, "iPriority" JexInteger (simple). encode writes
//   a member element referring to "ns3:JobStuff" (in place inside lists);
//   decode reads "ns2:JobStuff". Inside a batch list the parameter list is
//   written and read in place, not as a CDATA section of its own.
// - The record's own "iPriority" is read from its direct children: inside a
//   list the job description is written in place before it and holds an
//   "iPriority" of its own, which must not be taken for the record's.
// - Equality: equal descriptions, equal parameter lists (the same parameter
//   objects and the same job identifier), equal service names and
//   priorities. Assignment takes all four members and the null flag (the
//   parameter list by its assignment: the element pointers are copied into
//   the vector this record's list works on); never the tag name. A copy's
//   parameter list works on the source's element vector.
// - Ownership: a JobStuff built by the caller works on the element vector
//   it was given (or shares the one of the list given to the four-argument
//   constructor) and owns neither that vector nor the parameters. A JobStuff
//   that a list creates for an entry read from a reply owns the new element
//   vector it works on and frees it with itself; the parameters read into
//   it belong to whoever frees the entry: JexList::deleteOUTVector(vector,
//   "JobStuff") frees each record's parameters, then the record (and with
//   it the vector it owns).
//
// JobStuffList contract:
// - A JexList of JobStuff pointers on an element vector it is given (or
//   shares); it owns neither the vector nor the records. Copy construction
//   shares the vector; assignment copies the element pointers and the null
//   flag; equality compares the element pointers.
// - Wire form: the CDATA list form with the class element
//   "com.zarq.jex.utils.JobStuffList", "iList" holding one
//   "com.zarq.jex.utils.JobStuff" entry per record, in place; no other
//   members. A null list is its element with xsi:null="1" and nothing
//   inside. After encode the tag name is "iList". Decoding appends the
//   records read (new objects, freed with deleteOUTVector(vector,
//   "JobStuff")).
#ifndef JEX_RECORDS_BATCHRECORDS_H
#define JEX_RECORDS_BATCHRECORDS_H

#include <memory>
#include <vector>

#include "jex/records/JobRecords.h"
#include "jex/records/ParameterModel.h"
#include "jex/value/JexList.h"

class JobStuff;

// Makes the records a list creates for its entries (the library's own).
struct JexListEntryMaker;

// One job of a batch: its description, parameters, service and priority.
class JEX_API JobStuff final : public BaseConstruct {
 public:
  // A default description, a parameter list over the caller's vector, an
  // empty service name, priority 0.
  explicit JobStuff(std::vector<BaseConstruct*>* elements);
  // Copies description and service name; the parameter list shares the
  // given list's element vector.
  JobStuff(const JobInfo& info, const JobParameterList& params, const JexString& serviceName, int priority);
  // Copy, assignment and equality, as the contract above says.
  //@{
  JobStuff(const JobStuff& other);
  ~JobStuff();
  JobStuff& operator=(const JobStuff& other);
  bool operator==(const JobStuff& other) const;
  bool operator!=(const JobStuff& other) const { return !(*this == other); }
  //@}

  // The members listed above, each read by its getter and written by its setter.
  //@{
  const JobInfo& getInfo() const { return fInfo; }
  void setInfo(const JobInfo& info) { fInfo = info; }
  const JobParameterList& getParams() const { return fParams; }
  void setParams(const JobParameterList& params) { fParams = params; }
  const JexString& getServiceName() const { return fServiceName; }
  void setServiceName(const JexString& serviceName) { fServiceName = serviceName; }
  int getPriority() const { return fPriority.getInteger(); }
  void setPriority(int priority) { fPriority = JexInteger(priority); }
  //@}

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

 private:
  template <class>
  friend struct JexRecordMembers;
  friend struct JexListEntryMaker;
  explicit JobStuff(std::unique_ptr<std::vector<BaseConstruct*>> owned);

  // Declared first so that it outlives the parameter list working on it.
  std::unique_ptr<std::vector<BaseConstruct*>> fOwnedElements;
  JobInfo fInfo;
  JobParameterList fParams;
  JexString fServiceName;
  JexInteger fPriority;
};

// The list of the jobs of a batch (JobStuff entries).
class JEX_API JobStuffList final : public JexList {
 public:
  // Works on the caller's element vector.
  explicit JobStuffList(std::vector<BaseConstruct*>* elements);
  // Works on the given list's element vector (shared).
  JobStuffList(const JexList& list);
  // Copy, assignment and equality, as for every list.
  //@{
  JobStuffList(const JobStuffList& other);
  ~JobStuffList();
  JobStuffList& operator=(const JobStuffList& other);
  bool operator==(const JobStuffList& other) const { return JexList::operator==(other); }
  //@}

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;
};

#endif
