// Full repaint of the plot (curve mode, 1025 points, 1280x800, background
// from the cache) against QCustomPlot drawing the same frame; during a scan
// (points mode), the repaint of one new point's marker against QCustomPlot's
// live update of the same state, and against the program's own full repaint.
// A bare QPainter polyline and a white fill of the frame are printed too, as
// the floor under any repaint.
#include "graph/Graphe.h"
#include "graph/GrapheEnCache.h"
#include "graph/QPainterCanvas.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifdef ZELOR_QCUSTOMPLOT
#include <qcustomplot.h>
#include <QApplication>
#else
#include <QGuiApplication>
#endif

namespace {

constexpr int Largeur = 1280;
constexpr int Hauteur = 800;
// Against QCustomPlot: a full repaint well under its full replot, and one
// new scan point far under its advised live update.
constexpr double RatioRepaintPairVise = 0.60;
constexpr double RatioPointPairVise = 0.15;
constexpr double RatioPointVise = 0.05;
// Points already measured when the scan's next point comes in.
constexpr int PointsDuBalayage = 512;

std::unique_ptr<Tgraphe> GrapheDeMesure() {
  auto graphe = std::make_unique<Tgraphe>();
  graphe->mondeX.nom = "\x88";
  graphe->mondeX.unite = "nm";
  graphe->mondeY.nom = "A";
  graphe->SetBornes(0, 0, 1024, 2);
  graphe->premier = 0;
  graphe->dernier = NbSlots - 1;
  for (int w = 0; w < NbSlots; ++w) graphe->spectre[w] = 1 + 0.8 * std::sin(w / 40.0);
  graphe->modeTrace = mtCourbe;
  graphe->cadre = {0, 0, Largeur, Hauteur};
  return graphe;
}

// Full repaints of the frame through the window's way of painting.
void RepaintsEnCache(benchmark::State& state, Tgraphe& graphe) {
  QImage image(Largeur, Hauteur, QImage::Format_RGB32);
  TGrapheEnCache cache;
  for (auto _ : state) {
    QPainter peintre(&image);
    cache.Peint(graphe, peintre);
  }
  benchmark::DoNotOptimize(image.constBits());
}

void DessineTout(QImage& image, Tgraphe& graphe) {
  QPainter peintre(&image);
  QPainterCanvas canvas(peintre);
  graphe.canvas = &canvas;
  graphe.Dessine();
  graphe.canvas = nullptr;
}

void BM_Repaint(benchmark::State& state) {
  RepaintsEnCache(state, *GrapheDeMesure());
}

// The way every paint went before the cache: the background drawn each time.
void BM_RepaintSansCache(benchmark::State& state) {
  QImage image(Largeur, Hauteur, QImage::Format_RGB32);
  auto graphe = GrapheDeMesure();
  for (auto _ : state) DessineTout(image, *graphe);
  benchmark::DoNotOptimize(image.constBits());
}

void BM_Polyline(benchmark::State& state) {
  QImage image(Largeur, Hauteur, QImage::Format_RGB32);
  auto graphe = GrapheDeMesure();
  DessineTout(image, *graphe);  // the same pixels as the repaint's curve
  std::vector<QPoint> points;
  for (int w = 0; w < NbSlots; ++w) {
    int px = 0;
    int py = 0;
    graphe->EcranXY(w, graphe->spectre[w], px, py);
    points.emplace_back(px, py);
  }
  for (auto _ : state) {
    QPainter peintre(&image);
    peintre.setPen(QColor(0, 0, 255));
    peintre.drawPolyline(points.data(), static_cast<int>(points.size()));
  }
  benchmark::DoNotOptimize(image.constBits());
}

// The least any repaint of every pixel costs: the frame filled with white.
void BM_Remplissage(benchmark::State& state) {
  QImage image(Largeur, Hauteur, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter peintre(&image);
    peintre.fillRect(0, 0, Largeur, Hauteur, Qt::white);
  }
  benchmark::DoNotOptimize(image.constBits());
}

std::unique_ptr<Tgraphe> GrapheDeBalayage() {
  auto graphe = GrapheDeMesure();
  graphe->modeTrace = mtPoints;
  for (int i = 0; i < PointsDuBalayage; ++i) graphe->PlacePoint(i, 2.0 * i + 1, graphe->spectre[2 * i + 1]);
  return graphe;
}

void BM_RepaintBalayage(benchmark::State& state) {
  RepaintsEnCache(state, *GrapheDeBalayage());
}

// One more point arrives: the window asks for its marker's rectangle alone.
void BM_NouveauPoint(benchmark::State& state) {
  QImage image(Largeur, Hauteur, QImage::Format_RGB32);
  auto graphe = GrapheDeBalayage();
  TGrapheEnCache cache;
  {
    QPainter peintre(&image);
    cache.Peint(*graphe, peintre);
  }
  int slot = PointsDuBalayage;
  for (auto _ : state) {
    graphe->PlacePoint(slot, 2.0 * (slot - PointsDuBalayage) + 2, 1.5);
    Rect zone;
    graphe->RectMarque(slot, zone);
    QPainter peintre(&image);
    cache.Peint(*graphe, peintre, zone);
    if (++slot == NbSlots) slot = PointsDuBalayage;
  }
  benchmark::DoNotOptimize(image.constBits());
}

#ifdef ZELOR_QCUSTOMPLOT
// QCustomPlot set up to draw the program's frame: the same size, axes named
// as the program's, the dotted grey grid, nothing antialiased. Hidden, so
// only what is measured paints; a hidden widget gets no resize event, hence
// the viewport set here.
std::unique_ptr<QCustomPlot> TraceurPair(const Tgraphe& graphe) {
  auto plot = std::make_unique<QCustomPlot>();
  plot->resize(Largeur, Hauteur);
  plot->setViewport(QRect(0, 0, Largeur, Hauteur));
  plot->setNotAntialiasedElements(QCP::aeAll);
  const QColor gris(128, 128, 128);
  for (QCPAxis* axe : {plot->xAxis, plot->yAxis}) {
    axe->setBasePen(QPen(gris));
    axe->grid()->setPen(QPen(gris, 1, Qt::DotLine));
  }
  plot->xAxis->setLabel(QStringLiteral("λ (nm)"));
  plot->yAxis->setLabel(QStringLiteral("A"));
  plot->xAxis->setRange(graphe.mondeX.mini, graphe.mondeX.maxi);
  plot->yAxis->setRange(graphe.mondeY.mini, graphe.mondeY.maxi);
  return plot;
}

std::unique_ptr<QCustomPlot> CourbePair(const Tgraphe& graphe) {
  auto plot = TraceurPair(graphe);
  QCPGraph* courbe = plot->addGraph();
  courbe->setPen(QPen(QColor(0, 0, 255)));
  QVector<double> x;
  QVector<double> y;
  for (int w = 0; w < NbSlots; ++w) {
    x.append(w);
    y.append(graphe.spectre[w]);
  }
  courbe->setData(x, y, true);
  return plot;
}

// Its full redraw: replot() draws every layer into the widget's paint
// buffers (hidden, the widget skips the repaint replot() then asks for).
// toPixmap() is its export path, a fresh rendering outside the buffers, not
// what a window does.
void BM_QCustomPlotReplot(benchmark::State& state) {
  auto plot = CourbePair(*GrapheDeMesure());
  for (auto _ : state) plot->replot();
}

// What a window adds to that: its paint event lays the buffers on the frame
// (render() runs it on an image), without the window's background, which
// the plot's own white background covers.
void BM_QCustomPlotAffichage(benchmark::State& state) {
  auto plot = CourbePair(*GrapheDeMesure());
  plot->replot();
  QImage image(Largeur, Hauteur, QImage::Format_RGB32);
  for (auto _ : state) plot->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  benchmark::DoNotOptimize(image.constBits());
}

// The scan's markers as QCustomPlot draws them: white squares outlined in
// blue, the size of the program's.
QCPScatterStyle MarquePair(Tgraphe& graphe) {
  graphe.Dispose();  // sizes the program's markers for the frame
  // Its outline covers size + 1 pixels, the program's 2 * demiMarque.
  return QCPScatterStyle(QCPScatterStyle::ssSquare, QColor(0, 0, 255), Qt::white, 2 * graphe.demiMarque - 1);
}

// The points measured when the next one comes in, as in the program's scan.
void PointsDuBalayagePair(QCPGraph& points, const Tgraphe& graphe) {
  QVector<double> x;
  QVector<double> y;
  for (int i = 0; i < PointsDuBalayage; ++i) {
    x.append(graphe.pointX[i]);
    y.append(graphe.pointY[i]);
  }
  points.setData(x, y, true);
}

// Its advised live update: the growing graph alone on a buffered layer, and
// only that layer replotted after each new point. Here too without the
// paint that the layer's replot then asks for.
void BM_QCustomPlotPointEnDirect(benchmark::State& state) {
  auto graphe = GrapheDeBalayage();
  auto plot = TraceurPair(*graphe);
  plot->addLayer(QStringLiteral("mesure"));
  QCPLayer* couche = plot->layer(QStringLiteral("mesure"));
  couche->setMode(QCPLayer::lmBuffered);
  QCPGraph* points = plot->addGraph();
  points->setLayer(couche);
  points->setLineStyle(QCPGraph::lsNone);
  points->setScatterStyle(MarquePair(*graphe));
  PointsDuBalayagePair(*points, *graphe);
  QImage image(Largeur, Hauteur, QImage::Format_RGB32);
  plot->replot();
  plot->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  int slot = PointsDuBalayage;
  for (auto _ : state) {
    points->addData(2.0 * (slot - PointsDuBalayage) + 2, 1.5);
    couche->replot();
    if (++slot == NbSlots) {
      // Back to the state the program's figure cycles through.
      state.PauseTiming();
      PointsDuBalayagePair(*points, *graphe);
      slot = PointsDuBalayage;
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(image.constBits());
}
#endif

// Medians of several interleaved repetitions, on wall-clock time: QPainter
// spreads large fills over worker threads, which a thread's CPU time misses,
// and the machine is shared, so single runs are noisy.
constexpr int Repetitions = 9;
BENCHMARK(BM_Polyline)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_Repaint)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_RepaintSansCache)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_Remplissage)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_RepaintBalayage)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_NouveauPoint)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
#ifdef ZELOR_QCUSTOMPLOT
BENCHMARK(BM_QCustomPlotReplot)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_QCustomPlotAffichage)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_QCustomPlotPointEnDirect)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
#endif

// Keeps the time per iteration of each benchmark for the closing ratio.
class Rapporteur : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        temps[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> temps;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef ZELOR_QCUSTOMPLOT
  QApplication app(argc, argv);
#else
  QGuiApplication app(argc, argv);
#endif
  // Interleaving spreads the machine's load evenly over both measurements.
  std::vector<char*> arguments(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  arguments.insert(arguments.begin() + 1, interleave);
  int n = static_cast<int>(arguments.size());
  benchmark::Initialize(&n, arguments.data());
  Rapporteur rapporteur;
  benchmark::RunSpecifiedBenchmarks(&rapporteur);
  benchmark::Shutdown();
  const double polyline = rapporteur.temps["BM_Polyline"];
  const double repaint = rapporteur.temps["BM_Repaint"];
  const double sansCache = rapporteur.temps["BM_RepaintSansCache"];
  const double balayage = rapporteur.temps["BM_RepaintBalayage"];
  const double point = rapporteur.temps["BM_NouveauPoint"];
  const double remplissage = rapporteur.temps["BM_Remplissage"];
  if (polyline <= 0 || repaint <= 0 || sansCache <= 0 || balayage <= 0 || point <= 0 || remplissage <= 0)
    return 1;
  std::printf("full repaint without the cached background: %.2f times the polyline\n", sansCache / polyline);
  // What no full repaint can go under on this machine: every pixel written
  // once, then the curve. A floor no real plot reaches, so information only:
  // the goals are set against a real plotting library drawing the same frame.
  std::printf("white fill of the frame: %.2f times the polyline; fill and polyline together %.2f\n",
              remplissage / polyline, (remplissage + polyline) / polyline);
  std::printf("full repaint: %.2f times the polyline, %.2f times fill and polyline together\n",
              repaint / polyline, repaint / (remplissage + polyline));
#ifdef ZELOR_QCUSTOMPLOT
  const double replotPair = rapporteur.temps["BM_QCustomPlotReplot"];
  const double affichagePair = rapporteur.temps["BM_QCustomPlotAffichage"];
  const double directPair = rapporteur.temps["BM_QCustomPlotPointEnDirect"];
  if (replotPair <= 0 || affichagePair <= 0 || directPair <= 0) return 1;
  // Like against like: the program's full repaint ends with the picture in
  // the frame, QCustomPlot's replot with it in its own buffers, which its
  // paint event then lays on the frame. The replot alone is printed beside.
  std::printf(
      "QCustomPlot: full replot %.1f us (and %.1f us to lay it on the frame), live update of one "
      "point %.1f us; the program: full repaint %.1f us, new point %.1f us\n",
      replotPair / 1e3, affichagePair / 1e3, directPair / 1e3, repaint / 1e3, point / 1e3);
  std::printf("full repaint against QCustomPlot's replot alone, its buffers not laid on the frame: %.2f\n",
              repaint / replotPair);
  std::printf("ratio graph_repaint_vs_qcustomplot %.2f goal <=%.2f\n", repaint / (replotPair + affichagePair),
              RatioRepaintPairVise);
  std::printf("ratio graph_new_point_vs_qcustomplot %.3f goal <=%.2f\n", point / directPair,
              RatioPointPairVise);
#else
  std::printf("QCustomPlot absent at build time: no comparison with it\n");
#endif
  // Not a floor: the window must repaint a new point's marker alone, not the
  // whole frame, and this keeps it so.
  std::printf("ratio graph_new_point_vs_repaint %.3f goal <=%.2f\n", point / balayage, RatioPointVise);
  return 0;
}
