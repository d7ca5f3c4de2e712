// The running copy is known by a named semaphore that no copy ever waits on
// or signals: while one copy holds it, its name exists. A new copy that finds
// it looks among the top-level windows for the running copy's hidden
// application window and posts it a restore command.
#include "platform/SingleInstance.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace {

// Room GetClassName is given; longer class names are not ours.
constexpr int LongueurClasse = 256;

struct Recherche {
  std::wstring classe;
  std::wstring titre;
  HWND trouvee = nullptr;
};

// Only as many characters as the title has are read, so a window whose text
// goes on after the title matches too. The W functions keep "è" one
// character whatever the ANSI code page.
BOOL CALLBACK ExamineFenetre(HWND fenetre, LPARAM parametre) {
  auto& recherche = *reinterpret_cast<Recherche*>(parametre);
  wchar_t classe[LongueurClasse];
  const int longueurClasse = GetClassNameW(fenetre, classe, LongueurClasse);
  if (longueurClasse <= 0 || std::wstring_view(classe, longueurClasse) != recherche.classe) return TRUE;
  std::wstring texte(recherche.titre.size() + 1, L'\0');
  const int lu = GetWindowTextW(fenetre, texte.data(), static_cast<int>(texte.size()));
  if (lu < 0 || std::wstring_view(texte.data(), static_cast<size_t>(lu)) != recherche.titre) return TRUE;
  recherche.trouvee = fenetre;
  return FALSE;
}

HWND TrouveFenetreApplication(const QString& classe, const QString& titre) {
  Recherche recherche{classe.toStdWString(), titre.toStdWString()};
  EnumWindows(ExamineFenetre, reinterpret_cast<LPARAM>(&recherche));
  return recherche.trouvee;
}

// The running copy may take the foreground: the system lets only the
// process the user just started give it away.
void Restaure(HWND fenetre) {
  DWORD processus = 0;
  GetWindowThreadProcessId(fenetre, &processus);
  AllowSetForegroundWindow(processus);
  PostMessageW(fenetre, WM_SYSCOMMAND, SC_RESTORE, 0);
  SetForegroundWindow(fenetre);
}

LRESULT CALLBACK ProcedureFenetre(HWND fenetre, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SYSCOMMAND) {
    auto* instance = reinterpret_cast<SingleInstance*>(GetWindowLongPtrW(fenetre, GWLP_USERDATA));
    switch (wParam & 0xFFF0) {
      case SC_RESTORE:
        if (instance) emit instance->RestaurationDemandee();
        return 0;
      case SC_MINIMIZE:
        if (instance) emit instance->MinimisationDemandee();
        return 0;
      default:
        break;
    }
  }
  return DefWindowProcW(fenetre, message, wParam, lParam);
}

}  // namespace

SingleInstance::SingleInstance(const QString& marqueur, QObject* parent, std::chrono::milliseconds)
    : QObject(parent), marqueur_(marqueur) {}

SingleInstance::~SingleInstance() {
  if (fenetre_) {
    const auto fenetre = static_cast<HWND>(fenetre_);
    SetWindowLongPtrW(fenetre, GWLP_USERDATA, 0);
    DestroyWindow(fenetre);
  }
  if (semaphore_) CloseHandle(static_cast<HANDLE>(semaphore_));
}

QString SingleInstance::NomClasseFenetre(const QString& marqueur) {
  return QStringLiteral("ZelorApplication-") + marqueur;
}

SingleInstance::Resultat SingleInstance::Verifie(const QString& titre) {
  Resultat resultat = Resultat::Premiere;
  // Initial count 0, maximum 1; a marker that cannot be made is no reason
  // to refuse to start.
  const HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 1, marqueur_.toStdWString().c_str());
  const DWORD erreur = GetLastError();
  semaphore_ = semaphore;
  if (semaphore && erreur == ERROR_ALREADY_EXISTS) {
    if (const HWND autre = TrouveFenetreApplication(NomClasseFenetre(marqueur_), titre)) {
      Restaure(autre);
      return Resultat::AutreRestauree;
    }
    // The running copy has no application window yet: start beside it.
    resultat = Resultat::SansReponse;
  }
  CreeFenetreApplication(titre);
  return resultat;
}

// Hidden and never shown: it only stands for the program among the top-level
// windows, and takes the restore command.
void SingleInstance::CreeFenetreApplication(const QString& titre) {
  const std::wstring classe = NomClasseFenetre(marqueur_).toStdWString();
  const HINSTANCE module = GetModuleHandleW(nullptr);
  WNDCLASSEXW description{};
  description.cbSize = sizeof description;
  description.lpfnWndProc = ProcedureFenetre;
  description.hInstance = module;
  description.lpszClassName = classe.c_str();
  if (!RegisterClassExW(&description) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;
  const HWND fenetre = CreateWindowExW(WS_EX_TOOLWINDOW, classe.c_str(), titre.toStdWString().c_str(), WS_POPUP,
                                       0, 0, 0, 0, nullptr, nullptr, module, nullptr);
  if (!fenetre) return;
  SetWindowLongPtrW(fenetre, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  fenetre_ = fenetre;
}
