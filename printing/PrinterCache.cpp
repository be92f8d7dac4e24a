// The printers of the run: one per configuration string, created on first use.
#include "printing/TextPrinter.h"

#include "Lib/Db/Funcoes.h"
#include "platform/UserInterface.h"

#include <memory>
#include <vector>

namespace {

constexpr size_t ManyPrinters = 32;

struct CachedPrinter {
    QString params;
    std::unique_ptr<TTextPrinter> printer;
};

// Never freed: the printers live until the program ends, past the objects they use.
std::vector<CachedPrinter>& cache() {
    static auto* printers = new std::vector<CachedPrinter>;
    return *printers;
}

} // namespace

// Null comes back for an empty string, for "LOCAL:" with nothing to stand for it, and for a
// printer that cannot be created; only the last case logs and fills AError.
TTextPrinter* GetPrinter(const QString& APrinterParams, TTextPrinter* APrinter, QString* AError) {
    if (APrinterParams.isEmpty()) return nullptr;
    const QLatin1String local("LOCAL:");
    if (APrinterParams.compare(local, Qt::CaseInsensitive) == 0) {
        if (APrinter) return APrinter;
        const QString fallback = DefaultPrinterParams();
        // A default that is itself "LOCAL:" would make the call below recurse without end.
        if (fallback.isEmpty() || fallback.compare(local, Qt::CaseInsensitive) == 0) return nullptr;
        return GetPrinter(fallback, nullptr, AError);
    }
    // The match is exact, case included, so two spellings of one device make two printers.
    for (const CachedPrinter& cached : cache())
        if (cached.params == APrinterParams) return cached.printer.get();
    QString reason;
    try {
        // The printer is built before it is added: a failure leaves no entry, and the next call
        // tries again. Callers' pointers survive the vector's growth because it moves only the
        // owning pointers.
        cache().push_back({APrinterParams, std::make_unique<TTextPrinter>(APrinterParams)});
        if (cache().size() > ManyPrinters)
            ShowWarning(QStringLiteral("O número de impressoras em cache está muito alto."));
        return cache().back().printer.get();
    } catch (const EError& e) {
        reason = e.message();
    } catch (const std::exception& e) {
        reason = QString::fromLocal8Bit(e.what());
    }
    UserInterface::Log(
        QStringLiteral("Impressora \"%1\" indisponível: %2").arg(APrinterParams, reason));
    if (AError) *AError = reason;
    return nullptr;
}
