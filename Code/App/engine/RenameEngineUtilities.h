#pragma once

#include <string>

namespace velmora {

namespace store {
class ObjectContext;
}

class RenameEngineUtilities final {
 public:
  // A listing of the database for error reports: the control record, the source items' paths
  // and every node's entity and path. Also written to the debug log.
  static std::string contentsOfDatabaseAsString(store::ObjectContext& context);
};

}  // namespace velmora
