// A program built against the installed library.
#include <cstdio>
#include <cstring>

#include <jex/JexClientLib.h>

int main() {
  BrokerProxy broker("http://127.0.0.1:1/servlet");
  char url[399];
  broker.vGetUrl(url);
  JexString text("abc");
  JexString* encoded = text.ToBase64();
  bool ok = std::strcmp(url, "http://127.0.0.1:1/servlet") == 0 && *encoded == "YWJj" &&
            &JexResult::makeFromString("CANT PAUSE") == &JexResult::errCantPause;
  delete encoded;
  std::printf(ok ? "consumer ok\n" : "consumer failed\n");
  return ok ? 0 : 1;
}
