#pragma once
#include <QRect>
#include <QString>
#include <functional>

class QWidget;

namespace zq {

class CSkinButtonView;
class CSkinTextButton;

// A request window's text button at its template place; a click goes to `onClick`.
CSkinButtonView* MakeRequestButton(QWidget* parent, int id, CSkinTextButton& presenter, const QRect& place,
                                   const QString& text, std::function<void()> onClick);

}  // namespace zq
