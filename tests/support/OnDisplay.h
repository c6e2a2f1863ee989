#pragma once
// Tests that need a real X display (an OpenGL context, a window manager's
// stacking and focus) carry "OnDisplay" in their name; scripts/test runs them
// once more through scripts/on-display (Xvfb and openbox). Elsewhere they skip:
//   if (const std::string why = NoDisplay(); !why.empty()) GTEST_SKIP() << why;
#include <QGuiApplication>
#include <string>

// Why this process has no real display; empty when it has one.
inline std::string NoDisplay()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return "needs a real X display, not the " + QGuiApplication::platformName().toStdString() +
               " platform (scripts/on-display runs it on one)";
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return "needs a real X display: DISPLAY is not set";
    return {};
}
