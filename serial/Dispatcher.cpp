/*
 * Keeps one port's received bytes in a ring, serves the application's reads and writes, scans new
 * bytes for data triggers and an available-count threshold, and delivers the resulting
 * notifications to registered windows one at a time. CommitReceived advances the head and the
 * count of unscanned bytes; CheckDataAndAvailTriggers plans from those bytes, and Deliver posts
 * each message and waits for each window's handler. Reads made inside a handler do not move the
 * tail: they are counted, and the tail moves by the largest count when the notification ends, so
 * every handler of one notification sees the same bytes. Wherever both locks are held, bufferLock_
 * is taken before mainLock_; flushGeneration_ lets a delivery notice that a flush discarded its
 * bytes.
 */
#include "serial/Dispatcher.h"

#include "serial/Delivery.h"
#include "serial/DispatcherList.h"
#include "serial/NotifyTarget.h"

#include <algorithm>
#include <thread>

namespace {
// Log identifier of a window: the low 32 bits of its address.
uint32_t WindowId(const TNotifyTarget* window) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
}
}  // namespace

std::function<void(TBaseDispatcher&, TNotifyTarget*)> TBaseDispatcher::DeliveryStartsHook;

// The index from the process-wide list is later packed into the high 16 bits of every lParam this
// dispatcher sends.
TBaseDispatcher::TBaseDispatcher() : index_(TDispatcherList::Instance().Add(this)) {}

TBaseDispatcher::~TBaseDispatcher() {
  TDispatcherList::Instance().Remove(index_);
}

void TBaseDispatcher::SetDeviceLabel(std::string label) {
  std::lock_guard guard(mainLock_);
  deviceLabel_ = std::move(label);
}

std::string TBaseDispatcher::DeviceLabel() const {
  std::lock_guard guard(mainLock_);
  return deviceLabel_;
}

void TBaseDispatcher::AllocateBuffers(uint32_t outSize) {
  {
    std::lock_guard buffer(bufferLock_);
    dispatch_.assign(DispatchBufferSize, 0);
    ResetDispatchState();
  }
  output_.Allocate(outSize);
}

void TBaseDispatcher::ResetDispatchState() {
  std::lock_guard buffer(bufferLock_);
  head_ = tail_ = 0;
  full_ = false;
  readCount_ = largestRead_ = 0;
  inNotification_ = false;
  scanPending_ = 0;
  received_ = 0;
  notifyAt_ = 0;
}

void TBaseDispatcher::ReleaseBuffers() {
  {
    std::lock_guard buffer(bufferLock_);
    dispatch_.clear();
    dispatch_.shrink_to_fit();
    ResetDispatchState();
  }
  output_.Release();
}

// full_ tells a full ring from an empty one, since both have head_ == tail_. In a 16-byte ring,
// head 3 and tail 10 give (3 + 16 - 10) % 16 = 9 bytes.
uint32_t TBaseDispatcher::StoredCount() const {
  if (full_) return DispatchBufferSize;
  return (head_ + DispatchBufferSize - tail_) % DispatchBufferSize;
}

// The bytes must already be in dispatch_ at `position`; this only logs them and moves the head and
// counters past them.
void TBaseDispatcher::CommitReceived(uint32_t position, uint32_t count) {
  {
    std::lock_guard main(mainLock_);
    log_.Add(TLogType::Dispatch, TLogSubType::ReadCom, count, dispatch_.data() + position, count);
  }
  head_ = (head_ + count) % DispatchBufferSize;
  full_ = head_ == tail_;
  received_ += count;
  // Bytes the application took before they were scanned may be overwritten
  // now; the scan then resumes at the oldest byte still in the ring.
  scanPending_ = std::min(scanPending_ + count, DispatchBufferSize);
  // scanPending_ is capped at the ring size. For example, 4090 pending plus 20 new in a 4096-byte
  // ring gives 4096.
  if (count > 0) inputArrived_ = true;
}

void TBaseDispatcher::SetInputArrivedHook(std::function<void()> hook) {
  std::lock_guard guard(hookLock_);
  inputArrivedHook_ = std::move(hook);
}

void TBaseDispatcher::SetDeviceGoneHook(std::function<void()> hook) {
  std::lock_guard guard(hookLock_);
  deviceGoneHook_ = std::move(hook);
}

void TBaseDispatcher::ReportDeviceGone() {
  std::lock_guard guard(hookLock_);
  if (deviceGoneHook_) deviceGoneHook_();
}

void TBaseDispatcher::ReportInputArrived() {
  std::lock_guard guard(hookLock_);
  if (inputArrivedHook_) inputArrivedHook_();
}

// ---------------------------------------------------------------- writing

int TBaseDispatcher::WriteBlock(const uint8_t* data, uint32_t count) {
  if (count == 0) return 0;
  // A device that has gone away refuses every write with its stored error before any lock is
  // taken.
  if (const int error = DeviceError(); error < 0) return error;
  // One write at a time, so that the room seen here is still there below.
  std::lock_guard writing(writeLock_);
  if (output_.Size() == 0) return ErrCommNotOpen;
  // All or nothing: a block larger than the free room is refused whole rather than cut short.
  if (output_.Free() < count) return ErrOutputBufferTooSmall;
  // Recorded before the device has the bytes: a reply that comes back at
  // once must follow them in the log.
  RecordWritten(data, count);
  // What the device takes at once goes straight to it; the output thread
  // only sends what it could not take.
  uint32_t queued = 0;
  const int written = output_.WriteThrough(
      data, count, [this](const uint8_t* bytes, uint32_t n) { return WriteNow(bytes, n); }, queued);
  if (written < 0) return written;
  // directWrites_ counts writes where the device took at least one byte at once; handOvers_ counts
  // those that left bytes for OutputQueued to pass on.
  if (queued < count) ++directWrites_;
  if (queued > 0) {
    ++handOvers_;
    OutputQueued();
  }
  outputWritten_ = true;
  return written;
}

void TBaseDispatcher::RecordWritten(const uint8_t* data, uint32_t count) {
  std::lock_guard main(mainLock_);
  log_.Add(TLogType::Dispatch, TLogSubType::WriteCom, count, data, count);
  if (trace_.On()) {
    for (uint32_t i = 0; i < count; ++i) trace_.Add('T', data[i]);
  }
}

// ---------------------------------------------------------------- reading

uint32_t TBaseDispatcher::BytesAvailable() {
  std::lock_guard buffer(bufferLock_);
  return dispatch_.empty() ? 0 : UnreadCount();
}

bool TBaseDispatcher::InputReady() {
  return BytesAvailable() > 0;
}

// True only inside a trigger notification and on the thread that runs the current delivery. Any
// other thread reads as an outsider, even during a notification.
bool TBaseDispatcher::ReadingInHandler() const {
  if (!inNotification_) return false;
  std::lock_guard current(deliveryLock_);
  return currentDelivery_ && currentDelivery_->RunsOn(std::this_thread::get_id());
}

// A reader outside the handlers, while a notification waits for its handler
// (an exchange reading on the thread that would run it), must not count its
// bytes in the handler's look-ahead: the next handler starts that count
// again from the tail and would take them a second time.
void TBaseDispatcher::TakeHandlerReads() {
  if (!inNotification_) return;
  // The tail moves by the most any handler read, capped at what is stored. Reads of 6 and 2 by two
  // handlers move it by 6.
  const uint32_t taken = std::min(std::max(largestRead_, readCount_), StoredCount());
  tail_ = (tail_ + taken) % DispatchBufferSize;
  if (taken != 0) full_ = false;
  readCount_ = largestRead_ = 0;
}

// Inside a handler only that handler's own reads are subtracted. Outside, the largest read is
// subtracted, because the tail will move by it. With 10 stored, an earlier handler that read 6 and
// the running one 2, the handler sees 8 and an outsider 4.
uint32_t TBaseDispatcher::UnreadCount() const {
  if (!inNotification_) return StoredCount();
  const uint32_t ahead = ReadingInHandler() ? readCount_ : std::max(largestRead_, readCount_);
  return StoredCount() - std::min(ahead, StoredCount());
}

// Returns the byte as 0..255, or ErrBufferIsEmpty when nothing is unread for this caller.
int TBaseDispatcher::ReadByte() {
  std::lock_guard buffer(bufferLock_);
  if (dispatch_.empty() || UnreadCount() == 0) return ErrBufferIsEmpty;
  uint8_t byte = 0;
  if (ReadingInHandler()) {
    // The tail moves when the notification ends, by the most any handler read.
    byte = dispatch_[(tail_ + readCount_) % DispatchBufferSize];
    ++readCount_;
  } else {
    TakeHandlerReads();
    byte = dispatch_[tail_];
    tail_ = (tail_ + 1) % DispatchBufferSize;
    full_ = false;
    // Input blocked for want of room is let in again once the ring is at most half full.
    if (inputBlocked_ && StoredCount() <= DispatchBufferSize / 2) InputRoomAgain();
  }
  RecordTaken(&byte, 1);
  return byte;
}

uint32_t TBaseDispatcher::ReadBlock(uint8_t* out, uint32_t max) {
  std::lock_guard buffer(bufferLock_);
  if (dispatch_.empty()) return 0;
  const uint32_t count = std::min(max, UnreadCount());
  if (count == 0) return 0;
  const bool inHandler = ReadingInHandler();
  if (!inHandler) TakeHandlerReads();
  // Copies in two pieces when the bytes wrap. In a 16-byte ring, 5 bytes from position 14 are
  // 14..15 and then 0..2.
  const uint32_t from = (tail_ + (inHandler ? readCount_ : 0)) % DispatchBufferSize;
  const uint32_t first = std::min(count, DispatchBufferSize - from);
  std::copy_n(dispatch_.data() + from, first, out);
  std::copy_n(dispatch_.data(), count - first, out + first);
  if (inHandler) {
    readCount_ += count;
  } else {
    tail_ = (tail_ + count) % DispatchBufferSize;
    full_ = false;
    if (inputBlocked_ && StoredCount() <= DispatchBufferSize / 2) InputRoomAgain();
  }
  RecordTaken(out, count);
  return count;
}

void TBaseDispatcher::RecordTaken(const uint8_t* bytes, uint32_t count) {
  // The main lock only guards the trace here: a reader with the trace off
  // does not contend with the dispatch thread for it.
  if (!trace_.On()) return;
  std::lock_guard main(mainLock_);
  for (uint32_t i = 0; i < count; ++i) trace_.Add('R', bytes[i]);
}

// The device's own input is purged as well as the ring's, under the buffer lock so that no stored
// byte slips in between.
void TBaseDispatcher::FlushInput() {
  std::lock_guard buffer(bufferLock_);
  PurgeDeviceInput();
  if (ReadingInHandler()) {
    // Both counts cover every unread byte: the handler sees nothing more and
    // the tail passes them all when the notification ends.
    readCount_ = largestRead_ = StoredCount();
  } else {
    largestRead_ = 0;
    tail_ = head_;
    readCount_ = 0;
    full_ = false;
  }
  scanPending_ = 0;
  notifyAt_ = received_;
  // PlanCheck and DeliverDataTriggers compare this generation to see that bytes they matched or
  // announced were discarded while a handler ran.
  ++flushGeneration_;
  if (inputBlocked_ && StoredCount() <= DispatchBufferSize / 2) InputRoomAgain();
  std::lock_guard main(mainLock_);
  // Partial matches would otherwise go on across the discarded bytes.
  triggers_.ResetPartialMatches();
}

// ---------------------------------------------------------------- triggers

int TBaseDispatcher::AddDataTrigger(const uint8_t* text, uint32_t length, bool ignoreCase) {
  std::lock_guard main(mainLock_);
  const int handle = triggers_.AddData(text, length, ignoreCase);
  if (handle >= 0) {
    // Only the first MaxDataTriggerLength bytes of the text go into the log.
    log_.Add(TLogType::TrigAllc, TLogSubType::Data, static_cast<uint32_t>(handle), text,
             std::min(length, MaxDataTriggerLength));
  }
  return handle;
}

int TBaseDispatcher::RemoveTrigger(uint32_t handle) {
  std::lock_guard main(mainLock_);
  // During a delivery the walk over the list may still be going on.
  const int result = triggers_.Remove(handle, dispatching_);
  if (result == 0 && handle != AvailTriggerHandle) log_.Add(TLogType::TrigDisp, TLogSubType::Data, handle);
  return result;
}

void TBaseDispatcher::SetAvailThreshold(uint32_t count) {
  std::lock_guard main(mainLock_);
  triggers_.SetAvailThreshold(count);
  log_.Add(TLogType::TrDatChg, TLogSubType::Avail, count);
}

uint32_t TBaseDispatcher::AvailThreshold() {
  std::lock_guard main(mainLock_);
  return triggers_.AvailThreshold();
}

void TBaseDispatcher::SaveTriggers(TTriggerRecord& record) {
  std::lock_guard main(mainLock_);
  triggers_.Save(record);
}

void TBaseDispatcher::RestoreTriggers(const TTriggerRecord& record) {
  std::lock_guard main(mainLock_);
  triggers_.Restore(record);
}

// ---------------------------------------------------------------- handlers

bool TBaseDispatcher::HandlerServiceCondition() const {
  return windows_.size() > 1;
}

void TBaseDispatcher::RegisterWindowHandler(TNotifyTarget* window) {
  std::lock_guard main(mainLock_);
  windows_.push_back({window, false});
  handlerServiceNeeded_ = true;
  log_.Add(TLogType::TrgHdAlc, TLogSubType::Window, WindowId(window));
}

void TBaseDispatcher::DeregisterWindowHandler(TNotifyTarget* window) {
  std::lock_guard main(mainLock_);
  log_.Add(TLogType::TrgHdDsp, TLogSubType::Window, WindowId(window));
  // Only a live entry counts; one already marked deleted during a delivery is skipped, so
  // deregistering twice cannot match it again.
  auto it = std::find_if(windows_.begin(), windows_.end(),
                         [window](const TWindowHandler& h) { return h.window == window && !h.deleted; });
  if (it == windows_.end()) {
    // An unknown window changes nothing in the list, but the service flag is worked out again.
    UpdateHandlerService(ServiceRecompute);
  } else if (dispatching_) {
    // SendToWindows walks the list by index while dispatching, so erasing now would shift the
    // entries under it. The entry is marked and erased when Deliver ends.
    it->deleted = true;
    handlersDeleted_ = true;
  } else {
    windows_.erase(it);
  }
}

bool TBaseDispatcher::HasWindowHandler(const TNotifyTarget* window) {
  std::lock_guard main(mainLock_);
  return std::any_of(windows_.begin(), windows_.end(),
                     [window](const TWindowHandler& h) { return h.window == window && !h.deleted; });
}

void TBaseDispatcher::UpdateHandlerService(THandlerService change) {
  std::lock_guard main(mainLock_);
  switch (change) {
    case ServicePortInstalled:
      portHandlerInstalled_ = true;
      handlerServiceNeeded_ = true;
      break;
    case ServicePortRemoved:
      portHandlerInstalled_ = false;
      // Only windows count here, because the port handler was just removed.
      handlerServiceNeeded_ = HandlerServiceCondition();
      break;
    case ServiceRecompute:
      handlerServiceNeeded_ = HandlerServiceCondition() || portHandlerInstalled_;
      break;
  }
}

bool TBaseDispatcher::Dispatching() {
  std::lock_guard main(mainLock_);
  return dispatching_;
}

// ---------------------------------------------------------------- checking

TBaseDispatcher::TCheckPlan TBaseDispatcher::PlanCheck() {
  TCheckPlan plan;
  std::lock_guard buffer(bufferLock_);
  std::lock_guard main(mainLock_);
  if (dispatch_.empty()) return plan;
  bool any = false;
  uint32_t longest = 0;
  auto& list = triggers_.Data();
  // No trigger can match: the walk would only count the bytes off one by one.
  if (!AnyLiveDataTrigger()) scanPending_ = 0;
  // Steps byte by byte and stops at the first byte where any trigger completes; that byte stays
  // counted in scanPending_, so ScanAt() is the match position. Several triggers can complete on
  // the same byte, and longest keeps the longest of them.
  while (scanPending_ > 0 && !any) {
    const uint8_t byte = dispatch_[ScanPosition()];
    for (auto& t : list) {
      if (t.removed || t.length == 0) continue;
      if (!t.matched) t.matched = MatchStep(t, byte);
      if (t.matched) {
        any = true;
        longest = std::max(longest, t.length);
      }
    }
    if (!any) --scanPending_;
  }
  plan.generation = flushGeneration_;
  const uint32_t threshold = triggers_.AvailThreshold();
  if (!any) {
    const uint32_t available = UnreadCount();
    // No avail notice when the threshold is off, when one was already sent at this scan position,
    // or when fewer unread bytes than the threshold are waiting.
    if (threshold == 0 || ScanAt() == notifyAt_ || available < threshold) return plan;
    log_.Add(TLogType::Trigger, TLogSubType::Avail, available);
    // Remembering the position stops the same count being announced again until the scan moves on.
    notifyAt_ = ScanAt();
    plan.kind = TCheckPlan::Avail;
    plan.availCount = available;
    return plan;
  }
  plan.kind = TCheckPlan::Match;
  plan.matchAt = ScanAt();
  if (threshold != 0 && plan.matchAt != notifyAt_) {
    // Unread bytes up to and including this one, minus the string; negative
    // when the application has already taken part of the string.
    const int64_t throughHere = static_cast<int64_t>(UnreadCount()) - scanPending_ + 1;
    const int64_t before = throughHere - static_cast<int64_t>(longest);
    if (before >= static_cast<int64_t>(threshold)) {
      plan.availFirst = true;
      plan.availCount = static_cast<uint32_t>(before);
      log_.Add(TLogType::Trigger, TLogSubType::Avail, plan.availCount);
    }
  }
  return plan;
}

bool TBaseDispatcher::AnyLiveDataTrigger() {
  const auto& list = triggers_.Data();
  return std::any_of(list.begin(), list.end(),
                     [](const TDataTrigger& t) { return !t.removed && t.length != 0; });
}

bool TBaseDispatcher::CheckDataAndAvailTriggers() {
  const TCheckPlan plan = PlanCheck();
  switch (plan.kind) {
    case TCheckPlan::None:
      return false;
    case TCheckPlan::Avail:
      return Deliver(TriggerAvailMsg, plan.availCount, 0);
    case TCheckPlan::Match:
      break;
  }
  if (plan.availFirst) {
    Deliver(TriggerAvailMsg, plan.availCount, 0);
    // The avail handler may have closed the port; no data notification follows then.
    if (closePending_) return false;
    std::lock_guard buffer(bufferLock_);
    // The avail notice for this match was sent, so it is not repeated at the match position. After
    // a flush the reset position is kept instead.
    if (flushGeneration_ == plan.generation) notifyAt_ = plan.matchAt;
  }
  return DeliverDataTriggers(plan.generation);
}

bool TBaseDispatcher::DeliverDataTriggers(uint64_t generation) {
  fired_.clear();
  {
    std::lock_guard buffer(bufferLock_);
    std::lock_guard main(mainLock_);
    auto& list = triggers_.Data();
    // Collects the matched triggers in reverse list order and clears every matched flag, so the
    // next scan starts fresh.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      if (it->matched && !it->removed) fired_.emplace_back(it->handle, it->length);
      it->matched = false;
    }
    // A flush during the avail notification discarded the matched bytes.
    if (flushGeneration_ != generation) return true;
    // Steps the scan past the match byte so that the same byte does not fire again.
    if (scanPending_ > 0) --scanPending_;
  }
  bool result = true;
  for (const auto& [handle, length] : fired_) {
    {
      std::lock_guard buffer(bufferLock_);
      std::lock_guard main(mainLock_);
      // A flush in an earlier handler ends the run; the remaining triggers matched bytes that are
      // gone.
      if (flushGeneration_ != generation) break;
      // An earlier handler of this byte may have removed it.
      if (triggers_.FindData(handle) == nullptr) continue;
      log_.Add(TLogType::Trigger, TLogSubType::Data, handle);
    }
    result = Deliver(TriggerDataMsg, handle, length);
    if (closePending_) return false;
  }
  // The result of the last delivery made, or true when none was made.
  return result;
}

// ---------------------------------------------------------------- delivery

bool TBaseDispatcher::Deliver(uint32_t message, uint32_t wParam, uint32_t lowWord) {
  bool send = false;
  {
    std::lock_guard buffer(bufferLock_);
    std::lock_guard main(mainLock_);
    // Without any handler service nothing is sent and the delivery counts as done.
    if (!handlerServiceNeeded_) return true;
    dispatching_ = true;
    largestRead_ = 0;
    // Only trigger messages make reads count instead of moving the tail; during other messages
    // readers take bytes directly.
    inNotification_ = message == TriggerAvailMsg || message == TriggerDataMsg;
    send = windows_.size() > 1 || portHandlerInstalled_;
  }
  // The dispatcher index goes in the high half and the low 16 bits of lowWord in the low half.
  // Index 3 with length 5 gives 0x00030005.
  const uint32_t lParam = (static_cast<uint32_t>(index_) << 16) | (lowWord & 0xFFFF);
  bool result = true;
  if (send) result = SendToWindows(message, wParam, lParam);
  SettleReadCount(message, wParam, result);
  {
    std::lock_guard buffer(bufferLock_);
    std::lock_guard main(mainLock_);
    dispatching_ = false;
    if (handlersDeleted_) {
      std::erase_if(windows_, [](const TWindowHandler& h) { return h.deleted; });
      handlersDeleted_ = false;
      UpdateHandlerService(ServiceRecompute);
    }
    // Triggers removed during the notification are dropped only now that no walk over the list is
    // running.
    triggers_.PurgeRemoved();
    readCount_ = 0;
  }
  return result;
}

bool TBaseDispatcher::SendToWindows(uint32_t message, uint32_t wParam, uint32_t lParam) {
  for (size_t i = 0;; ++i) {
    if (DeliveryStartsHook) HoldDeliveryStart(i);
    std::shared_ptr<TDelivery> delivery;
    {
      std::lock_guard buffer(bufferLock_);
      std::lock_guard main(mainLock_);
      // The size is read again each round, because a handler may have added windows.
      if (i >= windows_.size()) return true;
      if (windows_[i].deleted) continue;
      // Each handler starts its own read count from the tail. After its wait, largestRead_ keeps
      // the most any handler read.
      readCount_ = 0;
      delivery = std::make_shared<TDelivery>(message, wParam, lParam);
      {
        std::lock_guard current(deliveryLock_);
        currentDelivery_ = delivery;
      }
      // Posted under the main lock: a window is only deregistered under it.
      windows_[i].window->Post(delivery);
      ++handOvers_;
    }
    // The wait ends when the handler finishes, at the deadline, or early once the threads are
    // stopped or a close is pending.
    const bool finished = delivery->Wait(std::chrono::steady_clock::now() + DeliveryTimeout,
                                         [this] { return killThreads_.load() || closePending_.load(); });
    // The end of the handler is a hand-over only when it had to wake us.
    if (finished && delivery->Slept()) ++handOvers_;
    // A delivery that timed out without a stop or close is counted as abandoned; its handler may
    // still be running.
    if (!finished && !closePending_ && !killThreads_) ++abandoned_;
    {
      std::lock_guard current(deliveryLock_);
      currentDelivery_.reset();
    }
    if (closePending_ || killThreads_) return false;
    std::lock_guard buffer(bufferLock_);
    largestRead_ = std::max(largestRead_, readCount_);
  }
}

// The hook runs outside the main lock, with the window it saw at that moment.
void TBaseDispatcher::HoldDeliveryStart(size_t i) {
  TNotifyTarget* window = nullptr;
  {
    std::lock_guard main(mainLock_);
    if (i < windows_.size() && !windows_[i].deleted) window = windows_[i].window;
  }
  // The post below looks at the list again: the window may have left it.
  if (window != nullptr) DeliveryStartsHook(*this, window);
}

void TBaseDispatcher::SettleReadCount(uint32_t message, uint32_t announced, bool& result) {
  std::lock_guard buffer(bufferLock_);
  if (!inNotification_) return;
  // Flag and tail change together, so a handler that still runs after an
  // abandoned delivery reads on from the right place.
  inNotification_ = false;
  // Moves the tail by the most any handler read. For an avail message, a total different from the
  // announced count makes the result false: announcing 10 bytes when the handlers took 7 returns
  // false.
  const uint32_t taken = std::min(std::max(largestRead_, readCount_), StoredCount());
  tail_ = (tail_ + taken) % DispatchBufferSize;
  if (taken != 0) full_ = false;
  if (inputBlocked_ && StoredCount() <= DispatchBufferSize / 2) InputRoomAgain();
  if (message == TriggerAvailMsg && taken != announced) result = false;
  readCount_ = 0;
  largestRead_ = 0;
}

// Wakes the Wait in SendToWindows, so the dispatch thread can go on without the handler finishing.
void TBaseDispatcher::AbandonDelivery() {
  std::lock_guard current(deliveryLock_);
  if (currentDelivery_) currentDelivery_->Wake();
}
