#pragma once

#include <QString>

// The test page of a printer configuration, on the configured device: the title in double
// width and height, each style of print (normal, bold, italic, double width) in normal and
// in condensed print, every line filled to the printer's width; then the page is ejected
// and the job sent. Raises why the device did not take it.
void ImprimirPaginaDeTeste(const QString& configuracao);
// Makes it the test page of the printer settings windows.
void InstalarImpressaoDeTeste();
