/*
 * Computes where the main window's parts go and paints everything behind them. The rectangles
 * follow the window size: the tree stretches with it, while the advertisement and link buttons
 * keep their size and are placed from the centre and the bottom edge. Paint goes from back to
 * front, so its steps must stay in order or the panels would cover the titles. The link methods
 * share one table, searched by id.
 */
#include "ui/shell/main_window_layout.h"

#include "platform/gbk_text.h"
#include "ui/shell/skin_dialog.h"
#include "ui/shell/skin_painter.h"

namespace zq {

namespace {

struct LinkButton {
    int id;
    // The sum is a distance from the window's right edge, so a larger value puts the button
    // further left.
    int rightFromCentre;  // added to c
    int picture;
    const char* toolTip;  // UTF-8
};

// LinkToolTip keeps a parallel array of exactly these six entries; a link added here needs its
// text added there, or the lookup would read past the array.
constexpr LinkButton kLinks[] = {
    {1002, 64, 232, "充值"}, {1003, 32, 233, "游戏"}, {1004, 3, 234, "社区"},
    {1005, -25, 235, "新闻"}, {1006, -55, 236, "音乐"}, {1007, -85, 237, "礼品"},
};

// The result points into kLinks itself, which LinkToolTip relies on to work out the index.
const LinkButton* FindLink(int id) {
    for (const LinkButton& link : kLinks)
        if (link.id == id) return &link;
    return nullptr;
}

}  // namespace

int CMainWindowLayout::LinkRightDistance(int id, int c) {
    const LinkButton* link = FindLink(id);
    return link ? c + link->rightFromCentre : 0;
}

// Leaves 8 pixels at either side and 120 below: a 200 by 500 window gives 8, 90, 192, 380.
SkinRect CMainWindowLayout::TreeRect(int width, int height) { return {8, 90, 8 + width - 16, 90 + height - 210}; }

SkinRect CMainWindowLayout::AdvertRect(int width, int height, int panelWidth, int panelHeight) {
    const int c = width / 2;
    // This puts the right edge 90 pixels past the centre: for width 200 it is 200 - (100 - 90) =
    // 190. The panel then extends left and up from that corner by its own size.
    const int right = width - (c - 90);
    const int bottom = height - 35;
    return {right - panelWidth, bottom - panelHeight, right, bottom};
}

SkinRect CMainWindowLayout::LinkRect(int id, int width, int height, int buttonWidth, int buttonHeight) {
    // For link 1002 in a window 200 wide the distance is 100 + 64, so the button's right edge is
    // at 36. An unknown id has distance 0 and would sit against the right edge.
    const int right = width - LinkRightDistance(id, width / 2);
    const int bottom = height - 7;
    return {right - buttonWidth, bottom - buttonHeight, right, bottom};
}

void CMainWindowLayout::Paint(ISkinCanvas& dc, CSkinDialog& skin, const SkinRect& r, int advertTop,
                              const MainCaption& caption) {
    // 1. Frame and caption of the skinned base (the product picture).
    skin.OnEraseBkgnd(dc);

    // 2. The face outline, one pixel wide.
    const SkinRect f = kFaceRect;
    const SkinRgb outline{0, 0, 0};
    // Right and bottom edges are exclusive, so the last row and column start at bottom - 1 and
    // right - 1.
    dc.FillRect({f.left, f.top, f.right, f.top + 1}, outline);
    dc.FillRect({f.left, f.bottom - 1, f.right, f.bottom}, outline);
    dc.FillRect({f.left, f.top, f.left + 1, f.bottom}, outline);
    dc.FillRect({f.right - 1, f.top, f.right, f.bottom}, outline);

    // 3. The outer panel, the white inner panel and its inside.
    CSkinPainter::DrawFrame(dc, 5, 66, r.right - 4, r.bottom - 33, 177, 174, 176, 175, 178, 179, 172, 173);
    CSkinPainter::DrawFrame(dc, 6, 68, r.right - 6, r.bottom - 98, 187, 183, 182, 184, 185, 186, 180, 181);
    dc.FillRect({7, 68, r.right - 6, r.bottom - 99}, kSkinWhite);

    // 4. The two title strips.
    const int stripWidth = r.Width() - 15;
    CSkinPainter::DrawStrip(dc, 8, 69, stripWidth, 190, 189, 188);
    CSkinPainter::DrawStrip(dc, 8, r.bottom - 119, stripWidth, 190, 189, 188);

    // 5-6. The titles, each three pixels into its strip (the lower strip ends just above the panel).
    const int innerWidth = (r.right - 6) - 6;
    // The title is not measured; it starts a fixed 30 pixels left of the middle, at 64 when the
    // inner width is 188.
    CSkinPainter::DrawTextAt(dc, innerWidth / 2 - 30, 72, 12, kSkinWhite, ChatRoomTitle(), false);
    CSkinPainter::DrawTextAt(dc, 12, advertTop - 21, 12, kSkinWhite, AdvertTitle(), false);

    // 7. The face and the state line.
    const int face = caption.loggedIn ? caption.face : kDefaultFace;
    int stripW = 0, stripH = 0;
    // (face + 1) * kFaceSize is the picture's right edge, so a face is drawn only if it lies
    // wholly inside the strip. A negative index or a strip without a known size draws none.
    if (face >= 0 && dc.BitmapSize(kFaceStrip, stripW, stripH) && (face + 1) * kFaceSize <= stripW)
        dc.Blit(kFaceStrip, 7, 30, face * kFaceSize, 0, kFaceSize, kFaceSize);
    if (caption.loggedIn)
        CSkinPainter::DrawTextAt(dc, 53, 32, 12, kCaptionColour, caption.text, true);
    else
        CSkinPainter::DrawTextAt(dc, 70, 37, 12, kCaptionColour, caption.text, true);
}

// Each title is converted to GBK once, at the first call, and the returned reference stays valid
// until the program ends.
#define ZQ_TEXT(name, utf8)                              \
    const std::string& CMainWindowLayout::name() {       \
        static const std::string gbk = Utf8ToGbk(utf8);  \
        return gbk;                                      \
    }
ZQ_TEXT(ChatRoomTitle, "我的聊天室")
ZQ_TEXT(AdvertTitle, "广告")
#undef ZQ_TEXT

const std::string& CMainWindowLayout::LinkToolTip(int id) {
    static const std::string none;
    static const std::string texts[] = {Utf8ToGbk(kLinks[0].toolTip), Utf8ToGbk(kLinks[1].toolTip),
                                        Utf8ToGbk(kLinks[2].toolTip), Utf8ToGbk(kLinks[3].toolTip),
                                        Utf8ToGbk(kLinks[4].toolTip), Utf8ToGbk(kLinks[5].toolTip)};
    const LinkButton* link = FindLink(id);
    // Subtracting the start of the table turns the entry's address into its index, so texts must
    // keep the order of kLinks.
    return link ? texts[link - kLinks] : none;
}

int CMainWindowLayout::LinkPicture(int id) {
    const LinkButton* link = FindLink(id);
    return link ? link->picture : 0;
}

}  // namespace zq
