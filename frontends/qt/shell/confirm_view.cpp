/*
 * Runs a modal box whose result is the id of the pressed button. The constructor attaches the
 * presenter and stores the control places of the layout; OnInitialised makes the buttons at those
 * places.
 */
#include "frontends/qt/shell/confirm_view.h"

#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/skin_button_view.h"
#include "frontends/qt/shell/skin_message_box_layout.h"
#include "ui/shell/skin_text_button.h"

namespace zq {

CConfirmView::CConfirmView(QWidget* parent, bool layered) : CSkinDialogView(parent, layered), m_dlg(*this) {
    SetSkin(&m_dlg);
    const auto layout = SkinMessageBoxLayout::ForTemplate(CConfirmDlg::kTemplateId, true);
    resize(layout.size);
    for (const auto& [id, rect] : layout.controls) SetControlRect(id, rect);
}

void CConfirmView::OnInitialised() {
    for (int id : {CConfirmDlg::kConfirmId, CConfirmDlg::kCancelId}) {
        auto presenter = std::make_unique<CSkinTextButton>();
        // The reference is taken before the presenter moves into the button, and is used again
        // below to attach the bitmaps.
        CSkinTextButton& text = *presenter;
        auto* button = new CSkinButtonView(std::move(presenter), id, this);
        button->setText(CQtSkinCanvas::FromGbk(CConfirmDlg::ButtonText(id)));
        const SkinRect r = ControlRect(id);
        button->move(r.left, r.top);
        button->setFixedSize(r.Width(), r.Height());  // until the picture gives its size
        text.OnAttached(CQtSkinBitmaps::Instance());
        // The id becomes exec()'s return value, so RunModal returns kConfirmId or kCancelId for a
        // click.
        connect(button, &QAbstractButton::clicked, this, [this, id] { done(id); });
        button->show();
    }
}

int CConfirmView::RunModal() {
    InitDialog();
    update();
    return exec();
}

}  // namespace zq
