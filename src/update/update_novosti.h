#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

// The what's-new window: shows changes.log of the program's folder, the what's-new text of the latest
// update offered. "Zapri - Esc" closes it; it is released when it closes.
class TOUpdate_novosti : public QDialog
{
    Q_OBJECT
public:
    explicit TOUpdate_novosti(QWidget* parent = nullptr);
    ~TOUpdate_novosti() override;

    QPlainTextEdit* cxMemo1;
    QPushButton* cxButton4; // "&Zapri - Esc"

    // Loads changes.log into the memo; when it cannot be read, says so and leaves the memo empty.
    void FormCreate();
    void cxButton4Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

extern TOUpdate_novosti* OUpdate_novosti;

// changes.log in the program's folder.
QString ChangesLogPath();
// Replaces changes.log with the text, one line per line, in UTF-8. False when it could not be written.
bool SaveChangesLog(const QStringList& text);
