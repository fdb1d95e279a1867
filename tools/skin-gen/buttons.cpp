// Buttons: caption buttons (149-151, 159-161), text buttons (152-155, 220-223), the small button 205, the
// picture buttons of the chat and history windows and of the pages, the state button, the link buttons,
// and the small glyphs of the friend tree (200-204).
#include "skin_style.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace zq::skin {

namespace {

// The order matters: AddButtons walks its state arrays in this order and adds the index to a base
// id, so 149 is normal, 150 hover and 151 pressed.
enum class State { kNormal, kHover, kPressed, kDisabled };


const char* StateName(State s) {
    return s == State::kNormal ? "normal" : s == State::kHover ? "hover" : s == State::kPressed ? "pressed" : "disabled";
}

// The gradient runs from top to bottom; border is the one-pixel outline.
struct ButtonLook { QColor top, bottom, border; };

// Paints just the rounded shape and leaves the corners as they are, so the caller must fill the
// image with its background first. Antialiased edges blend into that fill.
void RoundButton(QImage& img, const ButtonLook& look, double radius, bool innerGlow) {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the centre of the one-pixel pen on pixel centres. For a 69 x 30
    // button the outline runs from 0.5 to 68.5 across and so fills columns 0 and 68 exactly,
    // without a blurred edge.
    const QRectF r(0.5, 0.5, img.width() - 1.0, img.height() - 1.0);
    QLinearGradient g(0, 0, 0, img.height());
    g.setColorAt(0, look.top);
    g.setColorAt(1, look.bottom);
    p.setBrush(g);
    p.setPen(QPen(look.border, 1));
    p.drawRoundedRect(r, radius, radius);
    if (innerGlow) {
        // The brush is switched off so that the second outline does not paint over the gradient.
        // It lies one pixel inside the border, with the radius one smaller to keep the two curves
        // parallel.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 150), 1));
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
}

// Caption buttons sit on the caption band at y = 5.
void CaptionButton(QImage& img, State s, bool close) {
    // Rows 0 to 19 of the picture copy rows 5 to 24 of the caption band, so the button has no
    // visible edge while it is not hovered.
    FillRows(img, [](int y) { return CaptionRow(y + 5); });
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The normal state has no plate, just the glyph on the band.
    if (s == State::kHover || s == State::kPressed) {
        p.setPen(QPen(s == State::kHover ? QColor(255, 255, 255, 170) : QColor(150, 52, 0, 160), 1));
        p.setBrush(s == State::kHover ? QColor(255, 255, 255, 70) : QColor(170, 60, 0, 120));
        // The plate spans 1.5 to 18.5, which with its pen leaves one pixel free on each side of
        // the 20-pixel picture.
        p.drawRoundedRect(QRectF(1.5, 1.5, 17, 17), 4, 4);
    }
    // A pressed button moves its glyph one pixel right and down while the plate stays put.
    const double off = s == State::kPressed ? 1 : 0;
    // Draws the cross or the bar in a given colour and offset, so that shadow and glyph share one
    // set of coordinates. The cross runs from 6.5 to 13.5, centred on 10 in the 20-pixel picture.
    auto glyph = [&](const QColor& c, double dx, double dy) {
        p.setPen(QPen(c, close ? 2.2 : 2.4, Qt::SolidLine, Qt::RoundCap));
        if (close) {
            p.drawLine(QPointF(6.5 + dx, 6.5 + dy), QPointF(13.5 + dx, 13.5 + dy));
            p.drawLine(QPointF(13.5 + dx, 6.5 + dy), QPointF(6.5 + dx, 13.5 + dy));
        } else {
            p.drawLine(QPointF(6.5 + dx, 13 + dy), QPointF(13.5 + dx, 13 + dy));
        }
    };
    // The shadow goes first, so that the white glyph covers all but its lower right rim. When
    // pressed it lands at 1.7 and 1.9, keeping its distance from the glyph.
    glyph(QColor(150, 52, 0, 140), off + 0.7, off + 0.9);
    glyph(Qt::white, off, off);
}

ButtonLook TextButtonLook(int set, State s) {
    // Disabled looks the same in both sets and returns here, which leaves pressed as the one state
    // that reaches the default branches below.
    if (s == State::kDisabled) return {QColor(242, 242, 242), QColor(220, 220, 220), QColor(170, 170, 170)};
    if (set == 0) {
        switch (s) {
        case State::kNormal: return {QColor(255, 255, 255), colour::kPeach, QColor(206, 86, 14)};
        case State::kHover: return {QColor(255, 255, 255), QColor(255, 238, 220), QColor(255, 150, 40)};
        // Pressed turns the gradient round, darker above and lighter below, so the button looks
        // sunken. Set 1 does the same.
        default: return {QColor(255, 206, 170), QColor(255, 234, 216), QColor(160, 56, 0)};
        }
    }
    switch (s) {
    case State::kNormal: return {QColor(255, 172, 92), QColor(255, 120, 18), QColor(206, 86, 14)};
    case State::kHover: return {QColor(255, 196, 126), QColor(255, 142, 44), QColor(230, 100, 10)};
    default: return {QColor(230, 94, 0), QColor(255, 150, 62), QColor(150, 52, 0)};
    }
}

void TextButton(QImage& img, int set, State s) {
    // The fill must match what the button sits on, because it shows in the corners outside the
    // rounded outline.
    img.fill(set == 0 ? colour::kFrame : colour::kPanel);  // set 0 sits on the frame, set 1 on white panels
    RoundButton(img, TextButtonLook(set, s), 5, s == State::kHover);
}

// Small rounded buttons with an optional glyph and label (search, browse).
void SmallButton(QImage& img, const QColor& background, State s) {
    img.fill(background);
    // Starts with the normal look and replaces it for hover and pressed, so kDisabled would be
    // drawn as normal.
    ButtonLook look{QColor(255, 255, 255), QColor(255, 230, 206), QColor(206, 86, 14)};
    if (s == State::kHover) look = {QColor(255, 255, 255), QColor(255, 242, 228), QColor(255, 150, 40)};
    if (s == State::kPressed) look = {QColor(255, 210, 176), QColor(255, 238, 222), QColor(160, 56, 0)};
    RoundButton(img, look, 4, s == State::kHover);
}

// Draws over whatever the image holds, so it must follow the button's background. The text starts
// at the left edge of r, which the caller sets to the right of the glyph, and it moves with the
// glyph when pressed.
void Label(QImage& img, const QRectF& r, const QString& text, State s) {
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(SkinFont(12, false));
    p.setPen(s == State::kHover || s == State::kPressed ? QColor(104, 57, 0) : QColor(60, 30, 0));
    const double off = s == State::kPressed ? 1 : 0;
    p.drawText(r.translated(off, off), Qt::AlignVCenter | Qt::AlignLeft, text);
}

// x and y are the top left corner of the lens. Drawn at 6, 5 the lens spans 6 to 14 across and the
// handle ends at 17, which leaves a gap before a label at 21.
void Magnifier(QImage& img, double x, double y, State s) {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double off = s == State::kPressed ? 1 : 0;
    p.setPen(QPen(QColor(206, 86, 14), 2));
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QRectF(x + off, y + off, 8, 8));
    p.setPen(QPen(QColor(150, 52, 0), 2.4, Qt::SolidLine, Qt::RoundCap));
    // The handle starts at 7.5, just inside the lens's box, so that it touches the rim at the
    // lower right.
    p.drawLine(QPointF(x + 7.5 + off, y + 7.5 + off), QPointF(x + 11 + off, y + 11 + off));
}

// x and y are the left edge and the origin of the shape, whose top lies two pixels lower: at 5, 4
// the folder covers 5 to 17 across and 6 to 15 down.
void Folder(QImage& img, double x, double y, State s) {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double off = s == State::kPressed ? 1 : 0;
    p.setPen(QPen(QColor(190, 120, 0), 1));
    p.setBrush(QColor(255, 200, 60));
    QPainterPath path;
    // The back panel first, with a raised tab at its left: the top edge runs level for 4 pixels,
    // slopes down by 1.5 and goes on to the right.
    path.moveTo(x + off, y + 2 + off);
    path.lineTo(x + 4 + off, y + 2 + off);
    path.lineTo(x + 5.5 + off, y + 3.5 + off);
    path.lineTo(x + 12 + off, y + 3.5 + off);
    path.lineTo(x + 12 + off, y + 11 + off);
    path.lineTo(x + off, y + 11 + off);
    path.closeSubpath();
    p.drawPath(path);
    // The lighter front comes second and covers the lower half of the back, from 5.5 down to the
    // same bottom edge at 11.
    p.setBrush(QColor(255, 222, 120));
    p.drawRect(QRectF(x + off, y + 5.5 + off, 12, 5.5));
}

// Picture buttons on a title strip (font and emoticon buttons of the chat window): the glyph alone, a soft
// white plate while hovered, a darker plate while pressed.
void StripButton(QImage& img, State s, const std::function<void(QPainter&, double)>& glyph) {
    // Rows 0 to 23 of the picture take rows 2 to 25 of the strip, so the button blends with the
    // title strip around it.
    FillRows(img, [](int y) { return StripRow(y + 2, 28); });
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (s == State::kHover || s == State::kPressed) {
        p.setPen(QPen(s == State::kHover ? QColor(255, 255, 255, 200) : QColor(150, 52, 0, 170), 1));
        p.setBrush(s == State::kHover ? QColor(255, 255, 255, 90) : QColor(170, 60, 0, 110));
        p.drawRoundedRect(QRectF(0.5, 0.5, 23, 23), 4, 4);
    }
    // The painter arrives with antialiasing on and perhaps with the plate's pen and brush, so a
    // glyph has to set its own. It also has to apply the pressed offset itself.
    glyph(p, s == State::kPressed ? 1 : 0);
}

void FontGlyph(QPainter& p, double off) {
    p.setFont(SkinFont(16, true));
    // The shadow letter is drawn one pixel right of and below the white one, and before it, so
    // that only its rim stays visible.
    p.setPen(QColor(150, 52, 0, 150));
    p.drawText(QRectF(1 + off, 0 + off, 24, 20), Qt::AlignCenter, QStringLiteral("A"));
    p.setPen(Qt::white);
    p.drawText(QRectF(0 + off, -1 + off, 24, 20), Qt::AlignCenter, QStringLiteral("A"));
    p.setPen(Qt::NoPen);
    const QColor bars[3] = {QColor(230, 30, 30), QColor(40, 170, 40), QColor(30, 90, 230)};
    // The bars start at 5, 10 and 15 and are 5 wide, so they join into one strip from 5 to 20
    // under the letter.
    for (int i = 0; i < 3; ++i) {
        p.setBrush(bars[i]);
        p.drawRect(QRectF(5 + i * 5 + off, 18 + off, 5, 2.5));
    }
}

void SmileGlyph(QPainter& p, double off) {
    p.setPen(QPen(QColor(190, 110, 0), 1.2));
    p.setBrush(QColor(255, 222, 60));
    // The face spans 4 to 20, so its middle is at 12; eyes, mouth and cheeks are placed evenly
    // about that line.
    p.drawEllipse(QRectF(4 + off, 4 + off, 16, 16));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 30, 0));
    p.drawEllipse(QRectF(8.5 + off, 8.5 + off, 2.2, 3));
    p.drawEllipse(QRectF(13.3 + off, 8.5 + off, 2.2, 3));
    p.setPen(QPen(QColor(120, 40, 0), 1.4, Qt::SolidLine, Qt::RoundCap));
    // The pen has been switched back on for the mouth, and the brush goes off with it so that no
    // dark fill is carried along.
    p.setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. Starting at
    // 200 and sweeping 140 ends at 340, so the arc is centred on 270, the bottom of its box, and
    // reads as a smile.
    p.drawArc(QRectF(7.5 + off, 8 + off, 9, 8), 200 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    // The cheeks are half transparent and come last, tinting the yellow already there.
    p.setBrush(QColor(255, 120, 120, 140));
    p.drawEllipse(QRectF(6 + off, 13 + off, 3, 2));
    p.drawEllipse(QRectF(15 + off, 13 + off, 3, 2));
}

// Parts are laid out for the 40 x 16 picture: the dot at 4 to 12, the text box at 13 to 34 and the
// arrow at 33.5 to 38. The outline follows the image's size, but these do not.
void StateButton(QImage& img, State s) {
    img.fill(colour::kFrame);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = s == State::kHover ? QColor(255, 140, 46) : s == State::kPressed ? QColor(200, 74, 0) : QColor(232, 92, 0);
    p.setPen(QPen(s == State::kPressed ? QColor(150, 52, 0) : QColor(255, 176, 110), 1));
    p.setBrush(fill);
    // The outline is 15 high, so a radius of 7.5 turns both ends into half circles.
    p.drawRoundedRect(QRectF(0.5, 0.5, img.width() - 1.0, img.height() - 1.0), 7.5, 7.5);
    const double off = s == State::kPressed ? 1 : 0;
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(QColor(60, 200, 60));
    p.drawEllipse(QRectF(4 + off, 4 + off, 8, 8));
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(SkinFont(11, false));
    p.setPen(Qt::white);
    p.drawText(QRectF(13 + off, 0 + off, 21, 16), Qt::AlignCenter, QStringLiteral("状态"));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The third point lies lower than the other two, at 9.5 against 6.5, so the triangle points
    // down.
    p.drawPolygon(QPolygonF({QPointF(33.5 + off, 6.5 + off), QPointF(38 + off, 6.5 + off), QPointF(35.75 + off, 9.5 + off)}));
}

// The plate has a fixed size: 1.5 to 24.5 across, which leaves one column of the frame colour at
// each side of a 26-pixel picture. The glyph is drawn last with the same painter, so it finds the
// plate's pen and brush set and must choose its own.
void LinkTile(QImage& img, const std::function<void(QPainter&)>& glyph) {
    img.fill(colour::kFrame);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, img.height());
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(1, QColor(255, 228, 204));
    p.setBrush(g);
    p.setPen(QPen(QColor(190, 66, 0), 1));
    p.drawRoundedRect(QRectF(1.5, 0.5, 23, 23), 5, 5);
    glyph(p);
}

// Draws one round badge for both directions; only the two white angles differ.
void Chevrons(QImage& img, bool up) {
    img.fill(colour::kPanel);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 15);
    g.setColorAt(0, QColor(255, 160, 70));
    g.setColorAt(1, QColor(240, 96, 0));
    p.setBrush(g);
    p.setPen(QPen(QColor(206, 86, 14), 1));
    p.drawEllipse(QRectF(0.5, 0.5, 14, 14));
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // For up, the ends lie at y 6 and 9.5 with tips 2.5 higher, at 3.5 and 7. For down, the ends
    // are mirrored about 7 to 8 and 4.5, with tips 2.5 lower at 10.5 and 7.
    for (double base : {5.0, 8.5}) {
        const double y = up ? base + 1 : 14 - base - 1;
        const double tip = up ? y - 2.5 : y + 2.5;
        p.drawPolyline(QPolygonF({QPointF(4.5, y), QPointF(7.5, tip), QPointF(10.5, y)}));
    }
}

// The three colours are what tells the membership marks apart; the shape is the same for each.
void Diamond(QImage& img, const QColor& light, const QColor& dark, const QColor& line) {
    img.fill(colour::kPanel);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Runs from corner to corner of the 11-pixel picture, so the light falls from the upper left.
    QLinearGradient g(0, 0, 11, 11);
    g.setColorAt(0, light);
    g.setColorAt(1, dark);
    p.setBrush(g);
    p.setPen(QPen(line, 1));
    p.drawPolygon(QPolygonF({QPointF(5.5, 0.5), QPointF(10.5, 5.5), QPointF(5.5, 10.5), QPointF(0.5, 5.5)}));
    // The highlight needs the pen off, or it would get an outline in the line colour. Its partly
    // transparent white covers a small area in the upper half.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 190));
    p.drawPolygon(QPolygonF({QPointF(5.5, 2), QPointF(7.5, 4.2), QPointF(5.5, 5), QPointF(3.5, 4.2)}));
}

}  // namespace

// Appends the pictures of this group to out and leaves what is already there. The lambdas hold
// their own copy of the state, so they do not depend on the loop variables or local arrays when
// they run.
void AddButtons(ResourceList& out) {
    // Three states, without disabled: the pictures built from this array have no disabled form.
    const State four[] = {State::kNormal, State::kHover, State::kPressed};
    // The index is both state and id offset: i = 2 gives 151 and 161, the pressed close and
    // minimise buttons.
    for (int i = 0; i < 3; ++i) {
        out.push_back(Bitmap(149 + i, 20, 20, std::string("caption close button, ") + StateName(four[i]), "CSkinDialog",
                             [s = four[i]](QImage& img) { CaptionButton(img, s, true); }));
        out.push_back(Bitmap(159 + i, 20, 20, std::string("caption minimise button, ") + StateName(four[i]), "CSkinDialog",
                             [s = four[i]](QImage& img) { CaptionButton(img, s, false); }));
    }
    const State all[] = {State::kNormal, State::kHover, State::kPressed, State::kDisabled};
    // These have the fourth state too, so i = 3 gives 155 and 223, the disabled buttons of the two
    // sets.
    for (int i = 0; i < 4; ++i) {
        out.push_back(Bitmap(152 + i, 69, 30, std::string("text button (set 0, on the frame), ") + StateName(all[i]),
                             "CSkinTextButton", [s = all[i]](QImage& img) { TextButton(img, 0, s); }));
        out.push_back(Bitmap(220 + i, 69, 30, std::string("text button (set 1, on white panels), ") + StateName(all[i]),
                             "CSkinTextButton (CProfileDlg, CInfoPage)", [s = all[i]](QImage& img) { TextButton(img, 1, s); }));
    }
    // One picture serves all states of this button, so it is drawn in its normal look.
    out.push_back(Bitmap(205, 53, 22, "small text button, every state", "CSkinSmallButton (CHistoryDlg)",
                         [](QImage& img) { SmallButton(img, colour::kHistoryBack, State::kNormal); }));

    // Five families share the loop, each adding i to its own base id: 206, 209, 212, 225 and 169.
    // Changing the order of the states would change the meaning of all these ids.
    for (int i = 0; i < 3; ++i) {
        const State s = four[i];
        out.push_back(Bitmap(206 + i, 53, 22, std::string("search button \"搜索\", ") + StateName(s), "CHistoryDlg", [s](QImage& img) {
            // SmallButton fills the whole image, so it has to come before the glyph and the label.
            SmallButton(img, colour::kHistoryBack, s);
            Magnifier(img, 6, 5, s);
            // The label box starts at 21, right of the magnifier, and its width of 32 reaches the
            // picture's edge at 53.
            Label(img, QRectF(21, 0, 32, 22), QStringLiteral("搜索"), s);
        }, true));
        out.push_back(Bitmap(209 + i, 24, 24, std::string("font button of the chat window, ") + StateName(s), "CChatDlg",
                             [s](QImage& img) { StripButton(img, s, FontGlyph); }, true));
        out.push_back(Bitmap(212 + i, 24, 24, std::string("emoticon button of the chat window, ") + StateName(s), "CChatDlg",
                             [s](QImage& img) { StripButton(img, s, SmileGlyph); }, true));
        out.push_back(Bitmap(225 + i, 48, 22, std::string("browse button \"打开\" of the sound page, ") + StateName(s), "CSoundPage", [s](QImage& img) {
            SmallButton(img, colour::kPanel, s);
            Folder(img, 5, 4, s);
            // Starts at 20, after the folder that ends at 17, and reaches the edge at 48.
            Label(img, QRectF(20, 0, 28, 22), QStringLiteral("打开"), s);
        }, true));
        out.push_back(Bitmap(169 + i, 40, 16, std::string("state button (opens the state menu), ") + StateName(s), "CMainDlg",
                             [s](QImage& img) { StateButton(img, s); }, true));
    }

    // One link button: its resource id, the text for its description and the drawing put on the
    // shared tile.
    struct Link { int id; const char* what; std::function<void(QPainter&)> glyph; };
    // Coordinates are those of the whole 26 x 24 picture. The shapes stay within 4 to 23 across
    // and 3.5 to 21.5 down, inside the tile's outline.
    const Link links[] = {
        {232, "\"充值\" (top up): a coin", [](QPainter& p) {
             p.setPen(QPen(QColor(190, 120, 0), 1.2));
             p.setBrush(QColor(255, 204, 40));
             p.drawEllipse(QRectF(6, 4, 15, 15));
             p.setFont(SkinFont(11, true));
             p.setPen(QColor(150, 80, 0));
             p.drawText(QRectF(6, 4, 15, 15), Qt::AlignCenter, QStringLiteral("¥"));
         }},
        {233, "\"游戏\" (games): a game pad", [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(70, 80, 110));
             p.drawRoundedRect(QRectF(4, 7, 19, 10), 5, 5);
             p.setBrush(Qt::white);
             // The two bars of the cross share their centre at 9.5, 11.8: one is 5 wide and 1.6
             // high, the other the reverse.
             p.drawRect(QRectF(7, 11, 5, 1.6));
             p.drawRect(QRectF(8.7, 9.3, 1.6, 5));
             p.setBrush(QColor(255, 80, 60));
             p.drawEllipse(QRectF(16, 9.5, 2.6, 2.6));
             p.setBrush(QColor(60, 200, 90));
             p.drawEllipse(QRectF(18.5, 12, 2.6, 2.6));
         }},
        {234, "\"社区\" (community): two speech bubbles", [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(70, 150, 230));
             p.drawRoundedRect(QRectF(4, 4, 12, 9), 3, 3);
             // The tail begins at 12, one pixel above the bubble's lower edge at 13, so the two
             // shapes merge without a seam.
             p.drawPolygon(QPolygonF({QPointF(6, 12), QPointF(6, 16), QPointF(10, 12)}));
             // The second bubble is drawn later and covers the lower right corner of the first,
             // which puts it in front.
             p.setBrush(QColor(255, 120, 150));
             p.drawRoundedRect(QRectF(11, 10, 12, 9), 3, 3);
             p.drawPolygon(QPolygonF({QPointF(21, 18), QPointF(21, 21.5), QPointF(17, 18)}));
         }},
        {235, "\"新闻\" (news): a newspaper", [](QPainter& p) {
             p.setPen(QPen(QColor(120, 120, 120), 1));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(6.5, 4.5, 14, 15));
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(230, 60, 40));
             p.drawRect(QRectF(8, 6, 11, 3));
             p.setBrush(QColor(140, 140, 140));
             // The text lines start at 10.5, 12.7, 14.9 and 17.1; the last ends at 18.1, above the
             // page's edge at 19.5.
             for (int i = 0; i < 4; ++i) p.drawRect(QRectF(8, 10.5 + i * 2.2, 11, 1));
         }},
        {236, "\"音乐\" (music): a note", [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(150, 70, 200));
             p.drawEllipse(QRectF(6, 14, 6, 4.5));
             p.drawEllipse(QRectF(15, 12.5, 6, 4.5));
             p.drawRect(QRectF(10.6, 5, 1.6, 11));
             p.drawRect(QRectF(19.6, 3.5, 1.6, 11));
             // The beam joins the tops of both stems, from 10.6 to the right side of the second at
             // 21.2, and rises by the 1.5 that the right note stands higher.
             p.drawPolygon(QPolygonF({QPointF(10.6, 5), QPointF(21.2, 3.5), QPointF(21.2, 6.5), QPointF(10.6, 8)}));
         }},
        {237, "\"礼品\" (gifts): a gift box", [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(230, 40, 60));
             p.drawRect(QRectF(6, 10, 15, 9));
             p.setBrush(QColor(250, 70, 90));
             p.drawRect(QRectF(5, 7.5, 17, 3.5));
             p.setBrush(QColor(255, 210, 40));
             // Drawn after box and lid so that the ribbon crosses both, from the lid's top at 7.5
             // to the bottom of the box at 19.
             p.drawRect(QRectF(12.5, 7.5, 2.4, 11.5));
             p.setPen(QPen(QColor(255, 210, 40), 1.5));
             p.setBrush(Qt::NoBrush);
             // The loops of the bow are outlines without fill and end at 7.5, where the lid
             // begins.
             p.drawEllipse(QRectF(9, 3.5, 4.5, 4));
             p.drawEllipse(QRectF(14, 3.5, 4.5, 4));
         }},
    };
    // The glyph function is copied into the lambda, because links is local and ends with this
    // call.
    for (const auto& l : links)
        out.push_back(Bitmap(l.id, 26, 24, std::string("link button picture (all four states): ") + l.what, "CMainDlg",
                             [g = l.glyph](QImage& img) { LinkTile(img, g); }, true));

    out.push_back(Bitmap(200, 15, 15, "group row glyph: expanded (chevrons up)", "CFriendTree", [](QImage& img) { Chevrons(img, true); }));
    out.push_back(Bitmap(201, 15, 15, "group row glyph: collapsed (chevrons down)", "CFriendTree", [](QImage& img) { Chevrons(img, false); }));
    // The ids do not follow the marks: by the descriptions mark 1 is 202, mark 2 is 204 and mark 3
    // is 203, which also stands for any mark while offline.
    out.push_back(Bitmap(202, 11, 11, "membership diamond, gold (mark 1, online)", "CFriendTree",
                         [](QImage& img) { Diamond(img, QColor(255, 236, 120), QColor(240, 170, 0), QColor(176, 116, 0)); }));
    out.push_back(Bitmap(203, 11, 11, "membership diamond, grey (mark 3 online; any mark offline)", "CFriendTree",
                         [](QImage& img) { Diamond(img, QColor(230, 230, 230), QColor(150, 150, 150), QColor(110, 110, 110)); }));
    out.push_back(Bitmap(204, 11, 11, "membership diamond, blue (mark 2, online)", "CFriendTree",
                         [](QImage& img) { Diamond(img, QColor(150, 210, 255), QColor(30, 110, 230), QColor(20, 70, 170)); }));
}

}  // namespace zq::skin
