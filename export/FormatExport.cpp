/*
 * Builds the 8-bit export text: TexteExport writes a fixed header, then either the paired x/y
 * columns or the spectrum rows, an optional parameter block and a fixed trailer, in that order,
 * each line ended by CR LF. DateHeureExport and CheminExecutableExport supply two header fields as
 * Latin-1. Before the time is formatted, FormatHeureExport rewrites the locale's long time format:
 * it drops the time-zone part and turns the day period "B" into "AP".
 */
#include "export/FormatExport.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <cmath>

#include "export/ReelVersTexte.h"

namespace {

constexpr char kFinLigne[] = "\r\n";

bool ParametrePresent(const SpectreExport& s) {
  // The parameter block is written only with a name and a value that is neither ValeurIndefinie
  // nor NaN; an empty unit still passes.
  return !s.nomParam.isEmpty() && s.valeurParam != ValeurIndefinie && !std::isnan(s.valeurParam);
}

// The reader and Mesurial take the comment, the parameter's name and its unit
// one line each: a line end typed in them becomes a blank.
QByteArray UneLigne(QByteArray texte) {
  texte.replace("\r\n", " ");
  texte.replace('\r', ' ');
  texte.replace('\n', ' ');
  return texte;
}

QByteArray Valeur(const SpectreExport& s, double x) {
  return QByteArray::fromStdString(ReelVersTexte(s.precision, x, s.separateur));
}

}  // namespace

QByteArray TexteExport(const SpectreExport& s) {
  QByteArray t;
  // Lines come out in call order, so the order of the calls below is the file's layout.
  auto ligne = [&t](const QByteArray& contenu) { t += contenu + kFinLigne; };
  ligne(s.cheminExecutable);
  ligne("Spectre Zelor " + s.dateHeure);
  ligne(UneLigne(s.commentaire));
  ligne(s.nomX + '\t' + s.nomY);
  ligne(s.uniteX + '\t' + s.uniteY);
  // A non-empty colonneX always wins over the spectrum.
  if (!s.colonneX.empty()) {
    // The longer column's extra entries are ignored: 5 x values and 3 y entries give at most rows
    // 0..2.
    const std::size_t n = std::min(s.colonneX.size(), s.colonneY.size());
    for (std::size_t i = 0; i < n; ++i) {
      // A missing y drops its x too, so each written row stays a pair.
      if (!s.colonneY[i]) continue;
      ligne(QByteArray::fromStdString(ReelVersTexte(s.precisionX, s.colonneX[i], s.separateur)) + '\t' +
            Valeur(s, *s.colonneY[i]));
    }
  } else if (!s.spectre.empty()) {
    // Never past the table, whatever `dernier` says.
    const int dernier =
        std::min<int>({s.dernier, kDernierIndexSpectre, static_cast<int>(s.spectre.size()) - 1});
    // The first field is the index, the wavelength in nm; a `premier` past the clamped last index
    // writes no row.
    for (int w = s.premier; w <= dernier; ++w) ligne(QByteArray::number(w) + '\t' + Valeur(s, s.spectre[w]));
  }
  if (ParametrePresent(s)) {
    // An empty line separates the data from the parameter block.
    ligne("");
    ligne(UneLigne(s.nomParam));
    ligne(UneLigne(s.uniteParam));
    ligne(Valeur(s, s.valeurParam));
  }
  ligne("&1 NOMX");
  ligne(s.nomX);
  ligne("&1 NOMY");
  ligne(s.nomY);
  ligne("&1 ZEROX");
  ligne("1");
  return t;
}

QString FormatHeureExport(const QString& format) {
  auto ouvrante = [](QChar c) { return c == QLatin1Char('(') || c == QLatin1Char('['); };
  auto fermante = [](QChar c) { return c == QLatin1Char(')') || c == QLatin1Char(']'); };
  auto espace = [](QChar c) { return c == QLatin1Char(' ') || c == QChar(0x00a0) || c == QChar(0x202f); };
  QString sortie;
  bool cite = false;
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format[i];
    // The quote is toggled before the tests, so it is copied and letters between quotes stay
    // literal.
    if (c == QLatin1Char('\'')) cite = !cite;
    if (!cite && (c == QLatin1Char('B') || c == QLatin1Char('b'))) {
      while (i + 1 < format.size() && format[i + 1] == c) ++i;
      sortie += QLatin1String("AP");
      continue;
    }
    if (cite || c != QLatin1Char('t')) {
      sortie += c;
      continue;
    }
    while (i + 1 < format.size() && format[i + 1] == QLatin1Char('t')) ++i;
    qsizetype suite = i + 1;
    while (suite < format.size() && espace(format[suite])) ++suite;
    while (!sortie.isEmpty() && espace(sortie.back())) sortie.chop(1);
    // Brackets go only when, spaces aside, they directly enclose the run: "HH:mm:ss (t)" becomes
    // "HH:mm:ss".
    if (!sortie.isEmpty() && ouvrante(sortie.back()) && suite < format.size() && fermante(format[suite])) {
      sortie.chop(1);
      while (!sortie.isEmpty() && espace(sortie.back())) sortie.chop(1);
      ++suite;
      while (suite < format.size() && espace(format[suite])) ++suite;
    }
    // One space still separates what stood on both sides.
    if (!sortie.isEmpty() && suite < format.size()) sortie += QLatin1Char(' ');
    // The loop's ++i resumes right at `suite`.
    i = suite - 1;
  }
  return sortie.trimmed();
}

QByteArray DateHeureExport(const QDateTime& moment, const QLocale& locale) {
  QString texte = locale.toString(moment.date(), QLocale::ShortFormat);
  const QTime h = moment.time();
  // Milliseconds are not checked: 00:00:00.500 still counts as midnight.
  if (h.hour() != 0 || h.minute() != 0 || h.second() != 0) {
    texte += QLatin1Char(' ') +
             locale.toString(moment.time(), FormatHeureExport(locale.timeFormat(QLocale::LongFormat)));
  }
  return texte.toLatin1();
}

// The path as the user's system writes it (backslashes on Windows).
QByteArray CheminExecutableExport() {
  return QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toLatin1();
}
