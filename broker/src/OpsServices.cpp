// Services: records, superclass chains, parameter templates, listing.
#include <unordered_set>

#include "Catalog.h"
#include "JobStore.h"
#include "Names.h"
#include "Ops.h"
#include "OpsLists.h"
#include "ParamStore.h"
#include "RecordIO.h"

namespace jexbroker {

namespace {

// Gives nullopt when no row has this name, so that each caller can pick its own error. The q.s(n)
// arguments follow the order of the SELECT's columns; change both together.
std::optional<ServiceInfo> loadService(Db& db, const std::string& name) {
  Query q = db.query(
      "SELECT name, ui_name, ui_description, version, manufacturer, gui_url, superclass, "
      "superclass_version FROM services WHERE name = ?",
      name);
  if (!q.next()) return std::nullopt;
  ServiceInfo s{q.s(0), q.s(1), q.s(2), q.s(3), q.s(4), q.s(5), q.s(6), q.s(7), {}};
  Query t = db.query("SELECT type_id, prim_type FROM service_types WHERE service = ? ORDER BY pos", name);
  while (t.next()) s.requiredTypes.push_back({t.s(0), t.s(1)});
  return s;
}

// The record's checks shared by AddService and SetServiceInfo.
void checkServiceInfo(const std::string& service, const ServiceInfo& s) {
  // The record may leave its name empty; a filled one must equal the service being written, since
  // neither caller renames through the record.
  if (!s.name.empty() && s.name != service) throw Fail{Res::BadServiceInfo};
  for (const std::string* t :
       {&s.uiName, &s.uiDescription, &s.version, &s.manufacturer, &s.guiUrl, &s.superclass, &s.superclassVersion})
    if (!fitsText(*t)) throw Fail{Res::BadServiceInfo};
  for (const ParamType& t : s.requiredTypes)
    if (!fitsText(t.typeId) || !fitsText(t.primType)) throw Fail{Res::BadServiceInfo};
}

// An empty superclassVersion accepts whatever version the parent has; a filled one must equal it
// exactly. When AddService names the new service as its own superclass, loadService finds no row
// yet and the result is ParentTemplateMissing.
void checkSuperclass(Db& db, const std::string& service, const ServiceInfo& s) {
  if (s.superclass.empty()) return;
  auto parent = loadService(db, s.superclass);
  if (!parent) throw Fail{Res::ParentTemplateMissing};
  if (!s.superclassVersion.empty() && s.superclassVersion != parent->version)
    throw Fail{Res::ParentTemplateVersionMismatch};
  // The chain above must not lead back to the service.
  std::unordered_set<std::string> seen;
  // Each name enters seen once, so the walk ends even if the stored chain already loops. Example:
  // B has superclass A, and A is now given superclass B; the walk visits B, then A, which equals
  // the service, and refuses. An ancestor without a row ends the walk with no error here.
  for (std::string name = s.superclass; !name.empty() && seen.insert(name).second;) {
    if (name == service) throw Fail{Res::BadServiceInfo};
    Query q = db.query("SELECT superclass FROM services WHERE name = ?", name);
    name = q.next() ? q.s(0) : std::string();
  }
}

// Replaces the whole set instead of merging, so an empty requiredTypes leaves the service with
// none. pos restarts at 0 and keeps the record's order for loadService.
void storeTypes(Db& db, const std::string& service, const ServiceInfo& s) {
  db.run("DELETE FROM service_types WHERE service = ?", service);
  int pos = 0;
  for (const ParamType& t : s.requiredTypes)
    db.run("INSERT INTO service_types (service, pos, type_id, prim_type) VALUES (?, ?, ?, ?)", service, pos++, t.typeId,
           t.primType);
}

// direction is 0 for an input list and 1 for an output list, so swapped lists are refused.
// Repeated names are refused because resolveTemplate finds parameters by name, and a second one
// would silently overwrite the first.
void checkTemplate(const ServiceParamList& l, const std::string& service, int direction) {
  if (l.direction != direction || l.serviceName != service) throw Fail{Res::BadParameterTemplate};
  checkParams(l.params, Res::BadParameterTemplate);
  std::unordered_set<std::string> names;
  for (const Param& p : l.params)
    if (!names.insert(p.name).second) throw Fail{Res::BadParameterTemplate};
}

// column goes into the SQL text because a column name cannot be bound as a parameter; callers must
// pass a fixed name, never request text. An existing list keeps its id and has its version raised,
// while a first list is created and linked to the service. Setting a template three times thus
// gives versions 1, 2 and 3.
void replaceTemplate(Db& db, const std::string& service, const char* column, const Params& p) {
  std::string select = std::string("SELECT ") + column + " FROM services WHERE name = ?";
  Query q = db.query(select.c_str(), service);
  bool has = q.next() && !q.isNull(0);
  std::int64_t list = has ? q.i(0) : -1;
  if (has) {
    replaceParams(db, list, p, true);
  } else {
    list = createParamList(db, p, 1);
    std::string update = std::string("UPDATE services SET ") + column + " = ? WHERE name = ?";
    db.run(update.c_str(), list, service);
  }
}

// The reply of the four template queries.
void writeTemplate(Call& c, const std::string& service, const ResolvedTemplate& t, int direction) {
  ServiceParamList l{t.params, t.version, direction, service};
  Document d(kServiceParameterListDoc);
  writeServiceParamList(d.root(), l);
  c.out.cdataMember("parameterListAsString", d.finish());
}

// output picks the list, and needConnected demands a live provider. Template errors come before
// the provider check, so a service with neither a template nor a provider reports NoTemplate.
void resolvedTemplateQuery(Call& c, bool output, bool needConnected) {
  std::string conn = c.in.connectionId();
  std::string service = c.in.text("serviceName");
  c.open(conn);
  requireService(c.db, service);
  ResolvedTemplate t;
  switch (resolveTemplate(c.db, service, output, t)) {
    case TemplateStatus::NoTemplate:
      throw Fail{Res::NoTemplate};
    case TemplateStatus::ParentMissing:
      throw Fail{Res::ParentTemplateMissing};
    case TemplateStatus::Ok:
      break;
  }
  if (needConnected && connectedProviderNames(c, service).empty()) throw Fail{Res::NoConnectedProviders};
  writeTemplate(c, service, t, output ? 1 : 0);
}

}  // namespace

void GetServiceInputParameterList(Call& c) { resolvedTemplateQuery(c, false, true); }
void GetOfflineServiceInputParameterList(Call& c) { resolvedTemplateQuery(c, false, false); }
void GetServiceOutputParameterList(Call& c) { resolvedTemplateQuery(c, true, false); }

// Returns the service's own input list without the superclass chain, so a service that only
// inherits parameters gets NoTemplate here although GetOfflineServiceInputParameterList can
// resolve it.
void GetRawServiceInputParameterList(Call& c) {
  std::string conn = c.in.connectionId();
  std::string service = c.in.text("serviceName");
  c.open(conn);
  requireService(c.db, service);
  Query q = c.db.query("SELECT in_list FROM services WHERE name = ?", service);
  if (!q.next() || q.isNull(0)) throw Fail{Res::NoTemplate};
  std::int64_t list = q.i(0);
  ResolvedTemplate own{loadParams(c.db, list), listVersion(c.db, list)};
  writeTemplate(c, service, own, 0);
}

void GetServiceInfo(Call& c) {
  std::string conn = c.in.connectionId();
  std::string service = c.in.text("serviceName");
  c.open(conn);
  auto s = loadService(c.db, service);
  if (!s) throw Fail{Res::UnknownService};
  Document d(kServiceInfoDoc);
  writeServiceInfo(d.root(), *s);
  c.out.cdataMember("serviceInfoAsString", d.finish());
}

// Overwrites the descriptive columns as a whole, so an empty field in the record clears the stored
// one. The name and the parameter lists are not touched.
void SetServiceInfo(Call& c) {
  std::string conn = c.in.connectionId();
  std::string service = c.in.text("serviceName");
  ServiceInfo info = readServiceInfo(c.in.document("serviceInfoAsString", kServiceInfoDoc));
  c.open(conn);
  c.requireAdmin();
  requireService(c.db, service);
  checkServiceInfo(service, info);
  checkSuperclass(c.db, service, info);
  c.db.run(
      "UPDATE services SET ui_name = ?, ui_description = ?, version = ?, manufacturer = ?, "
      "gui_url = ?, superclass = ?, superclass_version = ? WHERE name = ?",
      info.uiName, info.uiDescription, info.version, info.manufacturer, info.guiUrl, info.superclass,
      info.superclassVersion, service);
  storeTypes(c.db, service, info);
}

void SetServiceParameterList(Call& c) {
  std::string conn = c.in.connectionId();
  std::string service = c.in.text("serviceName");
  ServiceParamList in = readServiceParamList(c.in.document("inListAsString", kServiceParameterListDoc));
  ServiceParamList out = readServiceParamList(c.in.document("outListAsString", kServiceParameterListDoc));
  c.open(conn);
  c.requireAdmin();
  requireService(c.db, service);
  // Both lists are checked before either is written, so a bad output list is refused while the
  // stored input list is still unchanged.
  checkTemplate(in, service, 0);
  checkTemplate(out, service, 1);
  replaceTemplate(c.db, service, "in_list", in.params);
  replaceTemplate(c.db, service, "out_list", out.params);
}

void AddService(Call& c) {
  std::string conn = c.in.connectionId();
  std::string service = c.in.text("serviceName");
  ServiceInfo info = readServiceInfo(c.in.document("serviceInfoAsString", kServiceInfoDoc));
  c.open(conn);
  c.requireAdmin();
  requireName(service, Res::BadServiceInfo);
  checkServiceInfo(service, info);
  if (serviceExists(c.db, service)) throw Fail{Res::ServiceExists};
  // A new service can close a loop too: if a stored A names a superclass B that has no row, adding
  // B with superclass A would make the chain circular.
  checkSuperclass(c.db, service, info);
  // The INSERT names no list columns. SetServiceParameterList links the service's own lists later,
  // and until then its template can only come from superclasses.
  c.db.run(
      "INSERT INTO services (name, ui_name, ui_description, version, manufacturer, gui_url, "
      "superclass, superclass_version) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      service, info.uiName, info.uiDescription, info.version, info.manufacturer, info.guiUrl, info.superclass,
      info.superclassVersion);
  storeTypes(c.db, service, info);
}

void DeleteService(Call& c) {
  std::string conn = c.in.connectionId();
  std::string service = c.in.text("serviceName");
  c.open(conn);
  c.requireAdmin();
  requireService(c.db, service);
  // The list ids are gathered first because the rows that hold them are gone by the time the lists
  // are deleted at the end.
  std::vector<std::int64_t> lists;
  {
    Query q = c.db.query(
        "SELECT in_list FROM services WHERE name = ?1 AND in_list IS NOT NULL UNION ALL "
        "SELECT out_list FROM services WHERE name = ?1 AND out_list IS NOT NULL UNION ALL "
        "SELECT params FROM profiles WHERE service = ?1 AND params IS NOT NULL",
        service);
    while (q.next()) lists.push_back(q.i(0));
  }
  // Its unfinished jobs are cancelled; their providers go with the service.
  static const std::string sql =
      std::string("SELECT ") + kJobColumns + " FROM jobs WHERE service = ? AND state IN (0, 1, 2, 5)";
  // The jobs are read completely before the first one is changed, so no query over them is still
  // being stepped while they are saved.
  std::vector<JobRow> jobs;
  {
    Query q = c.db.query(sql.c_str(), service);
    while (q.next()) jobs.push_back(jobFromRow(q));
  }
  for (JobRow& j : jobs) {
    changeState(c, j, kCancelled);
    saveJob(c.db, j);
  }
  endProviderConnections(c.db, service, "");
  c.db.run("DELETE FROM services WHERE name = ?", service);  // types, providers, profiles follow
  for (std::int64_t l : lists) deleteParamList(c.db, l);
}

void ListServices(Call& c) {
  c.open(c.in.connectionId());
  writeNameList(c, "servicesAsString", textColumn(c.db.query("SELECT name FROM services ORDER BY name")),
                Res::NoKnownServices);
}

void ListServicesInfo(Call& c) {
  c.open(c.in.connectionId());
  std::vector<std::string> names = textColumn(c.db.query("SELECT name FROM services ORDER BY name"));
  if (names.empty()) throw Fail{Res::NoKnownServices};
  ListDocument list("ServiceInfo");
  for (const auto& n : names) {
    // The dereference relies on the name having just been read from the same table within this
    // call.
    ServiceInfo s = *loadService(c.db, n);
    list.addRecord([&](Emitter& e) { writeServiceInfo(e, s); });
  }
  c.out.cdataMember("servicesAsString", list.finish());
}

void ListConnectedServices(Call& c) {
  c.open(c.in.connectionId());
  // A service counts as connected when at least one of its providers has a connection seen since
  // liveSince(). With three such providers, DISTINCT still lists it once.
  writeNameList(c, "servicesAsString",
                textColumn(c.db.query("SELECT DISTINCT p.service FROM providers p JOIN "
                                      "connections k ON k.kind = 2 AND k.service = p.service AND "
                                      "k.provider = p.name AND k.last_seen_ms >= ? "
                                      "ORDER BY p.service",
                                      c.liveSince())),
                Res::NoConnectedServices);
}

}  // namespace jexbroker
