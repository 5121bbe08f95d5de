// Windows only: the worker thread behind a connection.
#include "remote/win32/com_worker.h"

#include <windows.h>
#include <objbase.h>

#include <deque>
#include <mutex>

#include "framework/exception.h"
#include "platform/win32/com_owners.h"
#include "platform/win32/owners.h"

namespace remote::win32 {

using os::win32::Apartment;

struct Worker::State {
  std::mutex lock;
  std::deque<Job> jobs;
  bool stop = false;
  os::win32::UniqueKernelHandle wake{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
};

namespace {

struct Launch {
  std::shared_ptr<Worker::State> state;
  HMODULE module;
};

void Run(Worker::State& state) {
  // The thread's own apartment: the GUI thread's stays as the host made it.
  const Apartment apartment(COINIT_MULTITHREADED);
  for (;;) {
    WaitForSingleObject(state.wake.get(), INFINITE);
    for (;;) {
      Worker::Job job;
      {
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.jobs.empty()) break;
        job = std::move(state.jobs.front());
        state.jobs.pop_front();
      }
      try {
        job();
      } catch (...) {
      }
      job = nullptr;  // what it owned goes here, in this apartment
    }
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.stop && state.jobs.empty()) break;
  }
}

DWORD WINAPI ThreadProc(void* parameter) noexcept {
  Launch* start = static_cast<Launch*>(parameter);
  const HMODULE module = start->module;
  try {
    std::shared_ptr<Worker::State> state = std::move(start->state);
    delete start;
    Run(*state);
  } catch (...) {
  }
  // The module may be unloaded as soon as this reference goes.
  if (module) FreeLibraryAndExitThread(module, 0);
  return 0;
}

}  // namespace

std::shared_ptr<Worker> Worker::Start() {
  auto state = std::make_shared<State>();
  if (!state->wake) throw fw::Exception(u"No se puede crear el hilo de las llamadas al servidor");
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&ThreadProc), &module);
  auto* start = new Launch{state, module};
  os::win32::UniqueKernelHandle thread(CreateThread(nullptr, 0, &ThreadProc, start, 0, nullptr));
  if (!thread) {
    delete start;
    if (module) FreeLibrary(module);
    throw fw::Exception(u"No se puede crear el hilo de las llamadas al servidor");
  }
  return std::shared_ptr<Worker>(new Worker(std::move(state)));
}

Worker::~Worker() {
  {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->stop = true;
  }
  SetEvent(state_->wake.get());
}

void Worker::Post(Job job) {
  {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->jobs.push_back(std::move(job));
  }
  SetEvent(state_->wake.get());
}

}  // namespace remote::win32
