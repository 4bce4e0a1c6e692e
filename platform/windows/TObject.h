#pragma once

#include <QObject>

// Every event handler receives the object that raised the event as a plain
// object pointer, whatever kind of control it is.
using TObject = QObject;
