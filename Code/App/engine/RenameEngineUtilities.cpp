/*
 * Builds a plain-text dump of the database from three fetches made one after another on the
 * caller's context, then logs the text and returns it.
 */
#include "engine/RenameEngineUtilities.h"

#include "engine/store/ObjectContext.h"
#include "engine/store/Records.h"
#include "platform/DebugLog.h"

namespace velmora {

using store::Entity;
using store::FetchRequest;

std::string RenameEngineUtilities::contentsOfDatabaseAsString(store::ObjectContext& context) {
  std::string text;
  store::FetchResults controls = context.executeFetchRequest(FetchRequest(Entity::EngineControl));
  // at(0) is reached only when the fetch found something; with no control record the first line
  // reads "EngineControl: (null)".
  const std::shared_ptr<store::ManagedObject> control = controls.empty() ? nullptr : controls.at(0);
  text += platform::formatString("EngineControl: %@\n",
                                 control ? control->description() : std::string("(null)"));

  text += "sourceItems:\n";
  store::FetchResults items = context.executeFetchRequest(FetchRequest(Entity::SourceItem));
  for (std::size_t i = 0; i < items.size(); ++i) {
    // A record that does not come back as a SourceItem is skipped, so the listing can be shorter
    // than the fetch result.
    if (auto item = items.at<store::SourceItem>(i)) text += item->path() + "\n";
  }

  text += "\nNodes:\n";
  store::FetchResults nodes = context.executeFetchRequest(FetchRequest(Entity::Node));
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (auto node = nodes.at<store::Node>(i)) {
      text += platform::formatString("%@ at %@\n", node->entityName(), node->fullPath());
    }
  }
  platform::DLog("%@", text);
  return text;
}

}  // namespace velmora
