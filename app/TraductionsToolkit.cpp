/*
 * Installs the toolkit's French translation from the first folder where it loads. The folder
 * beside the executable is tried before the toolkit's install path. Returns the loaded file's
 * path, or an empty string after a line on standard error.
 */
#include "app/TraductionsToolkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>

namespace {

const QString NomTraductions = QStringLiteral("qtbase_fr");

}  // namespace

QStringList DossiersTraductionsToolkit() {
  return {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
          QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

QString InstalleTraductionsToolkit(QCoreApplication& application) {
  for (const QString& dossier : DossiersTraductionsToolkit()) {
    auto* traducteur = new QTranslator(&application);
    // The application parents each translator; one that fails to load or install is deleted before
    // the next folder is tried.
    if (traducteur->load(NomTraductions, dossier) && QCoreApplication::installTranslator(traducteur)) {
      return traducteur->filePath();
    }
    delete traducteur;
  }
  std::fprintf(stderr, "zelor : traductions de la boîte à outils (%s.qm) introuvables, dialogues en anglais\n",
               qPrintable(NomTraductions));
  return {};
}
