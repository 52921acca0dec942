// The lock of state that a library's or an output's thread shares with the program's thread.
// A platform without threads (the browser's WebAssembly, whose C++ library has none) runs
// only the program's thread, and the lock is nothing there.
#pragma once

#if defined(_LIBCPP_HAS_NO_THREADS)

class SharedMutex {
 public:
  void lock() {}
  void unlock() {}
};

#else

#include <mutex>

using SharedMutex = std::mutex;

#endif

// Holds `mutex` for the scope.
class SharedLock {
 public:
  explicit SharedLock(SharedMutex& mutex) : mutex_(mutex) { mutex_.lock(); }
  ~SharedLock() { mutex_.unlock(); }
  SharedLock(const SharedLock&) = delete;
  SharedLock& operator=(const SharedLock&) = delete;

 private:
  SharedMutex& mutex_;
};
