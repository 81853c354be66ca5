#pragma once

#include "engine/store/Predicate.h"

namespace velmora {

class VLMRGlobalPreferencesPseudoAction;

// The item filter: which records take part in counts, previews, conflict resolution,
// renaming and file lists, built afresh from the global settings at every call (so a change
// of the settings applies to the next preview). The one-argument forms read the controller's
// global settings (defaults when there is no controller).
class FilterManager final {
 public:
  static store::Predicate currentFilterPredicate();
  static store::Predicate currentFilterPredicateIncludingAllFilesAndFolders();
  static store::Predicate currentFilterPredicate(const VLMRGlobalPreferencesPseudoAction& settings);
  static store::Predicate currentFilterPredicateIncludingAllFilesAndFolders(
      const VLMRGlobalPreferencesPseudoAction& settings);
};

}  // namespace velmora
