/*
 * Hosts the font dialog presenter in a Qt window: the constructor builds the controls, from the
 * dialog template or from built-in rectangles, and sends their clicks and the keyboard to the
 * presenter. The presenter works back through the overrides that fill the size list, read it,
 * place the colour popup and end the dialog. RunFontDlg ties it together: it loads the caller's
 * values into the presenter, runs the dialog modally and converts the values back after a
 * confirmation. The controls must exist before RunModal, since InitDialog may already call the
 * overrides that use them.
 */
#include "frontends/qt/messaging/font_dlg_view.h"

#include <QComboBox>
#include <QKeyEvent>

#include "frontends/qt/messaging/colour_combo_view.h"
#include "frontends/qt/messaging/colour_popup_view.h"
#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/skin_button_view.h"
#include "ui/shell/resource_catalog.h"
#include "ui/shell/skin_text_button.h"

namespace zq {

namespace {

struct ControlPlace {
    int id;
    QRect rect;
    const char* text;
};

// The template's own rectangles, used while the resource folder lacks it.
constexpr QSize kFallbackSize(198, 143);
// The size list's 60 pixels reach over the colour box below it, because they count the opened list
// too. Just the left, top and width of that entry end up on the combo box.
const ControlPlace kFallback[] = {
    {CFontDlg::kSizeList, QRect(50, 39, 98, 60), ""},
    {CFontDlg::kColourBox, QRect(50, 66, 98, 20), ""},
    {CFontDlg::kOk, QRect(15, 101, 75, 21), "确认"},
    {CFontDlg::kCancel, QRect(105, 101, 75, 21), "取消"},
};

}  // namespace

CFontDlgView::CFontDlgView(QWidget* parent, bool layered) : CSkinDialogView(parent, layered), m_dlg(*this) {
    SetSkin(&m_dlg);
    std::map<int, QString> texts;
    // A template without a positive width and height counts as missing, so the window cannot come
    // out empty.
    if (auto t = FindDialogTemplate(CFontDlg::kTemplateId); t && t->width > 0 && t->height > 0) {
        resize(t->width, t->height);
        for (const auto& c : t->controls) {
            SetControlRect(c.id, QRect(c.x, c.y, c.width, c.height));
            texts[c.id] = QString::fromStdString(c.text);
        }
    } else {
        resize(kFallbackSize);
        for (const auto& c : kFallback) {
            SetControlRect(c.id, c.rect);
            texts[c.id] = QString::fromUtf8(c.text);
        }
    }
    // A template may leave out a button or its text. Indexing the map then creates an empty
    // string, which gets the built-in caption here.
    for (int id : {CFontDlg::kOk, CFontDlg::kCancel})
        if (texts[id].isEmpty()) texts[id] = QString::fromUtf8(id == CFontDlg::kOk ? "确认" : "取消");

    // The drop-down list's rectangle includes its list; the control itself is one field high.
    const SkinRect list = ControlRect(CFontDlg::kSizeList);
    m_sizeList = new QComboBox(this);
    m_sizeList->move(list.left, list.top);
    m_sizeList->resize(list.Width(), m_sizeList->sizeHint().height());

    const SkinRect box = ControlRect(CFontDlg::kColourBox);
    m_colourBox = new CColourComboView(m_dlg.ColourBox(), this);
    m_colourBox->setFont(font());  // a copy of the parent's font
    m_colourBox->setGeometry(box.left, box.top, box.Width(), box.Height());
    connect(m_colourBox, &CColourComboView::Clicked, this, [this] { m_dlg.OnColourBoxClicked(); });

    for (int id : {CFontDlg::kOk, CFontDlg::kCancel}) {
        auto presenter = std::make_unique<CSkinTextButton>();
        // The reference is taken before the move. Moving a unique_ptr hands over ownership but
        // leaves the object at its address, so it stays valid for OnAttached below while the
        // button owns the presenter.
        CSkinTextButton& text = *presenter;
        auto* button = new CSkinButtonView(std::move(presenter), id, this);
        button->setText(texts[id]);
        const SkinRect r = ControlRect(id);
        button->move(r.left, r.top);
        button->setFixedSize(r.Width(), r.Height());  // until the picture gives its size
        text.OnAttached(CQtSkinBitmaps::Instance());
        connect(button, &QAbstractButton::clicked, this, [this, id] {
            if (id == CFontDlg::kOk)
                m_dlg.OnOK();
            else
                m_dlg.OnCancel();
        });
    }
}

CFontDlgView::~CFontDlgView() {
    // A popup still open reports to the presenter that goes now.
    delete m_popup.data();
}

void CFontDlgView::OnInitialised() { m_colourBox->update(); }

int CFontDlgView::RunModal() {
    InitDialog();
    update();
    return exec();
}

void CFontDlgView::AddSize(const std::string& gbk) { m_sizeList->addItem(CQtSkinCanvas::FromGbk(gbk)); }

void CFontDlgView::SelectSize(int index) { m_sizeList->setCurrentIndex(index); }

int CFontDlgView::SelectedSize() const { return m_sizeList->currentIndex(); }

int CFontDlgView::SizeFieldHeight() const { return m_sizeList->height(); }

void CFontDlgView::SetColourBoxFieldHeight(int height) { m_colourBox->resize(m_colourBox->width(), height); }

// Right and bottom are exclusive: a box 98 wide at screen x 300 gives left 300 and right 398.
SkinRect CFontDlgView::ColourBoxScreenRect() const {
    const QPoint g = m_colourBox->mapToGlobal(QPoint(0, 0));
    return {g.x(), g.y(), g.x() + m_colourBox->width(), g.y() + m_colourBox->height()};
}

void CFontDlgView::OpenColourPopup(int x, int y, uint32_t colour, int noticeId, IColourNoticeSink& sink) {
    // The QPointer turns null by itself when the popup is deleted, so a later click can open a new
    // one.
    if (m_popup) return;  // the first click anywhere ends an open one
    m_popup = new CColourPopupView(this, &sink);
    m_popup->Presenter().Create(x, y, colour);
    m_popup->Presenter().SetNoticeId(noticeId);
}

void CFontDlgView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_dlg.OnOK();
            return;
        case Qt::Key_Escape:
            m_dlg.OnCancel();
            return;
        default:
            CSkinDialogView::keyPressEvent(event);
    }
}

// Both references are left untouched unless the dialog ends with kOk. The height travels as a list
// index, so what comes back is one of the heights the presenter knows, even if the caller passed
// another.
bool RunFontDlg(QWidget* parent, int& heightTwips, SkinRgb& colour) {
    CFontDlgView dlg(parent);
    dlg.Dlg().m_textColour = ColourValue(colour);
    dlg.Dlg().m_sizeIndex = CFontDlg::SizeIndexForHeight(heightTwips);
    if (dlg.RunModal() != CFontDlg::kOk) return false;
    heightTwips = CFontDlg::HeightForSizeIndex(dlg.Dlg().m_sizeIndex);
    colour = RgbOfColour(dlg.Dlg().m_textColour);
    return true;
}

}  // namespace zq
