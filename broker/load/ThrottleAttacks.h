// Attack runs of jexbroker_load on the login throttle, each bounded in time,
// each printing its figures and whether its goal was met (0 when it was, 1
// otherwise). The attackers send raw requests from chosen loopback source
// addresses (127.0.0.0/8), with the bytes the client library sends (caught
// once from the library itself), so that one run can rotate addresses or
// play the administrator from elsewhere.
//
// --fill-throttle: 100,000 ChangePassword calls with invented connection
//   ids and names, then 110,000 Connects with invented names, from 52,500
//   addresses (four failures each, so none is locked); then eleven wrong
//   guesses in a row for a real account from 127.0.0.1, and its right
//   password after them. Goal: every guess from the tenth on held >= 16 s
//   (the throttle still counts), and the right password then NOERR.
// --big-names: 1,000 ChangePassword calls with 1 MiB names and 3,000
//   Connects with 64 KiB names. Goal: the broker's resident memory grows by
//   32 MB at most.
// --lock-admin S: for S seconds one client fails as the administrator in a
//   loop and eight more call ChangePassword for it with invented ids, all
//   from 127.0.0.1; meanwhile the administrator connects with its right
//   password from 127.0.0.2 once a second. Goal: each of those Connects
//   answered NOERR within 1 s.
#pragma once

#include <string>

#include "BrokerRun.h"

namespace jexbroker {

int runFillThrottle(BrokerRun& broker);
int runBigNames(BrokerRun& broker);
int runLockAdmin(BrokerRun& broker, int seconds);

}  // namespace jexbroker
