#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class TWebUpdate;

// The new-version prompt: says that a newer version is offered and shows the download's progress.
// "Posodobi" runs the update and leaves the prompt open; "Prezri" closes it. It is left only through
// its buttons and is released when it closes.
class TOUpdate : public QDialog
{
    Q_OBJECT
public:
    // update: the web-update component that "Posodobi" runs.
    explicit TOUpdate(TWebUpdate* update, QWidget* parent = nullptr);
    ~TOUpdate() override;

    QGroupBox* GroupBox1; // " Sporočilo "
    QLabel* Label1;
    QProgressBar* ProgressBar1;
    QPushButton* cxButton1; // "&Posodobi"
    QPushButton* cxButton5; // "Pre&zri"

    void cxButton1Click();
    void cxButton5Click();

    // The progress bar shows pos of size (a file larger than the bar's range is shown scaled).
    void showProgress(qint64 pos, qint64 size);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TWebUpdate* m_update;
};

extern TOUpdate* OUpdate;
