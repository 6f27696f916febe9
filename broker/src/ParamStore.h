// Parameter lists in the database (param_lists, params) and the resolution
// of service templates along the superclass chain.
#pragma once

#include <cstdint>
#include <string>

#include "Db.h"
#include "Records.h"

namespace jexbroker {

std::int64_t createParamList(Db& db, const Params& params, int version = 0);
void appendParams(Db& db, std::int64_t list, const Params& params);
// Replaces the parameters; raises the version when bump is set.
void replaceParams(Db& db, std::int64_t list, const Params& params, bool bump);
Params loadParams(Db& db, std::int64_t list);
int listVersion(Db& db, std::int64_t list);
void deleteParamList(Db& db, std::int64_t list);

enum class TemplateStatus { Ok, NoTemplate, ParentMissing };

struct ResolvedTemplate {
  Params params;
  int version = 0;  // the service's own list's version
};

// The input (output = false) or output template of a service: the oldest
// ancestor's list, then each descendant's down to the service's own, a
// parameter whose name is present replacing it in place. NoTemplate when no
// service of the chain has one; ParentMissing when a named ancestor is not
// registered (and some service of the chain has a template).
TemplateStatus resolveTemplate(Db& db, const std::string& service, bool output, ResolvedTemplate& out);

// Constraint texts to and from the JSON array kept in params.constraints.
std::string constraintsToJson(const std::vector<std::string>& texts);
std::vector<std::string> constraintsFromJson(const std::string& json);

}  // namespace jexbroker
