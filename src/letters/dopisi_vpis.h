#pragma once

#include "forms/FormSupport.h"

#include <QDialog>
#include <QStringList>

class QAction;
class QComboBox;
class QFontComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace ui {
class DBTextEdit;
class FileDialog;
class RichEdit;
class Ribbon;
class RibbonGroup;
} // namespace ui

// The letter editor: the letter's name, its formatted text with pictures, tables and merge fields,
// and its page margins, for the row of the letters dataset that the list put into insert or edit
// state. The ribbon's tab "Oblikovanje" holds the text editor's own actions, the font boxes, the
// merge fields of "Podatki" and the picture command. It is left only through "Potrdi" (posts and
// commits) and "Prekliči" (cancels and rolls back), and it is released when it closes.
class TSDopisi_vpis : public QDialog
{
    Q_OBJECT
public:
    explicit TSDopisi_vpis(QWidget* parent = nullptr);
    ~TSDopisi_vpis() override;

    ui::Ribbon* dxRibbon1;
    ui::RibbonGroup* dxBarManager1Bar1; // "Odlagališče"
    ui::RibbonGroup* dxBarManager1Bar2; // "Pisava"
    ui::RibbonGroup* dxBarManager1Bar3; // "Odstavek"
    ui::RibbonGroup* dxBarManager1Bar4; // "Tabela"
    ui::RibbonGroup* dxBarManager1Bar5; // "Podatki"
    ui::RibbonGroup* dxBarManager1Bar6; // "Elementi"
    QFontComboBox* dxBarFontNameCombo1;
    QComboBox* dxBarCombo2;     // the font size
    QToolButton* dxBarSubItem1; // "Plačnik"
    QToolButton* dxBarSubItem2; // "Prejemnik"
    QToolButton* dxBarSubItem3; // "Nalog"
    QToolButton* dxBarSubItem4; // "Obrobe": the table's borders
    QToolButton* dxBarSubItem5; // "Celice": the table's rows, columns and cells
    QToolButton* dxBarSubItem6; // "Ovijanje": how text flows around a picture
    QAction* dxBarButton44;
    QAction* dxBarButton45;
    QAction* dxBarButton46;
    QAction* dxBarButton47;
    QAction* dxBarButton48;
    QAction* dxBarButton49;
    QAction* dxBarButton50;
    QAction* dxBarButton51;
    QAction* dxBarButton52;
    QAction* dxBarButton53;
    QAction* dxBarButton54;
    QAction* dxBarButton55;
    QAction* dxBarButton56;
    QAction* dxBarButton57;
    QAction* dxBarButton58;
    QAction* dxBarButton59;
    QAction* dxBarButton60;
    QAction* dxBarButton61;
    QAction* dxBarButton62;
    QAction* dxBarButton63;
    QToolButton* dxBarButton65; // "Vstavi sliko"

    QWidget* WPRuler1;
    QWidget* WPVertRuler1;
    ui::RichEdit* DBWPRichText1; // VSEBINA
    QLabel* Label1;
    ui::DBTextEdit* cxDBTextEdit1; // NAZIV
    QPushButton* cxButton2;        // "Potrdi"
    QPushButton* cxButton1;        // "Prekliči"
    ui::FileDialog* OpenPictureDialog1;

    // The user entered the font name box or the font size box; their changes apply to the text only
    // then.
    bool user = false;

    void cxButton2Click(); // Potrdi
    void cxButton1Click(); // Prekliči

    void dxBarButton44Click();
    void dxBarButton45Click();
    void dxBarButton46Click();
    void dxBarButton47Click();
    void dxBarButton48Click();
    void dxBarButton49Click();
    void dxBarButton50Click();
    void dxBarButton51Click();
    void dxBarButton52Click();
    void dxBarButton53Click();
    void dxBarButton54Click();
    void dxBarButton55Click();
    void dxBarButton56Click();
    void dxBarButton57Click();
    void dxBarButton58Click();
    void dxBarButton59Click();
    void dxBarButton60Click();
    void dxBarButton61Click();
    void dxBarButton62Click();
    void dxBarButton63Click();
    void dxBarButton65Click(); // Vstavi sliko

    void dxBarCombo2Enter();
    void dxBarCombo2Change();
    void dxBarFontNameCombo1Enter();
    void dxBarFontNameCombo1Change();
    void DBWPRichText1CharacterAttrChange();

    // The font size a text typed into the size box stands for: a whole number of points, 11 for
    // anything else.
    static int fontSizeOfText(const QString& text);
    // A font size as the size box shows it: without trailing zeros, with the locale's decimal
    // separator ("10,5" under Slovenian settings).
    static QString fontSizeText(qreal points);

protected:
    void FormShow();
    void showEvent(QShowEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createRibbon();
    void createFontBoxes(ui::RibbonGroup* group);
    void createMergeFieldMenus(ui::RibbonGroup* group);
    void loadLetter();
    void insertMergeFieldItem(int index);
    void backToText();
    void leave(int result);

    ui::FormVariable m_variable;
    QStringList m_unreadablePictures; // of the letter loaded, told when the editor shows
    bool m_leaving = false;
    bool m_shown = false;
};

extern TSDopisi_vpis* SDopisi_vpis;
