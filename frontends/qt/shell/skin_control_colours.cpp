#include "frontends/qt/shell/skin_control_colours.h"

#include <QCheckBox>
#include <QChildEvent>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>

namespace zq {

namespace {
constexpr const char* kColouredProperty = "zqSkinColoured";
}

CSkinControlColouring::CSkinControlColouring(QWidget* container, SkinRgb text)
    : QObject(container), m_container(container), m_text(text) {
    container->installEventFilter(this);
    ApplyToChildren();
}

bool CSkinControlColouring::Apply(QWidget* control, SkinRgb text) {
    if (!qobject_cast<QLabel*>(control) && !qobject_cast<QCheckBox*>(control) &&
        !qobject_cast<QRadioButton*>(control) && !qobject_cast<QGroupBox*>(control))
        return false;
    // A palette the window gave the control itself wins.
    if (control->testAttribute(Qt::WA_SetPalette) && !control->property(kColouredProperty).toBool()) return false;
    QPalette p = control->palette();
    const QColor colour(text.r, text.g, text.b);
    // Disabled controls keep the greyed text. The window colour stays: nothing fills with it once the
    // background is not filled, and the style draws the check and radio marks' outlines from it.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::WindowText, colour);
        p.setColor(group, QPalette::ButtonText, colour);
    }
    control->setPalette(p);
    control->setAutoFillBackground(false);
    control->setProperty(kColouredProperty, true);
    return true;
}

void CSkinControlColouring::ApplyToChildren() {
    for (QWidget* child : m_container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) Apply(child, m_text);
}

bool CSkinControlColouring::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_container && event->type() == QEvent::ChildPolished) {
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) Apply(child, m_text);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace zq
