#pragma once
#include <cstdint>
#include <string>

#include "ui/shell/skin_canvas.h"

namespace zq {

struct OwnProfile;
struct ProfileReply;

// The profile card that CProfileDlg and the settings dialog's information page both draw, each at its
// own coordinates. The account is not painted: the read-only edit 1003 over the first value box shows it.
class CProfileCard {
public:
    enum Column { kDialog, kPage };

    static constexpr int kFacePicture = 167;  // the 32x32 face strip of the main window's image list
    static constexpr int kFaceCount = 151;
    static constexpr int kFaceSize = 32;
    static constexpr int kBoyPicture = 218;
    static constexpr int kGirlPicture = 219;
    static constexpr int kBullet = 217;
    static constexpr SkinRgb kOrange{255, 109, 0};

    std::string m_account;   // GBK
    std::string m_nickname;  // GBK
    int32_t m_gender = 0;    // 0 male, otherwise female
    int32_t m_figure = 0;    // 0 boy picture, otherwise girl picture
    int32_t m_face = 0;

    // Another user's card: every field from the reply.
    static CProfileCard FromReply(const ProfileReply& reply);
    // The user's own card as the login gave it.
    static CProfileCard FromOwnProfile(const OwnProfile& own);

    int FigurePicture() const { return m_figure == 0 ? kBoyPicture : kGirlPicture; }
    const std::string& GenderText() const;

    // Everything of the card's column inside `client` (the window's or the page's client rectangle).
    void Paint(ISkinCanvas& dc, Column column, const SkinRect& client) const;
    // The panel frame of the white panels, pieces 187, 183, 182, 184, 185, 186, 180, 181.
    static void DrawPanelFrame(ISkinCanvas& dc, int left, int top, int right, int bottom);
    // The title strip 197, 196, 195.
    static void DrawTitleStrip(ISkinCanvas& dc, int x, int y, int width);
};

}  // namespace zq
