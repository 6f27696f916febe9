// The parameter model: Parameter, one named and typed value, and the
// parameter lists in which parameters travel (ParameterList,
// JobParameterList, ServiceParameterList).
//
// Parameter contract:
// - Members, in wire order: "iName", "iValue", "iType" (ParameterType),
//   "iConstraints" (ParameterConstraints), "iUIName", "iUIDescription",
//   "iRequired", "iCanBeArray" (booleans in the simple form). encode writes
//   a member element referring to "ns3:Parameter" (in place inside lists);
//   decode reads "ns2:Parameter".
// - A value whose type has the primitive type "STRING" travels Base64-coded:
//   encode writes the Base64 form and leaves the member's plain text as it
//   was; decode decodes it, following the primitive type just read. A
//   "STRING" value whose element is empty or missing reads as the empty
//   text (a missing one is also marked null), never as the earlier text.
// - The member table (ParameterModel.cpp) names the members once and drives
//   encode, decode, copy and equality, with the exceptions below.
// - Equality compares name, value, type (by identifier), user-interface
//   texts and both flags; not the constraints, not the null flags.
//   Assignment copies the same and the null flag and keeps the target's
//   constraints; the copy constructor also assigns the constraints (the
//   copy's own element vector then holds the source's constraint texts).
//   Neither copies the tag name.
//
// Parameter list contract:
// - A list holds Parameter pointers on an element vector it is given (or
//   shares with the list it was built from) and owns neither the vector nor
//   the parameters, except the copies append() creates, which belong to
//   whoever frees the list's elements (JexList::deleteOUTVector with
//   "Parameter"). Empty entries (null pointers) match no lookup.
// - Each list's own members are named once in its member table
//   (ParameterModel.cpp). Copy construction shares the source's element
//   vector; assignment copies the element pointers into this list's vector. Equality compares the
//   element pointers (the same objects in order) and then: ParameterList
//   the versions, JobParameterList the job identifiers, ServiceParameterList
//   the directions and service names.
// - getParameter(name) answers the last parameter with the name,
//   getParameter(name, n) the n-th from the start (n from 1); every failed
//   lookup answers the one shared null parameter (isNull() true), created
//   once on first use (also when first lookups run on several threads at
//   once) and kept for the whole process; it is never changed.
// - Wire form: the CDATA list form with the class element
//   "com.zarq.jex.utils.{List class}", entries "com.zarq.jex.utils.Parameter"
//   in "iList", then the list's own members written in place:
//   ParameterList "iVersion"; JobParameterList "iJobID" (no version);
//   ServiceParameterList "iDirection" and "iServiceName" (no version, but
//   "iVersion" is read). A null list is its element with xsi:null="1". A
//   list inside another list is written and read in place. After encode the
//   tag name is "iList". Decoding appends the parameters read (new objects,
//   freed by the caller with deleteOUTVector(vector, "Parameter")) and marks
//   a missing member null.
#ifndef JEX_RECORDS_PARAMETERMODEL_H
#define JEX_RECORDS_PARAMETERMODEL_H

#include <vector>

#include "jex/records/Identifiers.h"
#include "jex/records/ParameterConstraints.h"
#include "jex/records/ParameterType.h"
#include "jex/value/JexList.h"
#include "jex/value/JexScalars.h"

// One named and typed value (see the parameter contract above).
class JEX_API Parameter final : public BaseConstruct {
 public:
  // Construction, copy and assignment, as the contract above says.
  //@{
  Parameter();
  Parameter(const JexString& name, const JexString& value, const ParameterType& type, const JexString& uiName,
            const JexString& uiDescription, bool required);
  Parameter(const Parameter& other);
  ~Parameter();
  const Parameter& operator=(const Parameter& other);
  bool operator==(const Parameter& other) const;
  bool operator!=(const Parameter& other) const { return !(*this == other); }
  //@}

  // The members listed above, each read by its getter and written by its setter.
  //@{
  const JexString& getName() const { return fName; }
  void setName(const JexString& name) { fName = name; }
  const JexString& getValue() const { return fValue; }
  void setValue(const JexString& value) { fValue = value; }
  const ParameterType& getType() const { return fType; }
  void setType(const ParameterType& type) { fType = type; }
  ParameterConstraints& getConstraints() const { return fConstraints; }
  void setConstraints(ParameterConstraints& constraints) { fConstraints = constraints; }
  const JexString& getUIName() const { return fUIName; }
  void setUIName(const JexString& uiName) { fUIName = uiName; }
  const JexString& getUIDescription() const { return fUIDescription; }
  void setUIDescription(const JexString& uiDescription) { fUIDescription = uiDescription; }
  bool getRequired() const { return fRequired.getBoolean(); }
  void setRequired(bool required) { fRequired = JexBoolean(required); }
  bool getCanBeArray() const { return fCanBeArray.getBoolean(); }
  void setCanBeArray(bool canBeArray) { fCanBeArray = JexBoolean(canBeArray); }
  //@}

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

  // Well-known parameter names, for client code.
  //@{
  static const JexString JOBINFO_LINK;
  static const JexString JOBINFO_NAME;
  static const JexString JOBINFO_PRIORITY;
  static const JexString JOBINFO_PREF_PROVIDER;
  static const JexString JOBINFO_CONSUMER;
  static const JexString JOBINFO_USER;
  static const JexString JOBINFO_IGNORE_RESULTS;
  static const JexString JOBINFO_NOTIFY;
  //@}

 private:
  template <class>
  friend struct JexRecordMembers;

  bool isBase64() const;

  JexString fName;
  JexString fValue;
  ParameterType fType;
  mutable ParameterConstraints fConstraints;
  JexString fUIName;
  JexString fUIDescription;
  JexBoolean fRequired;
  JexBoolean fCanBeArray;
};

// A list of parameters (see the parameter list contract above).
class JEX_API ParameterList : public JexList {
 public:
  // Works on the caller's vector; version 0.
  explicit ParameterList(std::vector<BaseConstruct*>* elements);
  // Works on the given list's element vector (shared).
  ParameterList(const JexList& list, int version);
  // Copy, assignment and equality, as the contract above says.
  //@{
  ParameterList(const ParameterList& other);
  ~ParameterList();
  const ParameterList& operator=(const ParameterList& other);
  bool operator==(const ParameterList& other) const;
  //@}

  // Adds or replaces a parameter (a pointer the caller keeps alive; see
  // JexList).
  //@{
  void addElement(Parameter* parameter) { JexList::addElement(parameter); }
  void setElementAt(Parameter* parameter, int index) { JexList::setElementAt(parameter, index); }
  //@}
  // The parameter at index, which lies between 0 and size() - 1.
  const Parameter& elementAt(int index) const { return static_cast<const Parameter&>(JexList::elementAt(index)); }

  // How many parameters have the name, and lookups by name (see the
  // contract above: the last with the name, or the n-th from 1).
  //@{
  int countInstances(const JexString& name) const;
  const Parameter& getParameter(const JexString& name) const;
  const Parameter& getParameter(const JexString& name, int n) const;
  //@}
  // Appends a new copy of each parameter of other, in order.
  void append(const ParameterList& other);

  // The members listed above, each read by its getter and written by its setter.
  //@{
  int getVersion() const { return fVersion.getInteger(); }
  void setVersion(int version) { fVersion = JexInteger(version); }
  //@}

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

 protected:
  // The list form shared by the three lists: the list body in the class
  // element, then the members written or read by the given function.
  //@{
  using MemberFunction = void (*)(ParameterList& list, DOM_Element& classElement);
  void encodeList(DOM_Element& parent, const char* classElementName, MemberFunction writeMembers);
  void decodeList(DOM_Element element, const char* classElementName, MemberFunction readMembers);
  //@}

  // The list's version ("iVersion").
  JexInteger fVersion;

 private:
  template <class>
  friend struct JexRecordMembers;

  static const Parameter& initNullParameter();
  static Parameter* sNullParameter;
};

// The parameters of a job, with the job's identifier.
class JEX_API JobParameterList : public ParameterList {
 public:
  // Works on the caller's vector; empty job identifier.
  explicit JobParameterList(std::vector<BaseConstruct*>* elements);
  // Works on the given list's element vector; version 0.
  JobParameterList(const JobID& jobID, const JexList& list);
  // Copy, assignment and equality, as the contract above says.
  //@{
  JobParameterList(const JobParameterList& other);
  ~JobParameterList();
  const JobParameterList& operator=(const JobParameterList& other);
  bool operator==(const JobParameterList& other) const;
  //@}

  // The members listed above, each read by its getter and written by its setter.
  //@{
  const JobID& getJobID() const { return fJobID; }
  void setJobID(const JobID& jobID) { fJobID = jobID; }
  //@}

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

 private:
  template <class>
  friend struct JexRecordMembers;

  JobID fJobID;
};

// A parameter template of a service: input or output, with the service's
// name.
class JEX_API ServiceParameterList : public ParameterList {
 public:
  // The directions (getDirection).
  //@{
  static constexpr int INPUT_SERVICE_PARAMETER = 0;
  static constexpr int OUTPUT_SERVICE_PARAMETER = 1;
  //@}

  // Works on the caller's vector; direction 0, empty service name.
  explicit ServiceParameterList(std::vector<BaseConstruct*>* elements);
  // Work on the given list's element vector.
  //@{
  ServiceParameterList(int version, const JexList& list, int direction, const JexString& serviceName);
  ServiceParameterList(int version, const JexList& list, int direction);
  //@}
  // Copy, assignment and equality, as the contract above says.
  //@{
  ServiceParameterList(const ServiceParameterList& other);
  ~ServiceParameterList();
  const ServiceParameterList& operator=(const ServiceParameterList& other);
  bool operator==(const ServiceParameterList& other) const;
  //@}

  // The members listed above, each read by its getter and written by its setter.
  //@{
  int getDirection() const { return fDirection.getInteger(); }
  void setDirection(int direction) { fDirection = JexInteger(direction); }
  const JexString& getServicename() const { return fServiceName; }
  void setServiceName(const JexString& serviceName) { fServiceName = serviceName; }
  //@}

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

 private:
  template <class>
  friend struct JexRecordMembers;

  JexInteger fDirection;
  JexString fServiceName;
};

#endif
