// The version of the built library (see jex/Version.h).
#include "jex/Version.h"

const char* jexVersion() { return JEX_VERSION_STRING; }
