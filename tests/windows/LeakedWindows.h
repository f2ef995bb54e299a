#pragma once

#include <QStringList>

namespace imageproc::testing {

// The windows a test left behind, shown or hidden, by class and object name; each is deleted, so
// that the next test starts without them. Windows whose deletion was already asked for go first.
QStringList closeLeakedWindows();

}  // namespace imageproc::testing
