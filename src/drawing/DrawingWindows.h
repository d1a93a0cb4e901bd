#pragma once
// The windows of later folders the drawing base opens, one interface for each job (registered through
// common/Provided.h by the folder that brings them).
#include <QString>

namespace coffrel {

// The frame-curve editor, shown modally on the current curve text: the edited text ("" when the user gave
// none). None provided: nothing is edited.
class CurveEditor {
public:
    virtual ~CurveEditor() = default;
    virtual QString edit(const QString& splineStr) = 0;
};

}  // namespace coffrel
