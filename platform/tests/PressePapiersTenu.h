// The Windows clipboard held open by another thread for as long as this
// object lives, as another program holding it would.
#pragma once

#include <windows.h>

#include <future>
#include <thread>

class PressePapiersTenu {
 public:
  PressePapiersTenu() : autre_([this] { Tient(); }) { ouvert_.get_future().wait(); }
  ~PressePapiersTenu() {
    fin_.set_value();
    autre_.join();
  }
  PressePapiersTenu(const PressePapiersTenu&) = delete;
  PressePapiersTenu& operator=(const PressePapiersTenu&) = delete;

 private:
  void Tient() {
    const bool tenu = OpenClipboard(nullptr);
    ouvert_.set_value();
    fin_.get_future().wait();
    if (tenu) CloseClipboard();
  }

  std::promise<void> ouvert_;
  std::promise<void> fin_;
  std::thread autre_;
};
