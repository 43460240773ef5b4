#pragma once

#include <string>

#include <QImage>
#include <QWidget>

namespace zovra::test_support {

// Renders `widget` (shown, laid out and painted first) to screens/<name>.png beside the test
// binaries, so that a reviewer can look at every screen in every state; gives the picture.
QImage saveScreen(QWidget& widget, const std::string& name);

// Writes a picture already taken to screens/<name>.png beside the test binaries.
void savePicture(const QImage& picture, const std::string& name);

// Whether a picture shows something: more than a handful of colours, and no single colour
// covering more than 99.9 % of it (a line of text on a plain window passes).
bool showsSomething(const QImage& picture);

}  // namespace zovra::test_support
