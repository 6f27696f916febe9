// Setting the broker up for a load run, and checking it afterwards, both
// through the client library as the administrator.
#pragma once

#include <string>

#include "jex/JexClientLib.h"

namespace jexbroker {

// Creates the consumers' users, the providers' user, the service with its
// templates and the providers; prints what failed.
bool setUp(const std::string& url, int consumers, int providers);

// Connects as the run's administrator.
bool connectAdmin(BrokerProxy& broker, ConnectionID& connection);

struct Findings {
  long acked = 0;        // jobs the consumers were told exist
  long jobs = 0;         // jobs the broker holds
  long recovered = 0;    // jobs providers found again after a lost reply
  long duplicates = 0;   // resent submissions whose lost first send had taken effect
  long lostReplies = 0;  // calls the clients saw end in errUnknown
  long problems = 0;     // every check that failed (each also printed)
};

// Reads the clients' event files and compares them with what the broker
// holds: every acknowledged job exists once and is HISTORY, no job has an
// identifier no consumer sent, no job was taken by two providers and each
// job's provider is the one that took it, and the results of every
// acknowledged job are right.
Findings verify(const std::string& url, const std::string& dir, int consumers, int providers);

}  // namespace jexbroker
