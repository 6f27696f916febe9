// Registered providers of a service: records, adding, deleting, listing.
#include "Catalog.h"
#include "JobStore.h"
#include "Names.h"
#include "Ops.h"
#include "OpsLists.h"
#include "RecordIO.h"

namespace jexbroker {

namespace {

ProviderInfo loadProvider(Call& c, const std::string& service, const std::string& provider) {
  Query q = c.db.query(
      "SELECT machine_name, application_name, machine_ip, private_info FROM providers "
      "WHERE service = ? AND name = ?",
      service, provider);
  if (!q.next()) throw Fail{Res::UnknownProvider};
  ProviderInfo p;
  p.provider = provider;
  p.service = service;
  p.machine = q.s(0);
  p.application = q.s(1);
  p.machineIp = q.s(2);
  p.privateInfo = q.s(3);
  p.connected = providerConnected(c, service, provider);
  return p;
}

void checkProviderTexts(const ProviderInfo& p) {
  if (!fitsShort(p.machine) || !fitsShort(p.application) || !fitsText(p.machineIp) || !fitsText(p.privateInfo))
    throw Fail{Res::BadProviderInfo};
}

}  // namespace

void GetProviderInfo(Call& c) {
  std::string conn = c.in.connectionId();
  std::string service = c.in.text("serviceName");
  std::string provider = c.in.text("providerName");
  c.open(conn);
  requireService(c.db, service);
  ProviderInfo p = loadProvider(c, service, provider);
  c.out.top().record("info", "ProviderInfo", [&](Emitter& e) { writeProviderInfo(e, p); });
}

void SetProviderInfo(Call& c) {
  std::string conn = c.in.connectionId();
  std::string service = c.in.text("serviceName");
  std::string provider = c.in.text("providerName");
  ProviderInfo info = readProviderInfo(c.in.record("info", kProviderInfoClass));
  c.open(conn);
  bool itself = c.me.isProvider() && c.me.service == service && c.me.provider == provider;
  if (!c.me.admin && !itself) throw Fail{Res::InsufficientPrivileges};
  requireService(c.db, service);
  requireProvider(c.db, service, provider);
  if ((!info.provider.empty() && info.provider != provider) || (!info.service.empty() && info.service != service))
    throw Fail{Res::BadProviderInfo};
  checkProviderTexts(info);
  c.db.run(
      "UPDATE providers SET machine_name = ?, application_name = ?, machine_ip = ?, "
      "private_info = ? WHERE service = ? AND name = ?",
      info.machine, info.application, info.machineIp, Blob{info.privateInfo}, service, provider);
}

void AddProvider(Call& c) {
  std::string conn = c.in.connectionId();
  std::string service = c.in.text("serviceName");
  std::string provider = c.in.text("providerName");
  std::string machine = c.in.text("machineName");
  std::string application = c.in.text("appName");
  ProviderInfo info = readProviderInfo(c.in.record("info", kProviderInfoClass));
  c.open(conn);
  c.requireAdmin();
  requireService(c.db, service);
  requireName(provider, Res::BadProviderInfo);
  // The names given as arguments win over those in the record.
  if (!machine.empty()) info.machine = machine;
  if (!application.empty()) info.application = application;
  checkProviderTexts(info);
  if (providerExists(c.db, service, provider)) throw Fail{Res::ProviderExists};
  if (c.db.scalar(0, "SELECT COUNT(*) FROM providers WHERE service = ?", service) >= c.env.opts.maxProviders)
    throw Fail{Res::TooManyProviders};
  c.db.run(
      "INSERT INTO providers (service, name, machine_name, application_name, machine_ip, "
      "private_info) VALUES (?, ?, ?, ?, ?, ?)",
      service, provider, info.machine, info.application, info.machineIp, Blob{info.privateInfo});
}

void DeleteProvider(Call& c) {
  std::string conn = c.in.connectionId();
  std::string service = c.in.text("serviceName");
  std::string provider = c.in.text("providerName");
  c.open(conn);
  c.requireAdmin();
  requireService(c.db, service);
  requireProvider(c.db, service, provider);
  c.db.run("DELETE FROM providers WHERE service = ? AND name = ?", service, provider);
  endProviderConnections(c.db, service, provider);
  // Its running jobs go back to the queue; paused ones lose it and are queued
  // again when resumed.
  static const std::string sql =
      std::string("SELECT ") + kJobColumns + " FROM jobs WHERE service = ? AND provider = ? AND state IN (2, 5)";
  std::vector<JobRow> jobs;
  {
    Query q = c.db.query(sql.c_str(), service, provider);
    while (q.next()) jobs.push_back(jobFromRow(q));
  }
  for (JobRow& j : jobs) {
    j.provider.clear();
    if (j.state == kProcessing) changeState(c, j, kQueued);
    saveJob(c.db, j);
  }
}

void ListProviders(Call& c) {
  std::string conn = c.in.connectionId();
  std::string service = c.in.text("serviceName");
  c.open(conn);
  requireService(c.db, service);
  writeNameList(c, "ProvidersAsString", providerNames(c.db, service), Res::NoKnownProviders);
}

void ListConnectedProviders(Call& c) {
  std::string conn = c.in.connectionId();
  std::string service = c.in.text("serviceName");
  c.open(conn);
  requireService(c.db, service);
  writeNameList(c, "ProvidersAsString", connectedProviderNames(c, service), Res::NoConnectedProviders);
}

}  // namespace jexbroker
