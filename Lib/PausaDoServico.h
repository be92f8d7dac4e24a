#pragma once

#include <functional>

// The program's service (the import cycles) waits while an administration tool rewrites the
// database: the tool holds a TPausaDoServico for as long as it works. The program installs
// how its service pauses and resumes; without one, nothing pauses.
class TPausaDoServico {
public:
    using TControle = std::function<void(bool pausar)>;
    static void Instalar(TControle controle);

    TPausaDoServico();
    ~TPausaDoServico();
    TPausaDoServico(const TPausaDoServico&) = delete;
    TPausaDoServico& operator=(const TPausaDoServico&) = delete;
};
