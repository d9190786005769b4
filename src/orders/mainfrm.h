#pragma once

#include <QMainWindow>

class TExeInfo;

// The main window: it owns the start-up work (update check, the orders, the picker lists) and the
// clean-up when it closes, which ends the program.
class Tmainform : public QMainWindow
{
    Q_OBJECT
public:
    explicit Tmainform(QWidget* parent = nullptr);
    ~Tmainform() override;

    TExeInfo* ExeInfo1;

    void FormShow();
    void FormClose();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Asks whether a newer version exists and offers it; the web update fills this in.
    void checkForUpdate();

    bool m_started = false;
};

extern Tmainform* mainform;
