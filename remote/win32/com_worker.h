// Windows only: a thread of the multithreaded apartment that runs jobs for
// the GUI thread, one after another, so that a call that hangs never holds
// the GUI thread.
#pragma once

#include <functional>
#include <memory>

namespace remote::win32 {

class Worker {
 public:
  using Job = std::function<void()>;

  // Starts the thread, which holds a reference to this module until it
  // leaves, so a host may unload the plug-in while a job still waits.
  // Raises fw::Exception when no thread can be made.
  static std::shared_ptr<Worker> Start();
  // The thread runs what is queued and leaves; this never waits for it.
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Queues a job. A job owns everything it touches (the GUI thread may have
  // freed its own objects by the time it runs) and is destroyed on the
  // worker's thread; what it throws is dropped.
  void Post(Job job);

  struct State;

 private:
  explicit Worker(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace remote::win32
