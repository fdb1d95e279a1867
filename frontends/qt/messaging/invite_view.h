#pragma once
#include <functional>
#include <map>

#include "ui/messaging/invite_dlg.h"
#include "frontends/qt/messaging/request_window.h"

class QPlainTextEdit;

namespace zq {

class CSkinButtonView;

// An invitation (template 131): the inviter's line on the strip (blue under the cursor while in front, a
// press asks for his profile), the shown text and the accept and refuse buttons.
// Found by its object name "invite-<inviter id>".
class CInviteView : public CRequestWindow<IInviteView, CInviteDlg> {
public:
    CInviteView();

    QPlainTextEdit* ShownTextEdit() const { return m_edit; }
    CSkinButtonView* TextButton(int id) const;

    void AttachTextButton(int id, CSkinTextButton& button) override;
    void SetControlText(int id, const std::string& gbk) override;
    void ShowAndActivate() override;
    bool IsForeground() const override { return isActiveWindow(); }
    void CursorPos(int& x, int& y) const override;
    void DrawNow(const std::function<void(ISkinCanvas&)>& draw) override;
    SkinRect ControlRect(int id) const override;

    // Escape is the refuse button.
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPlainTextEdit* m_edit = nullptr;
    std::map<int, CSkinButtonView*> m_buttons;
    std::function<void(ISkinCanvas&)> m_drawNow;  // drawn over the next paint, at once
};

}  // namespace zq
