#pragma once
#include <QString>

namespace zq::skin {

// Composes the generated pictures the way the windows use them into one image.
bool WritePreview(const QString& resourceRoot, const QString& file);

}  // namespace zq::skin
