/*
 * Saves and opens spectrum files. Saving picks the writer for the format and hands its bytes to
 * EcritFichierAtomique. Opening reads at most the size cap plus one byte. LitSpectre then checks
 * the encoding, blank content and binary bytes, and dispatches: a "##" start goes to LitJcamp, a
 * second line beginning with "Spectre Zelor" goes to LitTexteExport, and anything else goes to
 * LitCsv, unless the name's hint claims JCAMP-DX or export text, which then fails with what that
 * format must begin with.
 */
#include "export/FichiersSpectre.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>

#include "export/CsvSpectre.h"
#include "export/Jcamp.h"

namespace {

constexpr char kOctetsBom[] = "\xef\xbb\xbf";
constexpr char kBomUtf16LE[] = "\xff\xfe";
constexpr char kBomUtf16BE[] = "\xfe\xff";
// MS-DOS editors end a text with Ctrl+Z.
constexpr char kFinDos = '\x1a';

// UTF-8 when the bytes are valid UTF-8, otherwise Latin-1 (older files).
QString Texte(QByteArrayView octets) {
  if (octets.startsWith(kOctetsBom)) octets = octets.sliced(3);
  QStringDecoder utf8(QStringDecoder::Utf8);
  // One invalid sequence sends the whole file to Latin-1, which accepts every byte.
  QString texte = utf8(octets);
  if (utf8.hasError()) {
    texte.clear();  // not both copies at once: the file may be at the size cap
    texte = QString::fromLatin1(octets);
  }
  return texte;
}

// UTF-16 files say so with their byte-order mark.
std::optional<QStringDecoder::Encoding> EncodageUtf16(QByteArrayView octets) {
  if (octets.startsWith(kBomUtf16LE)) return QStringDecoder::Utf16LE;
  if (octets.startsWith(kBomUtf16BE)) return QStringDecoder::Utf16BE;
  return std::nullopt;
}

bool Controle(char16_t c) {
  // Tab, line feed, carriage return and form feed are allowed; DEL and every other code below 0x20
  // are not. Bytes of 0x80 and above pass, so UTF-8 and Latin-1 text is not taken as binary.
  return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f') || c == 0x7f;
}

// Control characters other than tabs, line and page ends never occur in text.
bool EstBinaire(QByteArrayView contenu) {
  return std::any_of(contenu.begin(), contenu.end(), [](char c) { return Controle(static_cast<unsigned char>(c)); });
}

bool EstBinaire(QStringView texte) {
  return std::any_of(texte.begin(), texte.end(), [](QChar c) { return Controle(c.unicode()); });
}

bool EstJcamp(QStringView debut) {
  // Only the first 256 characters are examined, after leading blanks are skipped.
  return debut.left(256).trimmed().startsWith(u"##");
}

bool EstTexteExport(QByteArrayView contenu) {
  const qsizetype fin1 = contenu.indexOf('\n');
  // The export text is recognised by its second line; a file with no line end is never taken as
  // export text.
  return fin1 >= 0 && contenu.sliced(fin1 + 1).startsWith("Spectre Zelor");
}

bool Vide(QByteArrayView contenu) {
  return contenu.trimmed().isEmpty();
}

// The readers of the formats whose file has no sign of its own.
TLectureSpectre LitSelonIndice(const QString& texte, std::optional<FormatSpectre> indice,
                               const TOptionsLecture& options) {
  // Reached only when the content showed no sign of its own format, so a name promising JCAMP-DX
  // or export text is an error rather than a CSV attempt; a CSV hint or no hint reads CSV.
  if (indice == FormatSpectre::Jcamp) {
    return TLectureSpectre::Echec(ErreurLigne(1, {}, QStringLiteral("un fichier JCAMP-DX commence par ##TITLE=")));
  }
  if (indice == FormatSpectre::Texte) {
    return TLectureSpectre::Echec(ErreurLigne(2, {}, QStringLiteral("« Spectre Zelor » attendu")));
  }
  return LitCsv(texte, options);
}

// A text saved in UTF-16 (some Windows programs do): JCAMP-DX or CSV.
TLectureSpectre LitUtf16(QByteArrayView octets, QStringDecoder::Encoding encodage, std::optional<FormatSpectre> indice,
                         const TOptionsLecture& options) {
  QStringDecoder decodeur(encodage);
  // sliced(2) drops the two-byte mark; a decoding error is then treated as binary content.
  QString texte = decodeur(octets.sliced(2));
  while (texte.endsWith(QChar(kFinDos))) texte.chop(1);
  if (decodeur.hasError() || EstBinaire(texte)) return TLectureSpectre::Echec(QStringLiteral("fichier binaire, pas un texte"));
  if (texte.trimmed().isEmpty()) return TLectureSpectre::Echec(QStringLiteral("le fichier est vide"));
  if (EstJcamp(texte)) return LitJcamp(texte, options);
  // Export text is not tested for here, so a UTF-16 file that is not JCAMP-DX goes by its hint.
  return LitSelonIndice(texte, indice, options);
}

}  // namespace

std::optional<FormatSpectre> FormatDuNom(const QString& chemin) {
  const QString suffixe = QFileInfo(chemin).suffix().toLower();
  if (suffixe == "jdx" || suffixe == "dx" || suffixe == "jcm") return FormatSpectre::Jcamp;
  if (suffixe == "csv") return FormatSpectre::Csv;
  if (suffixe == "txt") return FormatSpectre::Texte;
  return std::nullopt;
}

QString SuffixeFormat(FormatSpectre format) {
  switch (format) {
    case FormatSpectre::Jcamp:
      return QStringLiteral(".jdx");
    case FormatSpectre::Csv:
      return QStringLiteral(".csv");
    case FormatSpectre::Texte:
      break;
  }
  return QStringLiteral(".txt");
}

QByteArray ContenuSpectre(const TFichierSpectre& s, FormatSpectre format, const TContexteExport& contexte) {
  // An empty spectrum gives empty bytes; EnregistreSpectre refuses it before this.
  if (s.Vide()) return {};
  switch (format) {
    case FormatSpectre::Jcamp:
      return EcritJcamp(s);
    case FormatSpectre::Csv:
      return EcritCsv(s);
    case FormatSpectre::Texte:
      break;
  }
  return EcritTexteExport(s, contexte);
}

bool EcritFichierAtomique(const QString& chemin, const QByteArray& contenu, QString& erreur) {
  QSaveFile fichier(chemin);
  if (!fichier.open(QIODevice::WriteOnly)) {
    erreur = QStringLiteral("impossible de créer %1 : %2").arg(chemin, fichier.errorString());
    return false;
  }
  // A short write cancels the temporary file, so the target is left untouched.
  if (fichier.write(contenu) != contenu.size()) {
    erreur = QStringLiteral("écriture de %1 impossible : %2").arg(chemin, fichier.errorString());
    fichier.cancelWriting();
    return false;
  }
  if (!fichier.commit()) {
    erreur = QStringLiteral("%1 non enregistré : %2").arg(chemin, fichier.errorString());
    return false;
  }
  return true;
}

bool EnregistreSpectre(const QString& chemin, const TFichierSpectre& s, FormatSpectre format,
                       const TContexteExport& contexte, QString& erreur) {
  if (s.Vide()) {
    erreur = QStringLiteral("le spectre est vide : rien à enregistrer");
    return false;
  }
  return EcritFichierAtomique(chemin, ContenuSpectre(s, format, contexte), erreur);
}

TLectureSpectre LitSpectre(const QByteArray& contenu, std::optional<FormatSpectre> indice,
                           const TOptionsLecture& options) {
  QByteArrayView octets(contenu);
  // UTF-16 is tested before the binary check, because its bytes hold zeros for ASCII characters.
  if (const auto encodage = EncodageUtf16(octets)) return LitUtf16(octets, *encodage, indice, options);
  while (octets.endsWith(kFinDos)) octets.chop(1);
  if (Vide(octets)) return TLectureSpectre::Echec(QStringLiteral("le fichier est vide"));
  if (EstBinaire(octets)) return TLectureSpectre::Echec(QStringLiteral("fichier binaire, pas un texte"));
  // Only the first 256 bytes are decoded for the test. A multibyte sequence cut there just
  // switches that piece to Latin-1, which still shows a "##" start.
  if (EstJcamp(Texte(octets.first(std::min<qsizetype>(octets.size(), 256))))) return LitJcamp(Texte(octets), options);
  // fromRawData wraps the bytes without copying them; contenu outlives the call.
  if (EstTexteExport(octets)) return LitTexteExport(QByteArray::fromRawData(octets.data(), octets.size()));
  return LitSelonIndice(Texte(octets), indice, options);
}

TLectureSpectre OuvreSpectre(const QString& chemin, const TOptionsLecture& options) {
  return OuvreSpectreSelon(chemin, FormatDuNom(chemin), options);
}

TLectureSpectre OuvreSpectreSelon(const QString& chemin, std::optional<FormatSpectre> indice,
                                  const TOptionsLecture& options) {
  QFile fichier(chemin);
  if (!fichier.open(QIODevice::ReadOnly)) {
    return TLectureSpectre::Echec(QStringLiteral("lecture impossible : %1").arg(fichier.errorString()));
  }
  // Reading one byte past the cap tells an oversized file from one exactly at the cap without
  // reading all of it; with the 16 MiB cap, the message says "plus de 16 Mio".
  const QByteArray contenu = fichier.read(kTailleMaxFichierSpectre + 1);
  if (contenu.size() > kTailleMaxFichierSpectre) {
    return TLectureSpectre::Echec(
        QStringLiteral("fichier trop gros (plus de %1 Mio)").arg(kTailleMaxFichierSpectre / (1024 * 1024)));
  }
  return LitSpectre(contenu, indice, options);
}
