#pragma once

#include <QTemporaryDir>
#include <memory>

// The test program's own temporary folder, for it and the programs it starts (TMPDIR):
// scratch and diagnostic files, importer locks and printer files of the tests stay out of
// the machine's shared temporary folder, and go with the folder when the program ends.
std::unique_ptr<QTemporaryDir> UsePrivateTemporaryFolder();
