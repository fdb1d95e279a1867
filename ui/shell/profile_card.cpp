/*
 * Paints a read-only profile card from a server reply or the user's own profile, both reduced to
 * the same few fields. Paint picks one of two coordinate sets by column and works from back to
 * front: title strip and panels first, then pictures, value boxes and texts, since later fills
 * would cover earlier drawing. Only the strip and the outer panel follow the client size;
 * everything else sits at fixed positions.
 */
#include "ui/shell/profile_card.h"

#include "core/own_profile.h"
#include "protocol/messages.h"
#include "ui/shell/shell_texts.h"
#include "ui/shell/skin_painter.h"

namespace zq {

namespace {

struct Point {
    int x, y;
};

// One column of the card's layout; the outer panel and the strip depend on the client rectangle.
struct CardLayout {
    Point bullet, heading;
    SkinRect figurePanel;
    Point figure;
    SkinRect faceBox;
    Point face;
    // From top to bottom: account, nickname and gender, in step with labelY.
    SkinRect valueBoxes[3];
    int labelX;
    int labelY[3];
    Point nickname;
    int genderX, maleY, femaleY;
};

// Paint selects by index: entry 0 is for kDialog, entry 1 for any other column, so the order
// matters.
constexpr CardLayout kLayouts[] = {
    // CProfileDlg
    {{10, 37},
     {23, 35},
     {8, 59, 166, 287},
     {9, 60},
     {188, 78, 224, 114},
     {190, 80},
     {{230, 130, 405, 150}, {230, 160, 405, 180}, {230, 190, 250, 210}},
     190,
     {133, 163, 193},
     {234, 163},
     234,
     193,
     194},
    // the settings dialog's information page
    {{10, 10},
     {30, 7},
     {8, 39, 166, 267},
     {9, 40},
     {178, 58, 214, 94},
     {180, 60},
     {{220, 110, 380, 130}, {220, 140, 380, 160}, {220, 170, 240, 190}},
     180,
     {113, 143, 173},
     {224, 143},
     224,
     173,
     174},
};

}  // namespace

// The fields are passed by position, here and in FromOwnProfile, so their order must match the
// card's members.
CProfileCard CProfileCard::FromReply(const ProfileReply& reply) {
    return {reply.m_account, reply.m_nickname, reply.m_gender, reply.m_figureFlag, reply.m_faceIndex};
}

CProfileCard CProfileCard::FromOwnProfile(const OwnProfile& own) {
    return {own.m_account, own.m_nickname, own.m_gender, own.m_figure, own.m_face};
}

const std::string& CProfileCard::GenderText() const {
    // Any value other than 0 reads as female.
    return m_gender == 0 ? ShellTexts::Male() : ShellTexts::Female();
}

void CProfileCard::DrawPanelFrame(ISkinCanvas& dc, int left, int top, int right, int bottom) {
    CSkinPainter::DrawFrame(dc, left, top, right, bottom, 187, 183, 182, 184, 185, 186, 180, 181);
}

void CProfileCard::DrawTitleStrip(ISkinCanvas& dc, int x, int y, int width) {
    CSkinPainter::DrawStrip(dc, x, y, width, 197, 196, 195);
}

void CProfileCard::Paint(ISkinCanvas& dc, Column column, const SkinRect& c) const {
    const CardLayout& l = kLayouts[column == kDialog ? 0 : 1];
    SkinRect panel;
    if (column == kDialog) {
        DrawTitleStrip(dc, 4, 28, c.Width() - 9);
        panel = {c.left + 4, 56, c.right - 6, c.bottom - 42};
    } else {
        dc.FillRect(c, kOrange);
        // The white fill stops short at the sides only, leaving an orange line one pixel wide on
        // the left and two on the right.
        dc.FillRect({c.left + 1, c.top, c.right - 2, c.bottom}, kSkinWhite);
        DrawTitleStrip(dc, 0, 0, c.Width());
        panel = {0, 28, c.right - 1, c.bottom};
    }
    CSkinPainter::DrawBitmap(kBullet, l.bullet.x, l.bullet.y, dc);
    // The heading is white and relies on the title strip already lying beneath it.
    CSkinPainter::DrawTextAt(dc, l.heading.x, l.heading.y, 13, kSkinWhite, ShellTexts::PageHeading(0), true);

    // The fill stays one pixel inside the panel, and the frame pieces are then drawn along its
    // edges.
    dc.FillRect({panel.left + 1, panel.top + 1, panel.right - 1, panel.bottom - 1}, kSkinWhite);
    DrawPanelFrame(dc, panel.left, panel.top, panel.right, panel.bottom);
    DrawPanelFrame(dc, l.figurePanel.left, l.figurePanel.top, l.figurePanel.right, l.figurePanel.bottom);
    CSkinPainter::DrawBitmap(FigurePicture(), l.figure.x, l.figure.y, dc);

    dc.FillRect(l.faceBox, kOrange);
    if (m_face >= 0 && m_face < kFaceCount)  // the image list draws nothing for an index it does not hold
        dc.Blit(kFacePicture, l.face.x, l.face.y, m_face * kFaceSize, 0, kFaceSize, kFaceSize);

    for (const SkinRect& box : l.valueBoxes) {
        dc.FillRect(box, kOrange);
        // The inset white fill turns the orange box into a one-pixel border: {230, 190, 250, 210}
        // is white from 231 to 249 across.
        dc.FillRect({box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, kSkinWhite);
    }
    const std::string* labels[] = {&ShellTexts::AccountLabel(), &ShellTexts::NicknameLabel(),
                                   &ShellTexts::GenderLabel()};
    for (int i = 0; i < 3; ++i) CSkinPainter::DrawTextAt(dc, l.labelX, l.labelY[i], 13, kSkinBlack, *labels[i], false);
    CSkinPainter::DrawTextAt(dc, l.nickname.x, l.nickname.y, 12, kSkinBlack, m_nickname, false);
    // The two gender texts have their own baselines, one pixel apart in both layouts.
    CSkinPainter::DrawTextAt(dc, l.genderX, m_gender == 0 ? l.maleY : l.femaleY, 12, kSkinBlack, GenderText(), false);
}

}  // namespace zq
