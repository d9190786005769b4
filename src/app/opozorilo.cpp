/*
 * Builds and runs the program's message dialog. The constructor lays out a fixed-size, stay-on-top
 * window with a red bold label, a divider and two buttons. print sets the buttons for a message or
 * a question, fits the text, and blocks in exec until a button, Esc or Enter closes the window.
 * The button slots store the answer in m_answer and close the dialog, which ends exec, and print
 * turns that answer into its result.
 */
#include "app/opozorilo.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

TSOpozorilo* SOpozorilo = nullptr;

namespace {

QPushButton* makeButton(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    return button;
}

} // namespace

// CustomizeWindowHint with only WindowTitleHint gives a title bar without close, minimise or
// maximise buttons, so the window closes through its own buttons and keys.
TSOpozorilo::TSOpozorilo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SOpozorilo"));
    setWindowTitle(QStringLiteral("Trivelnik - [Opozorilo]"));
    setFixedSize(399, 129);
    setSizeGripEnabled(false);

    QFont formFont(QStringLiteral("Arial"));
    formFont.setPointSize(8);
    setFont(formFont);
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(4, 4, 393, 85);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    Label1->setTextFormat(Qt::PlainText);
    QFont labelFont(QStringLiteral("Tahoma"));
    labelFont.setPointSize(11);
    labelFont.setBold(true);
    Label1->setFont(labelFont);
    QPalette red = Label1->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label1->setPalette(red);
    Label1->setAutoFillBackground(false);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setGeometry(2, 94, 393, 3);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Raised);

    Bitbtn1 = makeButton(this, "Bitbtn1", QRect(244, 100, 75, 25));
    Bitbtn1->setText(QStringLiteral("Potrdi"));
    Bitbtn1->setDefault(true);
    // Its text and visibility are set by print on each showing; the constructor leaves it blank.
    bitbtn2 = makeButton(this, "bitbtn2", QRect(320, 100, 75, 25));
    setTabOrder(Bitbtn1, bitbtn2);

    connect(Bitbtn1, &QPushButton::clicked, this, &TSOpozorilo::BitBtn1Click);
    connect(bitbtn2, &QPushButton::clicked, this, &TSOpozorilo::BitBtn2Click);
}

bool TSOpozorilo::print(bool vprasanje, const QString& tekst)
{
    // Reset so that a showing closed without a button press returns false, whatever the previous
    // showing's answer was.
    m_answer = 0;
    if (vprasanje) {
        bitbtn2->setText(QStringLiteral("Prekliči"));
        bitbtn2->show();
        Bitbtn1->setText(QStringLiteral("Potrdi"));
        Bitbtn1->show();
    } else {
        bitbtn2->setText(QStringLiteral("Ok"));
        bitbtn2->show();
        Bitbtn1->setText(QStringLiteral("Potrdi"));
        Bitbtn1->hide();
    }
    Label1->setText(tekst);
    // Must follow setText, since the alignment is chosen by measuring the new text.
    fitLabelText();

    // Every showing starts on its first button, whatever had the focus when it last closed.
    (vprasanje ? Bitbtn1 : bitbtn2)->setFocus(Qt::OtherFocusReason);
    update();
    exec();
    return m_answer == 1;
}

// The text is centred in the label while it fits; a longer text starts at the top and is cut off
// at the label's bottom. The window never grows.
void TSOpozorilo::fitLabelText()
{
    // boundingRect with TextWordWrap gives the height the text needs when wrapped to the label's
    // contents width.
    const QRect needed = Label1->fontMetrics().boundingRect(
        Label1->contentsRect(), Qt::TextWordWrap | Qt::AlignHCenter, Label1->text());
    const bool fits = needed.height() <= Label1->contentsRect().height();
    Label1->setAlignment(Qt::AlignHCenter | (fits ? Qt::AlignVCenter : Qt::AlignTop));
}

// Esc presses the cancel button; Enter presses the focused button, or the default one. In a
// message the only button is "Ok", so both keys press it.
void TSOpozorilo::keyPressEvent(QKeyEvent* event)
{
    // KeypadModifier is accepted so that the keypad's Enter counts; keys held with Shift, Ctrl or
    // Alt go to QDialog unchanged.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Escape:
            bitbtn2->click();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            auto* focused = qobject_cast<QPushButton*>(focusWidget());
            // A hidden button never answers: in a message, the hidden Bitbtn1 is skipped and
            // bitbtn2 is pressed instead.
            if (focused && focused->isVisible())
                focused->click();
            else if (Bitbtn1->isVisible())
                Bitbtn1->click();
            else
                bitbtn2->click();
            return;
        }
        default:
            break;
        }
    }
    QDialog::keyPressEvent(event);
}

void TSOpozorilo::BitBtn1Click()
{
    // Closing the shown dialog ends the exec() call in print, which then reads this answer.
    m_answer = 1;
    close();
}

void TSOpozorilo::BitBtn2Click()
{
    m_answer = 2;
    close();
}
