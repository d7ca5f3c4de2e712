// The Windows clipboard written directly, without the toolkit's clipboard:
// the toolkit renders its data late, on request, and cannot do so while the
// user-interface thread waits in a DDE transaction whose server reads the
// clipboard. Written this way, the data are there before any command goes
// out. Windows only; elsewhere the toolkit's clipboard serves.
#pragma once

#ifdef _WIN32
#include <QByteArray>
#include <QString>

// Replaces everything the clipboard holds with one text, as 8-bit bytes in
// the ANSI code page (CF_TEXT: `octets` and a NUL) and as Unicode
// (CF_UNICODETEXT: `unicode` and a NUL). False when the clipboard could not
// be opened (another program holds it) or the text not placed.
bool PlaceTexteAnsi(const QByteArray& octets, const QString& unicode);
#endif
