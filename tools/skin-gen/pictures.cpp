// Larger pictures: the profile figures (218, 219), the request-result cards (198, 199) and the captioned
// group frames of the hot-key page (228, 229).
#include "skin_style.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace zq::skin {

namespace {

// Paints the larger pictures in fixed pixel positions, without scaling them to the image.
// AddPictures registers each one with its size and a small function that carries the variant or
// caption, and main calls that function later on a canvas of that size. Figure, ResultCard and
// GroupFrame first cover the whole canvas with a background and then paint from back to front, so
// the order of the drawing calls decides what stays visible. A changed size in AddPictures needs
// the coordinates here changed with it.
void Figure(QImage& img, bool girl) {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, img.height());
    bg.setColorAt(0, girl ? QColor(255, 222, 236) : QColor(214, 236, 255));
    bg.setColorAt(1, Qt::white);
    p.fillRect(img.rect(), bg);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 30));
    // The shadow runs from 37 to 119, centred on x 78. Legs, shoes, body and head share that axis,
    // so a shifted part has to be balanced on the other side.
    p.drawEllipse(QRectF(37, 208, 82, 12));

    const QColor skin(255, 222, 194), line(90, 50, 30);
    const QColor hair = girl ? QColor(120, 60, 30) : QColor(40, 34, 36);
    const QColor top = girl ? QColor(255, 120, 170) : QColor(60, 130, 220);
    const QColor bottom = girl ? QColor(255, 120, 170) : QColor(50, 60, 90);

    // legs and shoes
    p.setBrush(skin);
    // The legs come before the body so that the dress or trousers cover their tops; the shoes
    // follow and cover the lower ends.
    p.drawRoundedRect(QRectF(60, 160, 13, 44), 6, 6);
    p.drawRoundedRect(QRectF(83, 160, 13, 44), 6, 6);
    p.setBrush(girl ? QColor(200, 40, 90) : QColor(230, 90, 20));
    p.drawRoundedRect(QRectF(52, 198, 24, 11), 5, 5);
    p.drawRoundedRect(QRectF(80, 198, 24, 11), 5, 5);
    // arms
    p.setPen(QPen(skin, 11, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(50, 112), QPointF(34, 150));
    p.drawLine(QPointF(106, 112), QPointF(122, 150));
    // Without this reset the shapes that follow would get an 11-pixel skin-coloured outline.
    p.setPen(Qt::NoPen);
    // body
    if (girl) {
        QPainterPath dress;
        dress.moveTo(58, 100);
        dress.lineTo(98, 100);
        dress.lineTo(118, 170);
        // The control point at y 180 bends the hem down to y 175 in the middle, as (170 + 2 * 180
        // + 170) / 4 = 175.
        dress.quadTo(78, 180, 38, 170);
        dress.closeSubpath();
        p.setBrush(top);
        p.drawPath(dress);
        p.setBrush(QColor(255, 255, 255, 160));
        // Five dots 13 pixels apart in a zigzag: even ones at y 160, odd ones at y 146.
        for (int i = 0; i < 5; ++i) p.drawEllipse(QPointF(52 + i * 13, 160 - (i % 2) * 14), 3, 3);
    } else {
        p.setBrush(bottom);
        p.drawRoundedRect(QRectF(56, 144, 44, 26), 4, 4);
        p.setBrush(top);
        p.drawRoundedRect(QRectF(52, 98, 52, 54), 12, 12);
        p.setBrush(colour::kBeak);
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            // Ten points 36 degrees apart alternate between radius 11 and 5, which makes five
            // tips. The start at -90 degrees points up because y grows downwards, so the first
            // point is (78, 113).
            const double a = -M_PI / 2 + i * M_PI / 5, r = i % 2 ? 5 : 11;
            star << QPointF(78 + r * std::cos(a), 124 + r * std::sin(a));
        }
        p.drawPolygon(star);
    }
    // sleeves
    p.setBrush(top);
    p.drawEllipse(QRectF(42, 100, 22, 20));
    p.drawEllipse(QRectF(92, 100, 22, 20));
    // head
    p.setBrush(hair);
    // The long hair has to be painted before the neck and face, which then leave only its rim
    // showing. The fringe comes after the face because it lies on the forehead.
    if (girl) p.drawRoundedRect(QRectF(38, 30, 80, 78), 34, 34);
    p.setBrush(skin);
    p.drawRect(QRectF(71, 86, 14, 16));
    p.drawEllipse(QRectF(44, 30, 68, 66));
    p.setBrush(hair);
    QPainterPath fringe;
    fringe.moveTo(42, 64);
    // The curve peaks at y 28, as (64 + 3 * 16 + 3 * 16 + 64) / 8 = 28, just above the head's top
    // at 30, so no skin shows over the hair. The next two curves return along the forehead to the
    // start.
    fringe.cubicTo(38, 16, 118, 16, 114, 64);
    fringe.cubicTo(100, 44, 80, 44, 74, 38);
    fringe.cubicTo(66, 48, 54, 50, 42, 64);
    p.drawPath(fringe);
    if (girl) {
        p.setBrush(QColor(255, 90, 140));
        p.drawEllipse(QRectF(96, 28, 16, 12));
        p.drawEllipse(QRectF(108, 28, 16, 12));
        p.setBrush(QColor(255, 200, 220));
        p.drawEllipse(QRectF(106, 30, 6, 8));
    }
    p.setBrush(line);
    p.drawEllipse(QRectF(62, 62, 7, 9));
    p.drawEllipse(QRectF(87, 62, 7, 9));
    // The low alpha lets the skin show through the cheeks.
    p.setBrush(QColor(255, 120, 130, 110));
    p.drawEllipse(QRectF(52, 74, 12, 7));
    p.drawEllipse(QRectF(92, 74, 12, 7));
    p.setPen(QPen(line, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree and run counterclockwise from three o'clock. From 200
    // degrees the arc sweeps 140 through the bottom at 270, which gives a smile.
    p.drawArc(QRectF(68, 70, 20, 14), 200 * 16, 140 * 16);
}

void ResultCard(QImage& img, bool accepted) {
    // The panel colour stays visible in the corners outside the rounded card.
    img.fill(colour::kPanel);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 176, 118), 1));
    p.setBrush(accepted ? QColor(255, 248, 238) : QColor(246, 246, 250));
    p.drawRoundedRect(QRectF(0.5, 0.5, img.width() - 1.0, img.height() - 1.0), 6, 6);
    p.setPen(Qt::NoPen);
    if (accepted) {
        // two pigeons and a heart
        for (int i = 0; i < 2; ++i) {
            // The birds start at x 14 and 40 and are 26 wide, so they touch at 40. The offsets
            // chosen by i turn the heads towards each other: 24 to 40 on the left, 40 to 56 on the
            // right.
            const double x = 14 + i * 26;
            p.setBrush(i ? QColor(236, 110, 170) : colour::kBird);
            p.drawEllipse(QRectF(x, 50, 26, 22));
            p.drawEllipse(QRectF(x + (i ? 0 : 10), 38, 16, 16));
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(x + (i ? 3 : 17), 42, 6, 6));
            p.setBrush(QColor(20, 20, 40));
            p.drawEllipse(QRectF(x + (i ? 3.5 : 19), 43.5, 3, 3.2));
        }
        p.setBrush(QColor(240, 50, 80));
        QPainterPath heart;
        // The heart stands on the same line, x 40, and its tip at y 34 ends just above the heads,
        // which begin at 38.
        heart.moveTo(40, 34);
        heart.cubicTo(28, 24, 32, 12, 40, 20);
        heart.cubicTo(48, 12, 52, 24, 40, 34);
        p.drawPath(heart);
    } else {
        p.setBrush(Grey(colour::kBird));
        p.drawEllipse(QRectF(22, 46, 30, 26));
        p.drawEllipse(QRectF(36, 32, 20, 20));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(44, 37, 7, 7));
        p.setBrush(QColor(20, 20, 40));
        p.drawEllipse(QRectF(46, 40, 3, 3));
        p.setBrush(QColor(90, 160, 255));
        p.drawEllipse(QRectF(48, 46, 4, 6));  // a tear
        p.setPen(QPen(QColor(160, 160, 170), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(66, 24), QPointF(60, 34));  // a question
        // The negative span runs clockwise from the left over the top to the bottom of the circle,
        // at (66, 24), exactly where the stem begins.
        p.drawArc(QRectF(60, 12, 12, 12), 180 * 16, -270 * 16);
    }
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(SkinFont(16, true));
    p.setPen(accepted ? QColor(232, 96, 0) : QColor(110, 110, 120));
    // Text starts at x 86 to stay clear of the drawing on the left.
    p.drawText(QRectF(86, 18, 120, 24), Qt::AlignLeft | Qt::AlignVCenter,
               accepted ? QStringLiteral("恭喜！") : QStringLiteral("很遗憾"));
    p.setFont(SkinFont(12, false));
    p.setPen(QColor(60, 40, 30));
    p.drawText(QRectF(86, 48, 122, 40), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               accepted ? QStringLiteral("你们已经成为好友了，现在就去聊天吧。") : QStringLiteral("对方没有同意你的好友请求。"));
}

void GroupFrame(QImage& img, const QString& caption) {
    img.fill(colour::kPanel);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 160, 92), 1));
    p.setBrush(Qt::NoBrush);
    // The top line lies at y 8.5 to leave room for the upper half of the caption. Subtracting 9
    // from the height puts the bottom line half a pixel inside the image: 8.5 + 81 = 89.5 of 90.
    p.drawRoundedRect(QRectF(0.5, 8.5, img.width() - 1.0, img.height() - 9.0), 4, 4);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(SkinFont(12, true));
    const QRectF text(10, 0, 62, 17);
    // The caption box is 17 high, so its middle is on the frame line. Filling it first cuts a gap
    // in the line from x 10 to 72; the text must come afterwards.
    p.fillRect(text, colour::kPanel);
    p.setPen(QColor(206, 86, 14));
    p.drawText(text, Qt::AlignCenter, caption);
}

}  // namespace

void AddPictures(ResourceList& out) {
    out.push_back(Bitmap(218, 155, 226, "profile figure: boy", "CProfileDlg, CInfoPage", [](QImage& i) { Figure(i, false); }));
    out.push_back(Bitmap(219, 155, 226, "profile figure: girl", "CProfileDlg, CInfoPage", [](QImage& i) { Figure(i, true); }));
    // The drawing function receives only the image, so the variant is fixed in the lambda. The
    // last argument marks the size as the skin's own choice, which the manifest reports as
    // "chosen".
    out.push_back(Bitmap(199, 211, 99, "request result: congratulations, the other side accepted (\"恭喜！\")",
                         "request-result window (template 132)", [](QImage& i) { ResultCard(i, true); }, true));
    out.push_back(Bitmap(198, 211, 99, "request result: the other side did not agree (\"很遗憾\")",
                         "request-result window (template 132)", [](QImage& i) { ResultCard(i, false); }, true));
    out.push_back(Bitmap(229, 354, 90, "group frame captioned \"发送消息\" (send-key choice)", "CHotKeyPage",
                         [](QImage& i) { GroupFrame(i, QStringLiteral("发送消息")); }, true));
    out.push_back(Bitmap(228, 354, 90, "group frame captioned \"提取消息\" (show-message hot key)", "CHotKeyPage",
                         [](QImage& i) { GroupFrame(i, QStringLiteral("提取消息")); }, true));
}

}  // namespace zq::skin
