// The messaging operations: submitting messages and replies, reading,
// accepting and deleting a message, and listing message identifiers.
// Message identifiers travel under "id", except the one replied to, which
// travels under "messageID"; the message record always travels under
// "info". Only ListMessages converts texts: the sender's name and service
// of the caller's filter, in place, from UTF-8 to local text.
#include "jex/proxy/BrokerProxy.h"
#include "jex/proxy/internal/Call.h"
#include "jex/records/MessagingRecords.h"

using jex::detail::Call;

namespace {

// Converts the sender's name and service of the filter in place, through a
// copy of the sender; the caller's filter keeps the converted texts.
void convertSender(MessageInfo& filter) {
  Recipient from(filter.getFrom());
  from.setName(jex::detail::convertedToLocal(from.getName()));
  from.setService(jex::detail::convertedToLocal(from.getService()));
  filter.setFrom(from);
}

}  // namespace

const JexResult& BrokerProxy::DeleteMessage(ConnectionID& connection, MessageID& id) {
  return Call(*this, "DeleteMessage").arg("connectionID", connection).arg("id", id).run();
}

const JexResult& BrokerProxy::AcceptMessage(ConnectionID& connection, MessageID& id, MessageInfo* info) {
  return Call(*this, "AcceptMessage").arg("connectionID", connection).arg("id", id).out("info", info).run();
}

const JexResult& BrokerProxy::GetMessageInfo(ConnectionID& connection, MessageID& id, MessageInfo* info) {
  return Call(*this, "GetMessageInfo").arg("connectionID", connection).arg("id", id).out("info", info).run();
}

const JexResult& BrokerProxy::SubmitMessage(ConnectionID& connection, Recipient& recipient, MessageInfo& info) {
  return Call(*this, "SubmitMessage")
      .arg("connectionID", connection)
      .arg("recipient", recipient)
      .arg("info", info)
      .run();
}

const JexResult& BrokerProxy::SubmitReply(ConnectionID& connection, MessageID& original, MessageInfo& info) {
  return Call(*this, "SubmitReply").arg("connectionID", connection).arg("messageID", original).arg("info", info).run();
}

const JexResult& BrokerProxy::ListMessages(ConnectionID& connection, MessageInfo& filter, OutVector* messages) {
  return Call(*this, "ListMessages")
      .arg("connectionID", connection)
      .arg("info", filter)
      .before([&filter] { convertSender(filter); })
      .outList("MessagesAsString", "MessageID", "MessageID", messages)
      .run();
}

const JexResult& BrokerProxy::ListMyMessages(ConnectionID& connection, OutVector* messages) {
  return Call(*this, "ListMyMessages")
      .arg("connectionID", connection)
      .outList("MessagesAsString", "MessageID", "MessageID", messages)
      .run();
}
