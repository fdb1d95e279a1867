#pragma once
#include <functional>
#include <map>

#include "ui/shell/main_window_port.h"
#include "ui/shell/main_window_layout.h"
#include "frontends/qt/shell/skin_dialog_view.h"

namespace zq {

class CMainDlg;
class CSkinButtonView;

// CMainDlg's window (template 102): the skinned base with the face and state line, the friend tree, the
// advertisement panel, the six link buttons and the state button. It translates events into the core's entry
// points and paints through CMainWindowLayout; the decisions are the core's.
class CMainWindowView : public CSkinDialogView, public IMainWindowPort {
    Q_OBJECT
public:
    static constexpr int kAboutCommand = 16;  // the system menu's "关于 ZQ(&A)..."

    explicit CMainWindowView(QWidget* parent = nullptr, bool layered = true);
    ~CMainWindowView() override;

    // The core object whose skinned state, commands and caption this window shows; before the first show.
    void Attach(CMainDlg* dlg);
    // The children the front end makes: the friend tree (control 1000) and the advertisement panel (1001).
    // The window takes them over and lays them out.
    void SetTreeWidget(QWidget* tree);
    void SetAdvertWidget(QWidget* advert, std::function<void(const std::string&)> navigate);
    // Runs once, on the first Destroy (posted by the front end: the core's handler must finish first).
    void SetOnDestroy(std::function<void()> onDestroy) { m_onDestroy = std::move(onDestroy); }

    QWidget* TreeWidget() const { return m_tree; }
    QWidget* AdvertWidget() const { return m_advert; }
    CSkinButtonView* LinkButton(int id) const;
    // The state line's last painted text (UTF-8), for the trace and the tests.
    const QString& CaptionShown() const { return m_caption; }
    // Lays the children out for the current size (the layout rule of the window).
    void LayOut();

    // IMainWindowPort.
    void SetTitle(const std::string& gbkText) override { SetWindowText(gbkText); }
    void ShowNormal() override;
    void Hide() override;
    void BringToFront() override;
    void Destroy() override;
    void ScreenSize(int& width, int& height) const override;
    void WindowSize(int& width, int& height) const override;
    void MoveTo(int x, int y) override { move(x, y); }
    bool IsMinimised() const override { return isMinimized(); }
    void Restore() override;
    void RepaintCaption() override;
    void ShowTrayMenu(const TrayMenu& menu) override;
    void ShowStateMenu(const TrayMenu& menu) override;
    void NavigateAdvertisement(const std::string& url) override;
    ISkinDialogView& SkinView() override { return *this; }

    // The close button and the window manager's close: hide, the client keeps running.
    void reject() override;

protected:
    void OnInitialised() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void RunMenu(const TrayMenu& menu, bool rightAligned);
    void RunSystemMenu(const QPoint& globalPos);
    MainCaption Caption() const;

    CMainDlg* m_dlg = nullptr;
    QWidget* m_tree = nullptr;
    QWidget* m_advert = nullptr;
    std::function<void(const std::string&)> m_navigate;
    std::map<int, CSkinButtonView*> m_links;  // 1002..1007 and 1022
    std::function<void()> m_onDestroy;
    bool m_destroyed = false;
    QString m_caption;
    QString m_tracedCaption;
    QString m_lastState;  // "shown", "hidden", "minimised": traced on change
};

}  // namespace zq
