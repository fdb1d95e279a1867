/*
 * Shows a modal notice with a single confirm button, whose click ends the dialog with result 1.
 * The constructor takes size and control rectangles from the message box layout, and OnInitialised
 * builds the button from them.
 */
#include "frontends/qt/shell/notice_view.h"

#include <QGuiApplication>
#include <QScreen>

#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/skin_button_view.h"
#include "frontends/qt/shell/skin_message_box_layout.h"
#include "ui/shell/skin_text_button.h"
#include "ui/shell/skin_texts.h"

namespace zq {

// m_dlg receives this view by reference while it is being built, and the view then uses m_dlg as
// its skin, so the two live and die together.
CNoticeView::CNoticeView(QWidget* parent, bool layered) : CSkinDialogView(parent, layered), m_dlg(*this) {
    SetSkin(&m_dlg);
    const auto layout = SkinMessageBoxLayout::ForTemplate(CNoticeDlg::kTemplateId, false);
    resize(layout.size);
    for (const auto& [id, rect] : layout.controls) SetControlRect(id, rect);
}

void CNoticeView::OnInitialised() {
    auto presenter = std::make_unique<CSkinTextButton>();
    CSkinTextButton& text = *presenter;
    auto* ok = new CSkinButtonView(std::move(presenter), 1, this);
    ok->setText(CQtSkinCanvas::FromGbk(SkinTexts::Confirm()));
    const SkinRect r = ControlRect(1);
    ok->move(r.left, r.top);
    ok->setFixedSize(r.Width(), r.Height());  // until the picture gives its size
    text.OnAttached(CQtSkinBitmaps::Instance());
    connect(ok, &QAbstractButton::clicked, this, [this] { done(1); });
    ok->show();
}

void CNoticeView::CenterOnDesktop() {
    // Centres within the area left free by task bars; without a primary screen the position stays
    // as it is.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect g = geometry();
        g.moveCenter(screen->availableGeometry().center());
        move(g.topLeft());
    }
}

int CNoticeView::RunModal() {
    InitDialog();
    update();
    return exec();
}

}  // namespace zq
