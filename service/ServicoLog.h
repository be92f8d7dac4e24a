#pragma once

#include "service/ServicoPedidos.h"

#include <QObject>

// The service without windows: its state changes and the lines of its list go to the log.
class TServicoLog : public QObject, public TListaPedidos {
    Q_OBJECT
public:
    explicit TServicoLog(QObject* parent = nullptr) : QObject(parent) {}
    // Follows the states of a service.
    void watch(TServicoPedidos& servico);
    void AddLine(int imageIndex, const QString& caption, const QStringList& subItems,
                 qint64 data) override;

private:
    bool m_cycleLogged = false;
};
