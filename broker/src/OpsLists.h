// The replies of the list operations that answer a "none" code rather than
// an empty list: names, or id records, as a list document in one member.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Call.h"

namespace jexbroker {

// The first column of every row, as text.
std::vector<std::string> textColumn(Query q);

// A "Name" list document in member; Fail{none} when there are no names.
void writeNameList(Call& c, const char* member, const std::vector<std::string>& names, Res none);
// A list document of id records of class tag ("JobID", "MessageID") in
// member; Fail{none} when there are no ids.
void writeIdList(Call& c, const char* member, std::string_view tag, const std::vector<std::string>& ids, Res none);

}  // namespace jexbroker
