/*
 * Turns an exception caught elsewhere into a message for the user, through the session module when
 * there is one.
 */
#include "Lib/ApplicationErrors.h"

#include "Lib/Db/Funcoes.h"
#include "Lib/dm.h"
#include "platform/Errors.h"
#include "platform/UserInterface.h"

namespace {
void show(const QString& message) {
    if (T_dm* module = SessionModule())
        module->ApplicationEvException(message);
    else
        ShowError(message);
}
} // namespace

void HandleApplicationError(std::exception_ptr error) noexcept {
    try {
        // EAbort ends silently; it must be caught before the more general handlers. The outer try
        // covers errors thrown while showing, which would otherwise end the program through
        // noexcept.
        try {
            std::rethrow_exception(error);
        } catch (const EAbort&) {
        } catch (const EError& e) {
            show(e.message());
        } catch (const std::exception& e) {
            show(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            show(QStringLiteral("Erro desconhecido."));
        }
    } catch (...) {
        UserInterface::Log(QStringLiteral("Erro ao mostrar um erro."));
    }
}
