// The face strips: 167 (32x32 faces) and 168 (16x16 faces), 151 pictures each. Pictures 0-73 are the faces a
// user can have, 74-147 their greyed copies (offline rows draw face index + 74), 148-150 three more faces.
// Faces are drawn procedurally in a 128-unit square and scaled, so both strips show the same people.
#include "skin_style.h"

#include <QPainter>
#include <QPainterPath>

namespace zq::skin {

namespace {

constexpr int kFaces = 74;       // face indices a user can have
// 74 user faces, 74 greyed copies and 3 extra faces: 74 + 74 + 3 = 151.
constexpr int kStripCount = 151;

struct FaceLook { int hair, hairColour, eyes, mouth, skin, background; bool blush; };

// Derives a face from its index alone, so a given n gets the same look in both strips. Each
// remainder stays below the size of the table or switch it selects from, provided n is not
// negative. Example n = 13: hair 5, background (1 + 15) % 10 = 6, hair colour 66 % 9 = 3, eyes 19
// % 6 = 1, mouth 30 % 6 = 0, skin 41 % 5 = 1, blush on.
FaceLook LookFor(int n) {
    // (hair, background) is unique for every n below 80, so no two faces look alike
    FaceLook s;
    s.hair = n % 8;
    // Faces that share a hair style differ in n / 8, which runs from 0 to 9 below n = 80. The hair
    // term shifts them all equally, so their backgrounds stay distinct modulo 10.
    s.background = (n / 8 + s.hair * 3) % 10;
    s.hairColour = (n * 5 + n / 8) % 9;
    s.eyes = (n / 2 + n) % 6;
    s.mouth = (n / 3 + 2 * n) % 6;
    s.skin = (n * 3 + n / 5) % 5;
    s.blush = (n / 2) % 2 == 0;
    return s;
}

const QColor kBackgrounds[10] = {QColor(255, 226, 196), QColor(204, 232, 255), QColor(214, 244, 206), QColor(255, 214, 226),
                                 QColor(236, 222, 255), QColor(255, 244, 188), QColor(200, 240, 236), QColor(255, 206, 180),
                                 QColor(226, 232, 242), QColor(246, 220, 200)};
const QColor kSkins[5] = {QColor(255, 224, 196), QColor(250, 206, 170), QColor(232, 178, 134), QColor(196, 140, 100),
                          QColor(255, 234, 214)};
const QColor kHairColours[9] = {QColor(40, 34, 36), QColor(110, 66, 30), QColor(232, 190, 80), QColor(200, 70, 30),
                                QColor(60, 110, 210), QColor(236, 110, 170), QColor(60, 150, 80), QColor(150, 150, 160),
                                QColor(130, 60, 160)};

// Paints back to front, so each layer covers part of the one before. It leaves the painter's
// transform, pen and brush changed, so every face needs a fresh painter.
void DrawFace(QPainter& p, const FaceLook& s) {
    p.setPen(Qt::NoPen);
    // Filled before the enlargement below, while the square still maps exactly onto the tile.
    p.fillRect(QRectF(0, 0, 128, 128), kBackgrounds[s.background]);
    const QColor skin = kSkins[s.skin];
    const QColor hair = kHairColours[s.hairColour];
    const QColor line(70, 40, 30);
    const QRectF head(26, 34, 76, 76);
    // fill the tile: the head is drawn around (64, 70) and enlarged a little
    p.translate(64, 70);
    // Together the three calls map x to 64 + (x - 64) * 1.16, leaving (64, 70) in place. The
    // head's left edge moves from 26 to about 20.
    p.scale(1.16, 1.16);
    p.translate(-64, -70);

    // hair behind the head
    p.setBrush(hair);
    // Drawn before the head, so only what sticks out stays visible: hair 1 reaches below the chin
    // (122 against 110), hair 4 bulges at both sides and hair 3 rises above the crown.
    if (s.hair == 1) p.drawRoundedRect(QRectF(20, 30, 88, 92), 36, 36);
    if (s.hair == 4) {
        p.drawEllipse(QRectF(6, 60, 30, 34));
        p.drawEllipse(QRectF(92, 60, 30, 34));
    }
    if (s.hair == 3) p.drawEllipse(QRectF(48, 8, 32, 30));

    p.setBrush(skin);
    p.drawEllipse(QRectF(18, 66, 16, 20));  // ears
    p.drawEllipse(QRectF(94, 66, 16, 20));
    p.drawEllipse(head);

    // hair on top
    p.setBrush(hair);
    QPainterPath top;
    switch (s.hair) {
    // These four share one fringe; they differ only in the hair painted behind the head.
    case 0: case 1: case 3: case 4:
        top.moveTo(24, 74);
        top.cubicTo(20, 12, 108, 12, 104, 74);
        top.cubicTo(90, 56, 70, 54, 64, 50);
        top.cubicTo(56, 58, 40, 58, 24, 74);
        break;
    case 2:  // spiky
        top.moveTo(24, 72);
        // Even steps go down to y = 46 and odd steps up to 20, which gives four spikes between x =
        // 24 and 104.
        for (int i = 0; i <= 8; ++i) top.lineTo(24 + i * 10, i % 2 ? 20 : 46);
        top.lineTo(104, 72);
        top.cubicTo(90, 52, 40, 52, 24, 72);
        break;
    case 5:  // side part
        top.moveTo(24, 78);
        top.cubicTo(18, 10, 110, 6, 104, 70);
        top.cubicTo(84, 50, 50, 44, 24, 78);
        break;
    case 6:  // cap
        // An offset of 4 modulo 9 can't land on the same entry, so the cap never has the face's
        // own hair colour.
        p.setBrush(kHairColours[(s.hairColour + 4) % 9]);
        top.moveTo(26, 62);
        top.cubicTo(24, 8, 104, 8, 102, 62);
        top.closeSubpath();
        p.drawPath(top);
        p.drawRoundedRect(QRectF(60, 56, 52, 10), 5, 5);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(58, 24, 12, 12));
        // The cap is already painted. Without emptying the path, the shared drawPath after the
        // switch would paint it again with the brush now set, which is white.
        top = QPainterPath();
        break;
    case 7:  // curls
        // The circles are 22 wide but only 12 apart, so they overlap without gaps. The path stays
        // empty for this style.
        for (int i = 0; i < 7; ++i) p.drawEllipse(QRectF(22 + i * 12, 28 + (i % 2) * 6, 22, 22));
        break;
    }
    if (!top.isEmpty()) p.drawPath(top);

    // eyes
    const double ey = 76;
    p.setBrush(line);
    p.setPen(Qt::NoPen);
    // Uses whatever pen and brush are current, so the dots must be drawn before a case switches to
    // the stroke pen.
    auto dot = [&](double x, double r) { p.drawEllipse(QPointF(x, ey), r, r * 1.15); };
    QPen stroke(line, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (s.eyes) {
    case 0: dot(50, 6); dot(78, 6); break;
    case 1:  // happy arcs
        p.setPen(stroke);
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock:
        // from 20 degrees across 140 is the upper arch.
        p.drawArc(QRectF(41, ey - 4, 18, 14), 20 * 16, 140 * 16);
        p.drawArc(QRectF(69, ey - 4, 18, 14), 20 * 16, 140 * 16);
        break;
    case 2:  // wink
        dot(50, 6);
        p.setPen(stroke);
        p.drawLine(QPointF(71, ey), QPointF(86, ey));
        break;
    case 3:  // big shiny eyes
        dot(50, 8.5);
        dot(78, 8.5);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(53, ey - 3.5), 3, 3);
        p.drawEllipse(QPointF(81, ey - 3.5), 3, 3);
        break;
    case 4:  // glasses
        dot(50, 4.5);
        dot(78, 4.5);
        p.setPen(QPen(QColor(40, 40, 60), 4.5));
        // No fill, or the lenses would hide the eyes just drawn.
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(50, ey), 12, 11);
        p.drawEllipse(QPointF(78, ey), 12, 11);
        p.drawLine(QPointF(62, ey), QPointF(66, ey));
        break;
    case 5:  // sleepy
        p.setPen(stroke);
        p.drawLine(QPointF(42, ey + 2), QPointF(57, ey + 2));
        p.drawLine(QPointF(71, ey + 2), QPointF(86, ey + 2));
        break;
    }
    if (s.blush) {
        // Some eye styles leave the thick stroke pen set, which would outline the cheeks.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 110, 120, 110));
        p.drawEllipse(QRectF(34, 84, 14, 9));
        p.drawEllipse(QRectF(80, 84, 14, 9));
    }

    // mouth
    const QColor mouthRed(190, 50, 60);
    // Clears what the eyes or the blush left behind; a leftover brush would fill the smirk's open
    // path.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(line, 5.5, Qt::SolidLine, Qt::RoundCap));
    switch (s.mouth) {
    // Starting at 200 degrees makes this the lower arch, a smile.
    case 0: p.drawArc(QRectF(52, 82, 24, 16), 200 * 16, 140 * 16); break;
    case 1: {  // open smile
        QPainterPath m;
        m.moveTo(50, 91);
        m.cubicTo(52, 108, 76, 108, 78, 91);
        m.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(mouthRed);
        p.drawPath(m);
        p.setBrush(QColor(255, 140, 150));
        p.drawEllipse(QRectF(58, 97, 12, 6));
        break;
    }
    case 2:
        p.setPen(Qt::NoPen);
        p.setBrush(mouthRed);
        p.drawEllipse(QRectF(58, 90, 12, 13));
        break;
    case 3: p.drawLine(QPointF(54, 96), QPointF(74, 96)); break;
    case 4:
        p.drawArc(QRectF(52, 82, 24, 16), 200 * 16, 140 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(240, 100, 120));
        p.drawRoundedRect(QRectF(60, 95, 10, 11), 5, 5);
        break;
    case 5: {  // smirk
        QPainterPath m;
        m.moveTo(54, 95);
        m.quadTo(68, 100, 76, 89);
        p.drawPath(m);
        break;
    }
    }
}

QImage Face(int n, int size) {
    // The image starts with undefined pixels; DrawFace's background fill covers them all.
    QImage img(size, size, QImage::Format_RGB888);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 128.0, size / 128.0);
    DrawFace(p, LookFor(n));
    return img;
}

void Strip(QImage& strip, int size) {
    QPainter p(&strip);
    for (int i = 0; i < kStripCount; ++i) {
        // For example, 74 gives face 0, 147 gives 73 and 148 gives 74.
        const int n = i < kFaces ? i : i - kFaces;  // greyed copies of 0-73, then 148-150 are faces 74-76
        QImage face = Face(n, size);
        // The upper bound keeps 148-150 in colour.
        if (i >= kFaces && i < 2 * kFaces)
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) face.setPixelColor(x, y, Grey(face.pixelColor(x, y)));
        p.drawImage(i * size, 0, face);
    }
}

}  // namespace

void AddFaces(ResourceList& out) {
    const std::string layout = ": 151 pictures; 0-73 the user faces, 74-147 their greyed (offline) copies, 148-150 three more faces";
    // The size given to Strip must equal the picture's height and the factor in its width, as it
    // is also the step between faces.
    out.push_back(Bitmap(167, 32 * kStripCount, 32, "face strip, 32x32 faces" + layout, "CMainDlg, CProfileDlg, CInfoPage",
                         [](QImage& img) { Strip(img, 32); }));
    out.push_back(Bitmap(168, 16 * kStripCount, 16, "face strip, 16x16 faces" + layout, "CFriendTree, CSystemTray (unread animation)",
                         [](QImage& img) { Strip(img, 16); }));
}

}  // namespace zq::skin
