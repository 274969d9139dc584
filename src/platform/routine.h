// Timed routines: coroutines that the frame resumes after a wait of game time.
#pragma once

#include <coroutine>
#include <exception>
#include <utility>

namespace rf {

// A routine's body `co_await`s WaitForSeconds; a wait of 0 resumes on the next frame.
class Routine {
 public:
  struct promise_type {
    float pendingWait = 0.0f;

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle handle) : handle_(handle) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  // Hands the coroutine over to the scheduler, which destroys it.
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  void Reset() {
    if (handle_)
      handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

struct WaitForSeconds {
  float seconds = 0.0f;

  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle handle) const noexcept {
    handle.promise().pendingWait = seconds;
  }
  void await_resume() const noexcept {}
};

}  // namespace rf
