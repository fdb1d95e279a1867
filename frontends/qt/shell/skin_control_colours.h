#pragma once
#include <QObject>

#include "ui/shell/skin_canvas.h"

class QWidget;

namespace zq {

// Control colouring of a skinned window: its labels, check boxes, radio buttons and group boxes are drawn
// straight onto the skin (transparent background) in the window's text colour, white on the skinned
// dialogs, black on the settings pages. Edits, lists and push buttons keep their own colours. As on the
// platform, the colour is the direct parent's answer: only the container's own children are coloured, and
// a child that set its own palette before keeps it.
class CSkinControlColouring : public QObject {
    Q_OBJECT
public:
    // Colours the container's children now and every child it gets later. Owned by the container.
    CSkinControlColouring(QWidget* container, SkinRgb text);

    // Colours one control when it is of a kind that takes the skin's colours; false otherwise.
    static bool Apply(QWidget* control, SkinRgb text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyToChildren();

    QWidget* m_container;
    SkinRgb m_text;
};

}  // namespace zq
