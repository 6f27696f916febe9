// The service, provider and profile records: ServiceInfo (a service the
// broker offers), ProviderInfo (one provider of a service), Profile (a
// named, stored parameter set of a service) and Version (two revision
// numbers and a text).
//
// Contract:
// - Each class names its members once, in its member table
//   (ServiceRecords.cpp), which drives encode, decode, copy and equality.
// - ProviderInfo and Version follow the record pattern of Identifiers.h:
//   encode writes a member element referring to a multi-reference element
//   "ns3:{Class}" holding the members in table order (in place inside
//   lists; a null record writes only its null-marked element); decode reads
//   "ns2:{Class}". A decoded element without children (or a null handle)
//   leaves the record as it was; a missing member element marks that member
//   null. Their numbers and flags are written in the plain form.
// - ServiceInfo and Profile carry lists and travel in the CDATA list form:
//   the record's element holds one CDATA section with a small document
//   whose class element ("com.zarq.jex.utils.ServiceInfo" or
//   "com.zarq.jex.utils.Profile") holds the members; written or read inside
//   another list, the members go in place into the record's element. A null
//   record is its element carrying xsi:null="1" (inside lists too), and
//   reading such an element marks the record null and reads nothing else; a
//   document without the class element reads nothing.
// - Texts that travel Base64-coded (a provider's private info, a profile's
//   name) are held as plain text; encode writes the Base64 form and leaves
//   the member as it was. Read from an element they are not null (an
//   element without children gives the empty text), and from a missing
//   element they become the empty text marked null, so that a reused record
//   never Base64-decodes the plain text it held.
// - Element vectors: a ServiceInfo (its required parameter types) and a
//   Profile (its parameters) work on an element vector they are given; the
//   caller keeps that vector alive and owns it and the objects in it,
//   including the new objects decoding appends (free them with
//   JexList::deleteOUTVector, class "ParameterType" or "Parameter"). A
//   record that a list creates for an entry instead works on a new vector
//   that the record owns and frees with itself; its entries are freed with
//   it by JexList::deleteOUTVector(vector, "ServiceInfo" / "Profile").
// - Copies: a ServiceInfo copy's type list works on a vector of its own
//   holding the source's pointers (a JexList copy). A Profile copy's
//   parameter list works on the source's vector (a ParameterList copy); when
//   the source owns that vector, the copy shares the ownership, so the
//   vector lives as long as either record. Assignment copies the element
//   pointers into the target's own vector, and every other member by value
//   into the target's own member objects, with the null flag and never the
//   tag name.
// - Equality compares the members (lists by their element pointers, the
//   parameter list also by its version); null flags take no part, except
//   for ServiceInfo, whose null flags must be equal too.
#ifndef JEX_RECORDS_SERVICERECORDS_H
#define JEX_RECORDS_SERVICERECORDS_H

#include <memory>
#include <vector>

#include "jex/records/ParameterModel.h"
#include "jex/value/JexList.h"
#include "jex/value/JexScalars.h"

class ServiceInfo;
class Profile;

// Makes the records a list creates for its entries (the library's own).
struct JexListEntryMaker;

// Members, in wire order: "iName", "iUIName", "iUIDescription", "iVersion",
// "iManufacturer", "iGUIURL", "iSuperclass" (getSuperClass),
// "iSuperclassVersion" (texts), then "iRequiredParameterTypes", a list of
// ParameterType records.
class JEX_API ServiceInfo final : public BaseConstruct {
 public:
  // Construction, copy and assignment, as the contract above says.
  //@{
  explicit ServiceInfo(std::vector<BaseConstruct*>* requiredTypes);
  ServiceInfo(const ServiceInfo& other);
  ~ServiceInfo();
  const ServiceInfo& operator=(const ServiceInfo& other);
  bool operator==(const ServiceInfo& other) const;
  bool operator!=(const ServiceInfo& other) const { return !(*this == other); }
  //@}

  // The members listed above, each read by its getter and written by its setter.
  //@{
  const JexString& getName() const { return fName; }
  void setName(const JexString& name) { fName = name; }
  const JexString& getUIName() const { return fUIName; }
  void setUIName(const JexString& uiName) { fUIName = uiName; }
  const JexString& getUIDescription() const { return fUIDescription; }
  void setUIDescription(const JexString& uiDescription) { fUIDescription = uiDescription; }
  const JexString& getVersion() const { return fVersion; }
  void setVersion(const JexString& version) { fVersion = version; }
  const JexString& getManufacturer() const { return fManufacturer; }
  void setManufacturer(const JexString& manufacturer) { fManufacturer = manufacturer; }
  const JexString& getGUIURL() const { return fGUIURL; }
  void setGUIURL(const JexString& url) { fGUIURL = url; }
  const JexString& getSuperClass() const { return fSuperclass; }
  void setSuperClass(const JexString& superclass) { fSuperclass = superclass; }
  const JexString& getSuperclassVersion() const { return fSuperclassVersion; }
  void setSuperclassVersion(const JexString& version) { fSuperclassVersion = version; }
  const JexList& getRequiredParameterTypes() const { return fRequiredParameterTypes; }
  void setRequiredParameterTypes(const JexList& types) { fRequiredParameterTypes = types; }
  //@}

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

 private:
  template <class>
  friend struct JexRecordMembers;

  friend struct JexListEntryMaker;
  explicit ServiceInfo(std::unique_ptr<std::vector<BaseConstruct*>> ownTypes);

  // Declared before the list, which works on it: built first, freed last.
  std::unique_ptr<std::vector<BaseConstruct*>> fOwnTypes;
  JexString fName;
  JexString fUIName;
  JexString fUIDescription;
  JexString fVersion;
  JexString fManufacturer;
  JexString fGUIURL;
  JexString fSuperclass;
  JexString fSuperclassVersion;
  JexList fRequiredParameterTypes;
};

// Members, in wire order: "iProviderName", "iServiceName", "iMachineName",
// "iApplicationName", "iMachineIP", "iPrivateInfo" (texts; the private info
// travels Base64-coded), "iConnected" (a plain boolean).
class JEX_API ProviderInfo final : public BaseConstruct {
 public:
  // Construction, copy, assignment and equality, as the contract above says.
  //@{
  ProviderInfo();
  ProviderInfo(const ProviderInfo& other);
  ~ProviderInfo();
  const ProviderInfo& operator=(const ProviderInfo& other);
  bool operator==(const ProviderInfo& other) const;
  bool operator!=(const ProviderInfo& other) const { return !(*this == other); }
  //@}

  // The members listed above, each read by its getter and written by its setter.
  //@{
  const JexString& getProviderName() const { return fProviderName; }
  void setProviderName(const JexString& name) { fProviderName = name; }
  const JexString& getServiceName() const { return fServiceName; }
  void setServiceName(const JexString& name) { fServiceName = name; }
  const JexString& getMachineName() const { return fMachineName; }
  void setMachineName(const JexString& name) { fMachineName = name; }
  const JexString& getApplicationName() const { return fApplicationName; }
  void setApplicationName(const JexString& name) { fApplicationName = name; }
  const JexString& getMachineIP() const { return fMachineIP; }
  void setMachineIP(const JexString& ip) { fMachineIP = ip; }
  const JexString& getPrivateInfo() const { return fPrivateInfo; }
  void setPrivateInfo(const JexString& info) { fPrivateInfo = info; }
  bool getConnected() const { return fConnected.getBoolean(); }
  void setConnected(bool connected) { fConnected = JexBoolean(connected); }
  //@}

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

 private:
  template <class>
  friend struct JexRecordMembers;

  JexString fProviderName;
  JexString fServiceName;
  JexString fMachineName;
  JexString fApplicationName;
  JexString fMachineIP;
  JexString fPrivateInfo;
  JexBoolean fConnected;
};

// Members, in wire order: "iName" (text, Base64-coded), "iServiceName",
// "iParams" (the parameter list, written in place inside the profile's
// document), "iCompatibleProviders", "iCompatibleConnectedProviders"
// (integers in the simple form), "iProviderNames",
// "iConnectedProviderNames" (texts). The last four have no accessors: they
// are filled by decoding, written by encoding, copied and compared.
class JEX_API Profile final : public BaseConstruct {
 public:
  // A single backslash, for client code that joins provider names.
  static const char* const separator;

  // Construction, copy and assignment, as the contract above says.
  //@{
  explicit Profile(std::vector<BaseConstruct*>* parameters);
  Profile(const Profile& other);
  ~Profile();
  const Profile& operator=(const Profile& other);
  bool operator==(const Profile& other) const;
  bool operator!=(const Profile& other) const { return !(*this == other); }
  //@}

  // The members listed above, each read by its getter and written by its setter.
  //@{
  const JexString& getName() const { return fName; }
  void setName(const JexString& name) { fName = name; }
  const JexString& getServiceName() const { return fServiceName; }
  void setServiceName(const JexString& name) { fServiceName = name; }
  const ParameterList& getParameters() const { return fParams; }
  void setParameters(const ParameterList& parameters) { fParams = parameters; }
  //@}

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

 private:
  template <class>
  friend struct JexRecordMembers;

  friend struct JexListEntryMaker;
  explicit Profile(std::shared_ptr<std::vector<BaseConstruct*>> ownParameters);

  // Declared before the list, which works on it: built first, freed last.
  std::shared_ptr<std::vector<BaseConstruct*>> fOwnParameters;
  JexString fName;
  JexString fServiceName;
  ParameterList fParams;
  JexInteger fCompatibleProviders;
  JexInteger fCompatibleConnectedProviders;
  JexString fProviderNames;
  JexString fConnectedProviderNames;
};

// Members, in wire order: "iMajorRev", "iMinorRev" (plain integers),
// "iInfo" (text).
class JEX_API Version final : public BaseConstruct {
 public:
  // Construction, copy and assignment, as the contract above says.
  //@{
  Version();
  Version(int majorRev, int minorRev, const JexString& info);
  Version(const Version& other);
  ~Version();
  const Version& operator=(const Version& other);
  bool operator==(const Version& other) const;
  bool operator!=(const Version& other) const { return !(*this == other); }
  //@}

  // The members listed above, each read by its getter and written by its setter.
  //@{
  int getMajorRev() const { return fMajorRev.getInteger(); }
  void setMajorRev(int majorRev) { fMajorRev = JexInteger(majorRev); }
  int getMinorRev() const { return fMinorRev.getInteger(); }
  void setMinorRev(int minorRev) { fMinorRev = JexInteger(minorRev); }
  const JexString& getVersionInfo() const { return fInfo; }
  void setVersionInfo(const JexString& info) { fInfo = info; }
  //@}
  // Sets both revision numbers.
  void setRevision(int majorRev, int minorRev);

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

 private:
  template <class>
  friend struct JexRecordMembers;

  JexInteger fMajorRev;
  JexInteger fMinorRev;
  JexString fInfo;
};

#endif
