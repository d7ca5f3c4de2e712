// The lines of a text one at a time, whatever their ends (CR LF, LF, CR),
// viewed in place: a reader of a large file keeps no list of its lines.
#pragma once

#include <QChar>
#include <QStringView>

class LignesTexte {
 public:
  // `premiere`: the number of the text's first line in its file.
  explicit LignesTexte(QStringView texte, int premiere = 1) : reste_(texte), numero_(premiere - 1) {}

  // The next line without its end; false past the last one.
  bool Suivante(QStringView& ligne) {
    if (fini_) return false;
    ++numero_;
    qsizetype i = 0;
    while (i < reste_.size() && reste_[i] != u'\n' && reste_[i] != u'\r') ++i;
    ligne = reste_.first(i);
    if (i == reste_.size()) {
      fini_ = true;
      reste_ = reste_.sliced(i);
      return true;
    }
    const bool crlf = reste_[i] == u'\r' && i + 1 < reste_.size() && reste_[i + 1] == u'\n';
    reste_ = reste_.sliced(i + (crlf ? 2 : 1));
    return true;
  }
  int Numero() const { return numero_; }
  // Where the line after the current one starts.
  const QChar* Reste() const { return reste_.data(); }

 private:
  QStringView reste_;
  int numero_;
  bool fini_ = false;
};
