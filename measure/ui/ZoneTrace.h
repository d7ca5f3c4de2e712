// The plot of a measurement dialog: the dialog's own graph drawn by the
// graph kernel, its axes and grid kept between repaints, in the bold font
// of the main window's plot.
#pragma once

#include <QSize>
#include <QWidget>

#include <memory>

class Tgraphe;
class TGrapheEnCache;

class TZoneTrace : public QWidget {
 public:
  TZoneTrace(Tgraphe& graphe, QSize minimum, QWidget* parent);
  ~TZoneTrace() override;

 protected:
  void paintEvent(QPaintEvent* evenement) override;

 private:
  Tgraphe& graphe_;
  std::unique_ptr<TGrapheEnCache> cache_;
};
