#pragma once
#include <QImage>
#include <vector>

namespace facegen {

struct FaceItem {
    const char* code;   // Context
    const char* code1;  // Context1, empty for none
    const char* help;   // UTF-8
    QImage picture;
};

// The catalogue in its order: the order decides between codes sharing a prefix, so none is a prefix of
// a later one (checked by main).
std::vector<FaceItem> FaceList();

}  // namespace facegen
