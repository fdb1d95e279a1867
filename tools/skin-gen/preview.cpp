// zq-skin-gen --preview RESOURCES OUT.png: a sheet that puts the pieces together the way the windows do
// (a framed dialog with panels, strips and buttons, a scroll bar, the faces), to judge a style change.
#include "preview.h"

#include <QImage>
#include <QPainter>

namespace zq::skin {

namespace {

// Composes a 900x640 picture from the numbered PNG files that an earlier generator run has
// written. Sheet turns a number into a file below the root and reads it from disk on each request.
// WritePreview places everything at fixed positions; Frame, Panel, Strip and ScrollBar assemble
// the composite parts, the first three with the help of Tile. A picture that cannot be loaded
// leaves a gap and does not make the preview fail.
struct Sheet {
    QString root;
    QImage Load(const char* folder, int id) const { return QImage(root + '/' + folder + '/' + QString::number(id) + ".png"); }
    QImage B(int id) const { return Load("bitmaps", id); }
};

void Tile(QPainter& p, const QImage& img, const QRect& r) {
    // A null image has width and height 0, so the loops below would never advance.
    if (img.isNull()) return;
    p.save();
    // The clip cuts the last copy to fit: a 16-pixel image over a width of 40 starts at 0, 16 and
    // 32, and only 8 pixels of the third copy show. The save and restore around it keep the clip
    // away from later drawing.
    p.setClipRect(r);
    for (int y = r.top(); y < r.top() + r.height(); y += img.height())
        for (int x = r.left(); x < r.left() + r.width(); x += img.width()) p.drawImage(x, y, img);
    p.restore();
}

// The skinned dialog's frame: fill, four corners, four tiled edges.
void Frame(QPainter& p, const Sheet& s, const QRect& r, bool layered) {
    p.fillRect(r, QColor(255, 108, 0));
    // The flag changes only the four corner pictures; both variants share the edges and the fill.
    const QImage tl = s.B(layered ? 144 : 238), bl = s.B(layered ? 143 : 241), tr = s.B(layered ? 147 : 240),
                 br = s.B(layered ? 146 : 239);
    const QImage top = s.B(140), left = s.B(142), right = s.B(145), bottom = s.B(148);
    Tile(p, top, QRect(r.left() + tl.width(), r.top(), r.width() - tl.width() - tr.width(), top.height()));
    Tile(p, left, QRect(r.left(), r.top() + tl.height(), tl.width(), r.height() - tl.height() - bl.height()));
    // QRect::right() and bottom() name the last pixel inside, hence the + 1: a frame at 10 with
    // width 192 has right() 201 and ends at 202.
    Tile(p, right, QRect(r.right() + 1 - right.width(), r.top() + tr.height(), right.width(), r.height() - tr.height() - br.height()));
    Tile(p, bottom, QRect(r.left() + bl.width(), r.bottom() + 1 - bottom.height(), r.width() - bl.width() - br.width(), bottom.height()));
    p.drawImage(r.topLeft(), tl);
    p.drawImage(r.left(), r.bottom() + 1 - bl.height(), bl);
    p.drawImage(r.right() + 1 - tr.width(), r.top(), tr);
    p.drawImage(r.right() + 1 - br.width(), r.bottom() + 1 - br.height(), br);
}

// The order of ids is fixed: left, top, right and bottom edge, then the top left, bottom left, top
// right and bottom right corner. Edges are taken to be 2 pixels thick, so bottom() - 1 is the
// first of the last two rows.
void Panel(QPainter& p, const Sheet& s, const QRect& r, const int ids[8]) {
    const QImage l = s.B(ids[0]), t = s.B(ids[1]), rt = s.B(ids[2]), b = s.B(ids[3]);
    p.fillRect(r.adjusted(2, 2, -2, -2), Qt::white);
    Tile(p, t, QRect(r.left() + 2, r.top(), r.width() - 4, 2));
    Tile(p, b, QRect(r.left() + 2, r.bottom() - 1, r.width() - 4, 2));
    Tile(p, l, QRect(r.left(), r.top() + 2, 2, r.height() - 4));
    Tile(p, rt, QRect(r.right() - 1, r.top() + 2, 2, r.height() - 4));
    p.drawImage(r.left(), r.top(), s.B(ids[4]));
    p.drawImage(r.left(), r.bottom() - 1, s.B(ids[5]));
    p.drawImage(r.right() - 1, r.top(), s.B(ids[6]));
    p.drawImage(r.right() - 1, r.bottom() - 1, s.B(ids[7]));
}

// The end pieces keep their own width and the middle is tiled over the rest of w. The last three
// parameters are bitmap numbers in the order left, middle, right.
void Strip(QPainter& p, const Sheet& s, int x, int y, int w, int l, int m, int r) {
    const QImage li = s.B(l), mi = s.B(m), ri = s.B(r);
    p.drawImage(x, y, li);
    Tile(p, mi, QRect(x + li.width(), y, w - li.width() - ri.width(), mi.height()));
    p.drawImage(x + w - ri.width(), y, ri);
}

void ScrollBar(QPainter& p, const Sheet& s, int x, int y, int h, int thumbTop, int thumbLen, int state) {
    const QImage strip = s.B(247);
    // The states of the thumb lie side by side in the strip, 16 pixels each, so state 1 reads from
    // x 16. The track and the end pieces come from column 0 in every state.
    const int col = state * 16;
    p.save();
    p.setClipRect(QRect(x, y, 16, h));
    // The track is stretched 20 pixels beyond both ends and the clip hides the excess: for h 212
    // the 100 source rows become 252, of which the middle 212 show.
    p.drawImage(QRect(x, y - 20, 16, h + 40), strip, QRect(0, 92, 16, 100));
    p.restore();
    p.drawImage(QPoint(x, y), strip, QRect(0, 0, 16, 15));
    p.drawImage(QPoint(x, y + h - 15), strip, QRect(0, 442, 16, 15));
    // The lower cap covers three rows from bottom - 1, hence the - 2. With top 40 and length 60,
    // bottom is 98 and the cap fills 97 to 99, the last row of the thumb.
    const int top = y + thumbTop, bottom = top + thumbLen - 2;
    // Five rows are stretched over the whole thumb first; the grip and the caps then go on top.
    // The grip is 20 rows high and is left out when the thumb has no room for it.
    p.drawImage(QRect(x, top, 16, bottom - top + 1), strip, QRect(col, 29, 16, 5));
    if (bottom - top > 20) p.drawImage(QPoint(x, top + (bottom - top) / 2 - 10), strip, QRect(col, 31, 16, 20));
    p.drawImage(QPoint(x, top), strip, QRect(col, 26, 16, 4));
    p.drawImage(QPoint(x, bottom - 1), strip, QRect(col, 90, 16, 3));
}

}  // namespace

bool WritePreview(const QString& root, const QString& file) {
    const Sheet s{root};
    QImage sheet(900, 640, QImage::Format_RGB888);
    sheet.fill(QColor(90, 90, 100));
    QPainter p(&sheet);
    // Both lists follow the order that Panel expects.
    const int inner[8] = {187, 183, 182, 184, 185, 186, 180, 181};
    const int outer[8] = {177, 174, 176, 175, 178, 179, 172, 173};

    // A main window of 192 x 422.
    const QRect mw(10, 10, 192, 422);
    Frame(p, s, mw, true);
    p.drawImage(mw.left() + 29, mw.top() + 6, s.B(162));
    p.drawImage(mw.right() + 1 - 25, mw.top() + 5, s.B(149));
    p.drawImage(mw.right() + 1 - 47, mw.top() + 5, s.B(159));
    p.drawImage(QPoint(mw.left() + 7, mw.top() + 30), s.B(167), QRect(32 * 5, 0, 32, 32));
    p.drawImage(mw.left() + 53, mw.top() + 48, s.B(169));
    Panel(p, s, QRect(mw.left() + 5, mw.top() + 66, mw.width() - 9, mw.height() - 99), outer);
    // This panel lies within the outer one, so it has to be painted second.
    Panel(p, s, QRect(mw.left() + 6, mw.top() + 68, mw.width() - 12, mw.height() - 166), inner);
    Strip(p, s, mw.left() + 8, mw.top() + 69, mw.width() - 15, 190, 189, 188);
    Strip(p, s, mw.left() + 8, mw.top() + mw.height() - 119, mw.width() - 15, 190, 189, 188);
    for (int row = 0; row < 6; ++row) {
        const int y = mw.top() + 92 + row * 18;
        p.drawImage(mw.left() + 14, y + 3, s.B(202 + row % 3));
        // Picks a 16-pixel cell from the row of faces. Rows 0 to 3 take cells 0, 7, 14 and 21;
        // rows 4 and 5 add 74 and take 102 and 109, from the second half.
        p.drawImage(QPoint(mw.left() + 28, y), s.B(168), QRect(16 * (row * 7 % 74 + (row > 3 ? 74 : 0)), 0, 16, 16));
    }
    p.drawImage(mw.left() + 12, mw.top() + 92 + 6 * 18, s.B(200));
    ScrollBar(p, s, mw.right() - 22, mw.top() + 90, 212, 40, 60, 1);
    const int links[6] = {232, 233, 234, 235, 236, 237};
    for (int i = 0; i < 6; ++i) p.drawImage(mw.left() + 6 + i * 30, mw.bottom() - 7 - 23, s.B(links[i]));

    // A notice with buttons, square corners variant below it.
    const QRect nd(220, 10, 260, 150);
    Frame(p, s, nd, true);
    p.drawImage(nd.right() + 1 - 25, nd.top() + 5, s.B(150));
    p.drawImage(nd.left() + 50, nd.top() + 110, s.B(152));
    p.drawImage(nd.left() + 140, nd.top() + 110, s.B(153));
    const QRect sq(220, 170, 260, 150);
    Frame(p, s, sq, false);
    p.drawImage(sq.left() + 20, sq.top() + 110, s.B(154));
    p.drawImage(sq.left() + 100, sq.top() + 110, s.B(155));
    Strip(p, s, sq.left() + 4, sq.top() + 28, sq.width() - 8, 197, 196, 195);
    p.drawImage(sq.left() + 10, sq.top() + 37, s.B(217));
    p.drawImage(sq.left() + 150, sq.top() + 30, s.B(209));
    p.drawImage(sq.left() + 180, sq.top() + 30, s.B(213));
    Panel(p, s, QRect(sq.left() + 4, sq.top() + 56, sq.width() - 9, 50), inner);
    p.drawImage(sq.left() + 20, sq.top() + 64, s.B(220));
    p.drawImage(sq.left() + 100, sq.top() + 64, s.B(221));

    // Loose pieces.
    int x = 500, y = 10;
    for (int id : {205, 206, 207, 208, 225, 226, 227, 170, 171, 151, 160, 161, 201, 222, 223}) {
        const QImage img = s.B(id);
        // A picture that would pass x 890 starts a new row 34 pixels further down.
        if (x + img.width() > 890) { x = 500; y += 34; }
        p.drawImage(x, y, img);
        x += img.width() + 6;
    }
    // These places follow the sizes set in AddPictures: a figure 155 wide at 500 ends at 655, and
    // the next begins at 660. A larger picture there needs new places here.
    p.drawImage(500, 120, s.B(218));
    p.drawImage(660, 120, s.B(219));
    p.drawImage(500, 350, s.B(199));
    p.drawImage(500, 455, s.B(198));
    p.drawImage(220, 330, s.B(229));
    p.drawImage(220, 425, s.B(228));
    x = 220;
    for (int id : {248, 138, 137, 224, 242, 243, 195, 128, 245}) {
        const QImage ic = s.Load("icons", id);
        // The light square shows where an icon is transparent; the blank frame 195 appears as an
        // empty square. It leaves one pixel around a 32-pixel icon.
        p.fillRect(QRect(x, 525, 34, 34), QColor(200, 200, 210));
        p.drawImage(x + 1, 526, ic);
        x += 38;
    }
    p.drawImage(QRect(10, 570, 880, 28), s.B(167), QRect(0, 0, 880, 28));
    // The source starts 300 pixels before cell 74, so the sheet shows the end of the first half of
    // the faces and the beginning of the second.
    p.drawImage(QPoint(10, 604), s.B(168), QRect(74 * 16 - 300, 0, 880, 16));
    // The whole strip is scaled into 144 by 228 pixels, so its proportions are not those of the
    // real scroll bar.
    p.drawImage(QRect(720, 350, 48 * 3, 457 / 2), s.B(247));
    // The image format follows from the file name's suffix. Only a failure to save is reported,
    // and main turns it into exit code 1.
    return sheet.save(file);
}

}  // namespace zq::skin
