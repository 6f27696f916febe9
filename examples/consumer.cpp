// consumer: submits one job per TEXT to the demo's service on jex::Client,
// follows each with a progress line until it is done, prints its results
// and checks them ("result" is the text in capitals, "sum" the count). The
// password comes from JEX_PASSWORD, or from the file JEX_PASSWORD_FILE names.
//
//   consumer URL USER SERVICE TEXT...
#include <jex/Client.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string password() {
  if (const char* p = std::getenv("JEX_PASSWORD")) return p;
  std::string line;
  if (const char* file = std::getenv("JEX_PASSWORD_FILE")) std::getline(std::ifstream(file), line);
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || password().empty()) {
    std::fprintf(stderr, "usage: JEX_PASSWORD=... %s URL USER SERVICE TEXT...\n", argv[0]);
    return 2;
  }
  jex::ClientOptions options;
  if (const char* ca = std::getenv("JEX_CA_FILE")) options.tls.caFile = ca;
  bool ok = true;
  try {
    jex::Client client(argv[1], options);
    jex::Session session = client.login(argv[2], password(), "consumer");
    for (int i = 4; i < argc; ++i) {
      const std::string text = argv[i];
      jex::SubmitOptions job;
      job.name = "Upper-case \"" + text + "\"";
      const jex::JobId id =
          session.submit(argv[3], {jex::Value::string("text", text), jex::Value::integer("count", i - 3)}, job);
      jex::WaitOptions waiting;
      waiting.timeout = std::chrono::seconds(30);
      waiting.onProgress = [](const jex::JobInfo& j) {
        std::printf("job %s: %s %.0f%% %s\n", j.id.str().c_str(), jex::jobStateName(j.state), j.status.percentDone,
                    j.status.detail.c_str());
      };
      const jex::JobInfo done = session.wait(id, waiting);
      if (done.state != jex::JobState::Done) {
        std::printf("job %s ended %s\n", id.str().c_str(), jex::jobStateName(done.state));
        ok = false;
        continue;
      }
      const jex::Outputs results = session.results(id);
      std::string upper = text;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      const bool right = results.at("result").text() == upper && results.at("sum").asInt() == i - 3;
      std::printf("job %s results: %s (%s)\n", id.str().c_str(), jex::toString(results).c_str(),
                  right ? "as expected" : "NOT as expected");
      ok = ok && right;
    }
  } catch (const std::exception& e) {  // jex::Error, or a result missing
    std::fprintf(stderr, "consumer: %s\n", e.what());
    return 1;
  }
  return ok ? 0 : 1;
}
