/*
 * Paints the program's small icons in code, so no image files are needed. Each helper draws one
 * motif in the coordinates of a 16 x 16 pixmap, and draw() stacks motifs by index, later ones
 * covering earlier ones. imTerminal builds the whole set on its first call and afterwards hands
 * out references to it. Because pixmaps are involved, that first call must come after the Qt
 * application object exists.
 */
#include "service/Forms/ImagensTerminal.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <array>

namespace {

// Shared by the arrow, the light and the triangle, so that running and start look alike.
const QColor kGreen(30, 160, 50);
const QColor kDarkGreen(10, 100, 25);

// A handheld terminal: dark body, screen at the top, keys below.
void terminal(QPainter& p) {
    p.setPen(QPen(QColor(40, 40, 48), 1));
    p.setBrush(QColor(90, 92, 104));
    // The half-pixel offsets centre a pen of width 1 on whole pixels, which keeps the outline
    // sharp under antialiasing.
    p.drawRoundedRect(QRectF(3.5, 0.5, 9, 15), 2, 2);
    p.setPen(QPen(QColor(30, 30, 36), 0.8));
    p.setBrush(QColor(225, 235, 230));
    p.drawRect(QRectF(5, 2, 6, 6));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(205, 205, 215));
    // Three by three keys; the last one ends at x 10.8 and y 14.2, still inside the body.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawRect(QRectF(5 + col * 2.2, 9.5 + row * 1.8, 1.4, 1.1));
}

// Lies within the screen rectangle of terminal(), so it must be painted after it.
void arrow(QPainter& p) {
    QPainterPath a;
    a.moveTo(5.5, 4);
    a.lineTo(8, 4);
    a.lineTo(8, 2.5);
    a.lineTo(10.7, 5);
    a.lineTo(8, 7.5);
    a.lineTo(8, 6);
    a.lineTo(5.5, 6);
    a.closeSubpath();
    p.setPen(QPen(kDarkGreen, 0.6));
    p.setBrush(kGreen);
    p.drawPath(a);
}

void light(QPainter& p, bool bright) {
    p.setPen(QPen(kDarkGreen, 0.8));
    p.setBrush(bright ? QColor(90, 255, 90) : QColor(60, 200, 70));
    // The bright light is also larger; its 5 units end at 15.5, which with half the pen still fits
    // the 16 pixels.
    p.drawEllipse(QRectF(10.5, 9.5, bright ? 5 : 4, bright ? 5 : 4));
}

void pause(QPainter& p) {
    p.setPen(QPen(QColor(40, 40, 40), 0.6));
    p.setBrush(QColor(230, 170, 20));
    p.drawRect(QRectF(10, 8, 2, 7));
    p.drawRect(QRectF(13, 8, 2, 7));
}

void handWithForm(QPainter& p) {
    p.setPen(QPen(QColor(90, 90, 90), 0.8));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 0.5, 9, 12));
    p.setPen(QPen(QColor(70, 110, 190), 0.8));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(7, 3 + i * 2.2), QPointF(13, 3 + i * 2.2));
    // Painted after the form so that the fingers cover its lower left part and seem to hold it.
    QPainterPath hand;
    hand.moveTo(0.5, 15.5);
    hand.lineTo(0.5, 10);
    hand.cubicTo(2, 8, 5, 8, 7, 9.5);
    hand.lineTo(10, 9.5);
    hand.cubicTo(11, 9.5, 11, 11, 10, 11);
    hand.lineTo(7, 11);
    hand.lineTo(6, 15.5);
    hand.closeSubpath();
    p.setPen(QPen(QColor(150, 90, 50), 0.8));
    p.setBrush(QColor(245, 200, 160));
    p.drawPath(hand);
}

void triangle(QPainter& p) {
    QPainterPath t;
    t.moveTo(3, 1.5);
    t.lineTo(14, 8);
    t.lineTo(3, 14.5);
    t.closeSubpath();
    p.setPen(QPen(kDarkGreen, 1));
    p.setBrush(kGreen);
    p.drawPath(t);
}

void square(QPainter& p) {
    p.setPen(QPen(QColor(70, 0, 0), 1));
    p.setBrush(QColor(128, 0, 0));
    p.drawRect(QRectF(2.5, 2.5, 11, 11));
}

void notePad(QPainter& p) {
    p.setPen(QPen(QColor(120, 110, 60), 0.8));
    p.setBrush(QColor(255, 245, 170));
    p.drawRect(QRectF(1.5, 2.5, 10, 13));
    p.setPen(QPen(QColor(140, 140, 140), 0.7));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(3, 6 + i * 2.3), QPointF(10, 6 + i * 2.3));
    p.setPen(QPen(QColor(60, 60, 60), 1));
    // Four binding rings, crossing the sheet's top edge at y 2.5.
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(3 + i * 2.2, 1), QPointF(3 + i * 2.2, 3.5));
    p.setPen(QPen(QColor(60, 40, 10), 0.6));
    p.setBrush(QColor(240, 160, 30));
    QPainterPath pencil;
    pencil.moveTo(9, 12);
    pencil.lineTo(14.5, 3.5);
    pencil.lineTo(15.8, 4.5);
    pencil.lineTo(10.3, 13);
    pencil.lineTo(8.6, 14);
    pencil.closeSubpath();
    p.drawPath(pencil);
}

// A cube seen from a corner, 5 wide and 1.3 × 5 = 6.5 high, with (x, y) the top left of its
// bounding box. The three faces share edges, and their shades of one colour (lighter on top,
// darker on the right) give the depth.
void cube(QPainter& p, double x, double y, const QColor& colour) {
    const double s = 5;
    QPainterPath top, left, right;
    top.moveTo(x, y + s * 0.3);
    top.lineTo(x + s / 2, y);
    top.lineTo(x + s, y + s * 0.3);
    top.lineTo(x + s / 2, y + s * 0.6);
    top.closeSubpath();
    left.moveTo(x, y + s * 0.3);
    left.lineTo(x + s / 2, y + s * 0.6);
    left.lineTo(x + s / 2, y + s * 1.3);
    left.lineTo(x, y + s);
    left.closeSubpath();
    right.moveTo(x + s / 2, y + s * 0.6);
    right.lineTo(x + s, y + s * 0.3);
    right.lineTo(x + s, y + s);
    right.lineTo(x + s / 2, y + s * 1.3);
    right.closeSubpath();
    p.setPen(QPen(colour.darker(200), 0.5));
    p.setBrush(colour.lighter(140));
    p.drawPath(top);
    p.setBrush(colour);
    p.drawPath(left);
    p.setBrush(colour.darker(130));
    p.drawPath(right);
}

void cubes(QPainter& p) {
    // One cube above two, all centred on x = 8; the upper one ends at y 7 and the lower ones start
    // at 8.5.
    cube(p, 5.5, 0.5, QColor(60, 120, 210));
    cube(p, 1.5, 8.5, QColor(210, 80, 60));
    cube(p, 9.5, 8.5, QColor(60, 170, 80));
}

QIcon draw(int index) {
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined content, so it is cleared before the first motif.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case 0:
        terminal(p);
        break;
    case 1:
        terminal(p);
        pause(p);
        break;
    case 2:
        terminal(p);
        arrow(p);
        break;
    case 3:
        terminal(p);
        arrow(p);
        light(p, false);
        break;
    case 4:
        terminal(p);
        arrow(p);
        light(p, true);
        break;
    case 5:
        handWithForm(p);
        break;
    case 6:
        triangle(p);
        break;
    case 7:
        square(p);
        break;
    case 8:
        notePad(p);
        break;
    // Index 9 has no case of its own. A new image needs a case here as well as a higher
    // ImagensTerminalCount, or it comes out as cubes.
    default:
        cubes(p);
        break;
    }
    // Painting is finished before the pixmap is copied into the icon.
    p.end();
    return QIcon(pixmap);
}

} // namespace

const QIcon& imTerminal(int index) {
    static const std::array<QIcon, ImagensTerminalCount> images = [] {
        std::array<QIcon, ImagensTerminalCount> all;
        for (int i = 0; i < ImagensTerminalCount; ++i)
            all[size_t(i)] = draw(i);
        return all;
    }();
    // An index out of range gives the nearest image: -1 the first, 12 the last. The reference
    // stays valid until the process ends.
    return images.at(size_t(std::clamp(index, 0, ImagensTerminalCount - 1)));
}
