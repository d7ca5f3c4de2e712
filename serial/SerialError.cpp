/*
 * Turns negative codes into exception objects, and negated errno values into the layer's codes.
 * MakeSerialError looks the code up in a table of factories and builds that class with the text
 * from SerialMessage. File-error codes outside the table become EInOutError or EOutOfMemory with a
 * positive code, and any other code becomes a generic ESerialError. The three errno readers share
 * SerialCodeFromErrno: the open path adds the permission case, and the device path adds the
 * lost-device and bad-argument cases. MapOpenResult then rereads an open result in the port's
 * terms.
 */
#include "serial/SerialError.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

#include "serial/SerialMessages.h"

namespace {

using TFactory = std::unique_ptr<ESerialError> (*)(const std::string& message, int code);

// One instantiation per class, so that the table can hold plain function pointers.
template <class T>
std::unique_ptr<ESerialError> Make(const std::string& message, int code) {
  return std::make_unique<T>(message, code);
}

struct TErrorClass {
  int code;
  TFactory make;
};

// Sorted by code, highest (closest to zero) first.
constexpr std::array<TErrorClass, 28> ErrorClasses{{
    {ecBadArgument, Make<EBadArgument>},
    {ecBadId, Make<EBadId>},
    {ecBaudRate, Make<EBaudRate>},
    {ecByteSize, Make<EByteSize>},
    {ecDefault, Make<EDefault>},
    {ecHardware, Make<EHardware>},
    {ecMemory, Make<EMemory>},
    {ecCommNotOpen, Make<ECommNotOpen>},
    {ecAlreadyOpen, Make<EAlreadyOpen>},
    {ecNoHandles, Make<ENoHandles>},
    {ecNoTimers, Make<ENoTimers>},
    {ecNoPortSelected, Make<ENoPortSelected>},
    {ecPermissionDenied, Make<EPermissionDenied>},
    {ecParity, Make<EParity>},
    {ecStopBits, Make<EStopBits>},
    {ecFlowControl, Make<EFlowControl>},
    {ecNullApi, Make<ENullApi>},
    {ecRegisterHandlerFailed, Make<ERegisterHandlerFailed>},
    {ecPutBlockFail, Make<EPutBlockFail>},
    {ecGetBlockFail, Make<EGetBlockFail>},
    {ecOutputBufferTooSmall, Make<EOutputBufferTooSmall>},
    {ecBufferIsEmpty, Make<EBufferIsEmpty>},
    {ecTracingNotEnabled, Make<ETracingNotEnabled>},
    {ecLoggingNotEnabled, Make<ELoggingNotEnabled>},
    {ecDeviceGone, Make<EDeviceGone>},
    {ecNoMoreTriggers, Make<ENoMoreTriggers>},
    {ecTriggerTooLong, Make<ETriggerTooLong>},
    {ecBadTriggerHandle, Make<EBadTriggerHandle>},
}};

// FindClass bisects the table, so it must stay in descending order; a misplaced entry stops the
// build.
static_assert(std::is_sorted(ErrorClasses.begin(), ErrorClasses.end(),
                             [](const TErrorClass& a, const TErrorClass& b) { return a.code > b.code; }));

// With the "greater than" comparator, lower_bound finds the first entry whose code is not above
// the key. Example: -2016 lands on ecNullApi (-3001), and the equality check rejects it.
const TErrorClass* FindClass(int code) {
  auto it = std::lower_bound(ErrorClasses.begin(), ErrorClasses.end(), code,
                             [](const TErrorClass& c, int k) { return c.code > k; });
  return it != ErrorClasses.end() && it->code == code ? &*it : nullptr;
}

constexpr const char* GenericMessage = "Serial layer exception";
// Matches the magnitude of ecLastFileError. Values below -162 are taken as layer codes, such as
// -1002, and pass through untouched.
constexpr int LastErrno = 162;

}  // namespace

std::unique_ptr<ESerialError> MakeSerialError(int code) {
  if (const TErrorClass* c = FindClass(code)) return c->make(SerialMessage(code), code);
  // -8 also lies inside the file-error range, so it is checked first to get its own class. Its
  // code is stored as 8.
  if (code == ecOutOfMemory) return std::make_unique<EOutOfMemory>(SerialMessage(code), -code);
  // Example: -2 gives EInOutError with code 2 and "File not found", as the trace-dump test
  // expects.
  if (code <= ecFirstFileError && code >= ecLastFileError)
    return std::make_unique<EInOutError>(SerialMessage(code), -code);
  // Example: -4000 is in no table, so it keeps its code and gets the generic text.
  return std::make_unique<ESerialError>(GenericMessage, code);
}

void RaiseSerialError(int code) {
  MakeSerialError(code)->Raise();
  std::abort();  // Raise always throws; the compiler cannot see it through the virtual call
}

int SerialCodeFromErrno(int result) {
  // Non-negative results and codes below -162 are returned as they are.
  if (result >= 0 || result < -LastErrno) return result;
  switch (-result) {
    case ENOENT:
      return ecFileNotFound;
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
      return ecPathNotFound;
    case EACCES:
    case EBUSY:
    case EPERM:
      return ecAccessDenied;
    case ENOMEM:
      return ecOutOfMemory;
    case EMFILE:
    case ENFILE:
      return ecTooManyOpenFiles;
    case EBADF:
      return ecInvalidHandle;
    case EIO:
      return ecDeviceIo;
    default:
      break;
  }
  // An errno whose number the table gives another meaning would be shown
  // with the wrong text; it is reported as a device failure instead.
  if (SerialTableMessage(result)) return ecDeviceIo;
  return result;
}

int OpenCodeFromErrno(int result) {
  // The device's owner and group may use it, this user may not: unlike a
  // device another program holds (EBUSY), nobody else has it.
  if (result == -EACCES || result == -EPERM) return ecPermissionDenied;
  return SerialCodeFromErrno(result);
}

// Maps the lost-device errors before falling back to SerialCodeFromErrno, so -EIO reaches the port
// as ecDeviceGone and not as ecDeviceIo.
int DeviceCodeFromErrno(int result) {
  if (result >= 0 || result < -LastErrno) return result;
  switch (-result) {
    case EIO:
    case ENXIO:
    case ENODEV:
    case EBADF:
    case EPIPE:
#ifdef ESHUTDOWN  // not on Windows
    case ESHUTDOWN:
#endif
    case ENOTCONN:
      return ecDeviceGone;
    case EINVAL:
      return ecBadArgument;
    default:
      return SerialCodeFromErrno(result);
  }
}

// Example: -EBUSY gives ecAccessDenied, read here as ecAlreadyOpen, and -ENOENT gives -2, read as
// ecBadId. -EACCES has already become ecPermissionDenied in OpenCodeFromErrno, so it is never
// taken as "in use".
int MapOpenResult(int code) {
  if (code == ecAccessDenied) return ecAlreadyOpen;
  if (code == ecFileNotFound || code == ecPathNotFound) return ecBadId;
  return code;
}
