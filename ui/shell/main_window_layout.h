#pragma once
#include <string>

#include "ui/shell/skin_canvas.h"

namespace zq {

class CSkinDialog;

// What the caption area of the main window shows: the face and the state line.
struct MainCaption {
    bool loggedIn = false;
    int face = 0;      // the own face index (the default face 1 is drawn before the login)
    std::string text;  // GBK: "登录中", or the nickname with its state
};

// The main window's geometry and background (template 102): where the tree, the advertisement panel and the
// link buttons go for a client size, and the painting on top of the skinned base. Toolkit-free so that the
// coordinates can be checked without a window.
class CMainWindowLayout {
public:
    static constexpr int kTreeId = 1000;
    static constexpr int kAdvertId = 1001;
    static constexpr int kFirstLinkId = 1002;
    static constexpr int kLastLinkId = 1007;
    static constexpr int kStateButtonId = 1022;
    static constexpr int kFaceStrip = 167;  // the large face list: 32×32 pictures side by side
    static constexpr int kFaceSize = 32;
    static constexpr int kDefaultFace = 1;
    static constexpr SkinRect kFaceRect{6, 29, 40, 63};
    static constexpr SkinRgb kCaptionColour{255, 255, 0};

    static bool IsLinkButton(int id) { return id >= kFirstLinkId && id <= kLastLinkId; }
    // The distance of a link button's right edge from the client's right edge, c = width / 2.
    static int LinkRightDistance(int id, int c);
    // The tree at (8, 90), width − 16 by height − 210.
    static SkinRect TreeRect(int width, int height);
    // The advertisement panel keeps its size: right edge c − 90 from the right, bottom 35 above the bottom.
    static SkinRect AdvertRect(int width, int height, int panelWidth, int panelHeight);
    // A link button keeps its size: bottom 7 above the bottom, right edge at its distance.
    static SkinRect LinkRect(int id, int width, int height, int buttonWidth, int buttonHeight);
    static bool InFace(int x, int y) { return kFaceRect.Contains(x, y); }

    // The background: the skinned base, the face outline, the panels, the strips, the two titles, the face and
    // the state line. `client` is the window in client coordinates; `advertTop` the panel's top edge.
    static void Paint(ISkinCanvas& dc, CSkinDialog& skin, const SkinRect& client, int advertTop,
                      const MainCaption& caption);

    // Texts of the window (GBK).
    static const std::string& ChatRoomTitle();  // "我的聊天室"
    static const std::string& AdvertTitle();    // "广告"
    // The tool-tip text of a link button ("充值", "游戏", "社区", "新闻", "音乐", "礼品"); empty for other ids.
    static const std::string& LinkToolTip(int id);
    // The link button's picture (232 to 237), used for its four states; 0 for other ids.
    static int LinkPicture(int id);
};

}  // namespace zq
