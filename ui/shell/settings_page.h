#pragma once
#include "ui/shell/skin_canvas.h"
#include "ui/shell/skin_dialog.h"

namespace zq {

// What a page of the settings dialog asks of its child window.
class ISettingsPageView {
public:
    virtual ~ISettingsPageView() = default;
    virtual SkinRect ClientRect() const = 0;
    // In the settings dialog's client coordinates.
    virtual void MoveWindow(const SkinRect& rect) = 0;
    virtual void ShowWindow(bool show) = 0;
};

// The part the four pages share: their place in the settings dialog, their visibility and their
// background (orange edges, title strip, bullet, heading, white panel).
class CSettingsPage {
public:
    static constexpr SkinRect kPlace{122, 28, 122 + 394, 28 + 294};

    CSettingsPage(int templateId, int row, ISettingsPageView& view)
        : m_templateId(templateId), m_row(row), m_view(view) {}
    virtual ~CSettingsPage() = default;
    CSettingsPage(const CSettingsPage&) = delete;
    CSettingsPage& operator=(const CSettingsPage&) = delete;

    int TemplateId() const { return m_templateId; }
    int Row() const { return m_row; }
    ISettingsPageView& View() const { return m_view; }
    bool Visible() const { return m_visible; }
    void Show(bool show) {
        m_visible = show;
        m_view.ShowWindow(show);
    }

    virtual bool OnEraseBkgnd(ISkinCanvas& dc);

    // Static texts, message boxes, scroll bars and the page itself: black text, transparent, hollow brush.
    static bool BlackOnHollow(CSkinDialog::ControlKind kind) {
        return kind == CSkinDialog::ControlKind::kStatic || kind == CSkinDialog::ControlKind::kMessageBox ||
               kind == CSkinDialog::ControlKind::kScrollBar || kind == CSkinDialog::ControlKind::kDialog;
    }

private:
    int m_templateId;
    int m_row;
    ISettingsPageView& m_view;
    bool m_visible = false;
};

}  // namespace zq
