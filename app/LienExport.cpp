/*
 * Builds the record sent to the export form and sends it, and brings a window forward on request.
 * SpectreExportDe reads the main window's graph, the configuration's precision and the scan
 * dialog's texts at the moment of the call. EnvoieDonnees sends that record for the current
 * spectrum. EnvoieMesure sends a record its caller already filled. Both pass the page choice of
 * the constant dialog along, and call its ApresExport only when the form reports the send as done.
 */
#include "app/LienExport.h"

#include <QApplication>
#include <QDateTime>
#include <QWidget>
#include <string_view>

#include "app/Demarrage.h"
#include "app/Specmain.h"
#include "app/TexteAffiche.h"
#include "export/TConstanteDlg.h"
#include "export/TFormDDE.h"
#include "graph/Graphe.h"
#include "instrument/Cfgspect.h"

namespace {

// Copies the view's bytes as they are, with no text conversion; only the size is cast to the byte
// array's size type.
QByteArray Octets(std::string_view texte) {
  return QByteArray(texte.data(), static_cast<qsizetype>(texte.size()));
}

QByteArray Octets(const QString& texte) {
  return OctetsSaisis(texte);
}

}  // namespace

SpectreExport SpectreExportDe(const Tgraphe& graphe, const Tspectro& spectro, const TTextesBalayage& textes) {
  SpectreExport s;
  s.cheminExecutable = CheminExecutableExport();
  s.dateHeure = DateHeureExport(QDateTime::currentDateTime());
  // The graph's own comment goes out whole; only the dialog's fallback text is cut to
  // kLongueurCommentaireExport bytes.
  s.commentaire = graphe.commentaire.empty() ? Octets(textes.commentaire).left(kLongueurCommentaireExport)
                                             : Octets(graphe.commentaire.Vue());
  s.nomX = Octets(graphe.mondeX.nom.Vue());
  s.nomY = Octets(graphe.mondeY.nom.Vue());
  s.premier = graphe.premier;
  s.dernier = graphe.dernier;
  s.spectre = graphe.spectre;
  s.nomParam = Octets(textes.nomParam);
  s.uniteParam = Octets(textes.uniteParam);
  s.valeurParam = graphe.valeurParam;
  s.precision = spectro.Precision;
  return s;
}

bool DonneFocusFenetre(QWidget* fenetre) {
  if (fenetre == nullptr) return false;
  // Already active and not minimized: nothing to do, and that counts as success.
  if (QApplication::activeWindow() == fenetre && !fenetre->isMinimized()) return true;
  if (!fenetre->isVisible() || !fenetre->isEnabled()) return false;
  const QWidget* modal = QApplication::activeModalWidget();
  // Another modal widget is up: the window is left alone and the request still counts as done.
  if (modal != nullptr && modal != fenetre) return true;
  // A minimized window is restored, not raised, so it comes back to its former size.
  if (fenetre->isMinimized()) {
    RestaureFenetre(fenetre);
  } else {
    fenetre->raise();
    fenetre->activateWindow();
  }
  return true;
}

LienExport::LienExport(const TSpectreMain& principale, const Tspectro& spectro, TFormDDE& formDDE,
                       TConstanteDlg& constante)
    : principale_(principale), spectro_(spectro), formDDE_(formDDE), constante_(constante) {}

void LienExport::EnvoieDonnees() {
  // An unset callback gives empty texts, so the graph's comment or empty strings go out.
  const TTextesBalayage textes = TextesBalayage ? TextesBalayage() : TTextesBalayage{};
  if (formDDE_.EnvoieDonnees(SpectreExportDe(*principale_.Graphe, spectro_, textes),
                             constante_.NouvellePage())) {
    constante_.ApresExport();
  }
}

bool LienExport::EnvoieMesure(SpectreExport mesure) {
  // The page dialog is application-modal: it shows over the measurement's
  // dialog as it does over the main window.
  if (constante_.exec() != QDialog::Accepted) return false;
  // These three fields are overwritten whatever the caller put in them; `mesure` is a copy, so the
  // caller's record keeps its own values.
  mesure.cheminExecutable = CheminExecutableExport();
  mesure.dateHeure = DateHeureExport(QDateTime::currentDateTime());
  mesure.precision = spectro_.Precision;
  if (!formDDE_.EnvoieDonnees(mesure, constante_.NouvellePage())) return false;
  constante_.ApresExport();
  return true;
}
