// The identifier records: ConnectionID (a client connection), JobID (a job
// or batch), MessageID (a message held by the broker) and MessageType (the
// kind of a message, with seven predefined kinds).
//
// Contract (the pattern every record follows):
// - Each owns one text member ("iID", or "iType" for MessageType), named in
//   the class's member table (Identifiers.cpp), which drives encode, decode,
//   copy and equality. encode writes a member element referring to a
//   multi-reference element "ns3:{Class}" holding the member (in place
//   inside lists; a null record writes only its null-marked element); decode
//   reads "ns2:{Class}".
// - A decoded element without children leaves the member as it was; a
//   missing "iID" marks the member null, not the record.
// - Equality compares the texts only; assignment and copy take the text
//   (the member keeps its own null flag) and the record's null flag, never
//   the tag name.
#ifndef JEX_RECORDS_IDENTIFIERS_H
#define JEX_RECORDS_IDENTIFIERS_H

#include "jex/records/ListEntryClasses.h"
#include "jex/value/JexString.h"

// The identifier of a client connection (see the contract above).
class JEX_API ConnectionID final : public BaseConstruct {
 public:
  // Construction, copy and assignment, as the contract above says.
  //@{
  ConnectionID();
  ConnectionID(const JexString& id);
  ConnectionID(const ConnectionID& other);
  ~ConnectionID();
  const ConnectionID& operator=(const ConnectionID& other);
  bool operator==(const ConnectionID& other) const;
  //@}

  // The members listed above, each read by its getter and written by its setter.
  //@{
  const JexString& getID() const { return fID; }
  void setID(const JexString& id) { fID = id; }
  //@}

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

 private:
  template <class>
  friend struct JexRecordMembers;

  JexString fID;
};

// The identifier of a job or a batch (see the contract above).
class JEX_API JobID final : public BaseConstruct {
 public:
  // Construction, copy, assignment and equality, as the contract above says.
  //@{
  JobID();
  JobID(const JexString& id);
  JobID(const JobID& other);
  ~JobID();
  const JobID& operator=(const JobID& other);
  bool operator==(const JobID& other) const;
  //@}

  // The members listed above, each read by its getter and written by its setter.
  //@{
  const JexString& getID() const { return fID; }
  void setID(const JexString& id) { fID = id; }
  //@}
  // No rule tells a batch identifier from a job's; always false.
  bool isBatch() const { return false; }

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

 private:
  template <class>
  friend struct JexRecordMembers;

  JexString fID;
};

// The identifier of a message held by the broker.
class JEX_API MessageID final : public BaseConstruct {
 public:
  // Construction, copy and assignment, as the contract above says.
  //@{
  MessageID();
  MessageID(const JexString& id);
  MessageID(const MessageID& other);
  ~MessageID();
  const MessageID& operator=(const MessageID& other);
  bool operator==(const MessageID& other) const;
  //@}

  // The members listed above, each read by its getter and written by its setter.
  //@{
  const JexString& getID() const { return fID; }
  void setID(const JexString& id) { fID = id; }
  //@}

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

 private:
  template <class>
  friend struct JexRecordMembers;

  JexString fID;
};

// The kind of a message: a text, seven kinds predefined.
class JEX_API MessageType final : public BaseConstruct {
 public:
  // Construction, copy and assignment, as the contract above says.
  //@{
  MessageType();
  MessageType(const JexString& type);
  MessageType(const MessageType& other);
  ~MessageType();
  const MessageType& operator=(const MessageType& other);
  bool operator==(const MessageType& other) const;
  //@}

  // The members listed above, each read by its getter and written by its setter.
  //@{
  const JexString& getType() const { return fType; }
  void setType(const JexString& type) { fType = type; }
  //@}

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

  // The predefined kinds, each holding its name as its text ("PAUSE_JOB",
  // "RESUME_JOB", ...).
  //@{
  static const MessageType PAUSE_JOB;
  static const MessageType RESUME_JOB;
  static const MessageType CANCEL_JOB;
  static const MessageType JOB_ABORTED;
  static const MessageType DISPLAY_URL;
  static const MessageType USER_INFO;
  static const MessageType RESULT_CODE;
  //@}

 private:
  template <class>
  friend struct JexRecordMembers;

  JexString fType;
};

#endif
