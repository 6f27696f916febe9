// The modern interface in one include: jex::Client, jex::Session,
// jex::Provider, the plain values and jex::Error.
#ifndef JEX_CLIENT_H
#define JEX_CLIENT_H

#include "jex/Version.h"
#include "jex/client/Client.h"
#include "jex/client/Error.h"
#include "jex/client/Provider.h"
#include "jex/client/Values.h"

#endif
