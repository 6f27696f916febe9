/*
 * Builds the fixed catalog of parameter types and defines how a ParameterType is written, read,
 * copied and compared. The constants live in raw static storage: the first
 * JexParameterTypeConstants object constructs them, the last one destroys them, and the public
 * references point into that storage from the outset. Code that runs during start-up or exit may
 * therefore use a constant only while at least one such object exists. The record methods hand
 * their work to shared helpers that walk the member table.
 */
#include "jex/records/ParameterType.h"

#include <new>

#include "jex/records/internal/MemberTable.h"
#include "jex/records/internal/StreamedMembers.h"

// ---- The constants

// All constants in the order in which they are built: the constraint-class
// texts, the primitive-type texts, then the catalog (every catalog type
// copies texts built before it).
struct JexParameterTypeCatalog {
  using T = ParameterType;
  using S = JexString;

  // Members are built in the order of their declaration and destroyed in reverse, so the order of
  // these lines matters.
  S constNone{""};
  S constString{"com.zarq.jex.utils.StringConstraints"};
  S constEnum{"com.zarq.jex.utils.EnumerationConstraints"};
  S constNumber{"com.zarq.jex.utils.NumericConstraints"};
  S constExport{"com.zarq.jex.utils.ExportConstraints"};
  S constDtd{""};
  S constBuiltin{""};

  S primString{"STRING"};
  S primByte{"BYTE"};
  S primChar{"CHAR"};
  S primInt{"INT"};
  S primLong{"LONG"};
  S primDouble{"DOUBLE"};

  // The arguments are the identifier, the primitive type, the user-interface name and the
  // constraint class. A text shared by several types must stand above the first type that uses it,
  // or that type would copy a string not yet built.
  T unspecified{S(""), primString, S("Unspecified"), constNone};
  T raw{S("RAW"), primString, S("Raw Data (Byte Array)"), constString};
  // Identifier and primitive type can differ: this type and the next share the primitive type
  // "BYTE" but compare unequal, since equality goes by the identifier.
  T boolean{S("BOOLEAN"), primByte, S("Boolean"), constNumber};
  T byte{S("BYTE"), primByte, S("Byte (8-bit)"), constNumber};
  T integer{S("INT"), primInt, S("Integer (32-bit)"), constNumber};
  T longInteger{S("LONG_INT"), primLong, S("Long Integer (64-bit)"), constNumber};
  T dbl{S("DOUBLE"), primDouble, S("Double-Precision Floaitng-Point"), constNumber};
  T string{S("STRING"), primString, S("Unicode String"), constString};
  T chr{S("CHAR"), primChar, S("Unicode Character (16-bit)"), constNumber};
  T password{S("PASSWORD"), primString, S("Jex Password"), constNumber};
  // From here to the end of the catalog each type has the primitive type "STRING", so Parameter
  // sends their values Base64-coded. A type added with another primitive type would have its
  // values sent as plain text.
  T filePath{S("FILE_PATH"), primString, S("File Path"), constString};
  T directoryPath{S("DIR_PATH"), primString, S("Directory Path"), constString};
  T url{S("URL"), primString, S("URL"), constString};
  T jexJobID{S("JEX_JOB_ID"), primString, S("Jex Job ID"), constNone};
  T mobID{S("MOB_ID"), primString, S("Zarq Media Object (MOB) ID"), constNone};
  T keloCredentials{S("KELO_CREDENTIALS"), primString, S("Zarq Kelo Credentials"), constNone};
  T xmlData{S("XML_DATA"), primString, S("Extensible Markup Language (XML) Data"), constDtd};
  T omfData{S("OMF_DATA"), primString, S("Open Media Framework (OMF) Data"), constExport};
  T aafData{S("AAF_DATA"), primString, S("Advanced Authoring Format (AAF) Data"), constExport};
  T base64Data{S("BASE64_DATA"), primString, S("Base-64-Encoded Data"), constNone};
  T htmlData{S("HTML_DATA"), primString, S("HyperText Markup Language (HTML) Data"), constNone};
  T xmlFile{S("XML_FILE"), primString, S("Extensible Markup Language (XML) File Path"), constBuiltin};
  T omfFile{S("OMF_FILE"), primString, S("Open Media Framework (OMF) File Path"), constExport};
  T aafFile{S("AAF_FILE"), primString, S("Advanced Authoring Format (AAF) File Path"), constExport};
  T textFile{S("TEXT_FILE"), primString, S("Text File Path"), constBuiltin};
  T qtFile{S("QT_FILE"), primString, S("QuickTime Movie File Path"), constExport};
  T qtrmFile{S("QTRM_FILE"), primString, S("QuickTime Reference Movie File Path"), constExport};
  T imageFile{S("IMAGE_FILE"), primString, S("Image File Path"), constExport};
  T jpegFile{S("JPEG_FILE"), primString, S("JPEG Image File Path"), constExport};
  T gifFile{S("GIF_FILE"), primString, S("Compuserve GIF Image File Path"), constExport};
  T pictFile{S("PICT_FILE"), primString, S("Macintosh Picture (PICT) Image File Path"), constExport};
  T bmpFile{S("BMP_FILE"), primString, S("Windows Bitmap (BMP) Image File Path"), constExport};
  T enumeration{S("ENUM"), primString, S("Enumerated List"), constEnum};
};

namespace {

// Raw storage for the constants. Its constructor is constexpr, so the
// storage exists before any code runs and the exported references below are
// bound at compile time; the constants themselves are built into it by the
// first guard object and destroyed by the last.
union CatalogStorage {
  // Makes the char the active member, so that no catalog is built yet and the storage can be
  // initialised at compile time.
  constexpr CatalogStorage() : none() {}
  // Has to be written out, because a union with a member that needs destruction gets no usable
  // destructor by itself. It stays empty since the last guard object destroys the catalog; doing
  // it here too would destroy it twice.
  ~CatalogStorage() {}
  char none;
  // Gives the storage the size and alignment the catalog needs.
  JexParameterTypeCatalog catalog;
};

CatalogStorage gStorage;
// Zero before any constructor runs, so a guard object in another source file can count correctly
// even if it is constructed before anything in this one.
int gUsers = 0;  // start-up and exit run on one thread

}  // namespace

JexParameterTypeConstants::JexParameterTypeConstants() {
  // The test uses the count before the increase. With three guard objects it sees 0, 1 and 2, so
  // only the first builds the catalog, in place and without allocating memory.
  if (gUsers++ == 0) new (&gStorage.catalog) JexParameterTypeCatalog();
}

JexParameterTypeConstants::~JexParameterTypeConstants() {
  // The test uses the count after the decrease: 2, 1, then 0, where the catalog is destroyed. The
  // explicit call ends the lifetime of the constants but leaves the static storage itself alone.
  if (--gUsers == 0) gStorage.catalog.~JexParameterTypeCatalog();
}

// Defines one public reference to a catalog member. Binding only forms an address and reads
// nothing, so it may happen before the constant exists. A new constant needs a catalog member, a
// line below and a declaration in ParameterType; the order of the lines below is free, unlike that
// of the catalog.
#define JEX_CONSTANT(Type, Name, Member) const Type& ParameterType::Name = gStorage.catalog.Member;

JEX_CONSTANT(JexString, CONST_TYPE_NONE, constNone)
JEX_CONSTANT(JexString, CONST_TYPE_STRING, constString)
JEX_CONSTANT(JexString, CONST_TYPE_ENUM, constEnum)
JEX_CONSTANT(JexString, CONST_TYPE_NUMBER, constNumber)
JEX_CONSTANT(JexString, CONST_TYPE_EXPORT, constExport)
JEX_CONSTANT(JexString, CONST_TYPE_DTD, constDtd)
JEX_CONSTANT(JexString, CONST_TYPE_BUILTIN, constBuiltin)

JEX_CONSTANT(JexString, PRIM_TYPE_STRING, primString)
JEX_CONSTANT(JexString, PRIM_TYPE_BYTE, primByte)
JEX_CONSTANT(JexString, PRIM_TYPE_CHAR, primChar)
JEX_CONSTANT(JexString, PRIM_TYPE_INT, primInt)
JEX_CONSTANT(JexString, PRIM_TYPE_LONG, primLong)
JEX_CONSTANT(JexString, PRIM_TYPE_DOUBLE, primDouble)

JEX_CONSTANT(ParameterType, kUnspecified, unspecified)
JEX_CONSTANT(ParameterType, kRaw, raw)
JEX_CONSTANT(ParameterType, kBoolean, boolean)
JEX_CONSTANT(ParameterType, kByte, byte)
JEX_CONSTANT(ParameterType, kInteger, integer)
JEX_CONSTANT(ParameterType, kLongInteger, longInteger)
JEX_CONSTANT(ParameterType, kDouble, dbl)
JEX_CONSTANT(ParameterType, kString, string)
JEX_CONSTANT(ParameterType, kChar, chr)
JEX_CONSTANT(ParameterType, kPassword, password)
JEX_CONSTANT(ParameterType, kFilePath, filePath)
JEX_CONSTANT(ParameterType, kDirectoryPath, directoryPath)
JEX_CONSTANT(ParameterType, kURL, url)
JEX_CONSTANT(ParameterType, kJexJobID, jexJobID)
JEX_CONSTANT(ParameterType, kMobID, mobID)
JEX_CONSTANT(ParameterType, kKeloCredentials, keloCredentials)
JEX_CONSTANT(ParameterType, kXMLData, xmlData)
JEX_CONSTANT(ParameterType, kOMFData, omfData)
JEX_CONSTANT(ParameterType, kAAFData, aafData)
JEX_CONSTANT(ParameterType, kBase64Data, base64Data)
JEX_CONSTANT(ParameterType, kHTMLData, htmlData)
JEX_CONSTANT(ParameterType, kXMLFile, xmlFile)
JEX_CONSTANT(ParameterType, kOMFFile, omfFile)
JEX_CONSTANT(ParameterType, kAAFFile, aafFile)
JEX_CONSTANT(ParameterType, kTextFile, textFile)
JEX_CONSTANT(ParameterType, kQTFile, qtFile)
JEX_CONSTANT(ParameterType, kQTRMFile, qtrmFile)
JEX_CONSTANT(ParameterType, kImageFile, imageFile)
JEX_CONSTANT(ParameterType, kJPEGFile, jpegFile)
JEX_CONSTANT(ParameterType, kGIFFile, gifFile)
JEX_CONSTANT(ParameterType, kPICTFile, pictFile)
JEX_CONSTANT(ParameterType, kBMPFile, bmpFile)
JEX_CONSTANT(ParameterType, kEnumeration, enumeration)

#undef JEX_CONSTANT

// ---- The record

using namespace jex::detail;

// Only the identifier and the primitive type travel; equality looks at the
// identifier alone; the user-interface name and the constraint class are
// kept by the side that built the object.
template <>
struct JexRecordMembers<ParameterType> {
  static constexpr const char* kWrittenType = "ns3:ParameterType";
  static constexpr const char* kReadType = "ns2:ParameterType";
  // Two types with the identifier "INT" are equal even if one has the primitive type "INT" and the
  // other "STRING", although Parameter would code their values differently. Decoding the
  // identifier "URL" into a copy of kInteger leaves "Integer (32-bit)" as its user-interface name,
  // since that member is not on the wire.
  static constexpr auto kMembers = std::make_tuple(
      plain("iType", &ParameterType::fType), plain<kNotCompared>("iPrimitiveType", &ParameterType::fPrimitiveType),
      kept(&ParameterType::fUIName), kept(&ParameterType::fConstraintClass));
};

ParameterType::ParameterType() = default;

// Runs while the catalog is being built, so it works from its arguments alone and must not read
// constants declared further down there.
ParameterType::ParameterType(const JexString& type, const JexString& primitiveType, const JexString& uiName,
                             const JexString& constraintClass)
    : BaseConstruct() {
  fType.setString(type);
  fPrimitiveType.setString(primitiveType);
  fUIName.setString(uiName);
  fConstraintClass.setString(constraintClass);
}

// Goes through assignment, so the table decides what is copied, including the two members that do
// not travel.
ParameterType::ParameterType(const ParameterType& other) : BaseConstruct() { *this = other; }

ParameterType::~ParameterType() = default;

const ParameterType& ParameterType::operator=(const ParameterType& other) { return assignRecord(*this, other); }

// A decoded type can be compared with a catalog constant such as kURL, although its user-interface
// name and constraint class did not come with it.
bool ParameterType::operator==(const ParameterType& other) const { return sameMembers(*this, other); }

void ParameterType::encode(DOM_Element& parent) { encodeRecord(*this, parent); }

// Nothing is looked up in the catalog here; code that needs the user-interface name or constraint
// class of a type it has read must get them from the matching constant.
void ParameterType::decode(DOM_Element element) { decodeRecord(*this, element); }

// ---- Read from list documents in one pass

JEX_STREAMED_RECORD(ParameterType)
