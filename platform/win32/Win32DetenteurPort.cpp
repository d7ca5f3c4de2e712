#include "platform/DetenteurPort.h"

// A port another program holds is refused with "access denied", and nothing
// the system offers names that program.
std::optional<TDetenteurPort> DetenteurPort(const std::string&, const std::string&, const std::string&) {
  return std::nullopt;
}
