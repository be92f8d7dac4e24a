#pragma once

#include <QIcon>

// The ten 16 x 16 images of imTerminal that the tray, the tool bar and the list share:
// 0 terminal, 1 terminal paused, 2 terminal with the green arrow (running), 3 and 4 the
// arrow with the green light (checking, importing), 5 a hand with a form (settings),
// 6 a green triangle (start), 7 a dark red square (stop), 8 a note pad with a pencil (an
// order), 9 small cubes (an item).
constexpr int ImagensTerminalCount = 10;
const QIcon& imTerminal(int index);
