#include "tools/zelor-render/OuvertureSpectre.h"

#include "export/FichiersSpectre.h"

#include <QFile>

namespace {

constexpr qint64 OctetsParMio = qint64{1024} * 1024;

}  // namespace

TLectureSpectre OuvreSpectreARendre(const QString& chemin, const TOptionsLecture& options) {
  QFile fichier(chemin);
  if (!fichier.open(QIODevice::ReadOnly)) {
    return TLectureSpectre::Echec(QStringLiteral("lecture impossible : %1").arg(fichier.errorString()));
  }
  const QByteArray contenu = fichier.read(kTailleMaxFichierSpectre + 1);
  if (contenu.size() > kTailleMaxFichierSpectre) {
    return TLectureSpectre::Echec(
        QStringLiteral("fichier trop gros (plus de %1 Mio)").arg(kTailleMaxFichierSpectre / OctetsParMio));
  }
  // The export text is recognised by its content whatever the hint.
  std::optional<FormatSpectre> indice = FormatDuNom(chemin);
  if (indice == FormatSpectre::Texte) indice.reset();
  return LitSpectre(contenu, indice, options);
}
