// A program of the modern interface alone: it includes only <jex/Client.h>
// and links only JexClient::jexclient. It prints "modern ok" when a login
// to a port where nothing listens raises the jex::Error that says so.
#include <jex/Client.h>

#include <cstdio>
#include <cstring>

int main() {
  jex::Client client("http://127.0.0.1:1/servlet/com.zarq.jex.broker.soap.brokerSoapServlet");
  try {
    client.login("alice", "not-used");
  } catch (const jex::Error& e) {
    const bool ok = e.code() == jex::ResultCode::Unknown && e.operation() == "Connect" &&
                    e.failure().phase == jex::CallFailure::Phase::Connect &&
                    std::strncmp(e.what(), "Connect: connect to 127.0.0.1:1: ", 33) == 0 &&
                    jex::Value::integer("n", 3).asInt() == 3 &&
                    std::strcmp(jex::resultCodeName(jex::ResultCode::CantPause), "CANT PAUSE") == 0;
    std::printf("%s\n", e.what());
    if (ok) std::printf("modern ok\n");
    return ok ? 0 : 1;
  }
  std::printf("no error\n");
  return 1;
}
