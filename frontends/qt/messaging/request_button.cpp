/*
 * Creates a skinned text button on a request window, around a presenter that the caller keeps.
 */
#include "frontends/qt/messaging/request_button.h"

#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/skin_button_view.h"
#include "ui/shell/skin_font.h"
#include "ui/shell/skin_text_button.h"

namespace zq {

CSkinButtonView* MakeRequestButton(QWidget* parent, int id, CSkinTextButton& presenter, const QRect& place,
                                   const QString& text, std::function<void()> onClick) {
    auto* button = new CSkinButtonView(presenter, id, parent);
    button->setText(text);
    button->setFont(CQtSkinCanvas::FontFor(CSkinFont()));
    button->setGeometry(place);
    // With the parent as context object, Qt drops the connection when the parent is destroyed.
    QObject::connect(button, &QAbstractButton::clicked, parent, std::move(onClick));
    // A child added to a window already visible stays hidden until it is shown explicitly.
    button->show();
    return button;
}

}  // namespace zq
