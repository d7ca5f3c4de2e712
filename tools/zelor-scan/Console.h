// The terminal the program writes to: UTF-8 text (French messages, the λ of
// the progress line) and, for the progress line redrawn in place, the
// terminal's "back to the start and clear the line" sequence.
//
// A Windows console shows its output in its own code page and takes escape
// sequences only when asked: while the program runs it is switched to UTF-8
// and to escape sequences, then given back as it was, since the console
// outlives the program. Elsewhere terminals take both as they are.
#pragma once

class TConsole {
 public:
  TConsole();
  ~TConsole();
  TConsole(const TConsole&) = delete;
  TConsole& operator=(const TConsole&) = delete;

  // Standard error is a terminal that can redraw a line in place.
  bool LigneRedessinable() const { return redessinable_; }

 private:
  bool redessinable_ = false;
#ifdef _WIN32
  unsigned pageAvant_ = 0;         // 0 without a console
  void* erreur_ = nullptr;         // standard error's console, when it is one
  unsigned long modeAvant_ = 0;    // its mode before the escape sequences
  bool modeChange_ = false;
#endif
};
