/*
 * Handler side of the hand-shake: Begin claims only a Pending delivery, and Finish marks it Done
 * and wakes Wait.
 */
#include "serial/Delivery.h"

bool TDelivery::Begin() {
  std::lock_guard guard(lock_);
  if (state_ != TState::Pending) return false;
  state_ = TState::Running;
  runner_ = std::this_thread::get_id();
  return true;
}

bool TDelivery::RunsOn(std::thread::id thread) {
  std::lock_guard guard(lock_);
  return state_ == TState::Running && runner_ == thread;
}

void TDelivery::Finish() {
  {
    std::lock_guard guard(lock_);
    state_ = TState::Done;
  }
  changed_.notify_all();
}

void TDelivery::Wake() {
  { std::lock_guard guard(lock_); }
  changed_.notify_all();
}
