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
};

// The caller as a message party: USER and its user, or PROVIDER with provider
// and service.
Party senderOf(const Conn& c);

// Stores a message and returns its id ("M" + seq). A message to the broker is
// stored as accepted.
std::string storeMessage(Call& c, const Party& from, const Party& to, const std::string& body, const std::string& type,
                         const std::string& replyTo = std::string());

std::optional<StoredMessage> loadMessage(Db& db, const std::string& id);

// True when the caller may receive the message: addressed to its user, or
// to its provider (by name, or to all providers of its service and not taken
// by another one).
bool mayReceive(const Conn& c, const StoredMessage& m);
bool isSender(const Conn& c, const StoredMessage& m);

}  // namespace jexbroker
