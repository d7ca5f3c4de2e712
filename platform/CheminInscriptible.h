// Where a file of the program goes when the folder meant for it cannot be
// written: on Windows a program installed under "Program Files" may not write
// beside itself, so its files go to a folder of the user's instead.
#pragma once

#include <QString>

#include <functional>

// True when a file can be created in `dossier`: one is made and removed, as
// only the attempt tells (folder rights are not what the read-only attribute
// says on Windows).
bool DossierInscriptible(const QString& dossier);

// True for the folders where systems install programs: under /usr or /opt,
// on Windows under the Program Files folders. A program there keeps its files
// in the user's folders even when it could write beside itself (run as root,
// or as the administrator Wine makes of every user).
bool DossierDuSysteme(const QString& dossier);

// A folder the program keeps its files in: writable, and not a system one.
bool DossierPourFichiers(const QString& dossier);

// `chemin` when its folder can be written, else the file of the same name in
// `repli` (the folder is created). `inscriptible` answers for a folder.
QString CheminInscriptible(const QString& chemin, const QString& repli,
                           const std::function<bool(const QString&)>& inscriptible = DossierPourFichiers);
