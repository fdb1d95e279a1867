#pragma once
#include <QDialog>
#include <QPoint>
#include <QRect>
#include <map>

#include "ui/shell/skin_dialog.h"

namespace zq {

class CSkinButtonView;

// A frameless QDialog driven by a CSkinDialog presenter: background and caption from the skin,
// close and minimise buttons 100 and 101, moving by the caption band, resizing by the borders when
// the presenter allows it, and rounded corners cut with a mask from the magenta pixels (the
// square-corner variant has no mask).
class CSkinDialogView : public QDialog, public virtual ISkinDialogView {
    Q_OBJECT
public:
    // `layered` = false gives the square-corner variant, as on a platform without colour keys.
    explicit CSkinDialogView(QWidget* parent = nullptr, bool layered = true);
    ~CSkinDialogView() override;

    // The presenter is owned by the derived view (or the caller) and set before the first show.
    void SetSkin(CSkinDialog* skin) { m_skin = skin; }
    CSkinDialog* Skin() const { return m_skin; }
    // The dialog initialisation; runs once, at the first show at the latest.
    void InitDialog();
    // The picture of the window as the screen shows it: outside the mask fully transparent.
    QImage Snapshot();
    // Sets a child control's client rectangle (from the dialog template).
    void SetControlRect(int id, const QRect& rect) { m_controls[id] = rect; }
    CSkinButtonView* Button(int id) const;

    SkinRect ClientRect() const override;
    SkinRect WindowRect() const override;
    std::string WindowText() const override;
    void SetWindowText(const std::string& gbk) override;
    bool EnableColourKey(SkinRgb key) override;
    void CreateButton(int id, CSkinImageButton& button) override;
    void MoveButton(int id, int x, int y) override;
    void AddMinimiseStyle() override { m_minimiseStyle = true; }
    void SendSysCommand(SysCommand command) override;
    void StartSystemMove() override;
    void SetCursorShape(SkinCursor cursor) override;
    void SetCapture() override { m_captured = true; }
    void ReleaseCapture() override { m_captured = false; }
    void MoveWindow(const SkinRect& windowRect) override;
    SkinRect ControlRect(int id) const override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Places the template's controls once the presenter is initialised.
    virtual void OnInitialised() {}

private:
    void UpdateMask();

    CSkinDialog* m_skin = nullptr;
    bool m_allowLayered;
    bool m_colourKey = false;
    bool m_initialised = false;
    bool m_minimiseStyle = false;
    bool m_captured = false;
    bool m_manualMove = false;
    QPoint m_moveOffset;
    QPoint m_pressGlobal;
    std::map<int, CSkinButtonView*> m_buttons;
    std::map<int, QRect> m_controls;
};

// A skinned dialog with the plain base presenter (the gallery, simple windows).
class CSimpleSkinDialog : public CSkinDialogView {
    Q_OBJECT
public:
    explicit CSimpleSkinDialog(QWidget* parent = nullptr, bool layered = true)
        : CSkinDialogView(parent, layered), m_dlg(0, *this) {
        SetSkin(&m_dlg);
    }
    CSkinDialog& Dlg() { return m_dlg; }

private:
    CSkinDialog m_dlg;
};

}  // namespace zq
