// Services, their parameter templates and profiles through the library
// against the real broker.
#include <functional>
#include <memory>

#include "support/E2eFixture.h"

using namespace jextest;

namespace {

// Parameter types owned by a test, for a service's required types.
class Types {
 public:
  // Copies the type and records a plain pointer to the copy. The copies are allocated one by one,
  // so the pointers stay valid while the vectors grow. Returning the object allows calls to be
  // chained.
  Types& add(const ParameterType& t) {
    owned_.push_back(std::make_unique<ParameterType>(t));
    elements_.push_back(owned_.back().get());
    return *this;
  }
  // Vector and entries remain the property of this object, so it has to outlive whatever still
  // reads the list through the pointer.
  std::vector<BaseConstruct*>* elements() { return &elements_; }

 private:
  std::vector<std::unique_ptr<ParameterType>> owned_;
  std::vector<BaseConstruct*> elements_;
};

// Keeps the order of the list, because the tests check where a parameter stands as well as whether
// it is there.
std::vector<std::string> names(const ParameterList& l) {
  std::vector<std::string> out;
  for (int i = 0; i < l.size(); ++i) out.push_back(str(l.elementAt(i).getName()));
  return out;
}

// The services are created by the tests themselves, through add() or directly, since the rules for
// creating them are part of what is tested. Users, connections, providers and templates are left
// to helpers of the base fixtures.
class E2eServices : public E2eUsersTest {
 protected:
  // Adds a service without required types, after letting fill change the record. The default is an
  // empty function, which must be tested for, as calling it would throw. The empty type list is a
  // local declared before the record, so it is still there during the call.
  const JexResult& add(ConnectionID& caller, const char* name, std::function<void(ServiceInfo&)> fill = {}) {
    Types none;
    ServiceInfo info(none.elements());
    if (fill) fill(info);
    JexString service(name);
    return proxy.AddService(caller, service, info);
  }
};

TEST_F(E2eServices, ServiceRecordsAndLists) {
  // Two of these lists are used at once, while the broker knows no service at all. The third waits
  // until services exist but none has a connected provider.
  Out noServices("JexString"), noInfos("ServiceInfo"), noConnected("JexString");
  noServices.addStale();
  noInfos.addStale();
  EXPECT_EQ(wire(proxy.ListServices(carol, noServices.get())), "NO_KNOWN_SERVICES");
  EXPECT_EQ(wire(proxy.ListServicesInfo(carol, noInfos.get())), "NO_KNOWN_SERVICES");
  EXPECT_FALSE(noServices.holdsStale());
  EXPECT_FALSE(noInfos.holdsStale());

  Types types;
  types.add(ParameterType::kString).add(ParameterType::kInteger);
  ServiceInfo info(types.elements());
  info.setName(JexString("render"));
  info.setUIName(JexString("Renderer"));
  // Holds a non-ASCII byte, markup and the sequence ]]>, which ends a CDATA section in XML. The
  // text has to return unchanged.
  info.setUIDescription(JexString("Renders \x8a scenes <fast> & well ]]> done"));
  info.setVersion(JexString("2.1"));
  info.setManufacturer(JexString("Zarq"));
  info.setGUIURL(JexString("http://example.org/render"));
  JexString render("render");
  ASSERT_EQ(wire(proxy.AddService(admin, render, info)), "NOERR");

  WithElements<ServiceInfo> read("ParameterType");
  ASSERT_EQ(wire(proxy.GetServiceInfo(carol, render, &read.get())), "NOERR");
  EXPECT_STREQ(read->getName(), "render");
  EXPECT_STREQ(read->getUIName(), "Renderer");
  EXPECT_STREQ(read->getUIDescription(), "Renders \x8a scenes <fast> & well ]]> done");
  EXPECT_STREQ(read->getVersion(), "2.1");
  EXPECT_STREQ(read->getManufacturer(), "Zarq");
  EXPECT_STREQ(read->getGUIURL(), "http://example.org/render");
  EXPECT_STREQ(read->getSuperClass(), "");
  ASSERT_EQ(read.elements().size(), 2u);
  // The required types keep their order, and kInteger is written as "INT".
  EXPECT_STREQ(read.elements().entry<ParameterType>(0).getType(), "STRING");
  EXPECT_STREQ(read.elements().entry<ParameterType>(1).getType(), "INT");
  EXPECT_STREQ(read.elements().entry<ParameterType>(1).getPrimitiveType(), "INT");

  // Makes a fill function for a superclass and the version expected of it. The lambda keeps copies
  // of the pointers, not of the texts, which is enough for the string literals passed here.
  auto parent = [](const char* superclass, const char* version) {
    return [=](ServiceInfo& s) {
      s.setSuperClass(JexString(superclass));
      s.setSuperclassVersion(JexString(version));
    };
  };
  struct Case {
    // Each row is one call of add() that must be refused. The two superclass rows differ in the
    // reason: "base" does not exist, while "render" exists with version 2.1 and not 9.
    const char* what;
    ConnectionID* caller;
    const char* name;
    std::function<void(ServiceInfo&)> fill;
    const char* expected;
  } cases[] = {
      {"taken name", &admin, "render", {}, "SERVICE_EXISTS"},
      {"compound name", &admin, "a\\b", {}, "USING_COMPOUND_NAME"},
      {"blank at the end", &admin, "paint ", {}, "BAD_SERVICE_INFO"},
      {"other name in the record", &admin, "paint", [](ServiceInfo& s) { s.setName(JexString("other")); },
       "BAD_SERVICE_INFO"},
      {"unknown superclass", &admin, "paint", parent("base", ""), "PARENT_TEMPLATE_MISSING"},
      {"superclass of another version", &admin, "paint", parent("render", "9"), "PARENT_TEMPLATE_VERSION_MISMATCH"},
      {"a user", &carol, "paint", {}, "INSUFFICIENT_PRIVILEGES"},
  };
  for (const Case& k : cases) EXPECT_EQ(wire(add(*k.caller, k.name, k.fill)), k.expected) << k.what;
  // This time the version asked for is render's own, 2.1, so the superclass is accepted. The
  // single required type is looked up again in the list of service records below.
  Types paintTypes;
  paintTypes.add(ParameterType::kDouble);
  ServiceInfo paint(paintTypes.elements());
  parent("render", "2.1")(paint);
  JexString paintName("paint");
  ASSERT_EQ(wire(proxy.AddService(admin, paintName, paint)), "NOERR");

  // SetServiceInfo replaces all but the name; a chain must not lead back.
  Types none;
  // Only the description and version are set. As the record is replaced as a whole, the display
  // name and the two required types are gone afterwards. The change to version 3.0 is accepted
  // although paint was added against 2.1.
  ServiceInfo changed(none.elements());
  changed.setUIDescription(JexString("changed"));
  changed.setVersion(JexString("3.0"));
  ASSERT_EQ(wire(proxy.SetServiceInfo(admin, render, changed)), "NOERR");
  WithElements<ServiceInfo> again("ParameterType");
  ASSERT_EQ(wire(proxy.GetServiceInfo(carol, render, &again.get())), "NOERR");
  EXPECT_STREQ(again->getUIDescription(), "changed");
  EXPECT_STREQ(again->getUIName(), "");
  EXPECT_EQ(again.elements().size(), 0u);
  // paint already has render as its superclass, so this would close the circle render, paint,
  // render.
  ServiceInfo loop(none.elements());
  loop.setSuperClass(JexString("paint"));
  EXPECT_EQ(wire(proxy.SetServiceInfo(admin, render, loop)), "BAD_SERVICE_INFO");
  EXPECT_EQ(wire(proxy.SetServiceInfo(carol, render, changed)), "INSUFFICIENT_PRIVILEGES");
  JexString unknown("unknown");
  EXPECT_EQ(wire(proxy.SetServiceInfo(admin, unknown, changed)), "UNKNOWN_SERVICE");
  WithElements<ServiceInfo> missing("ParameterType");
  EXPECT_EQ(wire(proxy.GetServiceInfo(carol, unknown, &missing.get())), "UNKNOWN_SERVICE");
  EXPECT_TRUE(missing->isNull());

  Out services("JexString"), infos("ServiceInfo");
  ASSERT_EQ(wire(proxy.ListServices(carol, services.get())), "NOERR");
  // The list comes in order of name, not of creation: render was added first but is listed second.
  // The record checks below rely on that, with paint at 0 and render at 1.
  EXPECT_EQ(services.texts(), (std::vector<std::string>{"paint", "render"}));
  ASSERT_EQ(wire(proxy.ListServicesInfo(carol, infos.get())), "NOERR");
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_STREQ(infos.entry<ServiceInfo>(0).getSuperClass(), "render");
  // The list hands out its entries as the common base type. The cast is valid because this list
  // holds parameter types.
  const JexList& listedTypes = infos.entry<ServiceInfo>(0).getRequiredParameterTypes();
  ASSERT_EQ(listedTypes.size(), 1);
  EXPECT_STREQ(static_cast<const ParameterType&>(listedTypes.elementAt(0)).getType(), "DOUBLE");
  EXPECT_STREQ(infos.entry<ServiceInfo>(1).getUIDescription(), "changed");

  noConnected.addStale();
  EXPECT_EQ(wire(proxy.ListConnectedServices(carol, noConnected.get())), "NO_CONNECTED_SERVICES");
  EXPECT_FALSE(noConnected.holdsStale());
  // One connected provider is enough to list its service as connected, while render stays out. The
  // connection identifier returned is not kept, and the connection lasts without it.
  addProvider("paint", "p1");
  connectProvider("worker", "worker-pw", "paint", "p1");
  Out connected("JexString");
  ASSERT_EQ(wire(proxy.ListConnectedServices(carol, connected.get())), "NOERR");
  EXPECT_EQ(connected.texts(), std::vector<std::string>{"paint"});
}

TEST_F(E2eServices, TemplatesAreResolvedAlongTheSuperclassChain) {
  // The base comes first, since a superclass has to exist when a service naming it is added. No
  // version is asked for here, and none is checked.
  ASSERT_EQ(wire(add(admin, "base")), "NOERR");
  ASSERT_EQ(wire(add(admin, "derived", [](ServiceInfo& s) { s.setSuperClass(JexString("base")); })), "NOERR");
  JexString base("base"), derived("derived"), unknown("unknown");
  using Query = const JexResult& (BrokerProxy::*)(ConnectionID&, JexString&, ServiceParameterList*);
  // The four queries have the same signature, so a pointer to member lets one loop run them all. A
  // known service without templates must be told apart from an unknown one by each of them.
  struct Named {
    const char* name;
    Query query;
  } queries[] = {
      {"GetServiceInputParameterList", &BrokerProxy::GetServiceInputParameterList},
      {"GetOfflineServiceInputParameterList", &BrokerProxy::GetOfflineServiceInputParameterList},
      {"GetRawServiceInputParameterList", &BrokerProxy::GetRawServiceInputParameterList},
      {"GetServiceOutputParameterList", &BrokerProxy::GetServiceOutputParameterList},
  };
  for (const Named& q : queries) {
    ReadList<ServiceParameterList> none, missing;
    EXPECT_EQ(wire((proxy.*q.query)(carol, base, none.get())), "NO_TEMPLATE") << q.name;
    EXPECT_EQ(wire((proxy.*q.query)(carol, unknown, missing.get())), "UNKNOWN_SERVICE") << q.name;
  }

  // "b" is required in the base and optional in the derived service, so the flag shows which of
  // the two definitions a resolved list holds.
  Params in, out;
  in.add("a", "", ParameterType::kString).add("b", "", ParameterType::kInteger, true);
  out.add("x", "");
  setTemplates("base", in, out);
  Params derivedIn, derivedOut;
  derivedIn.add("b", "", ParameterType::kInteger, false).add("c", "", ParameterType::kDouble);
  setTemplates("derived", derivedIn, derivedOut);

  ReadList<ServiceParameterList> offline;
  ASSERT_EQ(wire(proxy.GetOfflineServiceInputParameterList(carol, base, offline.get())), "NOERR");
  EXPECT_EQ(names(offline.list()), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(offline->getDirection(), ServiceParameterList::INPUT_SERVICE_PARAMETER);
  EXPECT_STREQ(offline->getServicename(), "base");
  EXPECT_TRUE(offline.at(1).getRequired());
  // Kept to compare with the version after the template is replaced. Just the growth is checked,
  // not a particular number.
  const int firstVersion = offline->getVersion();
  EXPECT_GE(firstVersion, 1);
  ReadList<ServiceParameterList> output;
  ASSERT_EQ(wire(proxy.GetServiceOutputParameterList(carol, base, output.get())), "NOERR");
  EXPECT_EQ(names(output.list()), std::vector<std::string>{"x"});
  EXPECT_EQ(output->getDirection(), ServiceParameterList::OUTPUT_SERVICE_PARAMETER);

  // The online query wants a connected provider.
  ReadList<ServiceParameterList> online;
  // The template exists and the offline query has just returned it. What is missing is a connected
  // provider, and once there is one the same call succeeds.
  EXPECT_EQ(wire(proxy.GetServiceInputParameterList(carol, base, online.get())), "NO_CONNECTED_PROVIDERS");
  addProvider("base", "p1");
  connectProvider("worker", "worker-pw", "base", "p1");
  ReadList<ServiceParameterList> onlineNow;
  ASSERT_EQ(wire(proxy.GetServiceInputParameterList(carol, base, onlineNow.get())), "NOERR");
  EXPECT_EQ(names(onlineNow.list()), (std::vector<std::string>{"a", "b"}));

  // The derived service: the parent's list, its own parameters replacing
  // those of the same name in place; the raw list is its own only.
  ReadList<ServiceParameterList> resolved, rawList, resolvedOut;
  ASSERT_EQ(wire(proxy.GetOfflineServiceInputParameterList(carol, derived, resolved.get())), "NOERR");
  // Base a, b and derived b, c give a, b, c: the derived "b" takes the place of the base one at
  // index 1, now optional, and "c" is appended.
  EXPECT_EQ(names(resolved.list()), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_FALSE(resolved.at(1).getRequired());
  EXPECT_STREQ(resolved.at(2).getType().getType(), "DOUBLE");
  ASSERT_EQ(wire(proxy.GetRawServiceInputParameterList(carol, derived, rawList.get())), "NOERR");
  EXPECT_EQ(names(rawList.list()), (std::vector<std::string>{"b", "c"}));
  // The derived service was given an empty output list, so what it shows is the "x" of its parent.
  ASSERT_EQ(wire(proxy.GetServiceOutputParameterList(carol, derived, resolvedOut.get())), "NOERR");
  EXPECT_EQ(names(resolvedOut.list()), std::vector<std::string>{"x"});

  // Replacing raises the version; bad templates change nothing.
  setTemplates("base", in, out);
  // The same templates were set again, so the version rises with the act of replacing, not with a
  // change in content.
  ReadList<ServiceParameterList> later;
  ASSERT_EQ(wire(proxy.GetOfflineServiceInputParameterList(carol, base, later.get())), "NOERR");
  EXPECT_GT(later->getVersion(), firstVersion);
  Params twice, empty;
  twice.add("a", "").add("a", "");
  // Each row has a fault in the input list alone, beside an empty output list that would be
  // accepted. The number given to serviceList() is the direction, 0 for inputs and 1 for outputs,
  // so the second row offers an output list as input.
  struct Bad {
    const char* what;
    ServiceParameterList inputs, outputs;
  } bad[] = {
      {"a name twice", twice.serviceList(0, "base"), empty.serviceList(1, "base")},
      {"output as input", in.serviceList(1, "base"), empty.serviceList(1, "base")},
      {"other service", in.serviceList(0, "derived"), empty.serviceList(1, "base")},
  };
  for (Bad& k : bad)
    EXPECT_EQ(wire(proxy.SetServiceParameterList(admin, base, k.inputs, k.outputs)), "BAD_PARAMETER_TEMPLATE")
        << k.what;
  // A correct pair of lists, so that the two refusals below can come only from the caller's rights
  // and from the service name.
  ServiceParameterList inputs = in.serviceList(0, "base"), outputs = out.serviceList(1, "base");
  EXPECT_EQ(wire(proxy.SetServiceParameterList(carol, base, inputs, outputs)), "INSUFFICIENT_PRIVILEGES");
  EXPECT_EQ(wire(proxy.SetServiceParameterList(admin, unknown, inputs, outputs)), "UNKNOWN_SERVICE");

  // Without its parent, the derived service's lists cannot be resolved.
  ASSERT_EQ(wire(proxy.DeleteService(admin, base)), "NOERR");
  // Deleting the base does not remove the derived service; it stays known, but its chain now ends
  // in a missing parent.
  ReadList<ServiceParameterList> orphan;
  EXPECT_EQ(wire(proxy.GetOfflineServiceInputParameterList(carol, derived, orphan.get())), "PARENT_TEMPLATE_MISSING");
}

TEST_F(E2eServices, TemplateParameterConstraintsTravel) {
  ASSERT_EQ(wire(add(admin, "render")), "NOERR");
  // The constraint texts are written under their own element names.
  JexString type("Enumeration"), fast("fast"), slow("slow \x8e");
  for (JexString* t : {&type, &fast, &slow}) t->setTagName("string");
  ParameterConstraints constraints;
  constraints.setType(&type);
  constraints.appendValue(&fast);
  constraints.appendValue(&slow);
  Parameter mode(JexString("mode"), JexString(""), ParameterType::kEnumeration, JexString("Mode"),
                 JexString("How to render"), true);
  mode.setConstraints(constraints);
  mode.setCanBeArray(true);
  // The lists are built over plain pointers to local objects, so nothing here is freed through
  // them. The outputs are empty but still have to be sent, since both templates are set in one
  // call.
  std::vector<BaseConstruct*> inputs{&mode}, outputs;
  JexList inList(&inputs), outList(&outputs);
  ServiceParameterList in(0, inList, 0, JexString("render")), out(0, outList, 1, JexString("render"));
  JexString render("render");
  ASSERT_EQ(wire(proxy.SetServiceParameterList(admin, render, in, out)), "NOERR");

  ReadList<ServiceParameterList> read;
  ASSERT_EQ(wire(proxy.GetOfflineServiceInputParameterList(carol, render, read.get())), "NOERR");
  ASSERT_EQ(read.size(), 1);
  // The comparison with the original does not cover the constraints, so those are checked on their
  // own below.
  const Parameter& got = read.at(0);
  EXPECT_TRUE(got == mode);  // name, value, type, texts and flags
  EXPECT_STREQ(got.getUIDescription(), "How to render");
  EXPECT_TRUE(got.getCanBeArray());
  ParameterConstraints& c = got.getConstraints();
  // Has to stop the test if it fails, as the next line dereferences the pointer.
  ASSERT_NE(c.getType(), nullptr);
  EXPECT_STREQ(*c.getType(), "Enumeration");
  ASSERT_EQ(c.numValues(), 2);
  // The view counts the values alone: index 0 is "fast", although the type precedes it in the
  // stored entries.
  EnumerationConstraints choices(&c);
  EXPECT_STREQ(choices.getEnum(0), "fast");
  EXPECT_STREQ(choices.getEnum(1), "slow \x8e");
}

// The constraint type and values of a parameter, as bytes.
std::vector<std::string> constraintTexts(const Parameter& p) {
  // The stored vector has the type first and the values after it, for example "Enumeration",
  // "fast". A null entry gets a marker text, so that it shows up as a difference in the comparison
  // instead of being dereferenced.
  const std::vector<BaseConstruct*>& entries = p.getConstraints().getVector();
  std::vector<std::string> out;
  for (const BaseConstruct* entry : entries)
    out.push_back(entry ? str(*static_cast<const JexString*>(entry)) : "<empty entry>");
  return out;
}

// Two parameters whose constraints are filled only through the library's
// views: no text of theirs carries an element name.
class ViewFilledParameters {
 public:
  // Fills both constraint sets through views and then hands them to the parameters. The element
  // list holds the addresses of this object's own members, so the object has to outlive its use,
  // and a copy would still point into the original.
  ViewFilledParameters()
      : mode(JexString("mode"), JexString("fast"), ParameterType::kEnumeration, JexString("Mode"),
             JexString("How to render"), true),
        size(JexString("size"), JexString("width"), ParameterType::kString, JexString(""), JexString(""), false) {
    modeConstraints.setType(&enumType);
    // The view has no storage of its own here: what it adds lands in modeConstraints, which goes
    // to the parameter once it is complete.
    EnumerationConstraints choices(&modeConstraints);
    for (JexString* t : {&fast, &slow, &markup, &padded}) choices.addEnum(*t);
    mode.setConstraints(modeConstraints);
    sizeConstraints.setType(&exportType);
    ExportConstraints keys(&sizeConstraints);
    // Each key is stored as one text of name, bar and number. Setting width again replaces its
    // value in place, so the entries end as "width|-800", "height|480" and not as three.
    keys.addKey(JexString("width"), 640);
    keys.addKey(JexString("height"), 480);
    keys.setValueForKey(JexString("width"), -800);
    size.setConstraints(sizeConstraints);
    elements = {&mode, &size};
  }

  JexString enumType{"Enumeration"}, exportType{"Export"};
  // Values that are easily damaged on the way: a non-ASCII byte, markup with ]]>, and blanks at
  // both ends that must not be trimmed.
  JexString fast{"fast"}, slow{"slow \x8e"}, markup{"<a & b> ]]> c"}, padded{"  padded  "};
  ParameterConstraints modeConstraints, sizeConstraints;
  Parameter mode, size;
  std::vector<BaseConstruct*> elements;
};

TEST_F(E2eServices, ConstraintsFilledThroughTheViewsTravel) {
  ASSERT_EQ(wire(add(admin, "render")), "NOERR");
  addProvider("render", "p1");
  ViewFilledParameters sent;
  // The expected texts are compared with the local objects before anything is sent. A later
  // difference then arose on the way to the broker or back, not in the filling.
  const std::vector<std::string> modeTexts{"Enumeration", "fast", "slow \x8e", "<a & b> ]]> c", "  padded  "};
  const std::vector<std::string> sizeTexts{"Export", "width|-800", "height|480"};
  ASSERT_EQ(constraintTexts(sent.mode), modeTexts);
  ASSERT_EQ(constraintTexts(sent.size), sizeTexts);

  std::vector<BaseConstruct*> outputs;
  JexList inList(&sent.elements), outList(&outputs);
  ServiceParameterList in(0, inList, 0, JexString("render")), out(0, outList, 1, JexString("render"));
  JexString render("render");
  ASSERT_EQ(wire(proxy.SetServiceParameterList(admin, render, in, out)), "NOERR");
  ReadList<ServiceParameterList> offline;
  ASSERT_EQ(wire(proxy.GetOfflineServiceInputParameterList(carol, render, offline.get())), "NOERR");
  ASSERT_EQ(offline.size(), 2);
  EXPECT_EQ(constraintTexts(offline.at(0)), modeTexts);
  EXPECT_EQ(constraintTexts(offline.at(1)), sizeTexts);
  EXPECT_TRUE(offline.at(0) == sent.mode);
  // Reads a number back out of the received text "height|480", through a view laid over the
  // constraints.
  EXPECT_EQ(ExportConstraints(&offline.at(1).getConstraints()).getValueForKey(JexString("height")), 480);

  // As a job's parameters; then the template just read, sent on unchanged.
  JobInfo info;
  // The job has no identifier yet, so the list is made out for an empty one; SubmitJob fills in
  // the real one through its last argument. The element list is the one already used for the
  // template.
  JobParameterList params(JobID(), inList);
  JobID job;
  ASSERT_EQ(wire(proxy.SubmitJob(carol, render, info, params, &job)), "NOERR");
  // Built from the entries the broker returned, not from the local originals. This shows that
  // parameters which have been read can be sent again with their constraints intact.
  JobParameterList resent(JobID(), offline.list());
  JobInfo resentInfo;
  JobID resentJob;
  ASSERT_EQ(wire(proxy.SubmitJob(carol, render, resentInfo, resent, &resentJob)), "NOERR");
  // Both jobs must give the same texts, whether their parameters were made locally or read from
  // the broker first.
  for (JobID* id : {&job, &resentJob}) {
    ReadList<JobParameterList> read;
    ASSERT_EQ(wire(proxy.GetJobParams(carol, *id, read.get())), "NOERR");
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(constraintTexts(read.at(0)), modeTexts);
    EXPECT_EQ(constraintTexts(read.at(1)), sizeTexts);
    EXPECT_TRUE(read.at(0) == sent.mode);
    EXPECT_TRUE(read.at(1) == sent.size);
  }
}

TEST_F(E2eServices, DeleteServiceCancelsItsJobsAndEndsItsProviders) {
  ASSERT_EQ(wire(add(admin, "render")), "NOERR");
  addProvider("render", "p1");
  ConnectionID p1 = connectProvider("worker", "worker-pw", "render", "p1");
  Params p;
  // Submitted but never taken by p1, so the deletion meets a job that is still waiting.
  JobID job = submitJob(carol, "render", p);
  JexString render("render"), unknown("unknown");
  EXPECT_EQ(wire(proxy.DeleteService(carol, render)), "INSUFFICIENT_PRIVILEGES");
  EXPECT_EQ(wire(proxy.DeleteService(admin, unknown)), "UNKNOWN_SERVICE");
  ASSERT_EQ(wire(proxy.DeleteService(admin, render)), "NOERR");
  // The job outlives its service: its record can still be queried and shows it as cancelled. The
  // provider's connection, in contrast, is gone.
  EXPECT_EQ(stateOf(job), JobInfo::JOB_STATE_CANCELLED);
  EXPECT_EQ(wire(proxy.Heartbeat(p1)), "BAD_CONNECTION_ID");
  WithElements<ServiceInfo> gone("ParameterType");
  EXPECT_EQ(wire(proxy.GetServiceInfo(carol, render, &gone.get())), "UNKNOWN_SERVICE");
}

TEST_F(E2eServices, Profiles) {
  ASSERT_EQ(wire(add(admin, "render")), "NOERR");
  ASSERT_EQ(wire(add(admin, "idle")), "NOERR");
  Params in, out;
  // The template has src before count, while the profile below lists them the other way round. The
  // profile is read back in its own order, which shows that the template limits the names but does
  // not sort them.
  in.add("src", "", ParameterType::kString).add("count", "", ParameterType::kInteger);
  setTemplates("render", in, out);
  addProvider("render", "p1");
  addProvider("render", "p2");
  // Just one of the two providers is connected. The service "idle" gets neither templates nor
  // providers.
  connectProvider("worker", "worker-pw", "render", "p2");
  JexString render("render"), idle("idle"), unknown("unknown");

  Params settings;
  settings.add("count", "1", ParameterType::kInteger).add("src", "profile \x8a text");
  Profile fast(settings.elements());
  fast.setName(JexString("fast"));
  JexString fastName("fast");
  ASSERT_EQ(wire(proxy.AddProfile(carol, render, fastName, fast)), "NOERR");
  EXPECT_STREQ(fastName, "fast");  // only a Base64 copy travels

  WithElements<Profile> read("Parameter");
  JexString getName("fast");
  // dave did not create the profile, but reading it is open to him; changing and deleting are not.
  ASSERT_EQ(wire(proxy.GetProfile(dave, render, getName, &read.get())), "NOERR");
  EXPECT_STREQ(read->getName(), "fast");
  // The record was sent without a service name, so this one comes from the service argument of
  // AddProfile.
  EXPECT_STREQ(read->getServiceName(), "render");
  EXPECT_EQ(names(read->getParameters()), (std::vector<std::string>{"count", "src"}));
  EXPECT_STREQ(read->getParameters().elementAt(1).getValue(), "profile \x8a text");
  const int firstVersion = read->getParameters().getVersion();

  // Three records for the refusals: one with a parameter the template lacks, one whose own name
  // will not match the argument, and one with no name, which is valid in itself.
  Params outside;
  outside.add("zzz", "1");
  Profile outsideProfile(outside.elements());
  Profile renamed(settings.elements());
  renamed.setName(JexString("other"));
  Profile plain(settings.elements());
  // The plain profile is used wherever the name or the service is at fault, so that the record
  // cannot be the reason for the refusal.
  struct Add {
    const char* what;
    JexString* service;
    const char* name;
    Profile* profile;
    const char* expected;
  } adds[] = {
      {"taken name", &render, "fast", &plain, "PROFILE_EXISTS"},
      {"parameter outside the template", &render, "slow", &outsideProfile, "BAD_PROFILE"},
      {"other name in the record", &render, "slow", &renamed, "BAD_PROFILE"},
      {"blank name", &render, " ", &plain, "BAD_PROFILE"},
      {"compound name", &render, "a\\b", &plain, "USING_COMPOUND_NAME"},
      {"unknown service", &unknown, "slow", &plain, "UNKNOWN_SERVICE"},
  };
  for (const Add& k : adds) {
    JexString name(k.name);
    EXPECT_EQ(wire(proxy.AddProfile(carol, *k.service, name, *k.profile)), k.expected) << k.what;
  }
  // A second profile, created by dave without a name in the record; the argument supplies it. It
  // gives the lists below two entries and leaves the administrator something to delete at the end.
  Profile other(settings.elements());
  JexString goodName("good");
  ASSERT_EQ(wire(proxy.AddProfile(dave, render, goodName, other)), "NOERR");

  // Updating: the creator or an administrator; the version goes up.
  Params newer;
  // One parameter instead of two. An update replaces the whole set, so "src" is gone afterwards
  // and "count" has the new value.
  newer.add("count", "5", ParameterType::kInteger);
  Profile updated(newer.elements());
  JexString updateName("fast"), slowName("slow");
  EXPECT_EQ(wire(proxy.UpdateProfile(dave, render, updateName, updated)), "INSUFFICIENT_PRIVILEGES");
  EXPECT_EQ(wire(proxy.UpdateProfile(carol, render, slowName, updated)), "UNKNOWN_PROFILE");
  // carol is the creator here, so the refusal is due to the parameter outside the template:
  // updates are held to the same rule as new profiles.
  EXPECT_EQ(wire(proxy.UpdateProfile(carol, render, updateName, outsideProfile)), "BAD_PROFILE");
  ASSERT_EQ(wire(proxy.UpdateProfile(carol, render, updateName, updated)), "NOERR");
  WithElements<Profile> after("Parameter");
  JexString afterName("fast");
  ASSERT_EQ(wire(proxy.GetProfile(carol, render, afterName, &after.get())), "NOERR");
  EXPECT_EQ(names(after->getParameters()), std::vector<std::string>{"count"});
  EXPECT_STREQ(after->getParameters().elementAt(0).getValue(), "5");
  EXPECT_GT(after->getParameters().getVersion(), firstVersion);

  Out profileNames("JexString"), profiles("Profile");
  ASSERT_EQ(wire(proxy.ListProfiles(carol, render, profileNames.get())), "NOERR");
  EXPECT_EQ(profileNames.texts(), (std::vector<std::string>{"fast", "good"}));
  ASSERT_EQ(wire(proxy.ListProfilesInfo(carol, render, profiles.get())), "NOERR");
  ASSERT_EQ(profiles.size(), 2u);
  EXPECT_STREQ(profiles.entry<Profile>(0).getName(), "fast");
  // dave's profile still has its two parameters, untouched by the update of the other one.
  EXPECT_EQ(profiles.entry<Profile>(1).getParameters().size(), 2);
  // A service without profiles and an unknown service give different results. For the first, both
  // list calls must also clear the old entry.
  Out noNames("JexString"), noProfiles("Profile"), unknownNames("JexString");
  noNames.addStale();
  noProfiles.addStale();
  EXPECT_EQ(wire(proxy.ListProfiles(carol, idle, noNames.get())), "NO_KNOWN_PROFILES");
  EXPECT_EQ(wire(proxy.ListProfilesInfo(carol, idle, noProfiles.get())), "NO_KNOWN_PROFILES");
  EXPECT_FALSE(noNames.holdsStale());
  EXPECT_FALSE(noProfiles.holdsStale());
  EXPECT_EQ(wire(proxy.ListProfiles(carol, unknown, unknownNames.get())), "UNKNOWN_SERVICE");

  JexString deleteName("fast");
  // The refused attempt leaves the profile in place, so carol can still delete it. Her second
  // attempt finds nothing.
  EXPECT_EQ(wire(proxy.DeleteProfile(dave, render, deleteName)), "INSUFFICIENT_PRIVILEGES");
  ASSERT_EQ(wire(proxy.DeleteProfile(carol, render, deleteName)), "NOERR");
  EXPECT_EQ(wire(proxy.DeleteProfile(carol, render, deleteName)), "UNKNOWN_PROFILE");
  WithElements<Profile> gone("Parameter");
  JexString goneName("fast");
  EXPECT_EQ(wire(proxy.GetProfile(carol, render, goneName, &gone.get())), "UNKNOWN_PROFILE");
  EXPECT_TRUE(gone->isNull());
  JexString daveProfile("good");
  EXPECT_EQ(wire(proxy.DeleteProfile(admin, render, daveProfile)), "NOERR");  // an administrator may
}

}  // namespace
