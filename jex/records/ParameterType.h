// ParameterType: the kind of value a job or service parameter holds, and
// the library's catalog of 33 predefined types.
//
// Contract:
// - Four texts: the type identifier ("iType") and the primitive type
//   ("iPrimitiveType") travel; the user-interface name and the constraint
//   class exist only on the side that built the object (a type read from a
//   reply keeps whatever the receiving object held, empty for a new one).
// - encode writes a member element referring to "ns3:ParameterType" holding
//   "iType" then "iPrimitiveType" (in place inside lists); decode reads
//   "ns2:ParameterType". Nothing else is written or read.
// - Equality compares the type identifiers only. Assignment and copy take
//   all four texts and the null flag, never the tag name. The member table
//   (ParameterType.cpp) names the four texts once and drives all of it.
// - The catalog, the primitive-type texts and the constraint-class texts are
//   constants that live as long as the library. Load order: they are built
//   on first use, before any static object of a source file that includes
//   this header is initialised (each such file holds a small guard object
//   ahead of its own statics, the scheme of the standard streams), and the
//   exported names are references bound at compile time. So a host
//   application's own static objects may read ParameterType::kString at
//   start-up, whether the library is linked statically or loaded as a
//   shared object. The constraint-class texts are built first, then the
//   primitive-type texts, then the catalog in table order; they are
//   destroyed, in reverse, after the last guard object goes at exit.
// - A value whose type has the primitive type "STRING" travels Base64-coded
//   (see Parameter).
#ifndef JEX_RECORDS_PARAMETERTYPE_H
#define JEX_RECORDS_PARAMETERTYPE_H

#include "jex/records/ListEntryClasses.h"
#include "jex/value/JexString.h"

struct JexParameterTypeCatalog;

// Keeps the parameter-type constants built while any instance exists: the
// first instance builds them, the last one destroys them.
class JEX_API JexParameterTypeConstants {
 public:
  JexParameterTypeConstants();
  ~JexParameterTypeConstants();
  JexParameterTypeConstants(const JexParameterTypeConstants&) = delete;
  JexParameterTypeConstants& operator=(const JexParameterTypeConstants&) = delete;
};

// The type of a parameter: its name, primitive type and constraint class
// (see the contract above).
class JEX_API ParameterType : public BaseConstruct {
 public:
  // Construction, copy and assignment, as the contract above says.
  //@{
  ParameterType();
  ParameterType(const ParameterType& other);
  ~ParameterType();
  const ParameterType& operator=(const ParameterType& other);
  bool operator==(const ParameterType& other) const;
  bool operator!=(const ParameterType& other) const { return !(*this == other); }
  //@}

  // The members listed above, each read by its getter and written by its setter.
  //@{
  const JexString& getType() const { return fType; }
  void setType(const JexString& type) { fType = type; }
  const JexString& getPrimitiveType() const { return fPrimitiveType; }
  void setPrimitiveType(const JexString& primitiveType) { fPrimitiveType = primitiveType; }
  const JexString& getUIName() const { return fUIName; }
  void setUIName(const JexString& uiName) { fUIName = uiName; }
  const JexString& getConstraintClass() const { return fConstraintClass; }
  void setConstraintClass(const JexString& constraintClass) { fConstraintClass = constraintClass; }
  //@}

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

  // Primitive types.
  //@{
  static const JexString& PRIM_TYPE_STRING;
  static const JexString& PRIM_TYPE_BYTE;
  static const JexString& PRIM_TYPE_CHAR;
  static const JexString& PRIM_TYPE_INT;
  static const JexString& PRIM_TYPE_LONG;
  static const JexString& PRIM_TYPE_DOUBLE;
  //@}

  // Constraint classes (NONE, DTD and BUILTIN are three objects holding the
  // same empty text).
  //@{
  static const JexString& CONST_TYPE_NONE;
  static const JexString& CONST_TYPE_STRING;
  static const JexString& CONST_TYPE_ENUM;
  static const JexString& CONST_TYPE_NUMBER;
  static const JexString& CONST_TYPE_EXPORT;
  static const JexString& CONST_TYPE_DTD;
  static const JexString& CONST_TYPE_BUILTIN;
  //@}

  // The catalog.
  //@{
  static const ParameterType& kUnspecified;
  static const ParameterType& kRaw;
  static const ParameterType& kBoolean;
  static const ParameterType& kByte;
  static const ParameterType& kInteger;
  static const ParameterType& kLongInteger;
  static const ParameterType& kDouble;
  static const ParameterType& kString;
  static const ParameterType& kChar;
  static const ParameterType& kPassword;
  static const ParameterType& kFilePath;
  static const ParameterType& kDirectoryPath;
  static const ParameterType& kURL;
  static const ParameterType& kJexJobID;
  static const ParameterType& kMobID;
  static const ParameterType& kKeloCredentials;
  static const ParameterType& kXMLData;
  static const ParameterType& kOMFData;
  static const ParameterType& kAAFData;
  static const ParameterType& kBase64Data;
  static const ParameterType& kHTMLData;
  static const ParameterType& kXMLFile;
  static const ParameterType& kOMFFile;
  static const ParameterType& kAAFFile;
  static const ParameterType& kTextFile;
  static const ParameterType& kQTFile;
  static const ParameterType& kQTRMFile;
  static const ParameterType& kImageFile;
  static const ParameterType& kJPEGFile;
  static const ParameterType& kGIFFile;
  static const ParameterType& kPICTFile;
  static const ParameterType& kBMPFile;
  static const ParameterType& kEnumeration;
  //@}

 private:
  template <class>
  friend struct JexRecordMembers;
  friend struct JexParameterTypeCatalog;
  // Builds a catalog type: identifier, primitive type, user-interface name,
  // constraint class.
  ParameterType(const JexString& type, const JexString& primitiveType, const JexString& uiName,
                const JexString& constraintClass);

  JexString fType;
  JexString fPrimitiveType;
  JexString fUIName;
  JexString fConstraintClass;
};

// Every source file that includes this header builds the constants before
// its own static objects.
static const JexParameterTypeConstants kJexParameterTypeConstantsUser;

#endif
