// Parameter types: the catalog and its texts, equality by identifier, the
// wire form, and the constants being usable from static objects at start-up.
#include <gtest/gtest.h>

#include <string>

#include "jex/records/ParameterType.h"
#include "support/Texts.h"
#include "support/XmlFixture.h"

using namespace jextest;

namespace {

// Read while the test program starts, before main: the tests link the
// library statically, where the order of start-up across files is not fixed.
const std::string gStartupUIName = static_cast<const char*>(ParameterType::kString.getUIName());
const std::string gStartupPrimitive = static_cast<const char*>(ParameterType::PRIM_TYPE_STRING);

}  // namespace

TEST(ParameterType, ConstantsAreBuiltForStaticObjectsAtStartUp) {
  EXPECT_EQ(gStartupUIName, "Unicode String");
  EXPECT_EQ(gStartupPrimitive, "STRING");
}

TEST(ParameterType, PrimitiveAndConstraintClassTexts) {
  struct Row {
    const JexString& constant;
    const char* text;
  };
  const Row rows[] = {
      {ParameterType::PRIM_TYPE_STRING, "STRING"},
      {ParameterType::PRIM_TYPE_BYTE, "BYTE"},
      {ParameterType::PRIM_TYPE_CHAR, "CHAR"},
      {ParameterType::PRIM_TYPE_INT, "INT"},
      {ParameterType::PRIM_TYPE_LONG, "LONG"},
      {ParameterType::PRIM_TYPE_DOUBLE, "DOUBLE"},
      {ParameterType::CONST_TYPE_NONE, ""},
      {ParameterType::CONST_TYPE_STRING, "com.zarq.jex.utils.StringConstraints"},
      {ParameterType::CONST_TYPE_ENUM, "com.zarq.jex.utils.EnumerationConstraints"},
      {ParameterType::CONST_TYPE_NUMBER, "com.zarq.jex.utils.NumericConstraints"},
      {ParameterType::CONST_TYPE_EXPORT, "com.zarq.jex.utils.ExportConstraints"},
      {ParameterType::CONST_TYPE_DTD, ""},
      {ParameterType::CONST_TYPE_BUILTIN, ""},
  };
  for (const Row& r : rows) EXPECT_EQ(text(r.constant), r.text);
  // Three distinct objects with the same empty text.
  EXPECT_NE(&ParameterType::CONST_TYPE_NONE, &ParameterType::CONST_TYPE_DTD);
  EXPECT_NE(&ParameterType::CONST_TYPE_DTD, &ParameterType::CONST_TYPE_BUILTIN);
}

TEST(ParameterType, CatalogHoldsItsFourTexts) {
  const char* S = "STRING";
  const char* none = "";
  const char* str = "com.zarq.jex.utils.StringConstraints";
  const char* num = "com.zarq.jex.utils.NumericConstraints";
  const char* exp = "com.zarq.jex.utils.ExportConstraints";
  const char* enm = "com.zarq.jex.utils.EnumerationConstraints";
  struct Row {
    const ParameterType& type;
    const char* id;
    const char* primitive;
    const char* uiName;
    const char* constraintClass;
  };
  const Row rows[] = {
      {ParameterType::kUnspecified, "", S, "Unspecified", none},
      {ParameterType::kRaw, "RAW", S, "Raw Data (Byte Array)", str},
      {ParameterType::kBoolean, "BOOLEAN", "BYTE", "Boolean", num},
      {ParameterType::kByte, "BYTE", "BYTE", "Byte (8-bit)", num},
      {ParameterType::kInteger, "INT", "INT", "Integer (32-bit)", num},
      {ParameterType::kLongInteger, "LONG_INT", "LONG", "Long Integer (64-bit)", num},
      {ParameterType::kDouble, "DOUBLE", "DOUBLE", "Double-Precision Floaitng-Point", num},
      {ParameterType::kString, "STRING", S, "Unicode String", str},
      {ParameterType::kChar, "CHAR", "CHAR", "Unicode Character (16-bit)", num},
      {ParameterType::kPassword, "PASSWORD", S, "Jex Password", num},
      {ParameterType::kFilePath, "FILE_PATH", S, "File Path", str},
      {ParameterType::kDirectoryPath, "DIR_PATH", S, "Directory Path", str},
      {ParameterType::kURL, "URL", S, "URL", str},
      {ParameterType::kJexJobID, "JEX_JOB_ID", S, "Jex Job ID", none},
      {ParameterType::kMobID, "MOB_ID", S, "Zarq Media Object (MOB) ID", none},
      {ParameterType::kKeloCredentials, "KELO_CREDENTIALS", S, "Zarq Kelo Credentials", none},
      {ParameterType::kXMLData, "XML_DATA", S, "Extensible Markup Language (XML) Data", none},
      {ParameterType::kOMFData, "OMF_DATA", S, "Open Media Framework (OMF) Data", exp},
      {ParameterType::kAAFData, "AAF_DATA", S, "Advanced Authoring Format (AAF) Data", exp},
      {ParameterType::kBase64Data, "BASE64_DATA", S, "Base-64-Encoded Data", none},
      {ParameterType::kHTMLData, "HTML_DATA", S, "HyperText Markup Language (HTML) Data", none},
      {ParameterType::kXMLFile, "XML_FILE", S, "Extensible Markup Language (XML) File Path", none},
      {ParameterType::kOMFFile, "OMF_FILE", S, "Open Media Framework (OMF) File Path", exp},
      {ParameterType::kAAFFile, "AAF_FILE", S, "Advanced Authoring Format (AAF) File Path", exp},
      {ParameterType::kTextFile, "TEXT_FILE", S, "Text File Path", none},
      {ParameterType::kQTFile, "QT_FILE", S, "QuickTime Movie File Path", exp},
      {ParameterType::kQTRMFile, "QTRM_FILE", S, "QuickTime Reference Movie File Path", exp},
      {ParameterType::kImageFile, "IMAGE_FILE", S, "Image File Path", exp},
      {ParameterType::kJPEGFile, "JPEG_FILE", S, "JPEG Image File Path", exp},
      {ParameterType::kGIFFile, "GIF_FILE", S, "Compuserve GIF Image File Path", exp},
      {ParameterType::kPICTFile, "PICT_FILE", S, "Macintosh Picture (PICT) Image File Path", exp},
      {ParameterType::kBMPFile, "BMP_FILE", S, "Windows Bitmap (BMP) Image File Path", exp},
      {ParameterType::kEnumeration, "ENUM", S, "Enumerated List", enm},
  };
  EXPECT_EQ(sizeof rows / sizeof rows[0], 33u);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(text(r.type.getType()), r.id);
    EXPECT_EQ(text(r.type.getPrimitiveType()), r.primitive);
    EXPECT_EQ(text(r.type.getUIName()), r.uiName);
    EXPECT_EQ(text(r.type.getConstraintClass()), r.constraintClass);
    EXPECT_FALSE(r.type.isNull());
  }
}

TEST(ParameterType, EqualityAndCopiesGoByIdentifier) {
  EXPECT_FALSE(ParameterType::kBoolean == ParameterType::kByte);  // both of primitive type "BYTE"
  ParameterType bare;
  bare.setType(JexString("ENUM"));
  EXPECT_TRUE(bare == ParameterType::kEnumeration);

  ParameterType assigned;
  assigned.setTagName("keep");
  assigned = ParameterType::kString;
  EXPECT_EQ(text(assigned.getUIName()), "Unicode String");
  EXPECT_EQ(text(assigned.getConstraintClass()), "com.zarq.jex.utils.StringConstraints");
  char tag[100];
  assigned.getTagName(tag);
  EXPECT_STREQ(tag, "keep");
}

class ParameterTypeXml : public XmlTest {};

TEST_F(ParameterTypeXml, EncodeWritesOnlyIdentifierAndPrimitiveType) {
  RequestFrame frame;
  ParameterType type(ParameterType::kXMLFile);
  type.setTagName("iType");
  BaseConstruct::resetSID();
  type.encode(frame.request);
  BaseConstruct::resetSID();
  EXPECT_EQ(frame.xml(),
            "<s:Body><req><iType s:href=\"#sid1\"/></req>"
            "<ns3:ParameterType s:id=\"sid1\" xmlns:ns3=\"urn:develop-com:javaclass:com.zarq.jex.utils\">"
            "<iType>XML_FILE</iType><iPrimitiveType>STRING</iPrimitiveType></ns3:ParameterType></s:Body>");
}

TEST_F(ParameterTypeXml, DecodedTypeHasOnlyTheWireTexts) {
  DOM_Document doc = parseReply(std::string("<r ") + kReplyNamespaces +
                                "><iType s:href=\"#sid4\"/><ns2:ParameterType s:id=\"sid4\">"
                                "<iType>ENUM</iType><iPrimitiveType>STRING</iPrimitiveType>"
                                "</ns2:ParameterType></r>");
  ParameterType type;
  type.decode(firstElement(doc, "iType"));
  EXPECT_TRUE(type == ParameterType::kEnumeration);
  EXPECT_EQ(text(type.getPrimitiveType()), "STRING");
  EXPECT_EQ(text(type.getUIName()), "");
  EXPECT_EQ(text(type.getConstraintClass()), "");
}
