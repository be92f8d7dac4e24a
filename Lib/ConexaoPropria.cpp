/*
 * Builds a second connection from the first one's settings, all set before open(); if that raises,
 * the unique_ptr frees it.
 */
#include "Lib/ConexaoPropria.h"

std::unique_ptr<TConnection> ConexaoPropria(const TConnection& origem, const QString& nome) {
    auto c = std::make_unique<TConnection>(nome);
    c->setDefaultFolder(origem.defaultFolder());
    c->setConnectionString(origem.connectionString());
    c->setReadUncommitted(origem.readUncommitted());
    c->setCommandTimeout(origem.commandTimeout());
    c->open();
    return c;
}
