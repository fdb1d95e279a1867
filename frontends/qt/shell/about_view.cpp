/*
 * Lays out the icon and the product name side by side above an OK button that accepts the dialog.
 * The contents come in through the setters, which decode GBK text and find the icon by its number.
 */
#include "frontends/qt/shell/about_view.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "frontends/qt/shell/qt_skin_canvas.h"
#include "ui/shell/resource_catalog.h"

namespace zq {

CAboutView::CAboutView(QWidget* parent) : QDialog(parent), m_icon(new QLabel(this)), m_product(new QLabel(this)) {
    auto* row = new QHBoxLayout;
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_product, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Made with the dialog as parent, this becomes its layout and takes over the row.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    setSizeGripEnabled(false);
}

void CAboutView::SetTitle(const std::string& gbk) { setWindowTitle(CQtSkinCanvas::FromGbk(gbk)); }

void CAboutView::SetIcon(int iconId) {
    const QPixmap pixmap(QString::fromStdString(ResourcePath(ResourceKind::kIcon, iconId)));
    m_icon->setPixmap(pixmap);  // an empty label when the icon is missing
    // A missing picture leaves the window icon as it was.
    if (!pixmap.isNull()) setWindowIcon(QIcon(pixmap));
}

void CAboutView::SetProductName(const std::string& gbk) {
    m_product->setFont(CQtSkinCanvas::FontFor(CSkinFont()));
    m_product->setText(CQtSkinCanvas::FromGbk(gbk));
}

}  // namespace zq
