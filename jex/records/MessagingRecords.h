// The messaging records: Recipient (one end of a message: a user, a
// provider of a service, or the broker) and MessageInfo (one message: its
// identifier, sender, addressee, body and kind).
//
// Contract (the record pattern of Identifiers.h):
// - Each class names its members once, in its member table
//   (MessagingRecords.cpp), which drives encode, decode, copy and equality.
//   encode writes a member element referring to a multi-reference element
//   "ns3:{Class}" holding the members in their fixed order (in place inside
//   lists; a null record writes only its null-marked element); decode reads
//   "ns2:{Class}". A decoded element without children leaves the record as
//   it was; a missing member element marks that member null.
// - Recipient members: "iRecipientName" (getName), "iServiceName"
//   (getService), "iType" (the kind, a plain integer, USER by default).
// - MessageInfo members, always written in this order whatever the order of
//   setting: "iID", "iFrom", "iTo", "iBody", "iType". The body travels
//   Base64-encoded; the object always holds the plain text. A reply whose
//   "iBody" element is empty reads as the empty body, and one without an
//   "iBody" element as the empty body marked null, so that a reused record
//   never decodes its previous plain text as if it were Base64; a body read
//   from an element is never null.
// - Equality compares the members only (never null flags or tag names);
//   assignment and copy take the members and the null flag, never the tag
//   name.
#ifndef JEX_RECORDS_MESSAGINGRECORDS_H
#define JEX_RECORDS_MESSAGINGRECORDS_H

#include "jex/records/Identifiers.h"
#include "jex/value/JexScalars.h"

// Final, so that deleting what the factories return is sound and draws no
// warning although the base has no virtual destructor.
class JEX_API Recipient final : public BaseConstruct {
 public:
  // The kinds of recipient (the member iType).
  //@{
  static const int USER = 0;
  static const int PROVIDER = 1;
  static const int BROKER = 2;
  static const int UNKNOWN = -1;
  //@}

  // Construction, copy, assignment and equality, as the contract above says.
  //@{
  Recipient();
  Recipient(const Recipient& other);
  ~Recipient();
  const Recipient& operator=(const Recipient& other);
  bool operator==(const Recipient& other) const;
  //@}

  // New recipients that the caller owns and deletes.
  //@{
  static Recipient* createBrokerRecipient();
  static Recipient* createUserRecipient(const JexString& name);
  static Recipient* createProviderRecipient(const JexString& name, const JexString& service);
  //@}

  // The members listed above, each read by its getter and written by its setter.
  //@{
  const JexString& getName() const { return fName; }
  void setName(const JexString& name) { fName = name; }
  const JexString& getService() const { return fService; }
  void setService(const JexString& service) { fService = service; }
  int getType() const { return fType.getInteger(); }
  void setType(int type) { fType = JexInteger(type); }
  //@}

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

 private:
  template <class>
  friend struct JexRecordMembers;

  JexString fName;
  JexString fService;
  JexInteger fType;
};

// One message: its identifier, sender, addressee, body and kind.
class JEX_API MessageInfo : public BaseConstruct {
 public:
  // Construction, copy, assignment and equality, as the contract above says.
  //@{
  MessageInfo();
  MessageInfo(const MessageInfo& other);
  ~MessageInfo();
  const MessageInfo& operator=(const MessageInfo& other);
  bool operator==(const MessageInfo& other) const;
  //@}

  // The members listed above, each read by its getter and written by its setter.
  //@{
  const MessageID& getID() const { return fID; }
  void setID(const MessageID& id) { fID = id; }
  const Recipient& getFrom() const { return fFrom; }
  void setFrom(const Recipient& from) { fFrom = from; }
  const Recipient& getTo() const { return fTo; }
  void setTo(const Recipient& to) { fTo = to; }
  const JexString& getBody() const { return fBody; }
  void setBody(const JexString& body) { fBody = body; }
  const MessageType& getType() const { return fType; }
  void setType(const MessageType& type) { fType = type; }
  //@}

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

 private:
  template <class>
  friend struct JexRecordMembers;

  MessageID fID;
  Recipient fFrom;
  Recipient fTo;
  JexString fBody;
  MessageType fType;
};

#endif
