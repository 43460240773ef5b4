#pragma once

class QLayout;

namespace zovra::app {

// Empties `layout` (nested layouts included): its widgets disappear at once and are deleted on
// a later turn, so that a handler of one of them may empty the layout that holds it.
void clearLayout(QLayout* layout);

}  // namespace zovra::app
