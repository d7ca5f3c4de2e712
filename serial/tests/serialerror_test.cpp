/*
 * Checks how the serial layer turns numeric error codes into exceptions, and how it turns device
 * errno results into those codes. One table gives, for each code, the exact class, the group base
 * that must also catch it, the text and the ErrorCode value. Each code is raised and also built by
 * MakeSerialError without throwing, and both must agree. Open-time results go through
 * OpenCodeFromErrno and then MapOpenResult, while results after the open go through
 * DeviceCodeFromErrno. PermissionDeniedMessage is checked for the advice it builds from a device
 * path, a group and a user.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <typeindex>
#include <vector>

#include "serial/SerialError.h"
#include "serial/SerialMessages.h"

namespace {

using TGroupCheck = bool (*)(const ESerialError&);

// True when the object derives from G, whatever its exact class; the cast starts from the
// std::exception base, so G only has to be a polymorphic class.
template <class G>
bool IsIn(const ESerialError& e) {
  const std::exception& base = e;
  return dynamic_cast<const G*>(&base) != nullptr;
}

// One row of the code table: the code raised, its exact dynamic class, the group check it must
// pass, the expected what() text (null leaves the text unchecked) and the value ErrorCode() must
// return.
struct TCase {
  int code;
  std::type_index cls;
  TGroupCheck group;
  const char* message;
  int errorCode;
};

// Most rows keep the code as ErrorCode; file errors report the magnitude, so -2 gives 2. Codes
// missing from the table, such as -1 or -3002, fall back to a plain ESerialError with the generic
// text and keep their negative code.
const TCase Cases[] = {
    {-1002, typeid(EBadArgument), IsIn<EGeneral>, "Bad argument passed to function", -1002},
    {-2001, typeid(EBadId), IsIn<EOpenComm>, "ie_BadId - Specified comport doesn't exist", -2001},
    {-2002, typeid(EBaudRate), IsIn<EOpenComm>, "ie_Baudrate - unsupported baud rate", -2002},
    {-2003, typeid(EByteSize), IsIn<EOpenComm>, "ie_Bytesize - invalid byte size", -2003},
    {-2004, typeid(EDefault), IsIn<EOpenComm>, "ie_Default - error in default parameters", -2004},
    {-2005, typeid(EHardware), IsIn<EOpenComm>, "ie_Hardware - Specified comport in use", -2005},
    {-2006, typeid(EMemory), IsIn<EOpenComm>, "ie_Memory - unable to allocate queues", -2006},
    {-2007, typeid(ECommNotOpen), IsIn<EOpenComm>, "ie_NOpen - device not open", -2007},
    {-2008, typeid(EAlreadyOpen), IsIn<EOpenComm>, "ie_Open - device already open", -2008},
    {-2009, typeid(ENoHandles), IsIn<EOpenComm>, "No more handles, can't open port", -2009},
    {-2010, typeid(ENoTimers), IsIn<EOpenComm>, "No timers available", -2010},
    {-2011, typeid(ENoPortSelected), IsIn<EOpenComm>,
     "The ComNumber property of the TComPort has not been set", -2011},
    {-2012, typeid(EPermissionDenied), IsIn<EOpenComm>,
     "Accès refusé à la voie série : ce compte n'a pas le droit d'utiliser ce périphérique", -2012},
    {-2013, typeid(EParity), IsIn<EOpenComm>, "Parité refusée par le pilote de la voie série", -2013},
    {-2014, typeid(EStopBits), IsIn<EOpenComm>, "Nombre de bits de stop refusé par le pilote de la voie série",
     -2014},
    {-2015, typeid(EFlowControl), IsIn<EOpenComm>, "Contrôle de flux refusé par le pilote de la voie série",
     -2015},
    {-3001, typeid(ENullApi), IsIn<ESerialIO>, "No device layer specified", -3001},
    {-3003, typeid(ERegisterHandlerFailed), IsIn<ESerialIO>, "EnableCommNotification failed", -3003},
    {-3004, typeid(EPutBlockFail), IsIn<ESerialIO>, "Failed to put entire block", -3004},
    {-3005, typeid(EGetBlockFail), IsIn<ESerialIO>, "Failed to get entire block", -3005},
    {-3006, typeid(EOutputBufferTooSmall), IsIn<ESerialIO>, "Output buffer too small for block", -3006},
    {-3007, typeid(EBufferIsEmpty), IsIn<ESerialIO>, "Buffer is empty", -3007},
    {-3008, typeid(ETracingNotEnabled), IsIn<ESerialIO>, "Tracing not enabled", -3008},
    {-3009, typeid(ELoggingNotEnabled), IsIn<ESerialIO>, "Logging not enabled", -3009},
    {-3010, typeid(EDeviceGone), IsIn<ESerialIO>,
     "La voie série a disparu (adaptateur débranché, ligne coupée ou périphérique en panne)", -3010},
    {-5001, typeid(ENoMoreTriggers), IsIn<ETrigger>, "No more trigger slots", -5001},
    {-5002, typeid(ETriggerTooLong), IsIn<ETrigger>, "Data trigger too long", -5002},
    {-5003, typeid(EBadTriggerHandle), IsIn<ETrigger>, "Bad trigger handle", -5003},
    // Operating-system file errors: their code is the magnitude.
    {-2, typeid(EInOutError), IsIn<EInOutError>, "File not found", 2},
    {-3, typeid(EInOutError), IsIn<EInOutError>, "Path not found", 3},
    {-5, typeid(EInOutError), IsIn<EInOutError>, "File access denied", 5},
    {-162, typeid(EInOutError), IsIn<EInOutError>, nullptr, 162},
    {-8, typeid(EOutOfMemory), IsIn<EOutOfMemory>, "Out of memory", 8},
    // Codes the table lacks, around the file-error range and between classes.
    {-1, typeid(ESerialError), IsIn<ESerialError>, "Serial layer exception", -1},
    {-163, typeid(ESerialError), IsIn<ESerialError>, "Serial layer exception", -163},
    {-3002, typeid(ESerialError), IsIn<ESerialError>, "Serial layer exception", -3002},
    {-4001, typeid(ESerialError), IsIn<ESerialError>, "Serial layer exception", -4001},
};

// Each code must throw something caught as ESerialError; reaching FAIL means RaiseSerialError
// returned normally.
TEST(SerialErrorTest, EachCodeRaisesItsClassGroupAndMessage) {
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.code);
    try {
      RaiseSerialError(c.code);
      FAIL() << "nothing thrown";
    } catch (const ESerialError& e) {
      // typeid on a reference to a polymorphic object yields its dynamic class, so this compares
      // the exact class thrown rather than ESerialError.
      EXPECT_EQ(std::type_index(typeid(e)), c.cls);
      EXPECT_TRUE(c.group(e));
      if (c.message) {
        EXPECT_STREQ(e.what(), c.message);
      }
      EXPECT_EQ(e.ErrorCode(), c.errorCode);
      // Building without throwing gives the same exception.
      auto built = MakeSerialError(c.code);
      // The built object must have the same class and the same text as the thrown one; the two
      // routes must not drift apart.
      EXPECT_EQ(std::type_index(typeid(*built)), c.cls);
      EXPECT_STREQ(built->what(), e.what());
    }
  }
}

// EROFS has no table text, so the message comes from strerror. It must contain no double space and
// no byte below 32, such as a newline.
TEST(SerialErrorTest, FileErrorWithoutTableTextTakesTheSystemTextOnOneLine) {
  auto e = MakeSerialError(-EROFS);
  ASSERT_EQ(std::type_index(typeid(*e)), std::type_index(typeid(EInOutError)));
  EXPECT_STREQ(e->what(), std::strerror(EROFS));
  const std::string text = e->what();
  EXPECT_EQ(text.find("  "), std::string::npos);
  for (char ch : text) EXPECT_GE(static_cast<unsigned char>(ch), 32);
}

// Each row traces both steps. For example, -ENOENT becomes layer code -2, which MapOpenResult
// reports as ecBadId. Non-negative results and the layer's own codes pass through both steps
// unchanged.
TEST(SerialErrorTest, DeviceErrnoBecomesTheOpenFailureTheUserExpects) {
  struct TOpen {
    int deviceResult;
    int layerCode;
    int openCode;
  } const opens[] = {
      {0, 0, 0},
      {3, 3, 3},
      {-ENOENT, -2, ecBadId},
      {-ENOTDIR, -3, ecBadId},
      {-ENXIO, -3, ecBadId},
      {-ENODEV, -3, ecBadId},
      // Held by another program (a lock, exclusive mode).
      {-EBUSY, -5, ecAlreadyOpen},
      // Not this user's to use: never "already open".
      {-EACCES, ecPermissionDenied, ecPermissionDenied},
      {-EPERM, ecPermissionDenied, ecPermissionDenied},
      {-ENOMEM, -8, -8},
      // Linux numbers EIO 5: it must not read as "another program holds it".
      {-EIO, ecDeviceIo, ecDeviceIo},
      {-EROFS, -EROFS, -EROFS},
      // Layer codes pass through unchanged.
      {ecNullApi, ecNullApi, ecNullApi},
  };
  // Both steps are checked on every row, so a row can show a code that the first step leaves alone
  // and the second step remaps.
  for (const TOpen& o : opens) {
    SCOPED_TRACE(o.deviceResult);
    EXPECT_EQ(OpenCodeFromErrno(o.deviceResult), o.layerCode);
    EXPECT_EQ(MapOpenResult(OpenCodeFromErrno(o.deviceResult)), o.openCode);
  }
}

// After the open, a raw errno is never read as one of the layer's codes: a
// device that is gone is told as gone.
TEST(SerialErrorTest, DeviceErrnoAfterTheOpenGetsATrueMessage) {
  // Each row gives the device result, the code DeviceCodeFromErrno must give, and the exception
  // class that code must build.
  struct TAfter {
    int deviceResult;
    int code;
    std::type_index type;
  } const afters[] = {
      {-EIO, ecDeviceGone, typeid(EDeviceGone)},
      {-ENXIO, ecDeviceGone, typeid(EDeviceGone)},
      {-ENODEV, ecDeviceGone, typeid(EDeviceGone)},
      {-EBADF, ecDeviceGone, typeid(EDeviceGone)},
      {-EPIPE, ecDeviceGone, typeid(EDeviceGone)},
      {-EINVAL, ecBadArgument, typeid(EBadArgument)},
      {-ENOMEM, ecOutOfMemory, typeid(EOutOfMemory)},
      {ecDeviceGone, ecDeviceGone, typeid(EDeviceGone)},
      {ecBufferIsEmpty, ecBufferIsEmpty, typeid(EBufferIsEmpty)},
  };
  for (const TAfter& a : afters) {
    SCOPED_TRACE(a.deviceResult);
    const int code = DeviceCodeFromErrno(a.deviceResult);
    EXPECT_EQ(code, a.code);
    const auto error = MakeSerialError(code);
    const std::exception& base = *error;
    EXPECT_EQ(std::type_index(typeid(base)), a.type);
    // The table text for -5 is "File access denied", so this rejects any path that lets a raw
    // errno land on that file-error code.
    EXPECT_EQ(std::string(error->what()).find("access denied"), std::string::npos);
  }
}

TEST(SerialErrorTest, PermissionMessageNamesTheFileTheGroupAndTheFix) {
  // The arguments are the device path, the group that owns it and the user name. Every fragment
  // listed below must appear somewhere in the text.
  const std::string text = PermissionDeniedMessage("/dev/ttyUSB0", "dialout", "marie");
  for (const char* part : {"/dev/ttyUSB0", "« dialout »", "marie", "usermod -aG dialout marie", "groupe",
                           "fermer la session et se reconnecter"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << " missing in: " << text;
  }
  // With neither group nor user known, the message still names the device and falls back to naming
  // the "dialout" group.
  const std::string unknown = PermissionDeniedMessage("/dev/ttyS0", "", "");
  EXPECT_NE(unknown.find("/dev/ttyS0"), std::string::npos);
  EXPECT_NE(unknown.find("dialout"), std::string::npos);
}

// A device left to the group "root" is not fixed by joining that group: the
// advice is then the administrator's udev rule or the "dialout" group.
TEST(SerialErrorTest, PermissionAdviceDependsOnTheDevicesGroup) {
  // present lists fragments the message must contain for that group, and absent lists fragments it
  // must not contain.
  struct TCase {
    const char* group;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } const cases[] = {
      {"dialout", {"« dialout »", "usermod -aG dialout marie"}, {"administrateur", "udev"}},
      {"uucp", {"« uucp »", "usermod -aG uucp marie"}, {"administrateur", "udev"}},
      {"root",
       {"« root »", "administrateur", "règle udev", "« dialout »", "fermer la session et se reconnecter"},
       {"usermod", "ajouter ce compte à ce groupe"}},
  };
  // Ordinary groups get a usermod command for that group. For "root", only administrator advice (a
  // udev rule or the "dialout" group) may appear, and joining the group is never suggested.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.group);
    const std::string text = PermissionDeniedMessage("/dev/ttyUSB0", c.group, "marie");
    for (const std::string& part : c.present)
      EXPECT_NE(text.find(part), std::string::npos) << part << " missing in: " << text;
    for (const std::string& part : c.absent)
      EXPECT_EQ(text.find(part), std::string::npos) << part << " found in: " << text;
  }
}

// Each group base catches its own codes, and -2 is caught both as ESerialError and as
// std::runtime_error, so the whole hierarchy derives from std::runtime_error.
TEST(SerialErrorTest, GroupsCatchTheirClasses) {
  EXPECT_THROW(RaiseSerialError(ecBadId), EOpenComm);
  EXPECT_THROW(RaiseSerialError(ecBufferIsEmpty), ESerialIO);
  EXPECT_THROW(RaiseSerialError(ecTriggerTooLong), ETrigger);
  EXPECT_THROW(RaiseSerialError(-2), ESerialError);
  EXPECT_THROW(RaiseSerialError(-2), std::runtime_error);
}

}  // namespace
