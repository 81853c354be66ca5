/*
 * Holds the one controller pointer of the process in an atomic, so that any thread can read it
 * while another sets it, and names the calling thread for logs.
 */
#include "engine/EngineErrors.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>

#include "engine/EngineController.h"

namespace velmora {
namespace {
std::atomic<EngineController*> gController{nullptr};
}  // namespace

EngineController* EngineController::current() { return gController.load(); }

void EngineController::setCurrent(EngineController* controller) { gController.store(controller); }

std::string currentThreadDescription() {
  char name[32] = {0};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return "Thread " + std::to_string(static_cast<long>(gettid())) + " (" + name + ")";
}

}  // namespace velmora
