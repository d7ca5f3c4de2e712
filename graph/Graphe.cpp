/*
 * Draws a spectrum chart on an abstract canvas: a white background with gray dotted grid lines and
 * two graduated axes, then either a blue curve over a wavelength-indexed table or blue square
 * marks for placed points. Tgraphe holds two axis objects, mondeX and mondeY, that map values to
 * pixels. ChoisitTailles derives text and mark sizes from the frame height, and MiseEnPage then
 * shrinks the plot zone and sets each axis's mapping and graduations before the axes are drawn.
 * Dessine runs both steps on every call, while Dispose only recomputes the layout.
 */
#include "graph/Graphe.h"

#include "graph/Etiquette.h"
#include "graph/TexteMesurial.h"

#include <algorithm>
#include <cmath>

namespace {

const QColor Gris(128, 128, 128);
const QColor Blanc(255, 255, 255);
const QColor Bleu(0, 0, 255);

// Text heights by canvas height: small, medium and large screens.
constexpr int LignesParHauteur = 32;
constexpr int PetitTexte = 13;
constexpr int MoyenTexte = 16;
constexpr int GrandTexte = 20;
constexpr int DernierPetit = 13;
constexpr int DernierMoyen = 18;
constexpr int HauteurParDemiMarque = 256;

// A step yields at most a dozen graduations; the cap only stops a running
// value that misbehaves.
constexpr int MaxGraduations = 64;
// Zero snapping: a graduation this close to 0, relative to the range, reads 0.
constexpr double FractionZeroHorizontal = 100;
constexpr double FractionZeroVertical = 1000;

// Axis title: name, and the unit in parentheses when there is one.
using TexteTitre = std::array<char, 8 + 20 + 3>;
// Returns a view over tampon, so the buffer must outlive the text; no terminator is written.
std::string_view Titre(const Tmonde& monde, TexteTitre& tampon) {
  size_t n = 0;
  const auto ajoute = [&](std::string_view s) {
    for (char c : s) tampon[n++] = c;
  };
  ajoute(monde.nom);
  if (!monde.unite.empty()) {
    ajoute("(");
    ajoute(monde.unite);
    ajoute(")");
  }
  return {tampon.data(), n};
}

// Graduation n of an axis, or false past its end or where it no longer grows.
bool ValeurGraduation(const Tmonde& monde, int n, double& v) {
  // Fused, so that n * pas may exceed the double range near its top. Some C
  // libraries (mingw-w64's) round the product first and overflow there:
  // halved, the same sum stays in range (halving and doubling are exact).
  double suivante = std::fma(n, monde.pas, monde.premiereGrad);
  if (!std::isfinite(suivante)) suivante = 2 * (0.5 * monde.premiereGrad + n * (0.5 * monde.pas));
  // Stops once the step no longer moves the value (pas tiny next to premiereGrad), which would
  // otherwise repeat one spot up to MaxGraduations times; graduation 0 is always returned, even
  // past maxi, and callers filter it by pixel.
  if (n > 0 && !(suivante > v)) return false;
  v = suivante;
  return v < monde.maxi || n == 0;
}

// Values this close to 0, relative to the axis's span, read 0.
double SeuilZero(const Tmonde& monde, double fraction) {
  const double etendue = monde.Etendue();
  // When maxi minus mini overflows to infinity, DemiEtendue doubled gives the threshold without
  // overflow; for example, a horizontal span of 100 gives 1, so a graduation at 1e-15 is labelled
  // 0.
  return std::isfinite(etendue) ? etendue / fraction : monde.DemiEtendue() / fraction * 2;
}

}  // namespace

void Tgraphe::SetBornes(double xmin, double ymin, double xmax, double ymax) {
  mondeX.SetBornes(xmin, xmax);
  mondeY.SetBornes(ymin, ymax);
}

bool Tgraphe::PixelXY(double x, double y, int& px, int& py) const noexcept {
  return mondeX.PixelDe(x, px) && mondeY.PixelDe(y, py);
}

void Tgraphe::EcranXY(double x, double y, int& px, int& py) const {
  // (-1, -1) marks a point that cannot be mapped.
  if (!PixelXY(x, y, px, py)) {
    px = -1;
    py = -1;
  }
}

void Tgraphe::ChoisitTailles() {
  const int h = cadre.Hauteur();
  // For example, a 600-pixel frame gives 18 lines, so medium 16-pixel text, margin 5, character
  // width 10 and half mark 2.
  demiMarque = std::max(1, h / HauteurParDemiMarque);
  const int n = h / LignesParHauteur;
  hauteurLigne = n <= DernierPetit ? PetitTexte : n <= DernierMoyen ? MoyenTexte : GrandTexte;
  marge = hauteurLigne / 3;
  largeurCar = 2 * hauteurLigne / 3;
}

// DessineFond and DessineDonnees use the canvas without checking it, so this test guards both.
void Tgraphe::Dessine() {
  if (canvas == nullptr) return;
  DessineFond();
  DessineDonnees(cadre);
}

void Tgraphe::Dispose() {
  ChoisitTailles();
  MiseEnPage();
}

void Tgraphe::DessineFond() {
  ChoisitTailles();
  // ChoisitTailles runs first because the font size and MiseEnPage's thresholds read hauteurLigne
  // and largeurCar.
  canvas->SetFont(NomPoliceMesurial, hauteurLigne);
  canvas->SetPen(StylePlume::Pointille, Gris);
  canvas->SetBrush(Blanc);
  canvas->FillRect(cadre);
  // Layout comes after the fill and before the axes, which read zoneTrace and the axis
  // graduations.
  MiseEnPage();
  canvas->SetPen(StylePlume::Plein, Gris);
  canvas->SetTextColor(Gris);
  AxeHorizontal();
  AxeVertical();
}

void Tgraphe::DessineDonnees(const Rect& zone) {
  canvas->SetPen(StylePlume::Plein, Bleu);
  if (modeTrace == mtCourbe) DessineCourbe();
  if (modeTrace == mtPoints) DessinePoints(zone);
  canvas->Flush();
}

void Tgraphe::MiseEnPage() {
  mondeX.AssainitBornes();
  mondeY.AssainitBornes();
  const int w = cadre.Largeur();
  const int h = cadre.Hauteur();
  // The Y axis is graduated only above 6.25 text lines of height and X only above 20 character
  // widths; dense needs twice those.
  mondeY.gradue = h > (25 * hauteurLigne) / 4;
  mondeX.gradue = w > 20 * largeurCar;
  mondeY.dense = h > (50 * hauteurLigne) / 4;
  mondeX.dense = w > 40 * largeurCar;

  zoneTrace = {cadre.left + marge, cadre.top + marge, cadre.right - marge, cadre.bottom - marge};
  if (mondeY.gradue) {
    // Leaves room for the Y labels (four characters) on the left and for the Y title line above; X
    // labels take one line at the bottom.
    zoneTrace.left += 4 * largeurCar;
    zoneTrace.top += hauteurLigne;
  }
  if (mondeX.gradue) zoneTrace.bottom -= hauteurLigne;

  mondeX.Cale(zoneTrace.left, zoneTrace.right);
  mondeX.Graduation();
  // Y is given bottom before top, the reverse of the left-then-right pixel order used for X.
  mondeY.Cale(zoneTrace.bottom, zoneTrace.top);
  mondeY.Graduation();
}

void Tgraphe::Etiquette(int x, int y, double v, double pas) {
  TexteEtiquette tampon;
  // The digit count grows as the step shrinks, so close graduations do not print alike.
  canvas->TextOut(x, y, FormateEtiquette(v, tampon, ChiffresPourPas(v, pas)));
}

void Tgraphe::AxeHorizontal() {
  const Rect& z = zoneTrace;
  int px0 = 0;
  // The zero line is drawn only when 0 falls strictly inside the plot zone.
  const bool zeroVisible = mondeX.PixelDe(0, px0) && z.left < px0 && px0 < z.right;
  if (!mondeX.gradue) {
    if (zeroVisible) canvas->Line(px0, z.bottom, px0, z.top);
    return;
  }
  if (zeroVisible) {
    canvas->SetPen(StylePlume::Pointille, Gris);
    canvas->Line(px0, z.bottom, px0, z.top);
    canvas->SetPen(StylePlume::Plein, Gris);
  }
  TexteTitre tampon;
  const std::string_view titre = Titre(mondeX, tampon);
  const int xTitre = cadre.right - canvas->TextExtent(titre).width();
  canvas->TextOut(xTitre, z.bottom + marge, titre);
  // Labels stop short of the title's left edge and of the last two character widths.
  const int xLim = std::min(xTitre, cadre.right - 2 * largeurCar);

  // The axis runs from the frame's left edge, under the Y labels, and ends in a two-stroke arrow
  // at z.right.
  canvas->Line(cadre.left, z.bottom, z.right, z.bottom);
  canvas->Line(z.right - 3 * marge, z.bottom + marge, z.right, z.bottom);
  canvas->Line(z.right - 3 * marge, z.bottom - marge, z.right, z.bottom);

  canvas->SetPen(StylePlume::Pointille, Gris);
  const double seuilZero = SeuilZero(mondeX, FractionZeroHorizontal);
  double v = 0;
  // MaxGraduations bounds the loop even if ValeurGraduation keeps returning values.
  for (int n = 0; n < MaxGraduations && ValeurGraduation(mondeX, n, v); ++n) {
    int px = 0;
    int py = 0;
    // Each graduation is mapped at the Y minimum and only its pixel column is used; only columns
    // strictly inside the zone get a grid line.
    if (PixelXY(v, mondeY.mini, px, py) && z.left < px && px < z.right) {
      canvas->Line(px, z.top, px, z.bottom);
      if (z.left + marge < px && px < xLim)
        Etiquette(px, z.bottom + marge, std::abs(v) < seuilZero ? 0 : v, mondeX.pas);
    }
  }
  canvas->SetPen(StylePlume::Plein, Gris);
}

void Tgraphe::AxeVertical() {
  const Rect& z = zoneTrace;
  int py0 = 0;
  const bool zeroVisible = mondeY.PixelDe(0, py0) && z.top < py0 && py0 < z.bottom;
  if (!mondeY.gradue) {
    if (zeroVisible) canvas->Line(z.left, py0, z.right, py0);
    return;
  }
  if (zeroVisible) {
    canvas->SetPen(StylePlume::Pointille, Gris);
    canvas->Line(z.left, py0, z.right, py0);
    canvas->SetPen(StylePlume::Plein, Gris);
  }
  canvas->Line(z.left, z.bottom, z.left, z.top);
  canvas->Line(z.left - marge, z.top + 2 * marge, z.left, z.top - marge);
  canvas->Line(z.left + marge, z.top + 2 * marge, z.left, z.top - marge);
  TexteTitre tampon;
  // The title goes top-left in the frame, on the line kept free above the zone.
  canvas->TextOut(cadre.left + marge, cadre.top, Titre(mondeY, tampon));

  canvas->SetPen(StylePlume::Pointille, Gris);
  const double seuilZero = SeuilZero(mondeY, FractionZeroVertical);
  double v = 0;
  for (int n = 0; n < MaxGraduations && ValeurGraduation(mondeY, n, v); ++n) {
    int px = 0;
    int py = 0;
    if (PixelXY(mondeX.mini, v, px, py) && z.top < py && py < z.bottom) {
      canvas->Line(z.left, py, z.right, py);
      // Labels start at the frame's left margin, centred on their grid line, and are dropped
      // within one margin of the zone's top or bottom.
      if (z.top + marge < py && py < z.bottom - marge)
        Etiquette(cadre.left + marge, py - hauteurLigne / 2, std::abs(v) < seuilZero ? 0 : v, mondeY.pas);
    }
  }
  canvas->SetPen(StylePlume::Plein, Gris);
}

void Tgraphe::DessineCourbe() {
  // An empty or out-of-table range draws nothing; dernier is clipped to the last slot.
  if (dernier < premier || premier >= NbSlots) return;
  const int fin = std::min<int>(dernier, NbSlots - 1);
  bool leve = true;
  for (int w = premier; w <= fin; ++w) {
    int px = 0;
    int py = 0;
    // A point that cannot be mapped lifts the pen, so the curve breaks there and restarts with
    // MoveTo at the next point that maps.
    if (!PixelXY(w, spectre[w], px, py)) {
      leve = true;
      continue;
    }
    if (leve)
      canvas->MoveTo(px, py);
    else
      canvas->LineTo(px, py);
    leve = false;
  }
}

void Tgraphe::Marque(int px, int py) {
  // Draws a square of side 2 × demiMarque centred on the point.
  canvas->Rectangle(px - demiMarque, py - demiMarque, px + demiMarque, py + demiMarque);
}

void Tgraphe::DessinePoints(const Rect& zone) {
  for (int i = 0; i < NbSlots; ++i) {
    int px = 0;
    int py = 0;
    // A point that cannot be mapped is left out rather than drawn at (-1, -1).
    if (!SlotOccupe(pointX[i]) || !PixelXY(pointX[i], pointY[i], px, py)) continue;
    // Marks lying wholly outside zone, or only touching its edge, are skipped.
    if (px + demiMarque <= zone.left || px - demiMarque >= zone.right || py + demiMarque <= zone.top ||
        py - demiMarque >= zone.bottom)
      continue;
    Marque(px, py);
  }
}

bool Tgraphe::RectMarque(int i, Rect& zone) const {
  int px = 0;
  int py = 0;
  if (!SlotValide(i) || !PixelXY(pointX[i], pointY[i], px, py)) return false;
  // Only marks centred strictly inside the frame get a rectangle; DessinePoint uses it to redraw
  // one point without a full redraw.
  if (!(cadre.left < px && px < cadre.right && cadre.top < py && py < cadre.bottom)) return false;
  zone = {px - demiMarque, py - demiMarque, px + demiMarque, py + demiMarque};
  return true;
}

void Tgraphe::DessinePoint(int i) {
  Rect zone;
  // Nothing is drawn without a canvas or for a slot that cannot be placed.
  if (canvas == nullptr || !RectMarque(i, zone)) return;
  canvas->SetPen(StylePlume::Plein, Bleu);
  canvas->Rectangle(zone.left, zone.top, zone.right, zone.bottom);
  canvas->Flush();
}

bool Tgraphe::PlacePoint(int slot, double x, double y) {
  if (!SlotValide(slot)) return false;
  // Occupancy is read from pointX alone (see DessinePoints), and an x of exactly 0 is stored as
  // PointAZeroNm rather than 0.
  pointX[static_cast<size_t>(slot)] = x == 0 ? PointAZeroNm : x;
  pointY[static_cast<size_t>(slot)] = y;
  return true;
}

bool Tgraphe::PlaceSpectre(int longueurOnde, double absorbance) {
  if (!SlotValide(longueurOnde)) return false;
  // The spectrum is indexed by whole wavelength; DessineCourbe plots slot w at x = w.
  spectre[static_cast<size_t>(longueurOnde)] = absorbance;
  return true;
}
