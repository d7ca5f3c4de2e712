#include "platform/Registre.h"

#include <windows.h>

#include <string>

namespace {

std::wstring Large(const QString& texte) {
  return texte.toStdWString();
}

}  // namespace

QString FichierRegistre() {
  return QStringLiteral("HKEY_CURRENT_USER");
}

// Strings only: REG_SZ, and REG_EXPAND_SZ with its variables expanded (what
// RRF_RT_REG_SZ lets through); any other type reads as missing.
QString LitValeurRegistre(const QString& cle, const QString& valeur) {
  const std::wstring chemin = Large(cle);
  const std::wstring nom = Large(valeur);
  constexpr DWORD Types = RRF_RT_REG_SZ;
  DWORD taille = 0;
  for (;;) {
    if (RegGetValueW(HKEY_CURRENT_USER, chemin.c_str(), nom.c_str(), Types, nullptr, nullptr, &taille) !=
        ERROR_SUCCESS) {
      return {};
    }
    std::wstring texte(taille / sizeof(wchar_t) + 1, L'\0');
    taille = static_cast<DWORD>(texte.size() * sizeof(wchar_t));
    const LSTATUS etat = RegGetValueW(HKEY_CURRENT_USER, chemin.c_str(), nom.c_str(), Types, nullptr,
                                      texte.data(), &taille);
    // The value grew between the two calls: ask its size again.
    if (etat == ERROR_MORE_DATA) continue;
    if (etat != ERROR_SUCCESS) return {};
    return QString::fromWCharArray(texte.c_str());
  }
}

bool EcritValeurRegistre(const QString& cle, const QString& valeur, const QString& texte) {
  const std::wstring contenu = Large(texte);
  const auto octets = static_cast<DWORD>((contenu.size() + 1) * sizeof(wchar_t));
  return RegSetKeyValueW(HKEY_CURRENT_USER, Large(cle).c_str(), Large(valeur).c_str(), REG_SZ, contenu.c_str(),
                         octets) == ERROR_SUCCESS;
}
