// The connection and user records: ConnectionInfo (what the broker knows
// about one connection; filled in by a client to connect), Password (a
// password text and whether the caller already enciphered it) and UserInfo
// (a user account).
//
// Contract (the record pattern of Identifiers.h):
// - Members are held by value, each named once in the class's member table
//   (ConnectionRecords.cpp), which drives encode, decode, copy and equality.
//   encode writes a member element referring to a multi-reference element
//   "ns3:{Class}" holding one element per member, in table order (in place
//   inside lists; a null record writes only its null-marked element);
//   decode reads "ns2:{Class}". Integer and boolean members marked "simple"
//   below ask for the simple form right before every encode; the others are
//   written plain. Record members (ConnectionID,
//   Password) write their own multi-reference elements.
// - A decoded element without children (or a null handle) leaves the record
//   as it was; a missing member element marks that member null.
// - "iPassword" names both a record's Password member and the Password's
//   text; members are read in table order and each finds the first element
//   of its name below the record, so the outer one is found first.
// - Equality compares the members (UserInfo leaves iPhone out); null flags
//   and tag names take no part. Assignment and copy take every member and
//   the null flag, never the tag name.
// - Text, date, identifier and password setters assign into the member (it
//   also takes the argument's null flag); int and bool setters assign a new
//   value, leaving the member not null. Nothing is checked: only
//   Password::isValid reports the 255-byte limit of a password.
#ifndef JEX_RECORDS_CONNECTIONRECORDS_H
#define JEX_RECORDS_CONNECTIONRECORDS_H

#include "jex/records/Identifiers.h"
#include "jex/value/JexDate.h"
#include "jex/value/JexScalars.h"

// Members: "iPassword" JexString, "isEncrypted" JexBoolean (plain form).
// The library never enciphers or deciphers the text; it carries text and
// flag as the caller sets them.
class JEX_API Password : public BaseConstruct {
 public:
  // Construction, copy and assignment, as the contract above says.
  //@{
  Password();
  Password(const JexString& password);
  Password(const JexString& password, bool encrypted);
  Password(const Password& other);
  ~Password();
  const Password& operator=(const Password& other);
  bool operator==(const Password& other) const;
  bool operator!=(const Password& other) const { return !(*this == other); }
  //@}

  // The members listed above, each read by its getter and written by its setter.
  //@{
  const JexString& getPassword() const { return fPassword; }
  void setPassword(const JexString& password) { fPassword = password; }
  bool getEncrypted() const { return fEncrypted.getBoolean(); }
  void setEncrypted(bool encrypted) { fEncrypted = JexBoolean(encrypted); }
  //@}

  // True when the text is at most 255 bytes long.
  bool isValid() const;

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

 protected:
  // Sets both members; every value constructor calls it.
  virtual void Init(const JexString& password, bool encrypted);

 private:
  template <class>
  friend struct JexRecordMembers;

  JexString fPassword;
  JexBoolean fEncrypted;
};

// Members: "iID" ConnectionID, "iLastHeartbeat" JexDate, "iType" JexInteger
// (simple), "iUserName", "iPassword" Password, "iService", "iProvider",
// "iApplication", "iMachine", "iIP" (texts), "iPort" JexInteger (simple).
class JEX_API ConnectionInfo : public BaseConstruct {
 public:
  // Kinds of connection for iType. PROVIDER holds 0, the value of UNKNOWN:
  // the library only carries whatever kind the caller sets.
  //@{
  static constexpr int UNKNOWN = 0;
  static constexpr int USER = 1;
  static constexpr int PROVIDER = 0;
  //@}

  // Construction, copy and assignment, as the contract above says.
  //@{
  ConnectionInfo();
  ConnectionInfo(const ConnectionInfo& other);
  ~ConnectionInfo();
  const ConnectionInfo& operator=(const ConnectionInfo& other);
  bool operator==(const ConnectionInfo& other) const;
  bool operator!=(const ConnectionInfo& other) const { return !(*this == other); }
  //@}

  // The members listed above, each read by its getter and written by its setter.
  //@{
  const ConnectionID& getID() const { return fID; }
  void setID(const ConnectionID& id) { fID = id; }
  const JexDate& getLastHeartbeat() const { return fLastHeartbeat; }
  void setLastHeartbeat(const JexDate& date) { fLastHeartbeat = date; }
  int getType() const { return fType.getInteger(); }
  void setType(int type) { fType = JexInteger(type); }
  const JexString& getUserName() const { return fUserName; }
  void setUserName(const JexString& name) { fUserName = name; }
  const Password& getPassword() const { return fPassword; }
  void setPassword(const Password& password) { fPassword = password; }
  const JexString& getService() const { return fService; }
  void setService(const JexString& service) { fService = service; }
  const JexString& getProvider() const { return fProvider; }
  void setProvider(const JexString& provider) { fProvider = provider; }
  const JexString& getApplication() const { return fApplication; }
  void setApplication(const JexString& application) { fApplication = application; }
  const JexString& getMachine() const { return fMachine; }
  void setMachine(const JexString& machine) { fMachine = machine; }
  const JexString& getIP() const { return fIP; }
  void setIP(const JexString& ip) { fIP = ip; }
  int getPort() const { return fPort.getInteger(); }
  void setPort(int port) { fPort = JexInteger(port); }
  //@}

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

 private:
  template <class>
  friend struct JexRecordMembers;

  ConnectionID fID;
  JexDate fLastHeartbeat;
  JexInteger fType;
  JexString fUserName;
  Password fPassword;
  JexString fService;
  JexString fProvider;
  JexString fApplication;
  JexString fMachine;
  JexString fIP;
  JexInteger fPort;
};

// Members: "iUserName", "iPassword" Password, "iIsAdmin" JexBoolean
// (simple), "iRealName", "iEMailAddress", "iPhone" (texts). Two users that
// differ only in iPhone are equal.
class JEX_API UserInfo : public BaseConstruct {
 public:
  // Construction, copy, assignment and equality, as the contract above says.
  //@{
  UserInfo();
  UserInfo(const UserInfo& other);
  ~UserInfo();
  const UserInfo& operator=(const UserInfo& other);
  bool operator==(const UserInfo& other) const;
  bool operator!=(const UserInfo& other) const { return !(*this == other); }
  //@}

  // The members listed above, each read by its getter and written by its setter.
  //@{
  const JexString& getUserName() const { return fUserName; }
  void setUserName(const JexString& name) { fUserName = name; }
  const Password& getPassword() const { return fPassword; }
  void setPassword(const Password& password) { fPassword = password; }
  bool getIsAdmin() const { return fIsAdmin.getBoolean(); }
  bool isAdmin() const { return fIsAdmin.getBoolean(); }
  void setIsAdmin(bool admin) { fIsAdmin = JexBoolean(admin); }
  const JexString& getRealName() const { return fRealName; }
  void setRealName(const JexString& name) { fRealName = name; }
  const JexString& getEMailAddress() const { return fEMailAddress; }
  void setEMailAddress(const JexString& address) { fEMailAddress = address; }
  const JexString& getPhone() const { return fPhone; }
  void setPhone(const JexString& phone) { fPhone = phone; }
  //@}

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

 private:
  template <class>
  friend struct JexRecordMembers;

  JexString fUserName;
  Password fPassword;
  JexBoolean fIsAdmin;
  JexString fRealName;
  JexString fEMailAddress;
  JexString fPhone;
};

#endif
