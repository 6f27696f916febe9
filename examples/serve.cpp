// serve: a provider of the demo's service on jex::Client. It serves JOBS
// jobs (0: until SECONDS pass), each in a few steps: "result" is the job's
// "text" in capitals, "sum" the sum of its integer inputs. The password
// comes from JEX_PASSWORD, or from the file JEX_PASSWORD_FILE names.
//
//   serve URL USER SERVICE PROVIDER [JOBS [SECONDS]]
#include <jex/Client.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string password() {
  if (const char* p = std::getenv("JEX_PASSWORD")) return p;
  std::string line;
  if (const char* file = std::getenv("JEX_PASSWORD_FILE")) std::getline(std::ifstream(file), line);
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argc > 7 || password().empty()) {
    std::fprintf(stderr, "usage: JEX_PASSWORD=... %s URL USER SERVICE PROVIDER [JOBS [SECONDS]]\n", argv[0]);
    return 2;
  }
  const unsigned long jobs = argc > 5 ? std::strtoul(argv[5], nullptr, 10) : 1;
  const long seconds = argc > 6 ? std::strtol(argv[6], nullptr, 10) : 60;
  jex::ClientOptions options;
  if (const char* ca = std::getenv("JEX_CA_FILE")) options.tls.caFile = ca;
  try {
    jex::Client client(argv[1], options);
    // The application the demo registered the provider for.
    jex::Provider provider = client.provider(argv[3], argv[4], argv[2], password(), "provider");
    std::printf("serving %s as %s\n", argv[3], argv[4]);
    std::fflush(stdout);
    static std::atomic<bool> timeUp{false};
    std::thread([seconds] {
      std::this_thread::sleep_for(std::chrono::seconds(seconds));
      timeUp = true;
    }).detach();
    jex::ServeOptions serving;
    serving.stop = &timeUp;
    serving.maxJobs = jobs;
    serving.pollInterval = std::chrono::milliseconds(100);
    const jex::ServeStats stats = provider.serve(
        [](const jex::Request& request) {
          std::string text;
          long long sum = 0;
          for (const jex::Value& v : request.inputs()) {
            if (v.kind() == jex::ValueKind::Int) sum += v.asInt();
            if (v.name() == "text") text = v.text();
          }
          request.progress(50, "upper-casing");
          std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the work of a real service
          for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          std::printf("job %s \"%s\": result \"%s\", sum %lld\n", request.job().id.str().c_str(),
                      request.job().name.c_str(), text.c_str(), sum);
          std::fflush(stdout);
          return jex::Outputs{jex::Value::string("result", text), jex::Value::integer("sum", static_cast<int>(sum))};
        },
        serving);
    std::printf("served %zu job(s), %zu failed\n", stats.served, stats.failed);
    return stats.served == jobs || jobs == 0 ? 0 : 1;
  } catch (const jex::Error& e) {
    std::fprintf(stderr, "serve: %s\n", e.what());
    return 1;
  }
}
