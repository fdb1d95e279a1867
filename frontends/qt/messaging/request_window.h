/*
 * Carries the view side of a dialog whose logic sits in a presenter. The constructor looks up the
 * template and sizes the window, Bind attaches the presenter, and Create initialises the dialog.
 * The caption's close button and the window's own close event both end in the presenter's OnClose,
 * so the presenter decides when the window goes.
 */
#pragma once
// What the three request windows share: a skinned dialog bound to its presenter, built from its template,
// modeless, hidden when done.

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <optional>

#include "frontends/qt/shell/skin_dialog_view.h"
#include "ui/shell/resource_catalog.h"

namespace zq {

template <class View, class Dlg>
class CRequestWindow : public CSkinDialogView, public View {
public:
    CRequestWindow(int templateId, QSize fallback) : CSkinDialogView(nullptr), m_template(FindDialogTemplate(templateId)) {
        setModal(false);
        // The fallback size also serves a template whose width is zero or less.
        resize(m_template && m_template->width > 0 ? QSize(m_template->width, m_template->height) : fallback);
    }
    ~CRequestWindow() override { SetSkin(nullptr); }

    Dlg* BoundDlg() const { return m_dlg; }

    // The presenter is kept by pointer and not owned; it is both the skin and the receiver of
    // close requests.
    void Bind(Dlg& dlg) override {
        m_dlg = &dlg;
        SetSkin(&dlg);
    }
    void Create() override { InitDialog(); }
    void CenterOnDesktop() override {
        // With no screen the window stays where it is.
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect g = geometry();
            g.moveCenter(screen->availableGeometry().center());
            move(g.topLeft());
        }
    }
    void ShowAndActivate() override {
        show();
        raise();
        activateWindow();
    }
    void Hide() override { hide(); }
    bool IsVisible() const override { return isVisible(); }
    // The caption's close button is the dialog's close.
    void SendSysCommand(ISkinDialogView::SysCommand command) override {
        if (command == ISkinDialogView::kSysClose && m_dlg)
            m_dlg->OnClose();
        else
            CSkinDialogView::SendSysCommand(command);
    }

protected:
    // The template's place of a control, or `fallback` without the template.
    QRect TemplateRect(int id, QRect fallback) const {
        const DialogControl* c = m_template ? m_template->Control(id) : nullptr;
        return c ? QRect(c->x, c->y, c->width, c->height) : fallback;
    }
    QString TemplateText(int id, const char* fallback) const {
        const DialogControl* c = m_template ? m_template->Control(id) : nullptr;
        return c ? QString::fromStdString(c->text) : QString::fromUtf8(fallback);
    }
    void closeEvent(QCloseEvent* event) override {
        // An accepted close event would make Qt hide the window; ignoring it leaves that to the
        // presenter.
        event->ignore();
        if (m_dlg) m_dlg->OnClose();
    }

    Dlg* m_dlg = nullptr;
    std::optional<DialogTemplate> m_template;
};

}  // namespace zq
