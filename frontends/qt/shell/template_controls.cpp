/*
 * Turns the entries of a dialog template into Qt widgets. The constructor looks the template up
 * once, and the Make methods take position, text and style flags from it through Rect, Text and
 * HasStyle. Those three answer with empty values for a missing template or control, so the
 * factories need no checks of their own. Each widget is created as a child of the given parent,
 * which deletes it.
 */
#include "frontends/qt/shell/template_controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/skin_button_view.h"
#include "frontends/qt/shell/skin_edit_view.h"
#include "ui/shell/skin_font.h"

namespace zq {

CTemplateControls::CTemplateControls(int templateId, QSize fallback)
    : m_id(templateId), m_size(fallback), m_template(FindDialogTemplate(templateId)) {
    // Both sides must be positive, or the fallback stays whole: a 0 x 150 template with fallback
    // 300 x 200 gives 300 x 200, not a mix.
    if (m_template && m_template->width > 0 && m_template->height > 0)
        m_size = QSize(m_template->width, m_template->height);
}

QRect CTemplateControls::Rect(int controlId) const {
    if (!m_template) return {};
    const DialogControl* c = m_template->Control(controlId);
    return c ? QRect(c->x, c->y, c->width, c->height) : QRect();
}

QString CTemplateControls::Text(int controlId) const {
    if (!m_template) return {};
    const DialogControl* c = m_template->Control(controlId);
    return c ? QString::fromStdString(c->text) : QString();
}

bool CTemplateControls::HasStyle(int controlId, const char* style) const {
    if (!m_template) return false;
    const DialogControl* c = m_template->Control(controlId);
    return c && c->HasStyle(style);
}

QFont CTemplateControls::ControlFont() { return CQtSkinCanvas::FontFor(CSkinFont()); }

CSkinButtonView* CTemplateControls::MakeSkinButton(QWidget* parent, int controlId, CSkinButton& presenter,
                                                   std::function<void(int)> onClick) const {
    auto* button = new CSkinButtonView(presenter, controlId, parent);
    button->setText(Text(controlId));
    button->setFont(ControlFont());
    const QRect r = Rect(controlId);
    button->move(r.topLeft());
    // An unknown control has an empty rectangle; fixing that size would pin the button at nothing.
    if (!r.isEmpty()) button->setFixedSize(r.size());  // until the picture gives its size
    // The parent is the connection's context, so the handler is not called once the parent is
    // gone.
    QObject::connect(button, &QAbstractButton::clicked, parent, [onClick = std::move(onClick), controlId] {
        if (onClick) onClick(controlId);
    });
    // HasStyle is false without a template, so such a button counts as visible.
    button->setVisible(!HasStyle(controlId, "hidden"));
    return button;
}

QRadioButton* CTemplateControls::MakeRadio(QWidget* parent, int controlId) const {
    auto* radio = new QRadioButton(Text(controlId), parent);
    radio->setFont(ControlFont());
    radio->setGeometry(Rect(controlId));
    // Qt would otherwise let just one radio button among all those of the same parent be checked.
    radio->setAutoExclusive(false);  // the owner groups them as the template's group flags say
    return radio;
}

QCheckBox* CTemplateControls::MakeCheck(QWidget* parent, int controlId) const {
    auto* check = new QCheckBox(Text(controlId), parent);
    check->setFont(ControlFont());
    check->setGeometry(Rect(controlId));
    return check;
}

CSkinEditView* CTemplateControls::MakeSkinEdit(QWidget* parent, int controlId) const {
    auto* edit = new CSkinEditView(parent);
    edit->setFont(ControlFont());
    edit->setGeometry(Rect(controlId));
    // Pasted or dropped text comes in without its formatting.
    edit->setAcceptRichText(false);
    // A control missing from the template also takes this one-line branch.
    if (!HasStyle(controlId, "multiline")) {
        edit->setLineWrapMode(QTextEdit::NoWrap);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Qt's default margin of 4 pixels on each side would take too much of a one-line control's
        // height.
        edit->document()->setDocumentMargin(1);
    }
    edit->setFrameShape(QFrame::Box);
    return edit;
}

QLineEdit* CTemplateControls::MakeLineEdit(QWidget* parent, int controlId) const {
    auto* edit = new QLineEdit(parent);
    edit->setFont(ControlFont());
    edit->setGeometry(Rect(controlId));
    return edit;
}

QLabel* CTemplateControls::MakeLabel(QWidget* parent, int controlId) const {
    auto* label = new QLabel(Text(controlId), parent);
    label->setFont(ControlFont());
    label->setGeometry(Rect(controlId));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

}  // namespace zq
