#pragma once
#include <QAbstractButton>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

#include "ui/shell/resource_catalog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace zq {

class CSkinButton;
class CSkinButtonView;
class CSkinEditView;

// A dialog template's size and controls for a window that builds its controls itself. Without the template
// (a broken resource folder) the window keeps the fallback size and its controls an empty place.
class CTemplateControls {
public:
    CTemplateControls(int templateId, QSize fallback);

    int Id() const { return m_id; }
    QSize Size() const { return m_size; }
    QRect Rect(int controlId) const;
    QString Text(int controlId) const;
    bool HasStyle(int controlId, const char* style) const;
    const DialogTemplate* Template() const { return m_template ? &*m_template : nullptr; }

    // A skinned button on `presenter` (owned elsewhere) at its template place, with the template's text;
    // a click goes to `onClick` with the control id.
    CSkinButtonView* MakeSkinButton(QWidget* parent, int controlId, CSkinButton& presenter,
                                    std::function<void(int)> onClick) const;
    QRadioButton* MakeRadio(QWidget* parent, int controlId) const;
    QCheckBox* MakeCheck(QWidget* parent, int controlId) const;
    // A multi-line skin edit (templates that say "multiline") or a one-line edit otherwise.
    CSkinEditView* MakeSkinEdit(QWidget* parent, int controlId) const;
    QLineEdit* MakeLineEdit(QWidget* parent, int controlId) const;
    // The template's static text `controlId` (-1: the first one without an id), wrapped.
    QLabel* MakeLabel(QWidget* parent, int controlId) const;

    // The skin font ("宋体", character height 12) for the controls.
    static QFont ControlFont();

private:
    int m_id;
    QSize m_size;
    std::optional<DialogTemplate> m_template;
};

}  // namespace zq
