// jexctl: the Jex job broker from the shell. The command tree (CLI11) is
// built here; the commands themselves are in Commands.cpp.
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <string>

#include "Args.h"
#include "Commands.h"

using jexctl::Args;

namespace {

// One line for a command-line error, and the JSON error document when
// --json was asked for (anywhere on the line, as the parser may have
// stopped before reaching it).
int usageFailure(const std::string& message, bool json) {
  std::cerr << "jexctl: " << message << "\n";
  if (json) jexctl::printUsageErrorJson(message);
  return jexctl::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  Args a;
  CLI::App app{"jexctl: the Jex job broker from the shell", "jexctl"};
  app.set_help_all_flag("--help-all", "Print the help of every command");
  // Options of the whole program may also follow a command's name.
  app.fallthrough();
  app.require_subcommand(1, 1);
  app.footer(
      "The password comes from JEX_PASSWORD, --password-file FILE or a prompt on the terminal, never from the\n"
      "command line. Settings: --url/--user/--ca-file, else JEX_URL/JEX_USER/JEX_CA_FILE, else\n"
      "~/.config/jex/jexctl.conf. Exit status: 0 success, 1 the broker refused, 2 wrong command line,\n"
      "3 the broker could not be reached. See jexctl(1).");

  app.add_option("--url", a.where.url, "The broker's URL (http:// or https://)")->group("Connection");
  app.add_option("--user", a.where.user, "The account to log in as")->group("Connection");
  app.add_option("--ca-file", a.where.caFile, "Trust the certificates in this PEM file (https)")->group("Connection");
  app.add_flag("--insecure", a.where.insecure, "Do not check the broker's certificate (https)")->group("Connection");
  app.add_option("--password-file", a.where.passwordFile, "Read the password from the first line of FILE")
      ->group("Connection");
  app.add_option("--application", a.application, "The application name a login claims (default jexctl)")
      ->group("Connection");
  app.add_option("--settings", a.settingsFile, "Settings file (default ~/.config/jex/jexctl.conf)")
      ->group("Connection");
  app.add_flag("--json", a.json, "One JSON document on standard output")->group("Output");
  app.add_flag("--trace", a.trace, "Show each broker call (passwords masked) on standard error")->group("Output");

  auto command = [&](CLI::App* parent, const std::string& name, const std::string& help) {
    CLI::App* sub = parent->add_subcommand(name, help);
    sub->fallthrough();
    return sub;
  };
  auto ids = [&](CLI::App* sub, const std::string& what) { sub->add_option("ID", a.ids, what)->required(); };

  command(&app, "ping", "Heartbeat: the round-trip time and the broker's URL");
  command(&app, "services", "The services the broker offers");
  auto* service = command(&app, "service", "One service, or (administrators) add and delete services");
  service->require_subcommand(0, 1);
  service->add_option("NAME", a.service, "The service to show");
  {
    auto* add = command(service, "add", "Add a service with its templates (administrators)");
    add->add_option("NAME", a.service, "The new service")->required();
    add->add_option("--templates", a.templatesFile, "JSON file with the input and output templates")
        ->check(CLI::ExistingFile);
    add->add_option("--description", a.text, "Its description");
    auto* del = command(service, "delete", "Delete a service (administrators)");
    del->add_option("NAME", a.service, "The service")->required();
  }

  auto* submit = command(&app, "submit", "Submit a job: its inputs as NAME=VALUE, typed by the service's template");
  submit->add_option("SERVICE", a.service, "The service")->required();
  submit->add_option("NAME=VALUE", a.assignments, "Input values");
  submit->add_option("--name", a.name, "The job's name");
  submit->add_option("--priority", a.priority, "The job's priority");
  submit->add_flag("--wait", a.wait, "Wait for the job and print its results");
  submit->add_option("--timeout", a.timeoutSeconds, "With --wait: give up after SECONDS")
      ->check(CLI::NonNegativeNumber);

  auto* jobs = command(&app, "jobs", "The jobs, sorted by submission");
  jobs->add_option("--state", a.stateFilter, "Only jobs in this state (queued, processing, done, ...)");
  jobs->add_option("--service", a.serviceFilter, "Only jobs of this service");
  jobs->add_option("--limit", a.limit, "At most N jobs (the latest)")->check(CLI::NonNegativeNumber);

  ids(command(&app, "job", "A job's description"), "The job");
  ids(command(&app, "params", "A job's input values"), "The job");
  ids(command(&app, "results", "A job's results (accepts them)"), "The job");
  for (const char* action : {"cancel", "pause", "resume", "restart", "delete"})
    ids(command(&app, action, std::string("The jobs to ") + action), "The jobs");
  auto* wait = command(&app, "wait", "Wait for jobs, with a live progress bar on a terminal");
  ids(wait, "The jobs");
  wait->add_option("--timeout", a.timeoutSeconds, "Give up after SECONDS (exit status 1)")
      ->check(CLI::NonNegativeNumber);

  auto* send = command(&app, "send", "Send a message to a user (NAME) or a provider (NAME@SERVICE)");
  send->add_option("RECIPIENT", a.recipient, "user, or provider@service")->required();
  send->add_option("TEXT", a.text, "The message")->required();
  send->add_option("--type", a.type, "The message type (default USER_INFO)");
  command(&app, "inbox", "The messages waiting for you");
  auto* read = command(&app, "read", "Read (and accept) a message");
  read->add_option("MESSAGE-ID", a.messageId, "The message")->required();

  auto* serve = command(&app, "serve", "Serve a service's jobs by running COMMAND for each");
  serve->add_option("SERVICE", a.service, "The service")->required();
  serve->add_option("PROVIDER", a.provider, "The provider's name")->required();
  serve->add_option("COMMAND", a.commandLine, "The command and its arguments (after --)")->required();
  serve->add_option("--jobs", a.jobs, "Stop after N jobs (0: no limit)")->check(CLI::NonNegativeNumber);
  serve->add_option("--workers", a.workers, "Jobs run at once")->check(CLI::Range(1, 64));
  serve->add_option("--poll-ms", a.pollMs, "How often to look for jobs")->check(CLI::Range(10, 600000));

  auto* user = command(&app, "user", "User accounts (administrators)");
  user->require_subcommand(1, 1);
  {
    auto* add = command(user, "add", "Add a user; the password from --new-password-file or a prompt");
    add->add_option("NAME", a.user, "The account")->required();
    add->add_flag("--admin", a.admin, "An administrator");
    add->add_option("--new-password-file", a.newPasswordFile, "The new user's password (first line)");
    auto* del = command(user, "delete", "Delete a user");
    del->add_option("NAME", a.user, "The account")->required();
    command(user, "list", "The users");
  }
  auto* provider = command(&app, "provider", "Providers of services (administrators)");
  provider->require_subcommand(1, 1);
  {
    auto* add = command(provider, "add", "Register a provider of a service");
    add->add_option("SERVICE", a.service, "The service")->required();
    add->add_option("PROVIDER", a.provider, "The provider's name")->required();
    auto* del = command(provider, "delete", "Remove a provider");
    del->add_option("SERVICE", a.service, "The service")->required();
    del->add_option("PROVIDER", a.provider, "The provider's name")->required();
    auto* bind = command(provider, "bind", "Let one account serve a provider");
    bind->add_option("SERVICE", a.service, "The service")->required();
    bind->add_option("PROVIDER", a.provider, "The provider's name")->required();
    bind->add_option("USER", a.user, "The account (empty: unbind)")->required();
    auto* list = command(provider, "list", "The providers, of one service or of all");
    list->add_option("SERVICE", a.service, "The service");
  }

  bool jsonAnywhere = false;
  for (int i = 1; i < argc; ++i) jsonAnywhere = jsonAnywhere || std::string(argv[i]) == "--json";
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return usageFailure(e.what(), jsonAnywhere);
  }
  // The command's name: the chosen subcommands, outermost first.
  for (const CLI::App* at = &app; !at->get_subcommands().empty();) {
    at = at->get_subcommands().front();
    a.command += (a.command.empty() ? "" : " ") + at->get_name();
  }
  if (a.command == "service" && a.service.empty()) return usageFailure("service: NAME is required", a.json);
  return jexctl::runCommand(a);
}
