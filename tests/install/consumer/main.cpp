// A program built against the installed library. It prints "version V" with
// the running library's version, and "consumer ok" when the calls below
// work and the version agrees with the headers' macros and with
// JEX_PACKAGE_VERSION, the version the build found the package under
// (CMake package or pkg-config).
#include <jex/JexClientLib.h>

#include <cstdio>
#include <cstring>
#include <string>

#ifndef JEX_PACKAGE_VERSION
#error "build with -DJEX_PACKAGE_VERSION=\"...\" (the package's version)"
#endif

int main() {
  BrokerProxy broker("http://127.0.0.1:1/servlet");
  char url[399];
  broker.vGetUrl(url);
  JexString text("abc");
  JexString* encoded = text.ToBase64();
  bool ok = std::strcmp(url, "http://127.0.0.1:1/servlet") == 0 && *encoded == "YWJj" &&
            &JexResult::makeFromString("CANT PAUSE") == &JexResult::errCantPause;
  delete encoded;

  const std::string fromNumbers = std::to_string(JEX_VERSION_MAJOR) + "." + std::to_string(JEX_VERSION_MINOR) + "." +
                                  std::to_string(JEX_VERSION_PATCH);
  const bool versionOk = fromNumbers == JEX_VERSION_STRING && std::strcmp(jexVersion(), JEX_VERSION_STRING) == 0 &&
                         std::strcmp(JEX_PACKAGE_VERSION, JEX_VERSION_STRING) == 0;
  if (!versionOk)
    std::printf("version mismatch: macros %s, string %s, jexVersion() %s, package %s\n", fromNumbers.c_str(),
                JEX_VERSION_STRING, jexVersion(), JEX_PACKAGE_VERSION);
  ok = ok && versionOk;
  std::printf("version %s\n", jexVersion());
  std::printf(ok ? "consumer ok\n" : "consumer failed\n");
  return ok ? 0 : 1;
}
