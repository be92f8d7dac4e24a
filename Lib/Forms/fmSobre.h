#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QWidget;
class T_fm;

// The About box: the application's title, the database, the version and its date, the
// memory and the disk space of the program's drive; a double click switches between this
// information and the credits.
class T_fmSobre : public QDialog {
    Q_OBJECT
public:
    explicit T_fmSobre(QWidget* parent = nullptr);
    ~T_fmSobre() override;

    qint64 FreeAvailable = 0; // bytes free on the program's drive (0: unknown)
    qint64 TotalSpace = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void switchPanels();

    T_fm* m_fm;
    QWidget* pnSobre;
    QPlainTextEdit* meSobre;
};
