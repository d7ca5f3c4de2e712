/*
 * Paints a dialog's graph in a widget, in an 11-pixel bold font, through a cache built with that
 * font; the font is set before the cache is made so the cache gets it.
 */
#include "measure/ui/ZoneTrace.h"

#include <QPaintEvent>
#include <QPainter>

#include "graph/GrapheEnCache.h"
#include "graph/Graphker.h"
#include "graph/QPainterCanvas.h"

namespace {
constexpr int TaillePoliceTrace = 11;
}  // namespace

TZoneTrace::TZoneTrace(Tgraphe& graphe, QSize minimum, QWidget* parent) : QWidget(parent), graphe_(graphe) {
  // Qt skips erasing the background before paintEvent.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(minimum);
  QFont police = font();
  police.setBold(true);
  police.setPixelSize(TaillePoliceTrace);
  setFont(police);
  cache_ = std::make_unique<TGrapheEnCache>(font());
}

TZoneTrace::~TZoneTrace() = default;

void TZoneTrace::paintEvent(QPaintEvent* evenement) {
  QPainter peintre(this);
  // The frame follows the widget's current size at every paint, so a resize needs no other step.
  graphe_.cadre = RectDe(rect());
  cache_->Peint(graphe_, peintre, RectDe(evenement->rect()));
}
