#pragma once

// The one application-wide cursor that every window of the program shows. It holds one
// shape at a time, not a stack: setting a shape replaces the current one, and going back
// to the default lets each widget show its own cursor again.

#include <Qt>

namespace orvanta {

void SetScreenCursor(Qt::CursorShape Shape);
void SetDefaultScreenCursor();

// Shows Shape for as long as it lives and the default cursor after, however the scope
// is left.
class TScreenCursorScope {
public:
    explicit TScreenCursorScope(Qt::CursorShape Shape) { SetScreenCursor(Shape); }
    ~TScreenCursorScope() { SetDefaultScreenCursor(); }

    TScreenCursorScope(const TScreenCursorScope&) = delete;
    TScreenCursorScope& operator=(const TScreenCursorScope&) = delete;
};

} // namespace orvanta
