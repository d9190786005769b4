#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

// The message dialog: tells the user something (a single "Ok") or asks a yes-or-no question
// ("Potrdi" and "Prekliči"). One instance, SOpozorilo, lives for the whole run and is shown
// modally by print() again and again.
class TSOpozorilo : public QDialog
{
    Q_OBJECT
public:
    explicit TSOpozorilo(QWidget* parent = nullptr);

    // Shows tekst; with vprasanje it asks a question and returns true exactly when "Potrdi" was
    // pressed in this showing, otherwise it shows a message and returns false. Returns when the
    // dialog has closed.
    bool print(bool vprasanje, const QString& tekst);

    QLabel* Label1;
    QFrame* Bevel1;
    QPushButton* Bitbtn1;
    QPushButton* bitbtn2;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BitBtn1Click();
    void BitBtn2Click();
    void fitLabelText();

    // The answer of the current showing: 0 no button pressed, 1 "Potrdi", 2 the other button.
    int m_answer = 0;
};

extern TSOpozorilo* SOpozorilo;
