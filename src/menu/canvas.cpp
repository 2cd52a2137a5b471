#include "menu/canvas.h"

namespace zibber {

void canvas::setClip(double, double, double, double) {}
void canvas::clearClip() {}
void canvas::rectA(double, double, double, double, double, const rgb&) {}
void canvas::rectV(double, double, double, double, const rgb&, const rgb&) {}
void canvas::rectH(double, double, double, double, const rgb&, const rgb&) {}
void canvas::frameEdges(double, double, double, double, double, const rgb&, const rgb&) {}
void canvas::bevel(bool, double, double, double, double, double) {}
void canvas::dotRect(double, double, double, double, double, double, const rgb&) {}
void canvas::fillCircle(double, double, double, double, const rgb&) {}
void canvas::fillEllipse(double, double, double, double, double, const rgb&) {}
void canvas::fillTri(double, double, double, double, double, double, const rgb&) {}
void canvas::star(double, double, double, const rgb&) {}
void canvas::arrow(double, double, double, double, double, const rgb&) {}
void canvas::bevelButton(double, double, double, double, double, const rgb&, const rgb&) {}

}  // namespace zibber
