// The yardstick of the start-up benchmark: the least a Qt Widgets program does to put a window
// of the host's title, place and size on screen; empty, or with "--text" one line of text as
// the host's first view has (the first text costs the font set-up).
#include <cstring>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
  const bool withText = argc > 1 && std::strcmp(argv[1], "--text") == 0;
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  QWidget window;
  window.setWindowTitle("zovra");
  window.setGeometry(10, 10, 1280, 720);
  if (withText) {
    auto* layout = new QVBoxLayout(&window);
    auto* title = new QLabel("Zovra");
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
  }
  window.show();
  return QApplication::exec();
}
