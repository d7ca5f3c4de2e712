// Opening the spectrum to draw, through the program's file library, so the
// tool reads every format the window opens and with the same rules.
#pragma once

#include "export/FichierSpectre.h"

#include <QString>

// Reads the file at `chemin` (at most kTailleMaxFichierSpectre bytes): a
// JCAMP-DX file, the export text or columns, told apart by their content.
// A ".txt" that is not the export text is read as columns, as this tool's
// two-column files have always been named.
// `options` as the window's question would answer it (transmittance as a
// fraction or in percent when the file leaves it open).
TLectureSpectre OuvreSpectreARendre(const QString& chemin, const TOptionsLecture& options = {});
