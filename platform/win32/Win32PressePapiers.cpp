#include <windows.h>

#include <cstring>

#include "platform/PressePapiers.h"

namespace {

// Owner of what we put on the clipboard: opened without a window, the
// clipboard would refuse the data.
HWND Proprietaire() {
  static const HWND fenetre = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                              GetModuleHandleW(nullptr), nullptr);
  return fenetre;
}

// Hands `taille` bytes to the clipboard under `format`; the clipboard owns
// the memory once it took it.
bool Place(UINT format, const void* donnees, size_t taille) {
  HGLOBAL memoire = GlobalAlloc(GMEM_MOVEABLE, taille);
  if (memoire == nullptr) return false;
  void* destination = GlobalLock(memoire);
  if (destination == nullptr) {
    GlobalFree(memoire);
    return false;
  }
  std::memcpy(destination, donnees, taille);
  GlobalUnlock(memoire);
  if (SetClipboardData(format, memoire) != nullptr) return true;
  GlobalFree(memoire);
  return false;
}

}  // namespace

bool PlaceTexteAnsi(const QByteArray& octets, const QString& unicode) {
  if (!OpenClipboard(Proprietaire())) return false;
  // constData() ends with a NUL byte, QString's utf16() with a NUL unit.
  const bool place = EmptyClipboard() && Place(CF_TEXT, octets.constData(), octets.size() + 1) &&
                     Place(CF_UNICODETEXT, unicode.utf16(), (unicode.size() + 1) * sizeof(char16_t));
  CloseClipboard();
  return place;
}
