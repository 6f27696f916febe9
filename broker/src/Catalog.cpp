/*
 * Answers questions about the services, providers and connections tables with single SQL
 * statements, and throws a Fail where a caller cannot go on without the row. The require functions
 * rest on the exists functions and return normally only when the row is there. A provider counts
 * as connected when a connections row of kind 2 names it and was last seen at or after the call's
 * liveSince(), so a stale row does not count even while it is still stored.
 */
#include "Catalog.h"

#include "Names.h"

namespace jexbroker {

bool serviceExists(Db& db, const std::string& service) {
  return db.exists("SELECT 1 FROM services WHERE name = ?", service);
}

bool providerExists(Db& db, const std::string& service, const std::string& provider) {
  return db.exists("SELECT 1 FROM providers WHERE service = ? AND name = ?", service, provider);
}

void requireService(Db& db, const std::string& service) {
  if (!serviceExists(db, service)) throw Fail{Res::UnknownService};
}

void requireProvider(Db& db, const std::string& service, const std::string& provider) {
  if (!providerExists(db, service, provider)) throw Fail{Res::UnknownProvider};
}

void requireName(std::string_view name, Res bad) {
  switch (checkName(name)) {
    case NameCheck::Ok:
      return;
    case NameCheck::Compound:
      throw Fail{Res::UsingCompoundName};
    case NameCheck::Bad:
      throw Fail{bad};
  }
}

std::vector<std::string> providerNames(Db& db, const std::string& service) {
  std::vector<std::string> out;
  Query q = db.query("SELECT name FROM providers WHERE service = ? ORDER BY name", service);
  while (q.next()) out.push_back(q.s(0));
  return out;
}

// EXISTS rather than a join lists a provider once even when it has several live connections.
std::vector<std::string> connectedProviderNames(Call& c, const std::string& service) {
  std::vector<std::string> out;
  Query q = c.db.query(
      "SELECT p.name FROM providers p WHERE p.service = ? AND EXISTS (SELECT 1 FROM "
      "connections k WHERE k.kind = 2 AND k.service = p.service AND k.provider = p.name AND "
      "k.last_seen_ms >= ?) ORDER BY p.name",
      service, c.liveSince());
  while (q.next()) out.push_back(q.s(0));
  return out;
}

bool providerConnected(Call& c, const std::string& service, const std::string& provider) {
  return c.db.exists(
      "SELECT 1 FROM connections WHERE kind = 2 AND service = ? AND provider = ? AND "
      "last_seen_ms >= ?",
      service, provider, c.liveSince());
}

// Takes no account of last_seen_ms, so stale connection rows go together with the live ones.
void endProviderConnections(Db& db, const std::string& service, const std::string& provider) {
  if (provider.empty())
    db.run("DELETE FROM connections WHERE kind = 2 AND service = ?", service);
  else
    db.run("DELETE FROM connections WHERE kind = 2 AND service = ? AND provider = ?", service, provider);
}

}  // namespace jexbroker
