/*
 * Paints small emoticon pictures from vector shapes, with coordinates laid out for a 24 by 24
 * canvas centred on x = 12. DrawFace builds a face in layers, a tinted disc, then eyes, mouth and
 * extras, while DrawThing paints one standalone object. Both start from a transparent image and an
 * antialiased painter. The painter's pen and brush are shared state: the small shape helpers
 * change them and do not restore them, so code that draws directly after a helper must set its
 * own. Later shapes cover earlier ones, which makes the drawing order part of each picture.
 */
#include "face_drawing.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace facegen {
namespace {

const QColor kInk(60, 40, 10);
const QColor kWhite(255, 255, 255);
const QColor kRed(220, 40, 40);
const QColor kPink(255, 150, 170);
const QColor kBlueDrop(70, 150, 230);

// The fill is required because a new QImage has uninitialised pixels. The premultiplied format is
// one that QPainter blends into efficiently.
QImage Blank() {
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void Begin(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
}

// Round caps and joins give short strokes soft ends. A cap also extends a line by half the pen
// width, which matters where strokes are meant to meet or leave a gap.
QPen Ink(qreal width = 1.4, QColor colour = kInk) {
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Takes a radius, not a diameter. It leaves the painter without a pen, so an outlined shape drawn
// next needs setPen again.
void Dot(QPainter& p, qreal x, qreal y, qreal r, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(x, y), r, r);
}

// Takes a centre, half-axes and whole degrees; Qt wants a bounding box and sixteenths of a degree.
// Zero is at three o'clock and positive angles run counter-clockwise, so 0 with span 180 is the
// upper half and 180 with span 180 the lower half.
void Arc(QPainter& p, qreal cx, qreal cy, qreal rx, qreal ry, int startDeg, int spanDeg, const QPen& pen) {
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(cx - rx, cy - ry, 2 * rx, 2 * ry), startDeg * 16, spanDeg * 16);
}

// Leaves the brush untouched, unlike the other helpers, so a fill set before it still holds
// afterwards.
void Line(QPainter& p, qreal x1, qreal y1, qreal x2, qreal y2, const QPen& pen) {
    p.setPen(pen);
    p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

// Two mirrored curves run from the bottom tip at cy + 0.9s to the notch at cy - 0.45s and back.
// With cy = 12.5 and s = 9 the tip lies at 20.6 and the notch at 8.45.
void HeartShape(QPainter& p, qreal cx, qreal cy, qreal s, const QColor& c) {
    QPainterPath path;
    path.moveTo(cx, cy + s * 0.9);
    path.cubicTo(cx - s * 1.4, cy - s * 0.1, cx - s * 0.7, cy - s * 1.2, cx, cy - s * 0.45);
    path.cubicTo(cx + s * 0.7, cy - s * 1.2, cx + s * 1.4, cy - s * 0.1, cx, cy + s * 0.9);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(path);
}

// Walks ten corners, 36 degrees apart, switching between the outer radius r and an inner one of
// 0.45r. For r = 11 the inner corners lie 4.95 from the centre.
void Star(QPainter& p, qreal cx, qreal cy, qreal r, const QColor& fill, const QColor& edge) {
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 == 0 ? r : r * 0.45;
        // y grows downwards, so starting at minus 90 degrees puts the first point at the top.
        const qreal a = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt(cx + radius * std::cos(a), cy + radius * std::sin(a));
        // The first point has to be a moveTo, otherwise the outline would start with a stray line
        // from the origin.
        i == 0 ? path.moveTo(pt) : path.lineTo(pt);
    }
    path.closeSubpath();
    p.setPen(QPen(edge, 0.8));
    p.setBrush(fill);
    p.drawPath(path);
}

// The point is at cy - s and the round bottom at cy + s, so s is half the height. The lower
// control points share the bottom's y, which makes the two halves join there without a corner.
void Drop(QPainter& p, qreal cx, qreal cy, qreal s, const QColor& c) {
    QPainterPath path;
    path.moveTo(cx, cy - s);
    path.cubicTo(cx + s * 0.9, cy, cx + s * 0.7, cy + s, cx, cy + s);
    path.cubicTo(cx - s * 0.7, cy + s, cx - s * 0.9, cy, cx, cy - s);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(path);
}

QColor FaceFill(Tint t) {
    switch (t) {
        case Tint::kRed: return QColor(255, 120, 90);
        case Tint::kGreen: return QColor(170, 220, 110);
        case Tint::kBlue: return QColor(150, 200, 255);
        case Tint::kPale: return QColor(255, 240, 190);
        case Tint::kPurple: return QColor(190, 140, 230);
        // Any tint without its own case gets the standard yellow.
        default: return QColor(255, 204, 51);
    }
}

// The eye centres lie 3.5 to either side of x = 12. There is no default case, so a value not
// listed draws nothing.
void DrawEyes(QPainter& p, Eyes eyes) {
    const qreal l = 8.5, r = 15.5, y = 9.5;
    const QPen pen = Ink();
    switch (eyes) {
        case Eyes::kDots: Dot(p, l, y, 1.5, kInk); Dot(p, r, y, 1.5, kInk); break;
        // The upper half of an ellipse centred at 10.5 peaks at 8.5, giving an upward bow. The
        // closed eyes below use the lower half instead and sag to 11.0.
        case Eyes::kHappy: Arc(p, l, y + 1, 2.2, 2.0, 0, 180, pen); Arc(p, r, y + 1, 2.2, 2.0, 0, 180, pen); break;
        case Eyes::kClosed: Arc(p, l, y - 0.5, 2.2, 2.0, 180, 180, pen); Arc(p, r, y - 0.5, 2.2, 2.0, 180, 180, pen); break;
        case Eyes::kWink: Dot(p, l, y, 1.5, kInk); Arc(p, r, y + 1, 2.2, 2.0, 0, 180, pen); break;
        case Eyes::kBig:
        case Eyes::kTeary:
            for (qreal x : {l, r}) {
                // Set inside the loop because Dot removes the pen; set once before it, the second
                // eye would have no outline.
                p.setPen(QPen(kInk, 0.9));
                p.setBrush(kWhite);
                p.drawEllipse(QPointF(x, y), 2.8, 3.1);
                Dot(p, x + 0.3, y + 0.5, 1.4, kInk);
                if (eyes == Eyes::kTeary) Dot(p, x + 1.0, y - 0.6, 0.6, kWhite);
            }
            if (eyes == Eyes::kTeary) {
                // The lower half-ellipse runs from y = 13 down to 14, just under the eyeball,
                // whose edge is at 12.6.
                Arc(p, l, y + 3.5, 2.5, 1.0, 180, 180, Ink(1.0, kBlueDrop));
                Arc(p, r, y + 3.5, 2.5, 1.0, 180, 180, Ink(1.0, kBlueDrop));
            }
            break;
        case Eyes::kHearts: HeartShape(p, l, y, 2.6, kRed); HeartShape(p, r, y, 2.6, kRed); break;
        case Eyes::kCross:
            for (qreal x : {l, r}) {
                Line(p, x - 1.8, y - 1.8, x + 1.8, y + 1.8, pen);
                Line(p, x - 1.8, y + 1.8, x + 1.8, y - 1.8, pen);
            }
            break;
        case Eyes::kSpiral:
            for (qreal x : {l, r}) {
                QPainterPath path;
                // The angle and radius grow together over 41 points: the angle reaches 18 radians,
                // nearly three turns, while the radius goes from 0.15 to 2.75.
                for (int i = 0; i <= 40; ++i) {
                    const qreal a = i * 0.45, rad = 0.15 + i * 0.065;
                    const QPointF pt(x + rad * std::cos(a), y + rad * std::sin(a));
                    i == 0 ? path.moveTo(pt) : path.lineTo(pt);
                }
                p.setPen(Ink(0.9));
                // drawPath fills with the current brush, so without this the spiral would become a
                // solid blob.
                p.setBrush(Qt::NoBrush);
                p.drawPath(path);
            }
            break;
        case Eyes::kShades: {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(30, 30, 30));
            p.drawRoundedRect(QRectF(4.5, 7.5, 6.5, 4.5), 1.5, 1.5);
            p.drawRoundedRect(QRectF(13.0, 7.5, 6.5, 4.5), 1.5, 1.5);
            // The bridge runs 0.5 into each lens, whose inner edges are at 11.0 and 13.0, so no
            // gap shows. The grey glint comes after the lenses, or they would hide it.
            Line(p, 10.5, 8.5, 13.5, 8.5, Ink(1.0, QColor(30, 30, 30)));
            Line(p, 5.5, 8.5, 7.5, 8.5, Ink(0.8, QColor(200, 200, 200)));
            break;
        }
        case Eyes::kAngry:
            Dot(p, l, y + 0.8, 1.4, kInk);
            Dot(p, r, y + 0.8, 1.4, kInk);
            // The brows drop towards the nose, from 6.5 at the outer end to 8.3 at the inner end,
            // which reads as a frown. The worried eyes reverse the slope, from 8.1 up to 6.3.
            Line(p, l - 2.5, y - 3.0, l + 2.0, y - 1.2, pen);
            Line(p, r + 2.5, y - 3.0, r - 2.0, y - 1.2, pen);
            break;
        case Eyes::kWorried:
            Dot(p, l, y + 0.8, 1.4, kInk);
            Dot(p, r, y + 0.8, 1.4, kInk);
            Line(p, l - 2.2, y - 1.4, l + 2.0, y - 3.2, pen);
            Line(p, r + 2.2, y - 1.4, r - 2.0, y - 3.2, pen);
            break;
        case Eyes::kHalf:
            for (qreal x : {l, r}) {
                Line(p, x - 2.2, y, x + 2.2, y, pen);
                p.setPen(Qt::NoPen);
                p.setBrush(kInk);
                // The lower half of a pupil hangs from the lid line. drawChord takes sixteenths of
                // a degree directly, unlike Arc, which converts.
                p.drawChord(QRectF(x - 1.6, y - 1.6, 3.2, 3.2), 180 * 16, 180 * 16);
            }
            break;
        case Eyes::kStars: Star(p, l, y, 3.0, QColor(255, 250, 120), QColor(200, 120, 0)); Star(p, r, y, 3.0, QColor(255, 250, 120), QColor(200, 120, 0)); break;
        case Eyes::kRolling:
        case Eyes::kSide:
            for (qreal x : {l, r}) {
                p.setPen(QPen(kInk, 0.9));
                p.setBrush(kWhite);
                p.drawEllipse(QPointF(x, y), 2.6, 2.6);
                // The pupil moves 1.3 up or to the right. With its radius of 1.2 it reaches 2.5
                // from the centre and so stays within the white of radius 2.6.
                if (eyes == Eyes::kRolling) Dot(p, x, y - 1.3, 1.2, kInk);
                else Dot(p, x + 1.3, y, 1.2, kInk);
            }
            break;
        case Eyes::kGlasses:
            p.setPen(QPen(kInk, 1.0));
            p.setBrush(kWhite);
            p.drawEllipse(QPointF(l, y), 3.0, 3.0);
            p.drawEllipse(QPointF(r, y), 3.0, 3.0);
            // Joins the lenses' inner edges, at 11.5 and 12.5.
            Line(p, l + 3.0, y, r - 3.0, y, Ink(1.0));
            Dot(p, l, y, 1.2, kInk);
            Dot(p, r, y, 1.2, kInk);
            break;
    }
}

// Draws over the disc and eyes, mostly around x = 12. As with the eyes, a value without a case
// leaves the mouth out.
void DrawMouth(QPainter& p, Mouth mouth) {
    const QPen pen = Ink();
    switch (mouth) {
        // From 200 to 340 degrees the arc passes through the bottom of its ellipse, so the ends
        // turn up and the lowest point is 17.5. The sad mouth takes 30 to 150 degrees of an
        // ellipse centred lower, so its ends turn down from a peak at 16.0.
        case Mouth::kSmile: Arc(p, 12, 13.5, 5.0, 4.0, 200, 140, pen); break;
        case Mouth::kGrin:
        case Mouth::kTeeth: {
            QPainterPath path;
            path.moveTo(6.5, 14.0);
            path.lineTo(17.5, 14.0);
            // The grin's curve returns to the starting point and so closes itself. Its control
            // points are at 20.5, but the curve only reaches about 18.9. The teeth variant is a
            // trapezoid instead and needs closeSubpath for its left edge.
            if (mouth == Mouth::kGrin) path.cubicTo(17.5, 20.5, 6.5, 20.5, 6.5, 14.0);
            else { path.lineTo(17.0, 17.5); path.lineTo(7.0, 17.5); path.closeSubpath(); }
            p.setPen(QPen(kInk, 1.0));
            p.setBrush(mouth == Mouth::kGrin ? QColor(150, 30, 30) : kWhite);
            p.drawPath(path);
            if (mouth == Mouth::kGrin) {
                p.setPen(Qt::NoPen);
                p.setBrush(kWhite);
                // A white band over the dark red opening stands for the upper teeth, so it must
                // follow the fill.
                p.drawRect(QRectF(7.5, 14.5, 9.0, 1.6));
            } else {
                // The horizontal line lies halfway between 14.0 and 17.5 and parts the two rows of
                // teeth.
                Line(p, 7.0, 15.75, 17.0, 15.75, Ink(0.7));
                for (qreal x : {9.5, 12.0, 14.5}) Line(p, x, 14.0, x, 17.5, Ink(0.7));
            }
            break;
        }
        case Mouth::kSad: Arc(p, 12, 19.5, 4.5, 3.5, 30, 120, pen); break;
        case Mouth::kFlat: Line(p, 8.5, 16.5, 15.5, 16.5, pen); break;
        case Mouth::kO:
        case Mouth::kBigO:
        case Mouth::kSmallO: {
            const qreal rx = mouth == Mouth::kBigO ? 3.2 : mouth == Mouth::kO ? 2.3 : 1.4;
            const qreal ry = mouth == Mouth::kBigO ? 3.6 : mouth == Mouth::kO ? 2.6 : 1.4;
            p.setPen(QPen(kInk, 1.0));
            p.setBrush(QColor(150, 30, 30));
            p.drawEllipse(QPointF(12, 16.5), rx, ry);
            break;
        }
        case Mouth::kTongue:
            Arc(p, 12, 13.5, 5.0, 4.0, 200, 140, pen);
            p.setPen(QPen(QColor(180, 40, 60), 0.8));
            p.setBrush(kPink);
            // The lower half of this box, from 17.5 to 20.5, hangs from the smile line, a little
            // right of the middle.
            p.drawChord(QRectF(11.5, 14.5, 5.0, 6.0), 180 * 16, 180 * 16);
            break;
        case Mouth::kWavy: {
            QPainterPath path;
            path.moveTo(7.5, 16.5);
            // Three joined curves whose control points lie above, below and again above the middle
            // line, which makes the wave.
            path.cubicTo(9.0, 15.0, 10.0, 15.0, 11.0, 16.5);
            path.cubicTo(12.0, 18.0, 13.0, 18.0, 14.0, 16.5);
            path.cubicTo(15.0, 15.0, 16.0, 15.0, 16.5, 16.0);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
            break;
        }
        case Mouth::kKiss:
            // Each arc is the right half of an ellipse. The centres are 2.4 apart, twice the
            // half-height of 1.2, so the two bows meet at y = 16.7 and form a shape like a 3.
            Arc(p, 11.5, 15.5, 1.6, 1.2, 270, 180, pen);
            Arc(p, 11.5, 17.9, 1.6, 1.2, 270, 180, pen);
            break;
        case Mouth::kSmirk: Arc(p, 14, 12.5, 3.5, 4.0, 220, 100, pen); Line(p, 8.5, 16.2, 11.5, 16.4, pen); break;
        // The mirror image of the case above, with each x replaced by 24 - x; change the two
        // together.
        case Mouth::kSmirkLeft: Arc(p, 10, 12.5, 3.5, 4.0, 220, 100, pen); Line(p, 12.5, 16.4, 15.5, 16.2, pen); break;
        case Mouth::kZigzag: {
            QPainterPath path;
            path.moveTo(7.0, 16.5);
            // Odd steps go up to 15.0 and even ones down to 17.5, at x = 9, 11, 13, 15 and 17.
            for (int i = 1; i <= 5; ++i) path.lineTo(7.0 + i * 2.0, i % 2 ? 15.0 : 17.5);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
            break;
        }
        case Mouth::kZip:
            Line(p, 7.5, 16.5, 16.5, 16.5, pen);
            for (qreal x : {9.0, 11.0, 13.0, 15.0}) Line(p, x, 15.2, x, 17.8, Ink(0.8));
            break;
    }
}

// extras is a bit mask and each flag is tested on its own, so several can be combined; later ones
// paint over earlier ones. Sweat, anger, the Z, the question mark, the note and the heart share
// the upper right corner and overlap when used together.
void DrawExtras(QPainter& p, unsigned extras) {
    if (extras & kBlush) {
        // The alpha of 200 lets some of the face colour show through the cheeks.
        Dot(p, 5.5, 13.5, 1.8, QColor(255, 130, 130, 200));
        Dot(p, 18.5, 13.5, 1.8, QColor(255, 130, 130, 200));
    }
    if (extras & kTears) {
        Drop(p, 6.0, 14.5, 2.0, kBlueDrop);
        Drop(p, 18.0, 14.5, 2.0, kBlueDrop);
    }
    if (extras & kSweat) Drop(p, 19.5, 5.5, 2.2, kBlueDrop);
    if (extras & kAnger) {
        const QPen red = Ink(1.3, kRed);
        Line(p, 18.0, 2.5, 18.0, 5.0, red);
        Line(p, 20.5, 2.5, 20.5, 5.0, red);
        Line(p, 16.8, 3.8, 21.7, 3.8, red);
    }
    if (extras & kZzz) {
        const QPen blue = Ink(1.1, QColor(40, 90, 200));
        Line(p, 16.5, 1.5, 20.5, 1.5, blue);
        Line(p, 20.5, 1.5, 16.5, 5.5, blue);
        Line(p, 16.5, 5.5, 20.5, 5.5, blue);
    }
    if (extras & kQuestion) {
        const QPen blue = Ink(1.4, QColor(40, 90, 200));
        // Sweeps from the lower right over the top to the left, ending at 180 degrees. The short
        // line and the dot below complete the question mark.
        Arc(p, 20.0, 3.5, 2.0, 2.0, -60, 240, blue);
        Line(p, 20.5, 5.3, 20.0, 6.8, blue);
        Dot(p, 20.0, 9.0, 0.8, QColor(40, 90, 200));
    }
    if (extras & kNote) {
        Dot(p, 18.5, 6.5, 1.6, QColor(40, 90, 200));
        Line(p, 19.9, 6.3, 19.9, 1.0, Ink(1.0, QColor(40, 90, 200)));
        Line(p, 19.9, 1.0, 22.5, 2.5, Ink(1.0, QColor(40, 90, 200)));
    }
    // A span of 360 closes the ellipse into a ring from y = 0.3 to 3.3, overlapping the top of the
    // face, whose edge is at 2.2.
    if (extras & kHalo) Arc(p, 12, 1.8, 6.0, 1.5, 0, 360, Ink(1.3, QColor(250, 200, 0)));
    if (extras & kHorns) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(170, 20, 20));
        p.drawPolygon(QPolygonF({QPointF(3.5, 6.0), QPointF(4.0, 0.5), QPointF(7.5, 3.5)}));
        // The first horn mirrored about x = 12, each x being 24 minus its partner.
        p.drawPolygon(QPolygonF({QPointF(20.5, 6.0), QPointF(20.0, 0.5), QPointF(16.5, 3.5)}));
    }
    if (extras & kHeart) HeartShape(p, 19.5, 4.0, 2.6, kRed);
    if (extras & kFinger) {
        p.setPen(QPen(QColor(200, 140, 0), 0.8));
        p.setBrush(QColor(255, 220, 150));
        // Extras come after the mouth, so this upright bar crosses in front of it.
        p.drawRoundedRect(QRectF(11.0, 11.5, 2.4, 8.5), 1.2, 1.2);
    }
    if (extras & kHand) {
        p.setPen(QPen(QColor(200, 140, 0), 0.8));
        p.setBrush(QColor(255, 220, 150));
        p.drawEllipse(QPointF(20.0, 17.5), 3.2, 3.2);
        // The strokes start 1.5 apart inside the palm and end 1.8 apart, so the fingers spread
        // slightly.
        for (int i = 0; i < 3; ++i) Line(p, 18.5 + i * 1.5, 14.8, 18.0 + i * 1.8, 12.5, Ink(1.1, QColor(200, 140, 0)));
    }
    if (extras & kSparkle) {
        Star(p, 3.0, 3.5, 2.6, QColor(255, 250, 120), QColor(220, 160, 0));
        Star(p, 21.0, 3.5, 2.6, QColor(255, 250, 120), QColor(220, 160, 0));
    }
}

}  // namespace

QImage DrawFace(Eyes eyes, Mouth mouth, unsigned extras, Tint tint) {
    QImage image = Blank();
    QPainter p(&image);
    Begin(p);
    p.setPen(QPen(QColor(190, 120, 0), 1.0));
    p.setBrush(FaceFill(tint));
    p.drawEllipse(QPointF(12.0, 12.5), 10.3, 10.3);
    DrawEyes(p, eyes);
    DrawMouth(p, mouth);
    DrawExtras(p, extras);
    return image;
}

// Uses the same canvas and painter setup as DrawFace but no disc. A value without a case returns a
// fully transparent image.
QImage DrawThing(Thing thing) {
    QImage image = Blank();
    QPainter p(&image);
    Begin(p);
    switch (thing) {
        case Thing::kHeart: HeartShape(p, 12, 12.5, 9.0, kRed); break;
        case Thing::kBrokenHeart: {
            HeartShape(p, 12, 12.5, 9.0, kRed);
            QPen crack(kWhite, 1.6);
            crack.setJoinStyle(Qt::MiterJoin);
            p.setPen(crack);
            p.setBrush(Qt::NoBrush);
            // The crack runs from just under the heart's notch at 8.45 nearly to its tip at 20.6.
            // The mitre join keeps its bends sharp.
            p.drawPolyline(QPolygonF({QPointF(12, 8.5), QPointF(10, 12), QPointF(13.5, 14.5), QPointF(11, 20.5)}));
            break;
        }
        case Thing::kRose:
            // The stem begins at the height of 12 but shows only below 14, where the bloom drawn
            // over it ends.
            Line(p, 12, 12, 12, 23, Ink(1.6, QColor(40, 140, 40)));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(60, 170, 60));
            p.drawEllipse(QRectF(12.5, 15, 5, 3));
            p.setBrush(QColor(210, 20, 60));
            p.drawEllipse(QPointF(12, 8), 6.0, 6.0);
            Arc(p, 12, 8, 3.0, 3.0, 30, 270, Ink(1.0, QColor(130, 0, 30)));
            break;
        case Thing::kSun:
            for (int i = 0; i < 8; ++i) {
                const qreal a = i * M_PI / 4;
                // Eight rays, 45 degrees apart, from radius 7 to 10.5. The round caps reach in to
                // 6.2, leaving a thin gap around the disc of radius 5.8.
                Line(p, 12 + 7 * std::cos(a), 12 + 7 * std::sin(a), 12 + 10.5 * std::cos(a), 12 + 10.5 * std::sin(a),
                     Ink(1.6, QColor(240, 150, 0)));
            }
            Dot(p, 12, 12, 5.8, QColor(255, 200, 0));
            break;
        case Thing::kMoon: {
            QPainterPath moon;
            moon.addEllipse(QPointF(12, 12), 9, 9);
            QPainterPath bite;
            bite.addEllipse(QPointF(16.5, 9), 8, 8);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(250, 210, 60));
            // The bite is cut out of the path, because painting over it would leave a coloured
            // circle on the transparent background.
            p.drawPath(moon.subtracted(bite));
            break;
        }
        case Thing::kStar: Star(p, 12, 12.5, 11, QColor(255, 220, 40), QColor(210, 140, 0)); break;
        case Thing::kCake:
            p.setPen(QPen(QColor(150, 80, 40), 0.8));
            p.setBrush(QColor(250, 220, 180));
            p.drawRect(QRectF(3.5, 12.5, 17, 9));
            p.setBrush(QColor(255, 150, 190));
            p.drawRect(QRectF(3.5, 12.5, 17, 3));
            for (qreal x : {8.0, 12.0, 16.0}) {
                // Clears the brown outline pen left by the cake body, so the candles have no
                // border. Each candle stands on the cake top at 12.5 and its flame floats 0.5
                // above it.
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(90, 150, 230));
                p.drawRect(QRectF(x - 0.8, 6.5, 1.6, 6));
                Drop(p, x, 4.5, 1.5, QColor(255, 160, 0));
            }
            break;
        case Thing::kGift:
            p.setPen(QPen(QColor(120, 20, 20), 0.8));
            p.setBrush(QColor(220, 50, 50));
            p.drawRect(QRectF(3.5, 9.5, 17, 12));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 210, 0));
            p.drawRect(QRectF(10.5, 9.5, 3, 12));
            p.drawRect(QRectF(3.5, 13.5, 17, 2.5));
            // The two loops touch at x = 12 and rest on the lid: 7 + 2.5 gives 9.5, the top of the
            // box.
            Arc(p, 9, 7, 3, 2.5, 0, 360, Ink(1.5, QColor(255, 210, 0)));
            Arc(p, 15, 7, 3, 2.5, 0, 360, Ink(1.5, QColor(255, 210, 0)));
            break;
        case Thing::kCoffee:
            // Drawn before the cup so that the cup's outline, reaching x = 18.0, covers the
            // handle's round ends, which start at 17.7. The beer mug does the same.
            Arc(p, 18.5, 14.5, 2.8, 3.2, -90, 180, Ink(1.6, QColor(120, 70, 30)));
            p.setPen(QPen(QColor(120, 70, 30), 1.0));
            p.setBrush(kWhite);
            p.drawRoundedRect(QRectF(4.5, 9.5, 13, 12), 2, 2);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(110, 60, 20));
            p.drawRect(QRectF(5.5, 10.5, 11, 2.5));
            for (qreal x : {8.0, 12.5}) Arc(p, x, 5.5, 1.2, 2.5, 90, 180, Ink(1.0, QColor(150, 150, 150)));
            break;
        case Thing::kBeer:
            Arc(p, 18.5, 14.0, 3.0, 3.8, -90, 180, Ink(1.8, QColor(180, 130, 30)));
            p.setPen(QPen(QColor(180, 130, 30), 1.0));
            p.setBrush(QColor(255, 190, 40));
            p.drawRect(QRectF(4.5, 8.5, 13, 13.5));
            p.setPen(Qt::NoPen);
            p.setBrush(kWhite);
            // Overlapping circles reach down to 10.1 and so hide the mug's top edge at 8.5, which
            // is why the foam comes last.
            for (qreal x : {6.0, 9.5, 13.0, 16.0}) p.drawEllipse(QPointF(x, 7.5), 2.6, 2.6);
            break;
        case Thing::kThumbUp:
        case Thing::kThumbDown: {
            if (thing == Thing::kThumbDown) {
                // Together these map y to 24 - y, so the thumb tip at 2.5 lands at 21.5. The order
                // matters: scaling first would map y to -(y + 24), outside the image.
                p.translate(0, 24);
                p.scale(1, -1);
            }
            p.setPen(QPen(QColor(190, 120, 0), 1.0));
            p.setBrush(QColor(255, 210, 90));
            p.drawRoundedRect(QRectF(7.5, 10.5, 11, 11), 2.5, 2.5);
            p.drawRoundedRect(QRectF(8.5, 2.5, 5, 11), 2.5, 2.5);
            p.setBrush(QColor(60, 120, 220));
            p.drawRect(QRectF(3.5, 11.5, 4, 10));
            break;
        }
        case Thing::kBomb:
            Line(p, 15, 7, 18, 3, Ink(1.6, QColor(120, 90, 40)));
            Star(p, 19.5, 2.8, 2.6, QColor(255, 230, 60), QColor(240, 100, 0));
            // Drawn after the fuse so that the body covers its lower end; the grey highlight then
            // has to follow the body.
            Dot(p, 11, 14, 8.0, QColor(40, 40, 50));
            Dot(p, 8.5, 11.5, 1.8, QColor(140, 140, 150));
            break;
        case Thing::kLightning:
            p.setPen(QPen(QColor(200, 120, 0), 0.8));
            p.setBrush(QColor(255, 220, 0));
            p.drawPolygon(QPolygonF({QPointF(14, 1), QPointF(5, 13.5), QPointF(11, 13.5), QPointF(8.5, 23),
                                     QPointF(19, 9.5), QPointF(13, 9.5), QPointF(16.5, 1)}));
            break;
        case Thing::kRain:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(150, 160, 180));
            p.drawEllipse(QPointF(8, 9), 5, 4.5);
            p.drawEllipse(QPointF(14.5, 7.5), 6, 5.5);
            // The three shapes share one fill and have no outline, so they merge into a single
            // cloud with a flat base at 14.5.
            p.drawRoundedRect(QRectF(3, 9, 18, 5.5), 2.7, 2.7);
            for (qreal x : {6.5, 11.5, 16.5}) Drop(p, x, 19, 2.2, kBlueDrop);
            break;
        case Thing::kMelon:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(40, 150, 60));
            p.drawChord(QRectF(1.5, -4.5, 21, 24), 180 * 16, 180 * 16);
            p.setBrush(QColor(240, 60, 70));
            // Both chords are cut at y = 7.5, so rind and flesh share the flat top edge, while the
            // flesh is 2 units smaller at the sides and bottom.
            p.drawChord(QRectF(3.5, -2.5, 17, 20), 180 * 16, 180 * 16);
            // The middle seed sits 2 lower, following the curve of the rind.
            for (qreal x : {8.0, 12.0, 16.0}) Dot(p, x, 11.5 + (x == 12.0 ? 2 : 0), 0.9, QColor(30, 20, 20));
            break;
        case Thing::kBall:
            p.setPen(QPen(QColor(40, 40, 40), 1.0));
            p.setBrush(kWhite);
            p.drawEllipse(QPointF(12, 12), 10, 10);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(40, 40, 40));
            {
                QPolygonF pentagon;
                for (int i = 0; i < 5; ++i) {
                    const qreal a = -M_PI / 2 + i * 2 * M_PI / 5;
                    pentagon << QPointF(12 + 3.8 * std::cos(a), 12 + 3.8 * std::sin(a));
                }
                p.drawPolygon(pentagon);
                for (const QPointF& corner : pentagon)
                    Line(p, corner.x(), corner.y(), 12 + (corner.x() - 12) * 2.4, 12 + (corner.y() - 12) * 2.4,
                         Ink(1.0, QColor(40, 40, 40)));
            }
            break;
        case Thing::kNote:
            Dot(p, 7, 18.5, 3.2, QColor(40, 90, 200));
            Dot(p, 17, 16.5, 3.2, QColor(40, 90, 200));
            Line(p, 9.8, 18, 9.8, 4, Ink(1.6, QColor(40, 90, 200)));
            Line(p, 19.8, 16, 19.8, 2, Ink(1.6, QColor(40, 90, 200)));
            // The thick beam joins the tops of both stems and slopes with them, from 4 to 2.
            Line(p, 9.8, 4, 19.8, 2, Ink(3.0, QColor(40, 90, 200)));
            break;
    }
    return image;
}

}  // namespace facegen
