// The broker tests' main: Xerces-C is started once for the reply readers.
#include <gtest/gtest.h>

#include "ReplyDoc.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  jbt::initXml();
  int rc = RUN_ALL_TESTS();
  jbt::endXml();
  return rc;
}
