#pragma once
#include <QString>

class QLabel;
class QWidget;

// A short message shown just under a field of a window, above the window's
// other controls: why a value typed there was refused or put back. It stays until the field is next changed or
// some seconds have passed (a tool tip would vanish at the focus change that
// leaves the field). One per window, reused; a value taken hides it.
class TFieldMessage
{
public:
    static constexpr int ShownMs = 10000;
    static void Show(QWidget *field, const QString &text);
    static void Hide(const QWidget *field);
    // The window's message, nullptr when none was shown in it.
    static QLabel *Of(const QWidget *window);
    // The text shown in the field's window now; empty when none is shown.
    static QString Shown(const QWidget *field);
};
