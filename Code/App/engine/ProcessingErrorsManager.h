#pragma once

namespace velmora {

class ProcessingErrorsManager final {
 public:
  // True when the main context holds at least one ProcessingError record. Main thread.
  static bool areThereErrors();
};

}  // namespace velmora
