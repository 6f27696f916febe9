#include "OpsLists.h"

#include "RecordIO.h"

namespace jexbroker {

std::vector<std::string> textColumn(Query q) {
  std::vector<std::string> out;
  while (q.next()) out.push_back(q.s(0));
  return out;
}

void writeNameList(Call& c, const char* member, const std::vector<std::string>& names, Res none) {
  if (names.empty()) throw Fail{none};
  ListDocument list("Name");
  for (const auto& n : names) list.addName(n);
  c.out.cdataMember(member, list.finish());
}

void writeIdList(Call& c, const char* member, std::string_view tag, const std::vector<std::string>& ids, Res none) {
  if (ids.empty()) throw Fail{none};
  ListDocument list(tag);
  for (const auto& id : ids) list.addRecord([&](Emitter& e) { writeId(e, id); });
  c.out.cdataMember(member, list.finish());
}

}  // namespace jexbroker
