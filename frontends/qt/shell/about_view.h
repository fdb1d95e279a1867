#pragma once
#include <QDialog>

#include "ui/shell/about_dlg.h"

class QLabel;

namespace zq {

// The about box: a plain dialog (the one window the skin does not draw) with the client's icon, the
// product name and one OK button.
class CAboutView : public QDialog, public IAboutView {
    Q_OBJECT
public:
    explicit CAboutView(QWidget* parent = nullptr);

    QLabel* IconLabel() const { return m_icon; }
    QLabel* ProductLabel() const { return m_product; }

    void SetTitle(const std::string& gbk) override;
    void SetIcon(int iconId) override;
    void SetProductName(const std::string& gbk) override;
    int RunModal() override { return exec(); }

private:
    QLabel* m_icon;
    QLabel* m_product;
};

}  // namespace zq
