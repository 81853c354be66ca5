#pragma once

#include <stdexcept>
#include <string>

namespace velmora {

// A programming error the engine detects (a broken invariant of the file database, say).
// Raised with a fixed message; the pipeline that runs the stage catches it, and the run
// falls back to the memory store as for any other exception.
class InternalInconsistency : public std::logic_error {
 public:
  explicit InternalInconsistency(const std::string& message) : std::logic_error(message) {}
};

// "name" of an exception for logs and reports: the class name without namespaces, with
// InternalInconsistency reported under its familiar name.
std::string exceptionName(const std::exception& e);

// "Thread 1234 (Preview Thread)" for the calling thread.
std::string currentThreadDescription();

}  // namespace velmora
