#include "jex/records/ConnectionRecords.h"

#include "jex/records/RecordSupport.h"

using jex::detail::encodeMember;
using jex::detail::encodeSimpleMember;

// ---- Password

Password::Password() { Init(JexString(), false); }
Password::Password(const JexString& password) { Init(password, false); }
Password::Password(const JexString& password, bool encrypted) { Init(password, encrypted); }
Password::Password(const Password& other) : BaseConstruct() { *this = other; }
Password::~Password() = default;

void Password::Init(const JexString& password, bool encrypted) {
  fPassword = password;
  fEncrypted = JexBoolean(encrypted);
}

const Password& Password::operator=(const Password& other) {
  fPassword = other.fPassword;
  fEncrypted = other.fEncrypted;
  fNull = other.fNull;
  return *this;
}

bool Password::operator==(const Password& other) const {
  return fPassword == other.fPassword && fEncrypted == other.fEncrypted;
}

bool Password::isValid() const { return fPassword.length() <= 255; }

void Password::encode(DOM_Element& parent) {
  DOM_Element into = genericEncode(fTagName, "ns3:Password", parent);
  if (fNull) return;
  encodeMember(fPassword, "iPassword", into);
  encodeMember(fEncrypted, "isEncrypted", into);
}

void Password::decode(DOM_Element element) {
  genericDecode("ns2:Password", element);
  if (!element.hasChildNodes()) return;
  decodeMember(element, "iPassword", fPassword);
  decodeMember(element, "isEncrypted", fEncrypted);
}

// ---- ConnectionInfo

ConnectionInfo::ConnectionInfo() = default;
ConnectionInfo::ConnectionInfo(const ConnectionInfo& other) : BaseConstruct() { *this = other; }
ConnectionInfo::~ConnectionInfo() = default;

const ConnectionInfo& ConnectionInfo::operator=(const ConnectionInfo& other) {
  fID = other.fID;
  fLastHeartbeat = other.fLastHeartbeat;
  fType = other.fType;
  fUserName = other.fUserName;
  fPassword = other.fPassword;
  fService = other.fService;
  fProvider = other.fProvider;
  fApplication = other.fApplication;
  fMachine = other.fMachine;
  fIP = other.fIP;
  fPort = other.fPort;
  fNull = other.fNull;
  return *this;
}

bool ConnectionInfo::operator==(const ConnectionInfo& o) const {
  return fID == o.fID && fLastHeartbeat == o.fLastHeartbeat && fType == o.fType && fUserName == o.fUserName &&
         fPassword == o.fPassword && fService == o.fService && fProvider == o.fProvider &&
         fApplication == o.fApplication && fMachine == o.fMachine && fIP == o.fIP && fPort == o.fPort;
}

void ConnectionInfo::encode(DOM_Element& parent) {
  DOM_Element into = genericEncode(fTagName, "ns3:ConnectionInfo", parent);
  if (fNull) return;
  encodeMember(fID, "iID", into);
  encodeMember(fLastHeartbeat, "iLastHeartbeat", into);
  encodeSimpleMember(fType, "iType", into);
  encodeMember(fUserName, "iUserName", into);
  encodeMember(fPassword, "iPassword", into);
  encodeMember(fService, "iService", into);
  encodeMember(fProvider, "iProvider", into);
  encodeMember(fApplication, "iApplication", into);
  encodeMember(fMachine, "iMachine", into);
  encodeMember(fIP, "iIP", into);
  encodeSimpleMember(fPort, "iPort", into);
}

void ConnectionInfo::decode(DOM_Element element) {
  genericDecode("ns2:ConnectionInfo", element);
  if (!element.hasChildNodes()) return;
  decodeMember(element, "iID", fID);
  decodeMember(element, "iLastHeartbeat", fLastHeartbeat);
  decodeMember(element, "iType", fType);
  decodeMember(element, "iUserName", fUserName);
  decodeMember(element, "iPassword", fPassword);
  decodeMember(element, "iService", fService);
  decodeMember(element, "iProvider", fProvider);
  decodeMember(element, "iApplication", fApplication);
  decodeMember(element, "iMachine", fMachine);
  decodeMember(element, "iIP", fIP);
  decodeMember(element, "iPort", fPort);
}

// ---- UserInfo

UserInfo::UserInfo() = default;
UserInfo::UserInfo(const UserInfo& other) : BaseConstruct() { *this = other; }
UserInfo::~UserInfo() = default;

const UserInfo& UserInfo::operator=(const UserInfo& other) {
  fUserName = other.fUserName;
  fPassword = other.fPassword;
  fIsAdmin = other.fIsAdmin;
  fRealName = other.fRealName;
  fEMailAddress = other.fEMailAddress;
  fPhone = other.fPhone;
  fNull = other.fNull;
  return *this;
}

bool UserInfo::operator==(const UserInfo& o) const {
  return fUserName == o.fUserName && fPassword == o.fPassword && fIsAdmin == o.fIsAdmin &&
         fRealName == o.fRealName && fEMailAddress == o.fEMailAddress;
}

void UserInfo::encode(DOM_Element& parent) {
  DOM_Element into = genericEncode(fTagName, "ns3:UserInfo", parent);
  if (fNull) return;
  encodeMember(fUserName, "iUserName", into);
  encodeMember(fPassword, "iPassword", into);
  encodeSimpleMember(fIsAdmin, "iIsAdmin", into);
  encodeMember(fRealName, "iRealName", into);
  encodeMember(fEMailAddress, "iEMailAddress", into);
  encodeMember(fPhone, "iPhone", into);
}

void UserInfo::decode(DOM_Element element) {
  genericDecode("ns2:UserInfo", element);
  if (!element.hasChildNodes()) return;
  decodeMember(element, "iUserName", fUserName);
  decodeMember(element, "iPassword", fPassword);
  decodeMember(element, "iIsAdmin", fIsAdmin);
  decodeMember(element, "iRealName", fRealName);
  decodeMember(element, "iEMailAddress", fEMailAddress);
  decodeMember(element, "iPhone", fPhone);
}
