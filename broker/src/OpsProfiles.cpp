// Profiles: named parameter sets of a service, owned by the user who added them.
#include <unordered_map>

#include "Base64.h"
#include "Catalog.h"
#include "JobStore.h"
#include "Names.h"
#include "Ops.h"
#include "ParamStore.h"
#include "RecordIO.h"

namespace jexbroker {

namespace {

struct StoredProfile {
  std::string creator;
  std::int64_t list = -1;
  std::int64_t creatorId = 0;  // the creating account's id
};

std::optional<StoredProfile> findProfile(Db& db, const std::string& service, const std::string& name) {
  Query q = db.query("SELECT creator, params, creator_id FROM profiles WHERE service = ? AND name = ?", service, name);
  if (!q.next()) return std::nullopt;
  return StoredProfile{q.s(0), q.i(1), q.isNull(2) ? 0 : q.i(2)};
}

StoredProfile requireProfile(Db& db, const std::string& service, const std::string& name) {
  auto p = findProfile(db, service, name);
  if (!p) throw Fail{Res::UnknownProfile};
  return *p;
}

// The profile's name argument travels in Base64 in AddProfile and UpdateProfile.
std::string decodedName(Call& c) {
  auto name = base64Decode(c.in.text("profileName"));
  if (!name) throw Fail{Res::SoapBadParameterType};
  return *name;
}

void checkProfile(Call& c, const std::string& service, const std::string& name, const Profile& p) {
  requireName(name, Res::BadProfile);
  if ((!p.name.empty() && p.name != name) || (!p.service.empty() && p.service != service)) throw Fail{Res::BadProfile};
  checkParams(p.params, Res::BadProfile);
  // With an input template, every parameter names one of its parameters of
  // the same type (required ones need not be there).
  ResolvedTemplate t;
  if (resolveTemplate(c.db, service, false, t) != TemplateStatus::Ok) return;
  std::unordered_map<std::string, std::string> types;
  for (const Param& tp : t.params) types.emplace(tp.name, tp.typeId);
  for (const Param& pp : p.params) {
    auto it = types.find(pp.name);
    if (it == types.end() || it->second != pp.typeId) throw Fail{Res::BadProfile};
  }
}

// What a profile says about the service's providers: how many are registered
// and connected, and their sorted names joined by "\\" (the compound-name
// separator).
struct ProviderSummary {
  int all = 0, connected = 0;
  std::string allNames, connectedNames;
};

ProviderSummary summarize(Call& c, const std::string& service) {
  auto join = [](const std::vector<std::string>& v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) out += '\\';
      out += v[i];
    }
    return out;
  };
  std::vector<std::string> all = providerNames(c.db, service);
  std::vector<std::string> connected = connectedProviderNames(c, service);
  return ProviderSummary{static_cast<int>(all.size()), static_cast<int>(connected.size()), join(all), join(connected)};
}

Profile fullProfile(Call& c, const std::string& service, const std::string& name, const StoredProfile& s,
                    const ProviderSummary& providers) {
  Profile p;
  p.name = name;
  p.service = service;
  p.params = loadParams(c.db, s.list);
  p.version = listVersion(c.db, s.list);
  p.compatible = providers.all;
  p.compatibleConnected = providers.connected;
  p.providerNames = providers.allNames;
  p.connectedProviderNames = providers.connectedNames;
  return p;
}

std::vector<std::pair<std::string, StoredProfile>> profilesOf(Db& db, const std::string& service) {
  std::vector<std::pair<std::string, StoredProfile>> out;
  Query q = db.query("SELECT name, creator, params, creator_id FROM profiles WHERE service = ? ORDER BY name", service);
  while (q.next()) out.push_back({q.s(0), StoredProfile{q.s(1), q.i(2), q.isNull(3) ? 0 : q.i(3)}});
  if (out.empty()) throw Fail{Res::NoKnownProfiles};
  return out;
}

void requireCreator(const Call& c, const StoredProfile& s) {
  if (!c.me.admin && s.creatorId != c.me.userId) throw Fail{Res::InsufficientPrivileges};
}

}  // namespace

void GetProfile(Call& c) {
  std::string conn = c.in.connectionId();
  std::string service = c.in.text("serviceName");
  std::string name = c.in.text("profileName");
  c.open(conn);
  requireService(c.db, service);
  StoredProfile s = requireProfile(c.db, service, name);
  Profile p = fullProfile(c, service, name, s, summarize(c, service));
  Document d(kProfileDoc);
  writeProfile(d.root(), p);
  c.out.cdataMember("profileAsString", d.finish());
}

void AddProfile(Call& c) {
  std::string conn = c.in.connectionId();
  std::string service = c.in.text("serviceName");
  std::string name = decodedName(c);
  Profile p = readProfile(c.in.document("profileAsString", kProfileDoc));
  c.open(conn);
  requireService(c.db, service);
  checkProfile(c, service, name, p);
  if (findProfile(c.db, service, name)) throw Fail{Res::ProfileExists};
  std::int64_t list = createParamList(c.db, p.params);
  c.db.run("INSERT INTO profiles (service, name, creator, params, creator_id) VALUES (?, ?, ?, ?, ?)", service, name,
           c.me.user, list, c.me.userId);
}

void UpdateProfile(Call& c) {
  std::string conn = c.in.connectionId();
  std::string service = c.in.text("serviceName");
  std::string name = decodedName(c);
  Profile p = readProfile(c.in.document("profileAsString", kProfileDoc));
  c.open(conn);
  requireService(c.db, service);
  StoredProfile s = requireProfile(c.db, service, name);
  requireCreator(c, s);
  checkProfile(c, service, name, p);
  replaceParams(c.db, s.list, p.params, true);
}

void DeleteProfile(Call& c) {
  std::string conn = c.in.connectionId();
  std::string service = c.in.text("serviceName");
  std::string name = c.in.text("profileName");
  c.open(conn);
  requireService(c.db, service);
  StoredProfile s = requireProfile(c.db, service, name);
  requireCreator(c, s);
  c.db.run("DELETE FROM profiles WHERE service = ? AND name = ?", service, name);
  deleteParamList(c.db, s.list);
}

void ListProfiles(Call& c) {
  std::string conn = c.in.connectionId();
  std::string service = c.in.text("serviceName");
  c.open(conn);
  requireService(c.db, service);
  ListDocument list("Name");
  for (const auto& [name, s] : profilesOf(c.db, service)) list.addName(name);
  c.out.cdataMember("profilesAsString", list.finish());
}

void ListProfilesInfo(Call& c) {
  std::string conn = c.in.connectionId();
  std::string service = c.in.text("serviceName");
  c.open(conn);
  requireService(c.db, service);
  ListDocument list("Profile");
  auto profiles = profilesOf(c.db, service);
  ProviderSummary providers = summarize(c, service);
  for (const auto& [name, s] : profiles) {
    Profile p = fullProfile(c, service, name, s, providers);
    list.addRecord([&](Emitter& e) { writeProfile(e, p); });
  }
  c.out.cdataMember("profilesAsString", list.finish());
}

}  // namespace jexbroker
