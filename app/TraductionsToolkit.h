// The toolkit's own texts (the buttons of the file, print and message
// dialogs) in French, as the rest of the program.
#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// Where the toolkit's translations are looked for, in order: the folder
// "translations" beside the executable (an installed Windows program
// carries its own), then the toolkit's translations folder.
QStringList DossiersTraductionsToolkit();

// Loads "qtbase_fr" from the first of those folders that has it and installs
// it in `application`. Returns the file loaded, or an empty string when
// none was found (the dialogs then speak English; said on standard error).
QString InstalleTraductionsToolkit(QCoreApplication& application);
