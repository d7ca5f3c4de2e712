/*
 * Creates every window of the program and connects them so that none needs the others' types. The
 * member initialisers build the main window first, then the dialogs, which are given its Pilote,
 * views of the Spectro() configuration and a settings reader; the export and file objects come
 * after the windows they take by reference. The body then fills a DialoguesPrincipale with plain
 * pointers and callbacks, each routing a received handle, a link failure or a status query to one
 * dialog. It hands that to the main window and sets the hooks between dialogs, export and files.
 */
#include "app/Fenetres.h"

#include "graph/Graphker.h"
#include "instrument/Cfgspect.h"
#include "measure/LambdaMax.h"
#include "measure/Reglages.h"
#include "platform/Registre.h"
#include "serial/ComPort.h"

#ifdef _WIN32
#include "platform/win32/SerialComm.h"
#endif

namespace {

// Gathers the graph fields the scan dialog works on: its point arrays, spectrum, first and last
// index and parameter value.
TVueSpectre VueSpectre(Tgraphe& g) {
  return {g.pointX, g.pointY, g.spectre, g.premier, g.dernier, g.valeurParam};
}

// The lambda calls Spectro() on each call, so a dialog gets the settings as they stand when it
// asks, not as they were at start-up.
std::function<TReglages()> Reglages() {
  return [] { return ReglagesDe(Spectro()); };
}

}  // namespace

// Members are initialised in their order of declaration in Fenetres, which matches this list; the
// dialogs dereference SpectreMain and Export dereferences FormDDE and ConstanteDlg, so declaring a
// member above one it uses would read an empty pointer.
Fenetres::Fenetres(TFormDDE::AfficheMessage messages)
    : SpectreMain(std::make_unique<TSpectreMain>(Spectro())),
      AboutBox(std::make_unique<TAboutBox>()),
      SpectreDlg(std::make_unique<TSpectreDlg>(
          SpectreMain->Pilote, VueSpectre(*SpectreMain->Graphe),
          TVueSpectroBalayage{Spectro().Debut, Spectro().Fin, Spectro().Blanc}, Reglages())),
      FormDDE(std::make_unique<TFormDDE>(
          std::move(messages), [principale = SpectreMain.get()] { return DonneFocusFenetre(principale); })),
      ChoixSpectroDlg(std::make_unique<TChoixSpectroDlg>()),
      BlancDlg(std::make_unique<TBlancDlg>(
          SpectreMain->Pilote, TVueBlanc{Spectro().BlancDebut, Spectro().BlancFin, Spectro().Blanc},
          Reglages())),
      CommandeDlg(std::make_unique<TCommandeDlg>(SpectreMain->Pilote, Reglages())),
      CinetiqueDlg(std::make_unique<TCinetiqueDlg>(SpectreMain->Pilote, Reglages())),
      ConstanteDlg(std::make_unique<TConstanteDlg>()),
      Export(std::make_unique<LienExport>(*SpectreMain, Spectro(), *FormDDE, *ConstanteDlg)),
      Fichiers(std::make_unique<TFichiersFenetre>(*SpectreMain, Spectro())),
      EtalonnageDlg(std::make_unique<TEtalonnageDlg>(
          SpectreMain->Pilote, TVueBlanc{Spectro().BlancDebut, Spectro().BlancFin, Spectro().Blanc},
          Reglages())) {
  // These pointers do not own; the windows stay owned by the unique_ptr members and live as long
  // as this object.
  DialoguesPrincipale dialogues;
  dialogues.AboutBox = AboutBox.get();
  dialogues.ChoixSpectroDlg = ChoixSpectroDlg.get();
  dialogues.BlancDlg = BlancDlg.get();
  dialogues.SpectreDlg = SpectreDlg.get();
  dialogues.CommandeDlg = CommandeDlg.get();
  dialogues.ConstanteDlg = ConstanteDlg.get();
  dialogues.DonneeBlanc = [d = BlancDlg.get()](uint16_t handle) { d->DonneeRecue(handle); };
  dialogues.DonneeSpectre = [d = SpectreDlg.get()](uint16_t handle) { d->DonneeRecue(handle); };
  dialogues.DonneeCommande = [d = CommandeDlg.get()](uint16_t handle) { d->DonneeRecue(handle); };
  // A failing line ends a run as the user would: the baseline is abandoned
  // with its readings kept, the scan stopped with its points interpolated.
  dialogues.ArretBlanc = [d = BlancDlg.get()] { d->reject(); };
  dialogues.ArretSpectre = [d = SpectreDlg.get()] { d->StopBtnClick(); };
  dialogues.ArretCommande = [d = CommandeDlg.get()] { d->reject(); };
  dialogues.CinetiqueDlg = CinetiqueDlg.get();
  dialogues.DonneeCinetique = [d = CinetiqueDlg.get()](uint16_t handle) { d->DonneeRecue(handle); };
  // A kinetics run keeps its readings and its dialog stays open to save them.
  dialogues.ArretCinetique = [d = CinetiqueDlg.get()] { d->ArretLiaison(); };
  dialogues.StatutSpectre = [d = SpectreDlg.get()] { return d->Statut(); };
  dialogues.EnvoieDonnees = [lien = Export.get()] { lien->EnvoieDonnees(); };
  dialogues.EtalonnageDlg = EtalonnageDlg.get();
  dialogues.DonneeEtalonnage = [d = EtalonnageDlg.get()](uint16_t handle) { d->DonneeRecue(handle); };
  // The line lost stops the measure in progress; what was measured stays.
  dialogues.ArretEtalonnage = [d = EtalonnageDlg.get()] { d->StopBtnClick(); };
  // Both measurement dialogs send their results through the same export link as the main window's
  // "Vers Mesurial".
  EtalonnageDlg->VersMesurial = [lien = Export.get()](SpectreExport mesure) {
    return lien->EnvoieMesure(std::move(mesure));
  };
  EtalonnageDlg->LigneDeBaseFaite = [principale = SpectreMain.get()] { return principale->BlancFait; };
  // Offers the wavelength of the graph's maximum only while a curve is drawn; another drawing
  // mode, or no maximum found by LambdaMax between first and last, gives nullopt.
  EtalonnageDlg->LambdaMaxGraphe = [principale = SpectreMain.get()]() -> std::optional<int> {
    const Tgraphe& g = *principale->Graphe;
    if (g.modeTrace != mtCourbe) return std::nullopt;
    const std::optional<TLambdaMax> max = LambdaMax(g.spectre, g.premier, g.dernier);
    if (!max) return std::nullopt;
    return max->lambda;
  };
  SpectreMain->FixeDialogues(dialogues);
  SpectreMain->AjouteActionsLambda();
  // Reads the three boxes at call time; the file object gets a copy of this function, so a save
  // carries the same texts as the export.
  Export->TextesBalayage = [d = SpectreDlg.get()] {
    return TTextesBalayage{d->EditTitre->text(), d->EditNom->text(), d->EditUnite->text()};
  };
  Fichiers->TextesBalayage = Export->TextesBalayage;
  // An opened spectrum's texts take the boxes' place, as if it had just
  // been scanned with them.
  Fichiers->FixeTextes = [d = SpectreDlg.get()](const TTextesBalayage& textes, const QString& valeur) {
    d->EditTitre->setText(textes.commentaire);
    d->EditNom->setText(textes.nomParam);
    d->EditUnite->setText(textes.uniteParam);
    d->EditValeur->setText(valeur);
  };
  SpectreMain->LimitesInstrument = [d = SpectreDlg.get()](int miniL, int maxiL) {
    d->LimitesInstrument(miniL, maxiL);
  };
  CinetiqueDlg->VersMesurial = [lien = Export.get()](SpectreExport mesure) {
    return lien->EnvoieMesure(std::move(mesure));
  };
  // An empty span when no baseline has been taken; otherwise a non-owning view of Spectro().Blanc,
  // valid while that table is not reallocated.
  CinetiqueDlg->LigneDeBase = [principale = SpectreMain.get()] {
    return principale->BlancFait ? std::span<const double>(Spectro().Blanc) : std::span<const double>();
  };
  // Parity counts as on for any value but Aucune, and the size of GetAbs is passed as the last
  // argument.
  CinetiqueDlg->DureeEchange = [] {
    const Tspectro& s = Spectro();
    return DureeEchangeLecture(s.Baud, s.DataBits, s.Parity != TParite::Aucune, s.StopBits, s.GetAbs.size());
  };
  CinetiqueDlg->Provenance = [principale = SpectreMain.get()](TFichierSpectre& fichier) {
    const TProtocole::TIdentification& id = principale->Identification;
    FixeProvenance(fichier, id.nom, id.numero, id.version, {Spectro().Debut, Spectro().Fin},
                   {Spectro().BlancDebut, Spectro().BlancFin});
  };
  // The range check comes before the narrowing: 65536 cast to uint16_t would wrap to 0, and 0 or a
  // negative number is never a port.
  ChoixSpectroDlg->PortPresent = [](int n) {
    return n > 0 && n <= 0xFFFF && IsPortAvailable(static_cast<uint16_t>(n));
  };
  ChoixSpectroDlg->LitRegistre = [](const QString& nom) {
#ifdef _WIN32
    // The system's own key under HKEY_LOCAL_MACHINE.
    return QString::fromStdString(SerialCommValue(nom.toStdString()));
#else
    return LitValeurRegistre(QStringLiteral("Hardware\\DeviceMap\\SerialComm"), nom);
#endif
  };
}
