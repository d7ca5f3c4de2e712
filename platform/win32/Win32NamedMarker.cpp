#include "platform/NamedMarker.h"

#include <windows.h>

NamedMarker::~NamedMarker() {
  Libere();
}

QString NamedMarker::NomSemaphore(const QString& nom) {
  const QString espace = qEnvironmentVariable("ZELOR_MARKER_NAMESPACE");
  return espace.isEmpty() ? nom : nom + u'-' + espace;
}

NamedMarker::Etat NamedMarker::CreateOrOpen(const QString& nom) {
  if (Detenu()) Libere();
  const HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 1, NomSemaphore(nom).toStdWString().c_str());
  if (!semaphore) return Etat::Echec;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    // Only the one that made it holds it: an opened handle would keep a
    // marker alive after its maker ended.
    CloseHandle(semaphore);
    return Etat::DejaPresent;
  }
  semaphore_ = semaphore;
  return Etat::CreeMaintenant;
}

void NamedMarker::Libere() {
  if (semaphore_) CloseHandle(static_cast<HANDLE>(semaphore_));
  semaphore_ = nullptr;
}
