// Stored messages: who sent them, who may receive them, and the messages the
// broker itself sends (to a job's provider, or to a job's user when the job
// ends and its notification asks for it).
#pragma once

#include <optional>
#include <string>

#include "Call.h"

namespace jexbroker {

struct StoredMessage {
  MessageInfo info;
  std::string replyTo;
  bool accepted = false;
  std::string acceptedBy;
  std::int64_t fromAccount = 0;  // the sending account's id (0: the broker, or none left)
  std::int64_t toAccount = 0;    // a user recipient's account id
};

// The caller as a message party: USER and its user, or PROVIDER with provider
// and service.
Party senderOf(const Conn& c);

// Stores a message and returns its id ("M" + seq). A message to the broker is
// stored as accepted. The sender's account is the caller's unless the broker
// sends it; a user recipient's account is toAccount, (0) the account of
// that name now, or (negative) none: only administrators reach it.
std::string storeMessage(Call& c, const Party& from, const Party& to, const std::string& body, const std::string& type,
                         const std::string& replyTo = std::string(), std::int64_t toAccount = 0);

std::optional<StoredMessage> loadMessage(Db& db, const std::string& id);

// True when the caller may receive the message: addressed to its account, or
// to its provider (by name, or to all providers of its service and not taken
// by another one).
bool mayReceive(const Conn& c, const StoredMessage& m);
bool isSender(const Conn& c, const StoredMessage& m);

}  // namespace jexbroker
