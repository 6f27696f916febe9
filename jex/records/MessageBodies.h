// Tagged message bodies: SimpleXML, a flat run of "<name>value</name>"
// entries built and searched as plain text, and the two fixed bodies built
// on it, PauseJobMessageBody ("jobid") and KeloCredentials ("hostname",
// "userid", and "password" stored Base64-encoded).
//
// Contract:
// - None of these classes is serializable; client code takes their text
//   (getXML, toString) and puts it where it belongs, for instance into a
//   message body.
// - addValue appends one entry "<name>value</name>" to the text; nothing is
//   escaped, no entry is replaced, so a name added twice occurs twice. A
//   null name or value counts as the empty text.
// - getValue(name, bareValue) finds the first "<name>" anywhere in the text
//   (also inside another entry's value: the search is purely textual) and
//   answers the characters up to the first "</name>" after it, or null when
//   no closing tag follows. When "<name>" does not occur, it answers the
//   whole text if bareValue is true and the text holds no '<' at all (a
//   body that is a bare value), and null otherwise.
// - A value found by a lookup is copied into the object's value buffer,
//   which the next such lookup replaces: an answer stays valid until the
//   next lookup on the same object or its destruction. The whole text, as
//   answered by getXML or a bare-value lookup, stays valid until the next
//   change of the text. Copies and assignment take their own copy of the
//   text; value buffers are never shared between objects.
// - Passwords of any length are stored and read back whole.
#ifndef JEX_RECORDS_MESSAGEBODIES_H
#define JEX_RECORDS_MESSAGEBODIES_H

#include <cstddef>
#include <memory>
#include <string>

#include "jex/JexExport.h"

// A flat run of tagged entries (see the contract above).
class JEX_API SimpleXML {
 public:
  SimpleXML();
  // A body with the text given (a null text as empty), copies of one, and
  // assignment, each with its own copy of the text.
  //@{
  SimpleXML(const char* text);
  SimpleXML(const SimpleXML& other);
  ~SimpleXML();
  SimpleXML& operator=(const SimpleXML& other);
  //@}

  // The whole text, appending an entry, and the lookup of an entry (see the
  // contract above).
  //@{
  const char* getXML() const { return fText.c_str(); }
  void addValue(const char* name, const char* value);
  const char* getValue(const char* name, bool bareValue);
  //@}

 protected:
  // Releases the value buffer and makes a new one of size bytes.
  char* reallocTemp(int size);
  // Makes the value buffer a copy of the given bytes, terminated, and
  // returns it.
  const char* holdValue(const char* data, std::size_t n);

 private:
  std::string fText;
  std::unique_ptr<char[]> fValue;
};

// The body of a pause message: the job identifier under "jobid"; a body
// that is a bare identifier without tags is accepted too.
// The body of a PAUSE_JOB message: the job's identifier ("jobid").
class JEX_API PauseJobMessageBody : private SimpleXML {
 public:
  PauseJobMessageBody();
  // A body with the text given, copies of one, and assignment.
  //@{
  PauseJobMessageBody(const char* text);
  PauseJobMessageBody(const PauseJobMessageBody& other);
  ~PauseJobMessageBody();
  PauseJobMessageBody& operator=(const PauseJobMessageBody& other);
  //@}

  // The job identifier (read, or appended as an entry), and the whole text.
  //@{
  const char* getJobID() { return getValue("jobid", true); }
  void setJobID(const char* id) { addValue("jobid", id); }
  const char* toString() const { return getXML(); }
  //@}
};

// Credentials for a Kelo host: "hostname" (a bare host name without tags
// is accepted), "userid", and "password" holding the Base64 form of the
// password's bytes. getKeloPassword answers the decoded password (the empty
// text when there is no "password" entry) in the value buffer.
// Credentials of a Kelo account: host, user and password (stored
// Base64-encoded).
class JEX_API KeloCredentials : private SimpleXML {
 public:
  KeloCredentials();
  // A body with the text given, copies of one, and assignment.
  //@{
  KeloCredentials(const char* text);
  KeloCredentials(const KeloCredentials& other);
  ~KeloCredentials();
  KeloCredentials& operator=(const KeloCredentials& other);
  //@}

  // The host name, user and password (read, or appended as entries; the
  // password is decoded and encoded), and the whole text.
  //@{
  const char* getKeloHost() { return getValue("hostname", true); }
  const char* getKeloUser() { return getValue("userid", false); }
  const char* getKeloPassword();
  void setKeloHost(const char* host) { addValue("hostname", host); }
  void setKeloUser(const char* user) { addValue("userid", user); }
  void setKeloPassword(const char* password);
  const char* toString() const { return getXML(); }
  //@}
};

#endif
