// Attacks on the broker's places and budgets, each a run bounded in time
// with a goal it meets or misses (the CTest entries run them):
//
//   --hold-slots S      five addresses keep 80 connections sending wrong
//                       passwords over keep-alive, their replies held by the
//                       login throttle, for S seconds against 64 places; a
//                       good client's Heartbeats: p99 <= 1 s, none failed.
//   --slow-bodies S     one address holds every place it may with bodies
//                       trickling just above --min-rate and bodies sent fast
//                       then stalled (every byte of its quarter), for S
//                       seconds; a good client's Heartbeats: p99 <= 1 s, and
//                       its 1 MB bodies are never refused for the budget.
//   --unread-replies N  N connections from one address ask for a 25 MB
//                       list and never read; the broker grows by 64 MB at
//                       most and ends every one of them within 60 s.
//   --many-logins N     N Connects of one account; the administrator's
//                       Connect still answers NOERR.
//
// Hostile connections come from other loopback addresses (127.0.0.2 and
// up), the good client from 127.0.0.1.
#pragma once

#include <string>
#include <vector>

#include "BrokerRun.h"

namespace jexbroker {

// True for the names above (without "--").
bool isAttack(const std::string& name);
// The broker options the attack runs with.
std::vector<std::string> attackBrokerArgs(const std::string& name);
// Runs it against the started broker, prints its figures, stops the broker;
// 0 when the goal was met.
int runAttack(const std::string& name, int amount, BrokerRun& broker, const std::string& dir, bool keep);

}  // namespace jexbroker
