/*
 * Draws one tooth, or a five-surface filling icon, into a white RGB image sized from drawing units
 * times pixels per unit. shapeOf turns the tooth number into a kind, a root count and the crown's
 * share of the height. paint derives the neck line from that share, flips the drawing for the
 * lower jaw, paints rootsPath and then crownPath over it, then a highlight and, for back teeth,
 * cusp ridges. crownPath and rootsPath work in unflipped units where y grows from the roots
 * towards the biting edge at y = h.
 */
#include "ToothPainter.h"

#include "ToothPositions.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

enum class Kind { Incisor, Canine, Premolar, Molar };

// Drawing parameters of one tooth; milk selects shorter roots and whiter colours.
struct ToothShape
{
    Kind kind;
    int roots;
    double crownShare; // of the height, measured from the biting edge
    bool milk;
};

// Only the last digit and the jaw matter, so mirrored teeth share a shape. Examples: 26 gives
// place 6 in the upper jaw, a three-rooted molar with crownShare 0.40; 74 maps to position 34 in
// the lower jaw and gives a two-rooted milk molar.
ToothShape shapeOf(int tooth)
{
    const bool milk = ToothPositions::isDeciduous(tooth);
    const int place = tooth % 10;
    const bool upper = ToothPositions::jaw(tooth) == QLatin1String("u");
    // Milk teeth have no premolars: places 4 and 5 are drawn as molars.
    if (milk) {
        if (place <= 2)
            return {Kind::Incisor, 1, 0.48, true};
        if (place == 3)
            return {Kind::Canine, 1, 0.46, true};
        return {Kind::Molar, upper ? 3 : 2, 0.48, true};
    }
    switch (place) {
    case 1: case 2: return {Kind::Incisor, 1, 0.40, false};
    case 3: return {Kind::Canine, 1, 0.36, false};
    // Upper first premolars get two roots, lower ones one.
    case 4: return {Kind::Premolar, upper ? 2 : 1, 0.38, false};
    case 5: return {Kind::Premolar, 1, 0.38, false};
    default: return {Kind::Molar, upper ? 3 : 2, 0.40, false};
    }
}

// The crown, biting edge at y = h, neck at y = neck; x from 0 to w.
QPainterPath crownPath(const ToothShape &s, double w, double h, double neck)
{
    // The crown runs from the neck to h: h = 100 with crownShare 0.40 puts the neck at 60 and
    // makes the crown 40 units tall.
    const double crown = h - neck;
    // rootsPath repeats this width table; the two must stay equal or the roots no longer meet the
    // crown at the neck.
    const double neckHalf = (s.kind == Kind::Molar      ? 0.36
                             : s.kind == Kind::Premolar ? 0.32
                                                        : 0.30)
                            * w;
    const double cx = w / 2;
    const double side = 0.05 * w;
    QPainterPath p;
    p.moveTo(cx - neckHalf, neck);
    // Left flank bulging out to the contact point, then down to the biting edge.
    const double contactY = neck + crown * (s.kind == Kind::Incisor ? 0.55 : 0.45);
    p.cubicTo(cx - neckHalf - 0.1 * w, neck + crown * 0.15, side, contactY - crown * 0.2,
              side, contactY);
    const double edge = h - 1.0;
    switch (s.kind) {
    case Kind::Incisor:
        p.cubicTo(side, edge - crown * 0.15, side + 0.04 * w, edge, side + 0.12 * w, edge);
        // Between its rounded corners the incisor edge bows 0.4 units beyond edge, a nearly flat
        // biting edge.
        p.cubicTo(cx - 0.1 * w, edge + 0.4, cx + 0.1 * w, edge + 0.4, w - side - 0.12 * w, edge);
        p.cubicTo(w - side - 0.04 * w, edge, w - side, edge - crown * 0.15, w - side, contactY);
        break;
    case Kind::Canine:
        // The canine rises to a single tip at (cx, edge).
        p.cubicTo(side, edge - crown * 0.2, cx - 0.28 * w, edge - crown * 0.12, cx, edge);
        p.cubicTo(cx + 0.28 * w, edge - crown * 0.12, w - side, edge - crown * 0.2,
                  w - side, contactY);
        break;
    case Kind::Premolar: {
        // Two cusp tips at 0.3 w and 0.7 w reach edge, with a fissure at cx that dips crown * 0.16
        // back towards the neck.
        const double fissure = edge - crown * 0.16;
        p.cubicTo(side, edge - crown * 0.12, 0.18 * w, edge, 0.3 * w, edge);
        p.cubicTo(0.4 * w, edge, 0.44 * w, fissure, cx, fissure);
        p.cubicTo(0.56 * w, fissure, 0.6 * w, edge, 0.7 * w, edge);
        p.cubicTo(0.82 * w, edge, w - side, edge - crown * 0.12, w - side, contactY);
        break;
    }
    case Kind::Molar: {
        const double fissure = edge - crown * 0.14;
        // Each loop step dips to a fissure at the midpoint of two cusps, 0.35 w and then 0.65 w,
        // and rises to the next cusp.
        const double cusps[] = {0.2, 0.5, 0.8};
        p.cubicTo(side, edge - crown * 0.1, 0.1 * w, edge, cusps[0] * w, edge);
        for (int i = 1; i < 3; ++i) {
            const double mid = (cusps[i - 1] + cusps[i]) / 2 * w;
            p.cubicTo(mid - 0.06 * w, edge, mid - 0.04 * w, fissure, mid, fissure);
            p.cubicTo(mid + 0.04 * w, fissure, mid + 0.06 * w, edge, cusps[i] * w, edge);
        }
        p.cubicTo(0.9 * w, edge, w - side, edge - crown * 0.1, w - side, contactY);
        break;
    }
    }
    // The right flank mirrors the left one back to the neck, closing the outline.
    p.cubicTo(w - side, contactY - crown * 0.2, cx + neckHalf + 0.1 * w, neck + crown * 0.15,
              cx + neckHalf, neck);
    p.closeSubpath();
    return p;
}

// One root from the neck span [x0, x1] to a blunt apex at (apexX, apexY): full width for most
// of its length, narrowing towards the tip.
void addRoot(QPainterPath &p, double x0, double x1, double neck, double apexX, double apexY)
{
    // length is the root's extent from neck to apex; span is the neck width it starts from.
    const double length = neck - apexY;
    const double span = x1 - x0;
    const double tip = span * 0.12;
    // The root reaches two units past the neck into the crown, which paint draws over it
    // afterwards, so the joint shows no gap.
    p.moveTo(x0, neck + 2);
    p.lineTo(x0, neck);
    // Each side keeps nearly full width over the first part of its length, then curves in to a tip
    // half-width of span * 0.12 either side of apexX.
    p.cubicTo(x0 + (apexX - tip - x0) * 0.1, neck - length * 0.55,
              apexX - tip - span * 0.12, apexY + length * 0.18, apexX - tip, apexY + 1.5);
    // A quadratic rounds the tip, bulging one unit beyond apexY.
    p.quadTo(apexX, apexY - 1.0, apexX + tip, apexY + 1.5);
    p.cubicTo(apexX + tip + span * 0.12, apexY + length * 0.18,
              x1 + (apexX + tip - x1) * 0.1, neck - length * 0.55, x1, neck);
    p.lineTo(x1, neck + 2);
    p.closeSubpath();
}

QPainterPath rootsPath(const ToothShape &s, double w, double neck, bool distalLeft)
{
    const double neckHalf = (s.kind == Kind::Molar      ? 0.36
                             : s.kind == Kind::Premolar ? 0.32
                                                        : 0.30)
                            * w;
    const double cx = w / 2;
    const double left = cx - neckHalf;
    const double right = cx + neckHalf;
    // -1 when the distal side is on the left; every apex is tilted a few percent of w that way.
    const double distal = distalLeft ? -1 : 1;
    // Permanent roots run almost to the top (y = 2); milk roots stop at 28 percent of the neck
    // height, e.g. 14.56 for a neck at 52.
    const double apex = s.milk ? neck * 0.28 : 2.0;
    QPainterPath p;
    // Winding fill makes overlapping roots one area, so simplified can merge them into a single
    // outline.
    p.setFillRule(Qt::WindingFill);
    if (s.roots == 1) {
        addRoot(p, left, right, neck, cx + distal * 0.05 * w, apex);
    } else if (s.roots == 2) {
        // Lower molars: a front and a back root; the first upper premolar: two slim ones.
        const double spread = s.milk ? 0.10 * w : 0.0;
        // Premolar roots split closer together at the neck and both stop 4 units short of apex; a
        // lower molar's second root stops 3 short, and milk roots splay outward by spread.
        const double split = s.kind == Kind::Premolar ? 0.02 * w : 0.06 * w;
        addRoot(p, left, cx + split, neck, left + 0.14 * w - spread + distal * 0.04 * w,
                apex + (s.kind == Kind::Premolar ? 4 : 0));
        addRoot(p, cx - split, right, neck, right - 0.14 * w + spread + distal * 0.04 * w,
                apex + (s.kind == Kind::Premolar ? 4 : 3));
    } else {
        // Upper molars: two cheek-side roots and the longer palatal root between them.
        const double spread = s.milk ? 0.12 * w : 0.02 * w;
        const double span = right - left;
        addRoot(p, cx - span * 0.22, cx + span * 0.22, neck, cx + distal * 0.03 * w, apex);
        addRoot(p, left, left + span * 0.45, neck, left + 0.12 * w - spread, apex + 8);
        addRoot(p, right - span * 0.45, right, neck, right - 0.12 * w + spread, apex + 8);
    }
    // One outline around the roots, as they show on a picture of the tooth.
    return p.simplified();
}

// The resolution is fixed so that the stored pictures do not depend on the screen.
QImage blankPicture(const QSize &pixels)
{
    // RGB888 has no alpha channel; everything not painted stays white.
    QImage image(pixels, QImage::Format_RGB888);
    // 3780 dots per metre is about 96 dots per inch.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    return image;
}

} // namespace

QImage ToothPainter::paint(int tooth, QSizeF size, double pixelsPerUnit)
{
    // Pixel size is the unit size times the scale, rounded: 40 x 100 units at 2 pixels per unit
    // give 80 x 200 pixels.
    const QSize pixels(qRound(size.width() * pixelsPerUnit), qRound(size.height() * pixelsPerUnit));
    QImage image = blankPicture(pixels);
    const ToothShape s = shapeOf(tooth);
    const double w = size.width();
    const double h = size.height();
    const double neck = h * (1.0 - s.crownShare);
    const bool upper = ToothPositions::jaw(tooth) == QLatin1String("u");
    // positionOf maps milk teeth to their permanent twins, so quadrant 5 reads as 1 and 8 as 4; a
    // number in neither range gives quadrant 0.
    const int quadrant = ToothPositions::positionOf(tooth) / 10;
    // Seen from the front, the patient's right side (quadrants 1 and 4) is on the left.
    const bool distalLeft = quadrant == 1 || quadrant == 4;

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // From here on coordinates are drawing units: the scale comes first, then the optional flip is
    // expressed in units.
    painter.scale(pixelsPerUnit, pixelsPerUnit);
    if (!upper) {
        // Lower teeth: the same drawing upside down, roots pointing down.
        painter.translate(0, h);
        painter.scale(1, -1);
    }
    const QColor outline(96, 82, 64);
    const QPen pen(outline, 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    QLinearGradient rootFill(0, 0, w, 0);
    rootFill.setColorAt(0, QColor(222, 200, 158));
    rootFill.setColorAt(0.5, QColor(240, 226, 192));
    rootFill.setColorAt(1, QColor(218, 196, 152));
    painter.setPen(pen);
    painter.setBrush(rootFill);
    // Roots go first so the crown covers the part of each root that reaches past the neck.
    painter.drawPath(rootsPath(s, w, neck, distalLeft));

    QLinearGradient crownFill(0, 0, w, 0);
    const QColor enamel = s.milk ? QColor(252, 252, 248) : QColor(250, 246, 232);
    const QColor shade = s.milk ? QColor(226, 230, 232) : QColor(228, 220, 196);
    crownFill.setColorAt(0, shade);
    crownFill.setColorAt(0.45, enamel);
    crownFill.setColorAt(1, shade);
    painter.setBrush(crownFill);
    const QPainterPath crown = crownPath(s, w, h, neck);
    painter.drawPath(crown);

    // A soft highlight on the enamel and the cusp ridges of back teeth.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 150));
    const double crownH = h - neck;
    // A semi-transparent white ellipse left of centre over the middle of the crown.
    painter.drawEllipse(QRectF(w * 0.3, neck + crownH * 0.18, w * 0.18, crownH * 0.45));
    if (s.kind == Kind::Molar || s.kind == Kind::Premolar) {
        painter.setPen(QPen(QColor(150, 135, 110), 0.8));
        painter.setBrush(Qt::NoBrush);
        // Molars get two ridges at w/3 and 2w/3, premolars one at w/2, each running from 16 to 45
        // percent of the crown height in from the biting edge.
        const int ridges = s.kind == Kind::Molar ? 2 : 1;
        for (int i = 1; i <= ridges; ++i) {
            const double x = w * i / (ridges + 1);
            painter.drawLine(QPointF(x, h - crownH * 0.16), QPointF(x, h - crownH * 0.45));
        }
    }
    // Painting must end before the image is returned.
    painter.end();
    return image;
}

QImage ToothPainter::paintSurfaces(int mask, QSizeF size, double pixelsPerUnit)
{
    const QSize pixels(qRound(size.width() * pixelsPerUnit), qRound(size.height() * pixelsPerUnit));
    QImage image = blankPicture(pixels);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(pixelsPerUnit, pixelsPerUnit);
    // Inset by 1.5 units so the 1-unit outline stays inside the image.
    const QRectF outer(1.5, 1.5, size.width() - 3, size.height() - 3);
    // The middle surface keeps the central 40 percent of each side: a 30-unit outer box gives a
    // 12-unit inner square, 9 units in.
    const QRectF inner = outer.adjusted(outer.width() * 0.3, outer.height() * 0.3,
                                        -outer.width() * 0.3, -outer.height() * 0.3);
    // Each side surface is a trapezoid between an outer edge and the matching inner edge.
    const QPolygonF up({outer.topLeft(), outer.topRight(), inner.topRight(), inner.topLeft()});
    const QPolygonF down({outer.bottomLeft(), outer.bottomRight(), inner.bottomRight(),
                          inner.bottomLeft()});
    const QPolygonF right({outer.topRight(), outer.bottomRight(), inner.bottomRight(),
                           inner.topRight()});
    const QPolygonF left({outer.topLeft(), outer.bottomLeft(), inner.bottomLeft(),
                          inner.topLeft()});
    const QColor filled(70, 110, 170);
    const QColor empty(250, 250, 250); // off-white, so that the picture's white stays see-through
    painter.setPen(QPen(QColor(70, 70, 70), 1.0));
    // Each mask bit fills one surface: mask 5 (1 | 4) fills the middle and the lower surface.
    painter.setBrush(mask & 2 ? filled : empty);
    painter.drawPolygon(up);
    painter.setBrush(mask & 4 ? filled : empty);
    painter.drawPolygon(down);
    painter.setBrush(mask & 8 ? filled : empty);
    painter.drawPolygon(right);
    painter.setBrush(mask & 16 ? filled : empty);
    painter.drawPolygon(left);
    // The middle is drawn last, over the inner ends of the four trapezoids.
    painter.setBrush(mask & 1 ? filled : empty);
    painter.drawRect(inner);
    painter.end();
    return image;
}
