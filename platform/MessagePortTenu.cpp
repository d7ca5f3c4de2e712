/*
 * Builds the message shown when a serial port is busy: the device label, its path in brackets when
 * known, and the holding program with its pid when one is found.
 */
#include "platform/DetenteurPort.h"

#include "platform/DeviceMap.h"

std::string MessagePortTenu(int n) {
  const std::optional<std::string> chemin = DevicePathFor(n);
  const std::string port = DeviceLabel(n) + (chemin ? " (" + *chemin + ")" : std::string());
  const std::optional<TDetenteurPort> detenteur = chemin ? DetenteurPort(*chemin) : std::nullopt;
  if (!detenteur) return port + " est déjà utilisé par un autre programme";
  return port + " est déjà utilisé par " + detenteur->programme + " (pid " + std::to_string(detenteur->pid) +
         ") : fermer ce programme puis recommencer";
}
