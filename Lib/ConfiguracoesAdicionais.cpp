/*
 * Loads a computer's scale, its import interval and its choices for seven service types into
 * public members, and writes them back. The constructor reads everything through the given
 * connection and replaces scale and interval values that are out of range; callers then change the
 * members and call Gravar. What the unit offers decides what counts: the computer's own choices
 * are read and stored only for service types its unit has active. Gravar works in one transaction,
 * its own or the caller's, and then has the kept data forgotten.
 */
#include "Lib/ConfiguracoesAdicionais.h"

#include "Lib/Configuracao.h"
#include "Lib/DadosGuardados.h"
#include "Lib/Db/Connection.h"

#include <QHash>
#include <QStringList>

namespace {

const QString kSecao = QStringLiteral("CONFIGURAÇÕES");
// Gravar picks these by position (model, port, baud rate, decimals) and removes all four when the
// scale is off, so a new order here must be matched there.
const char* const kBalanca[] = {"Balança", "BalançaPorta", "BaudRate", "BalançaDecimais"};

// The rows of a statement by their first column (a service type), each the other columns.
QHash<int, QVariantList> porModalidade(TConnection& c, const QString& statement, qint64 chave) {
    // Column 0 becomes the key and the rest move down by one: in the five-column query Ativo is at
    // 0, PrecoID at 1, UnidadeID at 2 and AmbienteID at 3. Of two rows with the same type, the
    // later one stays.
    TStatement s(c, statement);
    s.execute({chave});
    QHash<int, QVariantList> rows;
    TDataSet& r = s.result();
    for (r.first(); !r.eof(); r.next()) {
        QVariantList row;
        for (int i = 1; i < r.fieldCount(); ++i)
            row << r.field(i).value();
        rows.insert(r.field(0).asInteger(), row);
    }
    return rows;
}

} // namespace

const QStringList& TConfiguracoesAdicionais::Modelos() {
    // The position in this list is what is stored as the model, so a new model goes at the end.
    static const QStringList models = {QStringLiteral("(Nenhuma)"), QStringLiteral("CS-15"),
                                       QStringLiteral("BP-15"), QStringLiteral("3-PRC")};
    return models;
}

const QList<int>& TConfiguracoesAdicionais::Velocidades() {
    static const QList<int> rates = {1200, 2400, 4800, 9600};
    return rates;
}

TConfiguracoesAdicionais::TConfiguracoesAdicionais(TConnection& connection, qint64 computador,
                                                   qint64 unidade)
    : m_connection(connection), m_computador(computador), m_unidade(unidade) {
    const auto read = [&](const char* key) {
        return ReadComputerConfig(computador, kSecao, QString::fromUtf8(key), 0, &connection);
    };
    balanca.porta = read("BalançaPorta");
    // Decided from the stored port, before the next line brings it into range: a missing or 0 port
    // means no scale and shows port 1, while a stored 20 means an active scale on port 1.
    balanca.ativa = balanca.porta > 0;
    if (balanca.porta < 1 || balanca.porta > 16) balanca.porta = 1;
    balanca.modelo = qBound(0, read("Balança"), int(Modelos().size()) - 1);
    balanca.baudRate = read("BaudRate");
    if (!Velocidades().contains(balanca.baudRate)) balanca.baudRate = 9600;
    balanca.decimais = qBound(0, read("BalançaDecimais"), 3);
    intervalo = ReadComputerConfig(computador, QStringLiteral("TERMINAL"), QStringLiteral("Timer"),
                                   3, &connection);
    // Out of range falls back to 3 here, whereas Gravar takes the nearest limit: a stored 20 is
    // read as 3, but 20 set in the member is saved as 12.
    if (intervalo < 1 || intervalo > 12) intervalo = 3;

    static const std::pair<int, const char*> types[] = {
        {16, "Balcão"},  {17, "Mesas"},    {18, "Apartamentos"}, {20, "Serviços"},
        {21, "Cartões"}, {22, "Delivery"}, {23, "Encomendas"}};
    const QHash<int, QVariantList> daUnidade = porModalidade(
        connection,
        QStringLiteral(
            "SELECT ModalidadeID, Ativo FROM vwUnidadesModalidades WHERE UnidadeID = :U"),
        unidade);
    const QHash<int, QVariantList> doComputador =
        porModalidade(connection,
                      QStringLiteral("SELECT ModalidadeID, Ativo, PrecoID, UnidadeID, AmbienteID "
                                     "FROM vwComputadoresModalidades WHERE ComputadorID = :C"),
                      computador);
    for (const auto& [id, name] : types) {
        TModalidade m;
        m.modalidadeID = id;
        m.nome = QString::fromUtf8(name);
        // A missing row, a null Ativo and 0 all mean not offered.
        m.oferecida = daUnidade.contains(id) && daUnidade[id].value(0).toInt() != 0;
        if (m.oferecida && doComputador.contains(id)) {
            const QVariantList& v = doComputador[id];
            if (!v[0].isNull()) m.ativo = v[0].toInt() != 0;
            m.precoID = v[1];
            // The environment counts only if it was stored for this unit: with UnidadeID 2 in the
            // row and unit 3 here, ambienteID stays null.
            if (!v[2].isNull() && v[2].toLongLong() == unidade) m.ambienteID = v[3];
        }
        modalidades.push_back(m);
    }
}

void TConfiguracoesAdicionais::Gravar() {
    TConnection& c = m_connection;
    const bool own = !c.inTransaction();
    if (own) c.beginTrans();
    try {
        if (balanca.ativa) {
            WriteComputerConfig(m_computador, kSecao, QString::fromUtf8(kBalanca[0]),
                                balanca.modelo, &c);
            WriteComputerConfig(m_computador, kSecao, QString::fromUtf8(kBalanca[1]), balanca.porta,
                                &c);
            WriteComputerConfig(m_computador, kSecao, QString::fromUtf8(kBalanca[2]),
                                Velocidades().contains(balanca.baudRate) ? balanca.baudRate : 9600,
                                &c);
            WriteComputerConfig(m_computador, kSecao, QString::fromUtf8(kBalanca[3]),
                                balanca.decimais, &c);
        } else {
            for (const char* key : kBalanca)
                DeleteComputerConfig(m_computador, kSecao, QString::fromUtf8(key), &c);
        }
        WriteComputerConfig(m_computador, QStringLiteral("TERMINAL"), QStringLiteral("Timer"),
                            qBound(1, intervalo, 12), &c);
        for (const TModalidade& m : modalidades) {
            const QVariant ativo = m.oferecida && m.ativo ? QVariant(*m.ativo ? 1 : 0) : QVariant();
            // UnidadeID is stored only together with an environment, which is what the constructor
            // checks when it reads the row back.
            const bool ambiente = m.oferecida && !m.ambienteID.isNull();
            // Both statements below name their parameters in this same order, so one list serves
            // the two.
            const QVariantList values{ativo,
                                      m.oferecida ? m.precoID : QVariant(),
                                      ambiente ? QVariant(m_unidade) : QVariant(),
                                      ambiente ? m.ambienteID : QVariant(),
                                      m_computador,
                                      m.modalidadeID};
            TStatement update(c, QStringLiteral("UPDATE vwComputadoresModalidades SET\n"
                                                "  Edicao = GETDATE(),\n  Ativo = :Ativo,\n"
                                                "  PrecoID = :PrecoID,\n  UnidadeID = :UnidadeID,\n"
                                                "  AmbienteID = :AmbienteID\nWHERE\n"
                                                "  (ComputadorID = :ComputadorID) AND\n"
                                                "  (ModalidadeID = :ModalidadeID)"));
            update.execute(values);
            if (update.rowsAffected() > 0) continue;
            TStatement insert(c, QStringLiteral("INSERT INTO vwComputadoresModalidades\n"
                                                "  (Edicao, Status, Ativo, PrecoID, UnidadeID, "
                                                "AmbienteID, ComputadorID, ModalidadeID)\n"
                                                "VALUES\n  (GETDATE(), 0, :Ativo, :PrecoID, "
                                                ":UnidadeID, :AmbienteID, :ComputadorID, "
                                                ":ModalidadeID)"));
            insert.execute(values);
        }
        if (own) c.commitTrans();
    } catch (...) {
        if (own && c.inTransaction()) c.rollbackTrans();
        throw;
    }
    // The station's kept service-type settings are read again.
    DadosGuardados::EsquecerTudo();
}
